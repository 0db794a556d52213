"""Where our tables differ from Python's codecs of the same names, read over every one- and
two-byte code (and every four-byte code of GB 18030) and written for every character: the
differences docs/python.md lists, no more and no fewer.

- gb18030: ours is GB 18030-2022, Python's the 2005 mapping with its private-use codes.
- gbk / cp936: ours is Windows' code page 936 exactly: 0x80 is the euro sign, and the
  user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) and 0xFF are private-use characters.
- big5 / cp950: ours is Windows' code page 950 exactly: 0x80 is U+0080, the user-defined areas
  and the ETEN extension C6A1-C7FC are private-use characters (Python's cp950 reads C6A1-C7FC
  as kana, Cyrillic and circled numbers), and four box-drawing characters are written with
  their F9xx codes, as Windows writes them.
"""

import hanverto

GB18030_2022 = {  # code: (ours, Python's gb18030); None: no character
    "a6d9": ("\ufe10", "\ue78d"), "a6da": ("\ufe12", "\ue78e"), "a6db": ("\ufe11", "\ue78f"),
    "a6dc": ("\ufe13", "\ue790"), "a6dd": ("\ufe14", "\ue791"), "a6de": ("\ufe15", "\ue792"),
    "a6df": ("\ufe16", "\ue793"), "a6ec": ("\ufe17", "\ue794"), "a6ed": ("\ufe18", "\ue795"),
    "a6f3": ("\ufe19", "\ue796"), "a8bc": ("\u1e3f", "\ue7c7"),
    "fe51": ("\U00020087", "\ue816"), "fe52": ("\U00020089", "\ue817"),
    "fe53": ("\U000200cc", "\ue818"), "fe59": ("\u9fb4", "\ue81e"), "fe61": ("\u9fb5", "\ue826"),
    "fe66": ("\u9fb6", "\ue82b"), "fe67": ("\u9fb7", "\ue82c"),
    "fe6c": ("\U000215d7", "\ue831"), "fe6d": ("\u9fb8", "\ue832"),
    "fe76": ("\U0002298f", "\ue83b"), "fe7e": ("\u9fb9", "\ue843"), "fe90": ("\u9fba", "\ue854"),
    "fe91": ("\U000241fe", "\ue855"), "fea0": ("\u9fbb", "\ue864"),
    "8135f437": ("\ue7c7", "\u1e3f"),
    "82359037": (None, "\u9fb4"), "82359038": (None, "\u9fb5"), "82359039": (None, "\u9fb6"),
    "82359130": (None, "\u9fb7"), "82359131": (None, "\u9fb8"), "82359132": (None, "\u9fb9"),
    "82359133": (None, "\u9fba"), "82359134": (None, "\u9fbb"),
    "84318236": (None, "\ufe10"), "84318237": (None, "\ufe11"), "84318238": (None, "\ufe12"),
    "84318239": (None, "\ufe13"), "84318330": (None, "\ufe14"), "84318331": (None, "\ufe15"),
    "84318332": (None, "\ufe16"), "84318333": (None, "\ufe17"), "84318334": (None, "\ufe18"),
    "84318335": (None, "\ufe19"),
}


def codes(four_byte=False):
    out = [bytes([b]) for b in range(0x80, 0x100)]
    trails = list(range(0x40, 0x7F)) + list(range(0x80, 0xFF))
    out += [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in trails]
    if four_byte:
        for first in list(range(0x81, 0x85)) + list(range(0x90, 0xE4)):
            out += [bytes([first, b, c, d]) for b in range(0x30, 0x3A) for c in range(0x81, 0xFF)
                    for d in range(0x30, 0x3A)]
    return out


def decode_differences(ours, theirs, four_byte=False):
    """{code: (ours, theirs)} where the two read a code differently (None: not a character).
    The codes are read in one text, a line feed after each: neither codec joins a line feed to
    the byte before it."""
    all_codes = codes(four_byte)
    blob = b"\n".join(all_codes)
    mine = hanverto.decode(blob, ours, "replace").split("\n")
    peer = blob.decode(theirs, "replace").split("\n")
    assert len(mine) == len(peer) == len(all_codes)
    found = {}
    for code, a, b in zip(all_codes, mine, peer):
        a = None if "\ufffd" in a else a
        b = None if "\ufffd" in b else b
        if a != b:
            found[code.hex()] = (a, b)
    return found


def encode_differences(ours, theirs):
    """{character: (ours, theirs)} for every character from U+0080 up that the two write
    differently (None: the codec lacks it); one text, a line feed after each."""
    chars = [chr(c) for c in range(0x80, 0x110000) if not 0xD800 <= c < 0xE000]
    text = "\n".join(chars)
    mine = hanverto.encode(text, ours, "replace").split(b"\n")
    peer = text.encode(theirs, "replace").split(b"\n")
    assert len(mine) == len(peer) == len(chars)
    return {c: (a if a != b"?" else None, b if b != b"?" else None)
            for c, a, b in zip(chars, mine, peer) if a != b}


def private_use(text):
    return text is not None and all(0xE000 <= ord(c) <= 0xF8FF for c in text)


def test_gb18030_is_the_2022_edition():
    assert decode_differences("gb18030", "gb18030", four_byte=True) == GB18030_2022
    written = encode_differences("gb18030", "gb18030")
    for code, (ours, theirs) in GB18030_2022.items():
        if ours is not None:  # what we read a code as, we write as that code
            assert hanverto.encode(ours, "gb18030") == bytes.fromhex(code)
        assert written[theirs][1] == bytes.fromhex(code)
    # Python writes the 24 private-use characters that GB 18030-2022 gave up; we cannot.
    lost = sorted(c for c, (ours, theirs) in written.items() if ours is None)
    assert len(lost) == 24 and all(private_use(c) for c in lost)
    assert len(written) == 50


def test_936_is_windows_own():
    for peer in ("gbk", "cp936"):
        read = decode_differences("gbk", peer)
        assert read.pop("80") == ("\u20ac", None)
        assert len(read) == 2150
        assert all(private_use(ours) and theirs is None for ours, theirs in read.values())
        written = encode_differences("gbk", peer)
        assert written.pop("\u20ac") == (b"\x80", None)
        assert len(written) == 2150
        assert all(private_use(c) and theirs is None for c, (ours, theirs) in written.items())


def test_950_is_windows_own():
    read = decode_differences("big5", "cp950")
    assert read.pop("80") == ("\x80", None)
    eten = {code: pair for code, pair in read.items() if pair[1] is not None}
    assert len(eten) == 249 and min(eten) == "c6a1" and max(eten) == "c7fc"
    assert eten["c6a1"] == ("\uf6b1", "\u30fe") and eten["c7fc"] == ("\uf7a9", "\u247d")
    assert all(private_use(ours) for ours, theirs in eten.values())
    assert len(read) - len(eten) == 5969
    assert all(private_use(ours) and theirs is None for code, (ours, theirs) in read.items()
               if code not in eten)
    written = encode_differences("big5", "cp950")
    assert {c: pair for c, pair in written.items() if pair[0] is not None and pair[1] is not None} \
        == {"\u2550": (b"\xf9\xf9", b"\xa2\xa4"), "\u255e": (b"\xf9\xe9", b"\xa2\xa5"),
            "\u2561": (b"\xf9\xeb", b"\xa2\xa7"), "\u256a": (b"\xf9\xea", b"\xa2\xa6")}
    # What Python writes and we do not: the ETEN characters and a few it writes by a look-alike
    # (¢ £ ¥ as Big5's full-width forms).
    ours_lack = {c for c, (ours, theirs) in written.items() if ours is None}
    assert len(ours_lack) == 258 and {"\xa2", "\xa3", "\xa5", "\u30fe"} <= ours_lack
    assert hanverto.decode(b"\xa2\x46", "big5") == "\uffe0"
