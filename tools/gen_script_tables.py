#!/usr/bin/env python3
"""Generates the Simplified/Traditional tables of the script mapping (locale 2052, code page 936).

    tools/fetch-opencc
    python3 tools/gen_script_tables.py \\
        --opencc .cache/npm/node_modules/opencc/data/dictionary \\
        --bestfit /work/shared/reference/windows-bestfit --out conversion/generated

Source: OpenCC 1.4.2's dictionaries (npm package opencc@1.4.2, Apache-2.0; every file read is
checked against the SHA-256 pinned below). Windows' own code-page tables (bestfit936/950.txt, their
round-trip entries) say which characters code page 936 and Big5 hold.

Both directions map one GB character to one GB character (2 bytes -> 2 bytes), so the engine never
leaves code page 936:
- Simplified -> Traditional follows OpenCC's s2tw: STCharacters then TWVariants (the Taiwan forms,
  which are the ones Big5 holds). Of a character's candidates the first whose Taiwan form is in both
  936 and Big5 wins, else the first in 936.
- Traditional -> Simplified follows OpenCC's tw2s: TWVariantsRev then TSCharacters, so both
  OpenCC's standard forms and the Taiwan forms are accepted; first candidate only.
- A pair is kept only when both characters are in code page 936 and they differ.
Phrases (context for characters with several counterparts) come from STPhrases, TSPhrases and the
TWVariants phrase tables, composed the same way; see conversion/SCRIPT_MAPPING.md.
"""

import argparse
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bestfit  # noqa: E402

OPENCC_VERSION = "1.4.2"
# SHA-256 of each dictionary file of opencc@1.4.2 that the tables are built from.
PINNED_SHA256 = {
    "STCharacters.txt": "a0ca1601c70648cf48b33c3c6210ccbecc5c7eead4b4c3daf76587ba2c03582b",
    "STPhrases.txt": "f6eab5e5c6dd7640597878d3dfc6599ee1279d2bc91561eadd8e114194e2925a",
    "TSCharacters.txt": "737c21c66f55a419dd6956cb3089476cdefc5a36877452631617696df1e5d925",
    "TSPhrases.txt": "362fa1b9a7d6edd04b462a32e12c9fef3adae822ab1dee9c83561cc37c06cb1f",
    "TWVariants.txt": "e187278e119c427ca561180ac5da5b20e9f8681190458f35c327ce499e95a6a5",
    "TWVariantsPhrases.txt": "36df033675a2e9152927fa8419f0732a061cb4909c5060f25a5cfc9b08ffff06",
    "TWVariantsRevPhrases.txt": "5ebfb4bdc938c2b14e01ace378988d5d3dc12462b3496ef1d424951ccd371256",
}

REVERSE_PREFERENCE = "# @reverse-prefer:"

GB_LEADS = range(0x81, 0xFF)
GB_TRAIL_FIRST, GB_TRAIL_LAST = 0x40, 0xFE
GB_TRAILS_PER_LEAD = GB_TRAIL_LAST - GB_TRAIL_FIRST + 1  # 191; 0x7F is never a trail
GB_CELLS = len(GB_LEADS) * GB_TRAILS_PER_LEAD


def gb_cell(code):
    """Index of a 2-byte GB code (lead << 8 | trail) in the tables."""
    return ((code >> 8) - 0x81) * GB_TRAILS_PER_LEAD + ((code & 0xFF) - GB_TRAIL_FIRST)


class CodePages:
    def __init__(self, bestfit_dir):
        gb = bestfit.load(os.path.join(bestfit_dir, "bestfit936.txt")).encode
        big5 = bestfit.load(os.path.join(bestfit_dir, "bestfit950.txt")).encode
        # Only 2-byte characters take part: every Chinese character of 936 is one.
        self.gb = {chr(u): (b[0] << 8) | b[1] for u, b in gb.items() if len(b) == 2}
        self.big5 = {chr(u) for u, b in big5.items() if len(b) == 2}

    def in_gb(self, text):
        return all(c in self.gb for c in text)

    def in_big5(self, text):
        return all(c in self.big5 for c in text)


def read_dictionary(path):
    """key -> list of candidates, in file order (the first line of a key wins)."""
    name = os.path.basename(path)
    with open(path, "rb") as f:
        data = f.read()
    if hashlib.sha256(data).hexdigest() != PINNED_SHA256[name]:
        sys.exit("gen_script_tables: %s is not the file of opencc@%s" % (path, OPENCC_VERSION))
    table = {}
    reverse_preferences = {}
    for line in data.decode("utf-8").split("\n"):
        line = line.rstrip("\r")
        if line.startswith(REVERSE_PREFERENCE):
            fields = line[len(REVERSE_PREFERENCE):].split()
            reverse_preferences[fields[0]] = fields[-1]
            continue
        if not line.strip() or line.startswith("#"):
            continue
        key, values = line.split("\t", 1)
        table.setdefault(key, values.split(" "))
    return table, reverse_preferences


def reverse_dictionary(table, preferences):
    """OpenCC's reverse of a variants table (its reverse.py): each candidate -> the keys that list
    it, in file order, except that a "@reverse-prefer" comment names the one that comes first."""
    reverse = {}
    for key, values in table.items():
        for value in values:
            reverse.setdefault(value, []).append(key)
    for key, preferred in preferences.items():
        keys = reverse[key]
        keys.insert(0, keys.pop(keys.index(preferred)))
    return reverse


class Opencc:
    """The OpenCC 1.4.2 dictionaries that s2tw and tw2s use."""

    def __init__(self, directory):
        def load(name):
            return read_dictionary(os.path.join(directory, name))[0]

        self.st_characters = load("STCharacters.txt")
        self.st_phrases = load("STPhrases.txt")
        self.ts_characters = load("TSCharacters.txt")
        self.ts_phrases = load("TSPhrases.txt")
        self.tw_variants, preferences = read_dictionary(os.path.join(directory, "TWVariants.txt"))
        self.tw_variants_phrases = load("TWVariantsPhrases.txt")
        self.tw_variants_rev_phrases = load("TWVariantsRevPhrases.txt")
        self.tw_variants_rev = reverse_dictionary(self.tw_variants, preferences)


def taiwan_form(opencc, char):
    return opencc.tw_variants.get(char, [char])[0]


def simplified_to_traditional_characters(opencc, pages):
    table = {}
    for simplified, candidates in opencc.st_characters.items():
        if len(simplified) != 1 or not pages.in_gb(simplified):
            continue
        forms = [taiwan_form(opencc, c) for c in candidates if len(c) == 1]
        in_gb = [f for f in forms if pages.in_gb(f)]
        in_both = [f for f in in_gb if pages.in_big5(f)]
        chosen = (in_both or in_gb or [None])[0]
        if chosen is not None and chosen != simplified:
            table[simplified] = chosen
    # A Simplified character that is already Traditional but has a Taiwan form (着 -> 著).
    for standard, forms in opencc.tw_variants.items():
        if standard in table or len(standard) != 1 or not pages.in_gb(standard):
            continue
        if pages.in_gb(forms[0]) and forms[0] != standard:
            table[standard] = forms[0]
    return table


def traditional_to_simplified_characters(opencc, pages):
    def simplify(char):
        return opencc.ts_characters.get(char, [char])[0]

    table = {}
    for traditional, candidates in opencc.ts_characters.items():
        if len(traditional) == 1 and pages.in_gb(traditional):
            table[traditional] = candidates[0]
    # Taiwan forms TSCharacters does not list: back to the standard form first (TWVariantsRev),
    # then simplified (著 -> 着). Where TSCharacters has its own entry it decides, so that a
    # character that is also standard Simplified stays (么 is not turned into 幺).
    for taiwan, standards in opencc.tw_variants_rev.items():
        if len(taiwan) == 1 and pages.in_gb(taiwan) and taiwan not in table:
            table[taiwan] = simplify(standards[0])
    return {k: v for k, v in table.items() if v != k and pages.in_gb(v)}


def code_table(pages, mapping):
    cells = [0] * GB_CELLS
    for source, target in mapping.items():
        cells[gb_cell(pages.gb[source])] = pages.gb[target]
    return cells


HEADER = """\
// Generated, do not edit; regenerate with:
//   tools/fetch-opencc
//   python3 tools/gen_script_tables.py --opencc .cache/npm/node_modules/opencc/data/dictionary
//     --bestfit <windows-bestfit folder> --out conversion/generated
// Source: OpenCC {version} dictionaries (Apache-2.0, see OPENCC-NOTICE.txt) and Windows' code-page
// tables 936/950.
"""


def format_array(ctype, name, values, per_line=16):
    """A C array; zeros (most cells) are written as 0 to keep the file small."""
    lines = ["const %s %s[%d] = {" % (ctype, name, len(values))]
    for i in range(0, len(values), per_line):
        lines.append("    " + " ".join(("0x%X," % v) if v else "0," for v in values[i:i + per_line]))
    lines.append("};")
    return "\n".join(lines)


def write_header(out):
    text = HEADER.format(version=OPENCC_VERSION) + """\
#pragma once
// The data of the Simplified/Traditional script mapping; the engine is conversion/script_mapping.

#include <cstddef>
#include <cstdint>

namespace hanverto::script_data {

// 2-byte GB codes (lead << 8 | trail) are indexed by cell: lead 0x81-0xFE, trail 0x40-0xFE.
constexpr unsigned kTrailsPerLead = 191;
constexpr size_t kCellCount = 126 * kTrailsPerLead;

inline size_t cellOf(unsigned lead, unsigned trail) {
  return (lead - 0x81) * kTrailsPerLead + (trail - 0x40);
}

// For each cell: the GB code of the character's counterpart in the other script, 0 if none.
extern const uint16_t kSimplifiedToTraditional[kCellCount];
extern const uint16_t kTraditionalToSimplified[kCellCount];

}  // namespace hanverto::script_data
"""
    with open(os.path.join(out, "script_tables.h"), "w", encoding="utf-8") as f:
        f.write(text)


def write_characters(out, s2t, t2s):
    text = (HEADER.format(version=OPENCC_VERSION) + "\n"
            '#include "conversion/generated/script_tables.h"\n\n'
            "namespace hanverto::script_data {\n\n"
            "// %d Simplified characters with a Traditional counterpart.\n" % sum(1 for v in s2t if v)
            + format_array("uint16_t", "kSimplifiedToTraditional", s2t) + "\n\n"
            "// %d Traditional characters with a Simplified counterpart.\n" % sum(1 for v in t2s if v)
            + format_array("uint16_t", "kTraditionalToSimplified", t2s) + "\n\n"
            "}  // namespace hanverto::script_data\n")
    with open(os.path.join(out, "script_characters.cpp"), "w", encoding="utf-8") as f:
        f.write(text)


def write_notice(out, directory):
    licence_path = os.path.join(directory, "..", "..", "LICENSE")
    with open(licence_path, encoding="utf-8") as f:
        licence = f.read()
    with open(os.path.join(out, "OPENCC-NOTICE.txt"), "w", encoding="utf-8") as f:
        f.write("The tables in script_*.cpp are derived from the dictionaries of Open Chinese Convert\n"
                "(OpenCC) %s, https://github.com/BYVoid/OpenCC, distributed under the Apache\n"
                "License 2.0, whose text follows. The derived tables keep only the characters and\n"
                "phrases that code page 936 can write and store them as GB codes.\n\n" % OPENCC_VERSION)
        f.write(licence)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--opencc", required=True, help="opencc@1.4.2's data/dictionary folder")
    parser.add_argument("--bestfit", required=True, help="folder with bestfit936.txt, bestfit950.txt")
    parser.add_argument("--out", required=True, help="output folder (conversion/generated)")
    args = parser.parse_args()

    pages = CodePages(args.bestfit)
    opencc = Opencc(args.opencc)
    s2t = simplified_to_traditional_characters(opencc, pages)
    t2s = traditional_to_simplified_characters(opencc, pages)
    os.makedirs(args.out, exist_ok=True)
    write_header(args.out)
    write_characters(args.out, code_table(pages, s2t), code_table(pages, t2s))
    write_notice(args.out, args.opencc)
    print("characters: %d Simplified -> Traditional, %d Traditional -> Simplified"
          % (len(s2t), len(t2s)))


if __name__ == "__main__":
    main()
