"""detect() and detect_file(): what the detector finds, as the command line finds it."""

import subprocess

import pytest

import hanverto
from conftest import convert_program

GBK_TEXT = "这是一段中文的文字，用来看看编码是什么。".encode("gbk")
BIG5_TEXT = "這是一段中文的文字，用來看看編碼是什麼。".encode("cp950")

# (data, kind, encoding, script, bom, unsure)
CASES = [
    (GBK_TEXT, "encoding", "GBK", "simplified", False, False),
    (BIG5_TEXT, "encoding", "Big5", "traditional", False, False),
    (b"\xff\xfe" + "繁體中文".encode("utf-16-le"), "encoding", "UTF-16LE", "traditional", True,
     False),
    ("简体中文".encode("utf-16-be"), "encoding", "UTF-16BE", "simplified", False, False),
    (b"\xb0\xa1", "unsure", None, "simplified", False, True),
    (b"plain ASCII text\n", "ascii", "UTF-8", None, False, False),
    (b"", "empty", None, None, False, False),
    (b"\x00\x01\x02\x03binary\x00\x00", "binary", None, None, False, False),
]


@pytest.mark.parametrize("data,kind,encoding,script,bom,unsure", CASES)
def test_detect(data, kind, encoding, script, bom, unsure):
    found = hanverto.detect(data)
    assert (found.kind, found.encoding, found.bom, found.unsure) == (kind, encoding, bom, unsure)
    if kind == "encoding":
        assert found.script == script and 0.5 < found.confidence <= 1
        assert hanverto.decode(data, found.encoding)
    if unsure:
        assert [c.encoding for c in found.candidates[:2]] == ["GBK", "Big5"]
        assert abs(sum(c.score for c in found.candidates) - 1) < 0.05
    else:
        assert found.candidates == ()
    # The command line says the same.
    line = subprocess.run([convert_program(), "detect"], input=data, capture_output=True,
                          check=False).stdout.decode()
    if kind == "encoding":
        assert line.startswith("standard input: %s (%d %%)" % (encoding,
                                                                round(found.confidence * 100)))
    elif unsure:
        assert line.startswith("standard input: unsure (%s" % ", ".join(
            c.encoding for c in found.candidates))


def test_detect_file_looks_past_leading_ascii(tmp_path, cli):
    path = tmp_path / "late.txt"
    path.write_bytes(b"x" * 70000 + GBK_TEXT * 20)
    assert hanverto.detect(path.read_bytes()[:65536], whole=False).kind == "ascii"
    found = hanverto.detect_file(path)
    assert found.encoding == "GBK"
    # As -f auto does: the whole file converted from GBK.
    assert cli(["-f", "auto", "-t", "utf-8", str(path)], b"") == \
        hanverto.convert(path.read_bytes(), found.encoding, "utf-8")
    small = tmp_path / "small.txt"
    small.write_bytes(BIG5_TEXT)
    assert hanverto.detect_file(small) == hanverto.detect(BIG5_TEXT)
