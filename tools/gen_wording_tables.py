#!/usr/bin/env python3
"""Generates the regional wording tables (mainland <-> Taiwan words, Hong Kong forms).

    apt-get install -y python3-jieba
    python3 tools/gen_wording_tables.py --opencc tools/opencc-1.4.2 \\
        --frequencies /usr/lib/python3/dist-packages/jieba/dict.txt --out conversion/generated

With --check it writes nothing and fails when the committed files differ from what it would write.

The wording stage runs on Unicode text beside the script mapping, whose Traditional side is in
Taiwan forms (OpenCC's s2tw):
- to Taiwan (after Simplified -> Traditional, as OpenCC's s2twp): TWPhrases, keys and values in
  Taiwan forms;
- from Taiwan (before Traditional -> Simplified, as tw2sp): TWPhrasesRev, keys in standard and
  Taiwan forms, values in standard forms (the script mapping simplifies them);
- to Hong Kong (s2hk): Taiwan forms back to standard ones, then HKVariants / HKVariantsPhrases,
  with HKPhrases for --phrases;
- from Hong Kong (hk2s): HKVariantsRevPhrases / HKVariantsRev, with HKPhrasesRev for --phrases.

Each table holds, beside its replacements, words that stay as they are where they stand (信息素
holds 信息 but is not 資訊素) and claimants: jieba's words that overlap a key, with their weight,
and single characters with their weights, so that a key is replaced only where no likelier
reading has a word crossing it (conversion/wording/README.md). Sources are pinned by SHA-256 (gen_script_tables.py's pins plus
the files below); OpenCC 1.4.2 is Apache-2.0, jieba's dict.txt (python3-jieba 0.42.1-3) MIT.
"""

import argparse
import filecmp
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_script_tables as script  # noqa: E402

# The dictionary files this generator reads beyond those of the script tables (opencc@1.4.2).
script.PINNED_SHA256.update({
    "TWPhrasesRev.txt": "2c13969308cf4b9216cfb0145cefb9da96c5d0329a393850c2a63b341caaf4bd",
    "HKVariants.txt": "e5cd4345303224587102f2c9e4d2b67d2b7e349c6ce9152e4a118f4656cf7302",
    "HKVariantsPhrases.txt": "e23019c35405065d7ea174fe7487e0bde064b1af56532b3986033c9bb98e555c",
    "HKVariantsRevPhrases.txt": "35352aef4833c2631b2144bc85623cc44d5a09221dda9c32178ea024300d34d3",
    "HKPhrasesRev.txt": "081b5b8908b4f7217d1f6b3c11be21e02210b6753c2b0d8d6379fe21c1a40a20",
})

# See key_weight.
UNKNOWN_KEY_WEIGHT = 30
# A word 16 times rarer than a key (4 * log2 16 = 16 in weight) never reads better than the key:
# the characters beside them differ by far less.
CLAIMANT_RANGE = 16

# Words that stay as they are where they stand, though they hold a key (Simplified; written in the
# table's script by the generator). Each with why.
KEEP_TO_TAIWAN = {
    "信息素": "pheromone, not 'information': 資訊素 is wrong",
    "信息论": "information theory is 資訊理論 only as a whole; OpenCC has no entry, 信息 would "
              "give 資訊論, which no one writes",
    "质量数": "mass number in physics (質量數), not 'quality'",
    "质量守恒": "conservation of mass (質量守恆), not 'quality'",
    "质量块": "a mass in mechanics (質量塊), not 'quality'",
    "打印台": "an ink pad (打印臺), not a printing table",
    "中国网络电视台": "a name (CNTV): it is written as the broadcaster writes it",
    "中国互联网络信息中心": "a name (CNNIC): it is written as the centre writes it",
}
KEEP_FROM_TAIWAN = {
}
# Replacements OpenCC lacks (Simplified key, Simplified value), each with why.
ADD_FROM_TAIWAN = {
    "程式码": ("代码", "Taiwan's 程式碼 is the mainland's 代码; OpenCC gives 程序码"),
    "原始码": ("源代码", "Taiwan's 原始碼 is the mainland's 源代码"),
    "透过": ("通过", "'by means of': Taiwan's 透過 is the mainland's 通过; OpenCC 1.4.2 lacks it"),
    "预设": ("默认", "a default (setting): OpenCC lists 預設 itself first, but the mainland's "
                     "word is 默认 (jieba: 224 against 64 for 预设, 'preset')"),
    "预设值": ("默认值", "a default value, as 预设"),
    "介面": ("接口", "an interface of software or hardware: OpenCC lists 界面 first, which is a "
                     "user interface (使用者介面, 图形介面 below)"),
    "使用者介面": ("用户界面", "a user interface"),
    "图形介面": ("图形界面", "a graphical interface"),
    "图形使用者介面": ("图形用户界面", "a graphical user interface"),
    "命令列": ("命令行", "the command line; 列 is Taiwan's word for a row"),
    "外来键": ("外键", "a database's foreign key"),
    "串列埠": ("串口", "a serial port; OpenCC has 串列埠 only from 串行端口"),
    "二进位制": ("二进制", "binary: 二進位 is itself a word (binary digit), which would claim 進位制"),
    "八进位制": ("八进制", "octal, as 二进位制"),
    "十进位制": ("十进制", "decimal, as 二进位制"),
    "十六进位制": ("十六进制", "hexadecimal: 十六進位 is a word of its own, as 二进位制"),
    "型别": ("类型", "a type in programming; OpenCC has only 類型 -> 型別"),
    # Taiwan's 文字 is 'text' where the mainland says 文本, but 文字 'writing, characters' is a
    # mainland word too: only the compounds of computing are converted.
    "文字档": ("文本文件", "a text file"),
    "文字档案": ("文本文件", "a text file"),
    "纯文字": ("纯文本", "plain text"),
    "文字编辑": ("文本编辑", "text editing (文字编辑器: a text editor)"),
    "文字格式": ("文本格式", "text format"),
    "文字模式": ("文本模式", "text mode"),
    "文字输入": ("文本输入", "text input"),
    "文字输出": ("文本输出", "text output"),
}
# OpenCC entries left out, by key (Traditional, as in OpenCC's file), each with why.
EXCLUDE_TO_TAIWAN = {
    "質量": "mass (physics) as often as quality; 品質 is right only for the second",
}
EXCLUDE_FROM_TAIWAN = {
    "品質": "品质 is a mainland word too (character, quality of goods)",
    "名字空間": "名字空间 is a mainland word for a namespace as well as 命名空间",
}


def longest_first(phrases, characters):
    """OpenCC's segment conversion (gen_script_tables.convert_longest_first) with the longest
    phrase computed once."""
    longest = max((len(k) for k in phrases), default=1)
    return lambda text: script.convert_longest_first(text, phrases, characters, longest)


class Forms:
    """The conversions between scripts and regional forms the tables are composed of."""

    def __init__(self, directory):
        def load(name):
            return script.read_dictionary(os.path.join(directory, name + ".txt"))

        def table(name):
            return load(name)[0]

        self.tw_phrases = table("TWPhrases")
        self.tw_phrases_rev = table("TWPhrasesRev")
        self.hk_phrases = table("HKPhrases")
        self.hk_phrases_rev = table("HKPhrasesRev")
        self.hk_variants_phrases = table("HKVariantsPhrases")
        self.hk_variants_rev_phrases = table("HKVariantsRevPhrases")
        tw_variants, tw_preferences = load("TWVariants")
        hk_variants, hk_preferences = load("HKVariants")
        self.tw_variants = tw_variants
        self.hk_variants = hk_variants
        self.hk_variants_rev = script.reverse_dictionary(hk_variants, hk_preferences)
        tw_variants_rev = script.reverse_dictionary(tw_variants, tw_preferences)
        self.to_tw = longest_first(table("TWVariantsPhrases"), tw_variants)
        self.tw_variants_rev = tw_variants_rev
        self.tw_variants_rev_phrases = table("TWVariantsRevPhrases")
        self.from_tw = longest_first(self.tw_variants_rev_phrases, tw_variants_rev)
        self.to_hk = longest_first(self.hk_variants_phrases, hk_variants)
        self.from_hk = longest_first(self.hk_variants_rev_phrases, self.hk_variants_rev)
        st_characters = table("STCharacters")
        st_phrases = table("STPhrases")
        # Characters OpenCC writes only in Simplified text: their one candidate is another one.
        self.simplified_only = {k for k, v in st_characters.items() if len(k) == 1 and v == [v[0]]
                                and v[0] != k}
        self.s2t = longest_first(st_phrases, st_characters)
        self.t2s = longest_first(table("TSPhrases"), table("TSCharacters"))

    def taiwan(self, simplified):
        return self.to_tw(self.s2t(simplified))


class Table:
    """One direction's entries: key -> (value or None for a claimant, weight)."""

    def __init__(self):
        self.entries = {}

    def replace(self, key, value, weight):
        if key and key != value and key not in self.entries:
            self.entries[key] = (value, weight)

    def keep(self, key, weight):
        self.entries[key] = (key, weight)

    def claimants(self, words):
        """Adds the words (text -> weight) that overlap a replaced key at one of its ends: a
        reading of the text with one of them may be likelier than one with the key."""
        by_prefix = {}
        by_suffix = {}
        for word, weight in words.items():
            for n in range(1, min(len(word), 8)):
                by_prefix.setdefault(word[:n], []).append(word)
                by_suffix.setdefault(word[-n:], []).append(word)
        found = {}
        for key, (value, weight) in self.entries.items():
            if value == key:
                continue
            for split in range(1, len(key)):
                for word in by_prefix.get(key[split:], []) + by_suffix.get(key[:split], []):
                    if words[word] >= weight - CLAIMANT_RANGE and word not in self.entries:
                        found[word] = words[word]
        for word, weight in found.items():
            self.entries[word] = (None, weight)


def weight_of(frequencies, simplified):
    return script.phrase_weight(frequencies, simplified)


def key_weight(frequencies, simplified):
    """A key's weight; one jieba does not know (有损压缩, most of OpenCC's terms) is taken as a
    word seen about 150 times in jieba's 60 million, a rare but real one."""
    return weight_of(frequencies, simplified) or UNKNOWN_KEY_WEIGHT


def taiwan_words(forms, frequencies):
    """jieba's words of two or more characters in Taiwan forms, with their weights (the heavier
    where two words meet in one form)."""
    words = {}
    for word in frequencies:
        if len(word) < 2:
            continue
        traditional = forms.taiwan(word)
        weight = weight_of(frequencies, word)
        if weight > words.get(traditional, 0):
            words[traditional] = weight
    return words


def character_weights(forms, frequencies):
    """jieba's single characters in Taiwan forms with their weights (the heavier where two
    characters meet in one form): the reading of a text left over beside a word."""
    weights = {}
    for char, count in frequencies.items():
        if len(char) != 1:
            continue
        traditional = forms.taiwan(char)
        weight = weight_of(frequencies, char)
        if len(traditional) == 1 and weight > weights.get(traditional, 0):
            weights[traditional] = weight
    table = Table()
    for char, weight in weights.items():
        table.entries[char] = (None, weight)
    return table


def to_taiwan(forms, frequencies, words):
    table = Table()
    for simplified, reason in KEEP_TO_TAIWAN.items():
        table.keep(forms.taiwan(simplified), key_weight(frequencies, simplified))
    for key, values in forms.tw_phrases.items():
        if key in EXCLUDE_TO_TAIWAN:
            continue
        # A few of OpenCC's Taiwan words are written with a Simplified character (魏韵芝,
        # 类别範本); the text they would go into is Traditional, so they are left out.
        if any(c in forms.simplified_only for c in values[0]):
            continue
        weight = key_weight(frequencies, forms.t2s(key))
        table.replace(forms.to_tw(key), forms.to_tw(values[0]), weight)
    table.claimants(words)
    return table


def hong_kong_characters(forms):
    """Taiwan forms -> Hong Kong forms, character by character: back to the standard form
    (TWVariantsRev's first: 著 -> 着, the phrases that keep 著 come from TWVariantsRevPhrases),
    then HKVariants."""
    pairs = {}
    for taiwan, standards in forms.tw_variants_rev.items():
        hk = forms.hk_variants.get(standards[0], [standards[0]])[0]
        if len(taiwan) == 1 and hk != taiwan:
            pairs[taiwan] = hk
    for standard, values in forms.hk_variants.items():
        taiwan = forms.to_tw(standard)
        if len(standard) == 1 and values[0] != taiwan:
            pairs.setdefault(taiwan, values[0])
    return pairs


def to_hong_kong(forms, phrases):
    table = Table()
    if phrases:
        for key, values in forms.hk_phrases.items():
            table.replace(forms.to_tw(key), forms.to_hk(values[0]), 255)
    for key, values in forms.hk_variants_phrases.items():
        table.replace(forms.to_tw(key), values[0], 255)
    # Taiwan forms back to standard ones where the phrase decides (著名 keeps 著), in Hong Kong
    # forms; a phrase that stays as it is is kept whole so that its characters are not mapped.
    for key, values in forms.tw_variants_rev_phrases.items():
        hk = forms.to_hk(values[0])
        if hk == key:
            table.keep(key, 255)
        else:
            table.replace(key, hk, 255)
    for taiwan, hk in hong_kong_characters(forms).items():
        table.replace(taiwan, hk, 255)
    return table


def from_taiwan(forms, frequencies, words):
    table = Table()
    for simplified in KEEP_FROM_TAIWAN:
        table.keep(forms.taiwan(simplified), 255)
    for simplified, (mainland, reason) in ADD_FROM_TAIWAN.items():
        weight = key_weight(frequencies, mainland)
        for key in {forms.s2t(simplified), forms.taiwan(simplified)}:
            table.replace(key, forms.s2t(mainland), weight)
    for key, values in forms.tw_phrases_rev.items():
        if key in EXCLUDE_FROM_TAIWAN:
            continue
        value = values[0]
        weight = key_weight(frequencies, forms.t2s(value))
        for spelling in {key, forms.to_tw(key)}:
            table.replace(spelling, value, weight)
    table.claimants(words)
    return table


def from_hong_kong(forms, phrases):
    table = Table()
    if phrases:
        for key, values in forms.hk_phrases_rev.items():
            table.replace(key, forms.from_hk(values[0]), 255)
    for key, values in forms.hk_variants_rev_phrases.items():
        table.replace(key, values[0], 255)
    for hk, standards in forms.hk_variants_rev.items():
        if len(hk) == 1:
            table.replace(hk, standards[0], 255)
    return table


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


TABLES = [
    # name in C++, what it is
    ("kToTaiwanPhrases", "mainland -> Taiwan wording, on Traditional text in Taiwan forms"),
    ("kToHongKong", "Taiwan forms -> Hong Kong forms"),
    ("kToHongKongPhrases", "Taiwan forms -> Hong Kong forms and wording"),
    ("kFromTaiwanPhrases", "Taiwan -> mainland wording, before Traditional -> Simplified"),
    ("kFromHongKong", "Hong Kong forms -> standard forms"),
    ("kFromHongKongPhrases", "Hong Kong forms and wording -> standard forms and mainland wording"),
    ("kCharacterWeights", "single characters (Taiwan forms) with their weights, values nullptr"),
]


def write(out_dir, tables):
    header = os.path.join(out_dir, "wording_tables.h")
    with open(header, "w", encoding="utf-8", newline="\n") as out:
        out.write("// Generated by tools/gen_wording_tables.py from OpenCC 1.4.2's dictionaries and\n"
                  "// jieba's word frequencies (see OPENCC-NOTICE.txt, JIEBA-NOTICE.txt). Do not "
                  "edit.\n#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n"
                  "namespace hanverto::wording_data {\n\n"
                  "// key (UTF-8) -> value; value == nullptr: a claimant only (a word that keeps a\n"
                  "// lighter key from being replaced where it overlaps it); value equal to key: a\n"
                  "// word that stays as it is. weight: 1 + 4 * log2 of jieba's count, 0 unknown;\n"
                  "// 255: taken wherever it matches, never claimed.\n"
                  "struct Entry {\n  const char* key;\n  const char* value;\n  uint8_t weight;\n"
                  "};\n\nstruct Table {\n  const Entry* entries;\n  size_t size;\n};\n\n")
        for name, what in TABLES:
            out.write("// %s\nextern const Table %s;\n" % (what, name))
        out.write("\n}  // namespace hanverto::wording_data\n")
    source = os.path.join(out_dir, "wording_tables.cpp")
    with open(source, "w", encoding="utf-8", newline="\n") as out:
        out.write("// Generated by tools/gen_wording_tables.py. Do not edit.\n"
                  '#include "conversion/generated/wording_tables.h"\n\n'
                  "namespace hanverto::wording_data {\nnamespace {\n")
        for name, _ in TABLES:
            entries = tables[name].entries
            out.write("\nconst Entry %sEntries[] = {\n" % name)
            for key in sorted(entries):
                value, weight = entries[key]
                out.write("    {%s, %s, %d},\n" % (c_string(key),
                                                    "nullptr" if value is None else c_string(value),
                                                    weight))
            out.write("};\n")
        out.write("\n}  // namespace\n\n")
        for name, _ in TABLES:
            out.write("const Table %s{%sEntries, sizeof %sEntries / sizeof %sEntries[0]};\n"
                      % (name, name, name, name))
        out.write("\n}  // namespace hanverto::wording_data\n")
    return ["wording_tables.h", "wording_tables.cpp"]


def generate(args, out_dir):
    frequencies = script.read_frequencies(args.frequencies)
    forms = Forms(args.opencc)
    words = taiwan_words(forms, frequencies)
    tables = {
        "kToTaiwanPhrases": to_taiwan(forms, frequencies, words),
        "kToHongKong": to_hong_kong(forms, phrases=False),
        "kToHongKongPhrases": to_hong_kong(forms, phrases=True),
        "kFromTaiwanPhrases": from_taiwan(forms, frequencies, words),
        "kFromHongKong": from_hong_kong(forms, phrases=False),
        "kFromHongKongPhrases": from_hong_kong(forms, phrases=True),
        "kCharacterWeights": character_weights(forms, frequencies),
    }
    return write(out_dir, tables)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--opencc", required=True)
    parser.add_argument("--frequencies", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    if not args.check:
        generate(args, args.out)
        return
    with tempfile.TemporaryDirectory() as tmp:
        stale = [f for f in generate(args, tmp)
                 if not filecmp.cmp(os.path.join(tmp, f), os.path.join(args.out, f),
                                    shallow=False)]
    if stale:
        sys.exit("conversion/generated/%s not what tools/gen_wording_tables.py writes; regenerate"
                 % ", ".join(stale))
    print("generated wording tables are current")


if __name__ == "__main__":
    main()
