"""hanverto.register(): the library's encodings in Python's codec registry."""

import codecs
import io

import pytest

import hanverto

hanverto.register()

TEXT = ("第一行：简体中文，软件的发展。\n" "第二行 mixed with ASCII, 123.\r\n" "繁體：發展。\n") * 700

NAMES = ["hanverto-cp936", "hanverto-gbk", "hanverto-gb18030", "hanverto-54936",
         "hanverto-big5-hkscs", "hanverto_big5_hkscs", "HANVERTO-UTF-8", "hanverto-utf-16",
         "hanverto-utf-16be", "hanverto-windows-936"]


def test_every_encoding_has_a_codec():
    for encoding in hanverto.encodings():
        info = codecs.lookup(encoding.codec)
        assert info.name == encoding.codec
        for alias in encoding.aliases:
            assert codecs.lookup("hanverto-" + alias).name == encoding.codec
    assert codecs.lookup("hanverto-cp936").name == codecs.lookup("hanverto-gbk").name
    with pytest.raises(LookupError):
        codecs.lookup("hanverto-no-such")


@pytest.mark.parametrize("name", NAMES)
def test_bytes_decode_and_str_encode(name):
    text = TEXT if "big5" not in name else hanverto.to_traditional(TEXT)
    data = text.encode(name)
    assert data == hanverto.encode(text, name[len("hanverto-"):])
    assert data.decode(name) == text
    assert codecs.decode(data, name) == text


@pytest.mark.parametrize("name", NAMES)
def test_files_round_trip_through_open(name, tmp_path):
    text = TEXT if "big5" not in name else hanverto.to_traditional(TEXT)
    path = tmp_path / "text.txt"
    with open(path, "w", encoding=name, newline="") as f:
        for line in text.splitlines(keepends=True):
            f.write(line)
    assert path.read_bytes() == hanverto.encode(text, name[len("hanverto-"):])
    with open(path, encoding=name, newline="") as f:
        assert f.read() == text
    # Reading in small pieces and by lines, with tell() and seek() back.
    with open(path, encoding=name, newline="") as f:
        lines = []
        marks = []
        while True:
            marks.append(f.tell())
            line = f.readline()
            if not line:
                break
            lines.append(line)
        assert "".join(lines) == text
        f.seek(marks[len(marks) // 2])
        assert f.read() == "".join(lines[len(marks) // 2:])


def test_appending_writes_no_second_mark(tmp_path):
    path = tmp_path / "utf16.txt"
    with open(path, "w", encoding="hanverto-utf-16") as f:
        f.write("中")
    with open(path, "a", encoding="hanverto-utf-16") as f:
        f.write("文")
    assert path.read_bytes() == b"\xff\xfe\x2d\x4e\x87\x65"


def test_incremental_codecs_and_errors():
    data = TEXT.encode("gbk")
    decoded = codecs.iterdecode((data[i:i + 7] for i in range(0, len(data), 7)),
                                "hanverto-cp936")
    assert "".join(decoded) == TEXT
    assert b"a\x81 b".decode("hanverto-gbk", "replace") == "a\ufffd b"
    assert b"a\x81 b".decode("hanverto-gbk", "surrogateescape") == "a\udc81 b"
    with pytest.raises(UnicodeDecodeError) as caught:
        b"a\x81 b".decode("hanverto-gbk")
    assert (caught.value.start, caught.value.end) == (1, 2)
    assert caught.value.encoding == "hanverto-gbk"
    with pytest.raises(UnicodeEncodeError):
        "😀".encode("hanverto-big5")
    stream = io.TextIOWrapper(io.BytesIO(b"a\x81 b\n"), encoding="hanverto-gbk",
                              errors="surrogateescape")
    assert stream.read() == "a\udc81 b\n"


def test_gb18030_2022_through_open(tmp_path):
    # The characters GB 18030-2022 moved out of the private use area: Python's own gb18030
    # (2005) reads their codes as private-use characters.
    path = tmp_path / "gb18030.txt"
    path.write_bytes(b"\xfe\x51\xfe\x52\xa6\xd9")
    with open(path, encoding="hanverto-gb18030") as f:
        text = f.read()
    assert text == b"\xfe\x51\xfe\x52\xa6\xd9".decode("hanverto-gb18030")
    assert text != b"\xfe\x51\xfe\x52\xa6\xd9".decode("gb18030")
