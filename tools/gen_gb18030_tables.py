#!/usr/bin/env python3
"""Writes conversion/generated/gb18030_tables.cpp and .h, the tables of GB 18030-2022, from glibc's
charmap of it.

Usage: python3 tools/gen_gb18030_tables.py [CHARMAP [OUT_DIR]]
  CHARMAP  default /usr/share/i18n/charmaps/GB18030.gz, from Debian's `locales` package
           2.36-9+deb12u14 (pinned by SHA256 below: another version is refused)
  OUT_DIR  default: conversion/generated next to this script's project

Written: the two-byte codes as the cells where they differ from code page 936's two-byte table
(read from conversion/generated/codepage_936.cpp, which tools/gen_codepage_tables.py writes), so
that the library keeps one table of them; the one-byte codes are ASCII, which the generator
checks. Then the four-byte codes of the Basic Multilingual Plane as one array by linear index
(below). The four-byte codes beyond it, 90 30 81 30 (U+10000) onwards, are one linear range that
the code computes; the generator checks that the charmap agrees with it.

A four-byte code b1 b2 b3 b4 has the linear index
((b1 - 0x81) * 10 + (b2 - 0x30)) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30).
"""

import os
import re
import sys

from glibc_charmap import charmap_lines

CHARMAP = "/usr/share/i18n/charmaps/GB18030.gz"
PINNED_SHA256 = "22a6502d8ed9e5e5f83da4f20f39ffcf5b04299bf93a90eceaf823d74c701dce"
SOURCE = "glibc localedata charmaps/GB18030, Debian locales 2.36-9+deb12u14"
LEAD_BYTE, INVALID_BYTE = 0xFFFE, 0xFFFF
FIRST_LEAD, FIRST_TRAIL, TRAIL_COUNT = 0x81, 0x40, 0xFF - 0x40
BMP_FOUR_BYTE = 39420  # linear indexes 0 (81 30 81 30) to 39419 (84 31 A4 39)
SUPPLEMENTARY_FIRST = 189000  # 90 30 81 30, U+10000

LINE = re.compile(r"^<U([0-9A-F]+)>(?:\.\.<U([0-9A-F]+)>)?\s+((?:/x[0-9a-f]{2})+)")


def linear(b):
    return ((b[0] - 0x81) * 10 + (b[1] - 0x30)) * 1260 + (b[2] - 0x81) * 10 + (b[3] - 0x30)


def read_charmap(path):
    codes = {}  # bytes -> code point
    for line in charmap_lines(path, PINNED_SHA256, SOURCE):
        m = LINE.match(line)
        if not m:
            continue
        first = int(m.group(1), 16)
        last = int(m.group(2) or m.group(1), 16)
        b = bytes(int(x, 16) for x in m.group(3).split("/x")[1:])
        for k, c in enumerate(range(first, last + 1)):
            if len(b) == 4:
                # A range steps through the four-byte codes in order.
                index = linear(b) + k
                key = ("four", index)
            else:
                assert k == 0 or len(b) == 2 and b[1] + k <= 0xFE
                key = bytes(b[:-1]) + bytes([b[-1] + k])
            # The charmap repeats a few lines word for word; a code with two characters is an error.
            assert codes.get(key, c) == c, "two mappings for %r" % (key,)
            codes[key] = c
    return codes


def table_of_936(path):
    """The two-byte cells of code page 936 (kDouble of the generated file)."""
    with open(path) as f:
        text = f.read()
    start = text.index("{", text.index("kDouble["))
    cells = [int(v, 16) for v in re.findall(r"0x([0-9A-F]{4})", text[start:text.index("};", start)])]
    assert len(cells) == (0xFF - FIRST_LEAD) * TRAIL_COUNT
    return cells


def array(name, values, per_line=16):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join("0x%04X" % v for v in values[i:i + per_line]) + ",")
    return "const uint16_t %s[%d] = {\n%s\n};\n" % (name, len(values), "\n".join(lines))


def tables(codes):
    single = [INVALID_BYTE] * 256
    double = [0] * ((0xFF - FIRST_LEAD) * TRAIL_COUNT)
    four = [0] * BMP_FOUR_BYTE
    seen = set()
    beyond = []
    for key, c in codes.items():
        assert c not in seen, "U+%04X has two codes" % c
        seen.add(c)
        if isinstance(key, tuple):
            index = key[1]
            if c >= 0x10000:
                assert index == SUPPLEMENTARY_FIRST + c - 0x10000, "U+%X off the linear range" % c
            else:
                assert index < BMP_FOUR_BYTE and c != 0
                four[index] = c
            continue
        if c >= 0x10000:  # a few two-byte codes of characters beyond the BMP
            assert len(key) == 2
            beyond.append((key[0] << 8 | key[1], c))
            continue
        if len(key) == 1:
            single[key[0]] = c
        else:
            lead, trail = key
            assert FIRST_LEAD <= lead <= 0xFE and FIRST_TRAIL <= trail <= 0xFE and trail != 0x7F
            double[(lead - FIRST_LEAD) * TRAIL_COUNT + trail - FIRST_TRAIL] = c
    # The one-byte codes are ASCII, 80 and FF no character: the codec takes that as given.
    for b in range(0x100):
        assert single[b] == (b if b < 0x80 else INVALID_BYTE)
    lacking = [c for c in range(0x10000) if c not in seen and not 0xD800 <= c <= 0xDFFF]
    return double, four, lacking, sorted(beyond)


def main():
    if len(sys.argv) > 3:
        sys.exit(__doc__)
    src = sys.argv[1] if len(sys.argv) > 1 else CHARMAP
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "conversion", "generated")
    double, four, lacking, beyond = tables(read_charmap(src))
    of_936 = table_of_936(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                       "conversion", "generated", "codepage_936.cpp"))
    differences = [((FIRST_LEAD + k // TRAIL_COUNT) << 8 | (FIRST_TRAIL + k % TRAIL_COUNT), v)
                   for k, v in enumerate(double) if v != of_936[k]]
    header = ("// Generated, do not edit. Regenerate with:\n"
              "//   python3 tools/gen_gb18030_tables.py\n"
              "// Source: %s.\n" % SOURCE)
    cpp = [header,
           "// Scalar values below U+10000 without a code (the private-use characters the 2022\n"
           "// edition gave other codes): %s.\n\n" % " ".join("U+%04X" % c for c in lacking),
           '#include "conversion/generated/gb18030_tables.h"\n\n'
           "namespace hanverto {\n\n",
           "extern const Gb18030TwoByteDifference kGb18030TwoByteDifferences[%d] = {\n%s\n};\n"
           % (len(differences), "\n".join("    {0x%04X, 0x%04X}," % d for d in differences)),
           array("kGb18030FourByteBmp", four).replace("const uint16_t", "extern const uint16_t"),
           "extern const Gb18030TwoByteBeyondBmp kGb18030TwoByteBeyondBmp[%d] = {\n%s\n};\n"
           % (len(beyond), "\n".join("    {0x%04X, 0x%05X}," % p for p in beyond)),
           "\n}  // namespace hanverto\n"]
    h = [header.replace("// Source", "// The tables of GB 18030. Source"),
         "\n#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n"
         "namespace hanverto {\n\n"
         "// The two-byte codes of characters below U+10000: those of code page 936\n"
         "// (generated/codepage_936.cpp) but in these cells, where GB 18030 has another character\n"
         "// or none (0). The one-byte codes are ASCII.\n"
         "struct Gb18030TwoByteDifference {\n  uint16_t bytes;  // lead byte high\n"
         "  uint16_t scalar;\n};\n"
         "constexpr size_t kGb18030TwoByteDifferenceCount = %d;\n"
         "extern const Gb18030TwoByteDifference\n"
         "    kGb18030TwoByteDifferences[kGb18030TwoByteDifferenceCount];\n"
         "// Four-byte codes of characters below U+10000 by linear index, 0 where the code has no\n"
         "// character.\n"
         "constexpr size_t kGb18030BmpFourByteCount = %d;\n"
         "extern const uint16_t kGb18030FourByteBmp[kGb18030BmpFourByteCount];\n"
         "// The linear index of 90 30 81 30, the code of U+10000; the codes after it follow the\n"
         "// scalar values up to U+10FFFF.\n"
         "constexpr uint32_t kGb18030SupplementaryFirst = %d;\n"
         "// Two-byte codes of characters beyond U+FFFF (which have their four-byte codes in the\n"
         "// linear range too, and are written with the two-byte ones), by code.\n"
         "struct Gb18030TwoByteBeyondBmp {\n  uint16_t bytes;  // lead byte high\n"
         "  uint32_t scalar;\n};\n"
         "constexpr size_t kGb18030TwoByteBeyondBmpCount = %d;\n"
         "extern const Gb18030TwoByteBeyondBmp kGb18030TwoByteBeyondBmp[kGb18030TwoByteBeyondBmpCount];\n\n"
         "}  // namespace hanverto\n" % (len(differences), BMP_FOUR_BYTE, SUPPLEMENTARY_FIRST,
                                        len(beyond))]
    with open(os.path.join(out_dir, "gb18030_tables.cpp"), "w") as f:
        f.write("".join(cpp))
    with open(os.path.join(out_dir, "gb18030_tables.h"), "w") as f:
        f.write("".join(h))
    print("GB 18030: %d two-byte codes (%d cells differ from 936), %d four-byte BMP codes, %d BMP "
          "values without a code" % (sum(1 for v in double if v), len(differences),
                                     sum(1 for v in four if v), len(lacking)))


if __name__ == "__main__":
    main()
