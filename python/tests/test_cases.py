"""The module converts as the command line does, byte for byte: a table of texts and encodings."""

import subprocess

import pytest

import hanverto
from conftest import convert_program

SIMPLIFIED = "简体中文：软件的发展，头发干净。Hello, world!\t😀 €100 𠀀 㐀 鿿\n"
TRADITIONAL = "繁體中文：軟體的發展，頭髮乾淨。香港 裏 着 衞\r\n"
HONG_KONG = "香港字：㗎 嘅 啲 Ê̄ ê̌ 𠄌\n"

# (from, to, input): valid text, characters the target lacks, and bytes that form no character.
CASES = [
    ("gbk", "utf-8", SIMPLIFIED.encode("gbk", "replace") + b"\xff\x81"),
    ("utf-8", "gbk", SIMPLIFIED.encode()),
    ("cp936", "big5", SIMPLIFIED.encode("gbk", "replace")),
    ("big5", "utf-8", TRADITIONAL.encode("cp950", "replace") + b"\x81\x20\xa4"),
    ("utf-8", "big5", TRADITIONAL.encode()),
    ("utf-8", "big5", SIMPLIFIED.encode()),
    ("gb18030", "utf-16", SIMPLIFIED.encode("gb18030") + b"\x81\x30\x81"),
    ("utf-16le", "gb18030", SIMPLIFIED.encode("utf-16-le") + b"\x00\xd8a\x00"),
    ("big5-hkscs", "utf-8", HONG_KONG.encode("big5hkscs", "replace")),
    ("utf-8", "big5-hkscs", HONG_KONG.encode()),
    ("utf-16", "utf-8", b"\xfe\xff" + TRADITIONAL.encode("utf-16-be")),
    ("utf-16", "gbk", b"\xff\xfe" + SIMPLIFIED.encode("utf-16-le")),
    ("utf-8", "utf-16be", b"\xef\xbb\xbf" + SIMPLIFIED.encode() + b"\xef\xbb\xbf"),
    ("utf-8", "gb18030", b"a\xe4\xb8b\xed\xa0\x80c\xff\xf0\x9f\x98"),
    ("windows-1252", "utf-8", bytes(range(0x20, 0x100))),
    ("shift_jis", "utf-8", "日本語のテキスト".encode("cp932")),
    ("gbk", "utf-8", b""),
]


def cli_or_none(args, data):
    done = subprocess.run([convert_program()] + args + ["--force"], input=data, capture_output=True,
                          check=False)
    return done.stdout if done.returncode == 0 else None


def has_invalid_input(data, source):
    try:
        hanverto.decode(data, source)
    except hanverto.DecodeError:
        return True
    return False


@pytest.mark.parametrize("source,target,data", CASES)
def test_convert_gives_the_command_lines_bytes(source, target, data, cli):
    expected = cli(["-f", source, "-t", target], data)
    assert hanverto.convert(data, source, target, errors="replace") == expected
    # Strict: an error exactly where the command line's --strict refuses the input.
    strict = cli_or_none(["-f", source, "-t", target, "--strict"], data)
    if strict is None:
        with pytest.raises(hanverto.ConversionError):
            hanverto.convert(data, source, target)
    else:
        assert hanverto.convert(data, source, target) == strict
    # Leaving out what the target lacks is -c, where no input is invalid (-c keeps U+FFFD
    # for that, "ignore" leaves it out too).
    if not has_invalid_input(data, source):
        assert hanverto.convert(data, source, target, errors="ignore") == \
            cli(["-c", "-f", source, "-t", target], data)


@pytest.mark.parametrize("source,target,data", CASES)
def test_decode_and_encode_give_the_command_lines_bytes(source, target, data, cli):
    decoded = hanverto.decode(data, source, errors="replace")
    assert decoded.encode("utf-8") == cli(["-f", source, "-t", "utf-8"], data)
    if not has_invalid_input(data, source):
        assert hanverto.encode(decoded, target, errors="replace") == \
            cli(["-f", "utf-8", "-t", target], decoded.encode("utf-8"))


# One text with every kind of case: both scripts, Hong Kong forms, mainland and Taiwan words, and
# words that must not be changed inside longer ones.
SCRIPT_TEXT = SIMPLIFIED + TRADITIONAL + HONG_KONG + \
    "我们的软件在网络上打印信息，鼠标和打印机。计算机器，信息素。\n" * 3
SETTINGS = [(None, False), ("tw", False), (None, True), ("tw", True), ("hk", False),
            ("hk", True)]


def script_args(command, variant, phrases):
    return [command] + (["--variant", variant] if variant else []) + \
        (["--phrases"] if phrases else [])


@pytest.mark.parametrize("variant,phrases", SETTINGS)
@pytest.mark.parametrize("command,function", [("chs2cht", hanverto.to_traditional),
                                              ("cht2chs", hanverto.to_simplified)])
def test_script_gives_the_command_lines_text(variant, phrases, command, function, cli):
    args = script_args(command, variant, phrases)
    expected = cli(args + ["--encoding", "utf-8"], SCRIPT_TEXT.encode())
    assert function(SCRIPT_TEXT, variant, phrases).encode() == expected
    assert function(SCRIPT_TEXT.encode(), variant, phrases, encoding="utf-8") == expected
    for encoding, codec in (("utf-16le", "utf-16-le"), ("gb18030", "gb18030")):
        data = SCRIPT_TEXT.encode(codec)
        assert function(data, variant, phrases, encoding=encoding) == \
            cli(args + ["--encoding", encoding], data)


@pytest.mark.parametrize("command,function", [("chs2cht", hanverto.to_traditional),
                                              ("cht2chs", hanverto.to_simplified)])
def test_script_on_gbk_text_maps_byte_for_byte(command, function, cli):
    data = SCRIPT_TEXT.encode("gbk", "replace") + b"\xff\x81"
    assert function(data, encoding="gbk") == cli([command], data)
    with pytest.raises(ValueError):
        function(data, "tw", True, encoding="gbk")
