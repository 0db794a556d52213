"""Decoder, Encoder and Converter give the whole-text output for every split of the input."""

import pytest

import hanverto

# Inputs with every kind of character boundary: two- and four-byte characters, a byte-order
# mark, bytes that form no character, a four-byte form cut short, and Big5-HKSCS's codes of two
# characters.
BYTE_CASES = [
    ("gbk", "中文ab，测试".encode("gbk") + b"\x81\xff\x81 x\x81"),
    ("gb18030", "中\u3400x😀".encode("gb18030") + b"\x81\x30\x81" + "尾".encode("gb18030")),
    ("big5", "繁體，字".encode("cp950") + b"\xa4\x80\xa4"),
    ("big5-hkscs", "香港\u00ca\u0304\u00ca\u00ea\u030c".encode("big5hkscs")),
    ("utf-8", b"\xef\xbb\xbf" + "中😀a".encode() + b"\xe4\xb8\xef\xbb\xbf\xed\xa0\x80z"),
    ("utf-16", b"\xfe\xff" + "中😀".encode("utf-16-be") + b"\xd8\x3d\xfe\xff\x00"),
    ("utf-16le", b"\xff\xfe" + "中😀".encode("utf-16-le") + b"\x3d\xd8"),
]
HANDLERS = ["strict", "replace", "ignore", "surrogateescape"]


def splits(n):
    """Every way of cutting n units in one or two places."""
    for i in range(n + 1):
        yield [i]
        for j in range(i, n + 1):
            yield [i, j]


def pieces(data, cuts):
    edges = [0] + cuts + [len(data)]
    return [data[a:b] for a, b in zip(edges, edges[1:])]


def whole_or_error(call):
    try:
        return call()
    except hanverto.ConversionError as e:
        return type(e)


def fed(stream, parts):
    try:
        out = [stream.feed(p) for p in parts]
        out.append(stream.finish())
    except hanverto.ConversionError as e:
        stream.reset()
        return type(e)
    return out[0][:0].join(out)


@pytest.mark.parametrize("encoding,data", BYTE_CASES)
@pytest.mark.parametrize("errors", HANDLERS)
def test_decoder_equals_decode_for_every_split(encoding, data, errors):
    whole = whole_or_error(lambda: hanverto.decode(data, encoding, errors))
    decoder = hanverto.Decoder(encoding, errors)
    for cuts in splits(len(data)):
        assert fed(decoder, pieces(data, cuts)) == whole, cuts
    assert fed(decoder, [data[i:i + 1] for i in range(len(data))]) == whole


@pytest.mark.parametrize("encoding,data", BYTE_CASES)
@pytest.mark.parametrize("target", ["utf-8", "utf-16", "gb18030", "big5"])
@pytest.mark.parametrize("errors", ["strict", "replace", "ignore"])
def test_converter_equals_convert_for_every_split(encoding, data, target, errors):
    whole = whole_or_error(lambda: hanverto.convert(data, encoding, target, errors))
    converter = hanverto.Converter(encoding, target, errors)
    for cuts in splits(len(data)):
        assert fed(converter, pieces(data, cuts)) == whole, cuts


TEXT_CASES = [
    "\ufeff中文ab😀，\ufeff测试",
    "香港\u00ca\u0304\u00ca\u00ea\u030c\u00ea",
    "x\ud800y\udcff中\U00020000",
]


@pytest.mark.parametrize("text", TEXT_CASES)
@pytest.mark.parametrize("encoding", ["gbk", "big5-hkscs", "utf-16", "utf-8", "gb18030"])
@pytest.mark.parametrize("errors", HANDLERS)
def test_encoder_equals_encode_for_every_split(text, encoding, errors):
    whole = whole_or_error(lambda: hanverto.encode(text, encoding, errors))
    encoder = hanverto.Encoder(encoding, errors)
    for cuts in splits(len(text)):
        assert fed(encoder, pieces(text, cuts)) == whole, cuts


def test_a_stream_starts_a_new_text_after_finish():
    decoder = hanverto.Decoder("utf-16")
    assert decoder.feed(b"\xfe\xff\x4e") == ""
    assert decoder.finish(b"\x2d") == "中"
    assert decoder.feed(b"\xff\xfe\x2d\x4e") == "中"  # a new text: its own mark decides
    assert decoder.finish() == ""
    encoder = hanverto.Encoder("utf-16")
    assert encoder.feed("中") + encoder.finish("文") == b"\xff\xfe\x2d\x4e\x87\x65"
    assert encoder.finish("中") == b"\xff\xfe\x2d\x4e"


def test_a_cut_character_is_held_back_not_replaced():
    decoder = hanverto.Decoder("gb18030", "replace")
    assert decoder.feed(b"a\x81\x30") == "a"
    assert decoder.pending == b"\x81\x30"
    assert decoder.feed(b"\x81\x30") == "\u0080"
    assert decoder.finish(b"\x81") == "\ufffd"
