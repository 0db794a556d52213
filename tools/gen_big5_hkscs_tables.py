#!/usr/bin/env python3
"""Writes conversion/generated/big5_hkscs_tables.cpp and .h, the tables of Big5-HKSCS (HKSCS-2008),
from glibc's charmap of it.

Usage: python3 tools/gen_big5_hkscs_tables.py [CHARMAP [OUT_DIR]]
  CHARMAP  default /usr/share/i18n/charmaps/BIG5-HKSCS.gz, from Debian's `locales` package
           2.36-9+deb12u14 (pinned by SHA256 below: another version is refused)
  OUT_DIR  default: conversion/generated next to this script's project

Written: the character of every two-byte code (lead 81-FE, trail 40-FE), the scalar values beyond
the BMP included, and the four codes that decode to two characters (commented out in the charmap,
which cannot say so, and decoded so by glibc); and the encoding as scalar value -> code, sorted,
without the charmap's IRREVERSIBLE entries (codes that decode to a character written otherwise).
Bytes 00-80 are characters of their own; FF is none.
"""

import os
import re
import sys

from glibc_charmap import charmap_lines

CHARMAP = "/usr/share/i18n/charmaps/BIG5-HKSCS.gz"
PINNED_SHA256 = "f66d414af0ab8a424fd290f749cb378d3d1ad1071a80a07a58b9033c7e22bc70"
SOURCE = "glibc localedata charmaps/BIG5-HKSCS (HKSCS-2008), Debian locales 2.36-9+deb12u14"
FIRST_LEAD, FIRST_TRAIL, TRAIL_COUNT = 0x81, 0x40, 0xFF - 0x40
PAIR_MARK = 0x110000  # a cell value from here on: the pair of characters number (value - mark)

LINE = re.compile(r"^(%IRREVERSIBLE%|%)?((?:<U[0-9A-F]+>)+)\s+((?:/x[0-9a-f]{2})+)")


def read_charmap(path):
    entries = []  # (bytes, scalar values, reversible)
    for line in charmap_lines(path, PINNED_SHA256, SOURCE):
        m = LINE.match(line)
        if not m:
            continue
        scalars = [int(u, 16) for u in re.findall(r"<U([0-9A-F]+)>", m.group(2))]
        b = bytes(int(x, 16) for x in m.group(3).split("/x")[1:])
        if m.group(1) == "%" and len(scalars) == 1:
            continue  # an ordinary comment
        entries.append((b, scalars, m.group(1) != "%IRREVERSIBLE%"))
    return entries


def array(name, ctype, values, per_line=12, width=4):
    fmt = "0x%%0%dX" % width
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    return "extern const %s %s[%d] = {\n%s\n};\n" % (ctype, name, len(values), "\n".join(lines))


def main():
    if len(sys.argv) > 3:
        sys.exit(__doc__)
    src = sys.argv[1] if len(sys.argv) > 1 else CHARMAP
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "conversion", "generated")
    cells = [0] * ((0xFF - FIRST_LEAD) * TRAIL_COUNT)
    pairs = []
    encode = {}
    for b, scalars, reversible in read_charmap(src):
        if len(b) == 1:
            assert scalars == [b[0]] and b[0] <= 0x80
            continue
        lead, trail = b
        assert FIRST_LEAD <= lead <= 0xFE and FIRST_TRAIL <= trail <= 0xFE
        cell = (lead - FIRST_LEAD) * TRAIL_COUNT + trail - FIRST_TRAIL
        assert cells[cell] == 0
        if len(scalars) == 2:
            cells[cell] = PAIR_MARK + len(pairs)
            pairs.append((scalars[0], scalars[1], lead << 8 | trail))
            continue
        cells[cell] = scalars[0]
        if reversible:
            assert scalars[0] not in encode, "U+%04X has two codes" % scalars[0]
            encode[scalars[0]] = lead << 8 | trail
    header = ("// Generated, do not edit. Regenerate with:\n"
              "//   python3 tools/gen_big5_hkscs_tables.py\n"
              "// Source: %s.\n" % SOURCE)
    codes = sorted(encode.items())
    cpp = [header, '\n#include "conversion/generated/big5_hkscs_tables.h"\n\n'
           "namespace hanverto {\n\n",
           array("kBig5HkscsCells", "uint32_t", cells, 8, 6),
           "extern const Big5HkscsPair kBig5HkscsPairs[%d] = {\n%s\n};\n" % (
               len(pairs), "\n".join("    {0x%04X, 0x%04X, 0x%04X}," % p for p in pairs)),
           array("kBig5HkscsEncodeScalars", "uint32_t", [c for c, _ in codes], 8, 6),
           array("kBig5HkscsEncodeCodes", "uint16_t", [v for _, v in codes]),
           "\n}  // namespace hanverto\n"]
    h = [header, "\n#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n"
         "namespace hanverto {\n\n"
         "// The character of each two-byte code, lead bytes 81-FE by trail bytes 40-FE; 0 for none;\n"
         "// from kBig5HkscsPairMark on, the pair kBig5HkscsPairs[value - kBig5HkscsPairMark].\n"
         "constexpr uint32_t kBig5HkscsPairMark = 0x%X;\n"
         "extern const uint32_t kBig5HkscsCells[%d];\n"
         "struct Big5HkscsPair {\n  uint16_t first;\n  uint16_t second;\n"
         "  uint16_t code;  // lead byte high\n};\n"
         "constexpr size_t kBig5HkscsPairCount = %d;\n"
         "extern const Big5HkscsPair kBig5HkscsPairs[kBig5HkscsPairCount];\n"
         "// Encoding: the scalar values in order, and the code of each (lead byte high).\n"
         "constexpr size_t kBig5HkscsEncodeCount = %d;\n"
         "extern const uint32_t kBig5HkscsEncodeScalars[kBig5HkscsEncodeCount];\n"
         "extern const uint16_t kBig5HkscsEncodeCodes[kBig5HkscsEncodeCount];\n\n"
         "}  // namespace hanverto\n" % (PAIR_MARK, len(cells), len(pairs), len(codes))]
    with open(os.path.join(out_dir, "big5_hkscs_tables.cpp"), "w") as f:
        f.write("".join(cpp))
    with open(os.path.join(out_dir, "big5_hkscs_tables.h"), "w") as f:
        f.write("".join(h))
    print("Big5-HKSCS: %d two-byte codes (%d of two characters), %d encodable characters"
          % (sum(1 for c in cells if c), len(pairs), len(codes)))


if __name__ == "__main__":
    main()
