"""Errors: where a strict conversion stops and why, and what each error handler makes of it."""

import codecs

import pytest

import hanverto

# (call, error class, start, end, reason): positions are byte offsets in bytes input and
# character indexes in str input.
STRICT_CASES = [
    (lambda: hanverto.decode(b"ab\x81", "gbk"), hanverto.DecodeError, 2, 3, "invalid input"),
    (lambda: hanverto.decode(b"a\x81 b", "gbk"), hanverto.DecodeError, 1, 2, "invalid input"),
    (lambda: hanverto.decode("中文".encode() + b"\xe4\xb8", "utf-8"), hanverto.DecodeError,
     6, 8, "invalid input"),
    (lambda: hanverto.decode(b"\xff\xfea\x00\x00\xdc", "utf-16"), hanverto.DecodeError,
     4, 6, "invalid input"),
    (lambda: hanverto.encode("a中😀b", "gbk"), hanverto.EncodeError, 2, 3,
     "unmappable character"),
    (lambda: hanverto.encode("😀x𠀀y", "big5"), hanverto.EncodeError, 0, 1,
     "unmappable character"),
    (lambda: hanverto.encode("😀𠀀中€y", "cp950"), hanverto.EncodeError, 0, 1,
     "unmappable character"),
    (lambda: hanverto.encode("x\U00020000y\U00020001", "big5"), hanverto.EncodeError, 1, 2,
     "unmappable character"),
    (lambda: hanverto.encode("香港\u00ca\u0304😀", "big5-hkscs"), hanverto.EncodeError,
     4, 5, "unmappable character"),
    (lambda: hanverto.encode("é中\ud800x", "gb18030"), hanverto.EncodeError, 2, 3,
     "invalid input"),
    (lambda: hanverto.encode("\ufeff中\U0001F600", "big5"), hanverto.EncodeError, 0, 1,
     "unmappable character"),
    (lambda: hanverto.convert("繁體字".encode("cp950"), "big5", "gbk"), None, None, None, None),
    (lambda: hanverto.convert("中文😀".encode(), "utf-8", "gbk"), hanverto.ConversionError,
     6, 10, "unmappable character"),
    (lambda: hanverto.convert(b"ok\x80\xa4", "big5", "utf-8"), hanverto.ConversionError,
     3, 4, "invalid input"),
]


@pytest.mark.parametrize("call,error,start,end,reason", STRICT_CASES)
def test_strict_stops_at_the_first_loss(call, error, start, end, reason):
    if error is None:
        call()  # converts without a loss
        return
    with pytest.raises(error) as caught:
        call()
    e = caught.value
    assert (e.start, e.end, e.offset, e.reason) == (start, end, start, reason)
    assert isinstance(e, hanverto.ConversionError) and isinstance(e, UnicodeError)
    if error is hanverto.DecodeError:
        assert isinstance(e, UnicodeDecodeError) and isinstance(e.object, bytes)
    if error is hanverto.EncodeError:
        assert isinstance(e, UnicodeEncodeError) and isinstance(e.object, str)
    assert str(e)


# (data, encoding, errors, text): each handler on bytes that form no character.
DECODE_HANDLERS = [
    (b"a\x81\xffb\x81", "gbk", "replace", "a\ufffdb\ufffd"),
    (b"a\x81\xffb\x81", "gbk", "ignore", "ab"),
    (b"a\x81\xffb\x81", "gbk", "surrogateescape", "a\udc81\udcffb\udc81"),
    (b"a\x81\xffb", "gbk", "backslashreplace", "a\\x81\\xffb"),
    (b"\xe4\xb8\xadx\xe4\xb8", "utf-8", "surrogateescape", "中x\udce4\udcb8"),
    (b"\xe4\xb8\xadx\xe4\xb8", "utf-8", "replace", "中x\ufffd"),
    # A mark after a loss is a character, not a byte-order mark.
    (b"\xff\xef\xbb\xbfa", "utf-8", "replace", "\ufffd\ufeffa"),
    (b"\xff\xef\xbb\xbfa", "utf-8", "surrogateescape", "\udcff\ufeffa"),
    (b"\xef\xbb\xbf\xef\xbb\xbfa", "utf-8", "strict", "\ufeffa"),
    (b"\xfe\xff\x4e\x2d\xd8\x00\xfe\xff", "utf-16", "replace", "中\ufffd\ufeff"),
    (b"\xfe\xff\x4e\x2d\xd8\xd8\xfe\xff", "utf-16", "surrogateescape",
     "中\udcd8\udcd8\ufeff"),
    (b"\xa4\xa4\x80\xa4", "big5", "ignore", "中\x80"),
    (b"a\x81 b\x81\x7f", "gbk", "ignore", "a b\x7f"),
    (b"a\x81 b\x81\x7f", "gbk", "surrogateescape", "a\udc81 b\udc81\x7f"),
]


@pytest.mark.parametrize("data,encoding,errors,text", DECODE_HANDLERS)
def test_decode_error_handlers(data, encoding, errors, text):
    assert hanverto.decode(data, encoding, errors) == text


def test_surrogateescape_gives_the_bytes_back():
    data = "中文".encode("gbk") + b"\x81\xff\x80ok\xfe"
    text = hanverto.decode(data, "gbk", "surrogateescape")
    assert text == "中文\udc81\udcff€ok\udcfe"
    assert hanverto.encode(text, "gbk", "surrogateescape") == data
    assert hanverto.encode(text, "gbk", "replace") == "中文".encode("gbk") + b"??\x80ok?"


ENCODE_HANDLERS = [
    ("a中😀b", "gbk", "replace", b"a\xd6\xd0?b"),
    ("a中😀b", "gbk", "ignore", b"a\xd6\xd0b"),
    ("a中😀b", "gbk", "xmlcharrefreplace", b"a\xd6\xd0&#128512;b"),
    ("a中😀b", "big5", "backslashreplace", b"a\xa4\xa4\\U0001f600b"),
    ("x\ud800y", "utf-8", "replace", b"x\xef\xbf\xbdy"),
    ("x\ud800y", "gbk", "replace", b"x?y"),
    ("\ufeff中", "utf-8", "strict", b"\xef\xbb\xbf\xe4\xb8\xad"),
    ("\ufeff中", "utf-16", "strict", b"\xff\xfe\xff\xfe\x2d\x4e"),
    ("😀\ufeff中", "utf-16le", "replace", b"\x3d\xd8\x00\xde\xff\xfe\x2d\x4e"),
]


@pytest.mark.parametrize("text,encoding,errors,data", ENCODE_HANDLERS)
def test_encode_error_handlers(text, encoding, errors, data):
    assert hanverto.encode(text, encoding, errors) == data


def test_a_registered_handler_is_called_with_the_error():
    seen = []

    def mark(error):
        seen.append((type(error), error.start, error.end, error.object[error.start:error.end]))
        return "<%d>" % error.start, error.end

    codecs.register_error("hanverto-test-mark", mark)
    assert hanverto.decode(b"a\x81 b\x81", "gbk", "hanverto-test-mark") == "a<1> b<4>"
    assert seen == [(hanverto.DecodeError, 1, 2, b"\x81"), (hanverto.DecodeError, 4, 5, b"\x81")]
    assert hanverto.encode("中😀", "gbk", "hanverto-test-mark") == b"\xd6\xd0<1>"


def test_convert_ignore_leaves_out_both_kinds():
    data = b"ok\x80" + "中文😀".encode("utf-8")
    assert hanverto.convert(data, "utf-8", "gbk", "ignore") == b"ok" + "中文".encode("gbk")
    assert hanverto.convert(data, "utf-8", "gbk", "replace") == b"ok?" + "中文".encode("gbk") + b"?"


@pytest.mark.parametrize("call", [
    lambda: hanverto.decode(b"", "no-such-encoding"),
    lambda: hanverto.encode("", "utf-9"),
    lambda: hanverto.convert(b"", "gbk", "klingon"),
    lambda: hanverto.Decoder("nothing"),
])
def test_unknown_encodings_are_lookup_errors(call):
    with pytest.raises(LookupError):
        call()


def test_wrong_arguments():
    with pytest.raises(TypeError):
        hanverto.decode("already text", "gbk")
    with pytest.raises(TypeError):
        hanverto.encode(b"bytes", "gbk")
    with pytest.raises(ValueError):
        hanverto.to_traditional("中", variant="cn")
    with pytest.raises(TypeError):
        hanverto.to_traditional(b"\xd6\xd0")
    with pytest.raises(LookupError):
        hanverto.decode(b"\x81", "gbk", "no-such-handler")
