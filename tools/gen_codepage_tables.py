#!/usr/bin/env python3
"""Writes conversion/generated/codepage_NNN.cpp from Microsoft's WindowsBestFit tables, and
conversion/generated/codepage_tables.h, which declares them for the registry of encodings.

Usage: python3 tools/gen_codepage_tables.py BESTFIT_DIR [OUT_DIR]
  BESTFIT_DIR  the folder holding bestfit874.txt ... bestfit1258.txt (the Unicode Consortium's
               MAPPINGS/VENDORS/MICSFT/WindowsBestFit; checksums in tools/bestfit-sha256.txt)
  OUT_DIR      default: conversion/generated next to this script's project

Only round-trip mappings are written: the decode side is the files' MBTABLE/DBCSTABLE, the encode
side is every WCTABLE entry whose bytes decode back to the same character. Best-fit entries are
dropped.
"""

import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bestfit  # noqa: E402

CODE_PAGES = [874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]
LEAD_BYTE, INVALID_BYTE = 0xFFFE, 0xFFFF
FIRST_LEAD, FIRST_TRAIL, TRAIL_COUNT = 0x81, 0x40, 0xFF - 0x40


def check_sources(folder):
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "bestfit-sha256.txt")) as f:
        for line in f:
            digest, name = line.split()
            with open(os.path.join(folder, name), "rb") as g:
                actual = hashlib.sha256(g.read()).hexdigest()
            if actual != digest:
                sys.exit("%s: checksum %s, expected %s" % (name, actual, digest))


def array(name, ctype, values, per_line=16):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join("0x%04X" % v for v in values[i:i + per_line]) + ",")
    return "const %s %s[%d] = {\n%s\n};\n" % (ctype, name, len(values), "\n".join(lines))


def tables(t):
    single = [INVALID_BYTE] * 256
    for key, unit in t.decode.items():
        if len(key) == 1:
            assert unit not in (LEAD_BYTE, INVALID_BYTE)
            single[key[0]] = unit
    for lead in t.lead_bytes:
        assert lead >= FIRST_LEAD and single[lead] == INVALID_BYTE
        single[lead] = LEAD_BYTE
    for b in range(0x80):
        assert single[b] == b, "code page %d is not ASCII-compatible at 0x%02X" % (t.number, b)

    double = None
    if t.double_byte:
        double = [0] * ((0xFF - FIRST_LEAD) * TRAIL_COUNT)
        for key, unit in t.decode.items():
            if len(key) == 2:
                lead, trail = key
                assert FIRST_TRAIL <= trail <= 0xFE and unit != 0
                double[(lead - FIRST_LEAD) * TRAIL_COUNT + trail - FIRST_TRAIL] = unit

    pages = {}
    for unit, key in t.encode.items():
        if unit == 0:
            continue
        value = key[0] if len(key) == 1 else (key[0] << 8) | key[1]
        pages.setdefault(unit >> 8, [0] * 256)[unit & 0xFF] = value
    page_list = [[0] * 256]  # page 0: lacks every character
    index = [0] * 256
    for high in sorted(pages):
        index[high] = len(page_list)
        page_list.append(pages[high])
    return single, double, index, [v for page in page_list for v in page]


def write(t, out_dir):
    single, double, index, pages = tables(t)
    n = t.number
    parts = [
        "// Generated, do not edit. Regenerate with:\n"
        "//   python3 tools/gen_codepage_tables.py <WindowsBestFit folder>\n"
        "// Source: bestfit%d.txt (Microsoft WindowsBestFit), round-trip entries only.\n\n"
        '#include "conversion/codepages/codepage_data.h"\n\n'
        "namespace hanverto {\nnamespace {\n\n" % n,
        array("kSingle", "uint16_t", single),
    ]
    if double is not None:
        parts.append(array("kDouble", "uint16_t", double))
    parts.append(array("kEncodeIndex", "uint16_t", index))
    parts.append(array("kEncodePages", "uint16_t", pages))
    parts.append(
        "\n}  // namespace\n\n"
        "extern const CodePageData kCodePage%d = {kSingle, %s, kEncodeIndex, kEncodePages};\n\n"
        "}  // namespace hanverto\n" % (n, "kDouble" if double is not None else "nullptr"))
    with open(os.path.join(out_dir, "codepage_%d.cpp" % n), "w") as f:
        f.write("".join(parts))


def write_declarations(out_dir):
    lines = [
        "#pragma once\n"
        "// Generated, do not edit. Regenerate with:\n"
        "//   python3 tools/gen_codepage_tables.py <WindowsBestFit folder>\n"
        "// The tables of generated/codepage_NNN.cpp, for the registry of encodings.\n\n"
        '#include "conversion/codepages/codepage_data.h"\n\n'
        "namespace hanverto {\n\n"]
    lines += ["extern const CodePageData kCodePage%d;\n" % n for n in CODE_PAGES]
    lines.append("\n}  // namespace hanverto\n")
    with open(os.path.join(out_dir, "codepage_tables.h"), "w") as f:
        f.write("".join(lines))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    src = sys.argv[1]
    out_dir = sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "conversion", "generated")
    check_sources(src)
    os.makedirs(out_dir, exist_ok=True)
    for n in CODE_PAGES:
        write(bestfit.load(os.path.join(src, "bestfit%d.txt" % n)), out_dir)
    write_declarations(out_dir)


if __name__ == "__main__":
    main()
