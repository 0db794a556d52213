#!/usr/bin/env python3
"""Generates the Simplified/Traditional tables of the script mapping (locale 2052, code page 936).

    apt-get install -y python3-jieba
    python3 tools/gen_script_tables.py \\
        --opencc tools/opencc-1.4.2 \\
        --frequencies /usr/lib/python3/dist-packages/jieba/dict.txt \\
        --bestfit /work/shared/reference/windows-bestfit --out conversion/generated

With --check it writes nothing and fails when the committed files differ from what it would write.

Source: OpenCC 1.4.2's dictionaries (npm package opencc@1.4.2, Apache-2.0; every file read is
checked against the SHA-256 pinned below). Word frequencies, which settle which of two overlapping
Simplified phrases a reader sees, come from jieba's dictionary (Debian's python3-jieba 0.42.1-3,
MIT/Expat; its dict.txt is pinned by SHA-256 too). Windows' own code-page tables
(bestfit936/950.txt, their round-trip entries) say which characters code page 936 and Big5 hold.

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
import filecmp
import hashlib
import math
import os
import sys
import tempfile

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
    "HKPhrases.txt": "de3ed57532c9e57e73998f696ec8afe49307b44aa01a8342aa9ae6ed1f6dd9da",
    "TWPhrases.txt": "bcb435b744ee3e522beb9b18fcc5486a36ed4763c6aa642ce18112fb5d604e31",
}
JIEBA_VERSION = "0.42.1-3"
JIEBA_DICT_SHA256 = "7197c3211ddd98962b036cdf40324d1ea2bfaa12bd028e68faa70111a88e12a8"


def read_frequencies(path):
    """jieba's dict.txt: word -> how often it was seen (lines "word count tag")."""
    with open(path, "rb") as f:
        data = f.read()
    if hashlib.sha256(data).hexdigest() != JIEBA_DICT_SHA256:
        sys.exit("gen_script_tables: %s is not the dict.txt of python3-jieba %s"
                 % (path, JIEBA_VERSION))
    frequencies = {}
    for line in data.decode("utf-8").split("\n"):
        fields = line.split()
        if len(fields) >= 2:
            frequencies[fields[0]] = int(fields[1])
    return frequencies


def phrase_weight(frequencies, phrase):
    """0 for a phrase jieba does not know, else 1 + 4 * log2(count), rounded: a byte."""
    count = frequencies.get(phrase, 0)
    return 0 if count <= 0 else 1 + int(round(4 * math.log2(count)))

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
        self.hk_phrases = load("HKPhrases.txt")
        self.tw_phrases = load("TWPhrases.txt")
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
    # Taiwan forms: back to the standard form first (TWVariantsRev), then simplified (著 -> 着,
    # 鯰 -> 鮎 -> 鲇). A character that is itself some character's Simplified form keeps what
    # TSCharacters says, so that Simplified text stays as it is (么 is not turned into 幺).
    simplified_forms = {values[0] for values in opencc.ts_characters.values()}
    for taiwan, standards in opencc.tw_variants_rev.items():
        if len(taiwan) == 1 and pages.in_gb(taiwan) and taiwan not in simplified_forms:
            table[taiwan] = simplify(standards[0])
    return {k: v for k, v in table.items() if v != k and pages.in_gb(v)}


def convert_longest_first(text, phrases, characters, longest=None):
    """OpenCC's conversion of one segment: the longest phrase from the left, else the character's
    first candidate. Used only to compose OpenCC's two conversion stages into one table. `longest`,
    the length of the longest phrase, may be given by callers that convert many segments."""
    if longest is None:
        longest = max((len(k) for k in phrases), default=1)
    out = []
    i = 0
    while i < len(text):
        for length in range(min(longest, len(text) - i), 1, -1):
            if text[i:i + length] in phrases:
                out.append(phrases[text[i:i + length]][0])
                i += length
                break
        else:
            out.append(characters.get(text[i], [text[i]])[0])
            i += 1
    return "".join(out)


def simplified_to_traditional_phrases(opencc, pages):
    """s2tw's phrases: STPhrases and the phrases OpenCC's build derives from the regional
    vocabulary (STPhrases_GeneratedFromRegionalPhrases: the Simplified form of each HKPhrases and
    TWPhrases key of three or more characters, mapped to that key), then the Taiwan forms
    (TWVariantsPhrases, TWVariants)."""
    sources = {simplified: values[0] for simplified, values in opencc.st_phrases.items()}
    for regional in (opencc.hk_phrases, opencc.tw_phrases):
        for traditional in regional:
            simplified = convert_longest_first(traditional, opencc.ts_phrases,
                                               opencc.ts_characters)
            if len(simplified) >= 3:
                sources.setdefault(simplified, traditional)
    return {simplified: convert_longest_first(traditional, opencc.tw_variants_phrases,
                                              opencc.tw_variants)
            for simplified, traditional in sources.items()}


def traditional_to_simplified_phrases(opencc, pages):
    """tw2s's phrases: TWVariantsRevPhrases (Taiwan text back to standard forms, then simplified)
    and TSPhrases, whose keys are also accepted written in Taiwan forms."""
    phrases = {}
    for standard, values in opencc.ts_phrases.items():
        taiwan = "".join(taiwan_form(opencc, c) for c in standard)
        phrases.setdefault(taiwan, values[0])
    for standard, values in opencc.ts_phrases.items():
        phrases[standard] = values[0]
    for taiwan, values in opencc.tw_variants_rev_phrases.items():
        phrases[taiwan] = convert_longest_first(values[0], opencc.ts_phrases,
                                                opencc.ts_characters)
    return phrases


# Phrases OpenCC lacks, added to the Simplified -> Traditional phrases because the claim rule
# (SCRIPT_MAPPING.md, "How a phrase decides") gets these readings wrong on real text. Each is a
# phrase whose reading holds whatever word the characters around it belong to; longer than the
# phrase it overrides, so it is tried first. They take part in decisions only: the common words
# that claim characters are chosen from OpenCC's phrases alone, so adding one here adds no
# claimant.
CURATED_TO_TRADITIONAL = {
    # 孔子 (a common word) claims the 子 of 子云 ("the master says"), but 云 after a name still
    # says: classical quotation.
    "孔子云": "孔子云",
    # Classical "what is called X" (曰师曰弟子云者): 弟子 claims 子云, nothing else keeps 云.
    "云者": "云者",
    # 何不 claims 云何 ("how") from the right; the 云 of 云何不 ("how could one not") still asks.
    "云何不": "云何不",
    # The wind rolls (捲) whichever word the wind is: 北风, 狂风, 西风 claim 风卷 from the left.
    "北风卷": "北風捲",
    "狂风卷": "狂風捲",
    "西风卷": "西風捲",
    # 五更 (the fifth watch) claims 更钟; the bell at dawn is still 鐘.
    "五更钟": "五更鐘",
    # 西路 claims 征西 (the western campaign) from the right; the road is still the campaign's.
    "征西路": "征西路",
    # 管理 outweighs 尽管 but 理论/理由/理解 take its 理: "although", 儘管.
    "尽管理论": "儘管理論",
    "尽管理由": "儘管理由",
    "尽管理解": "儘管理解",
    # 了 before 解决/解释 is the particle (找到了解决, 决定了解释): the verb takes the 解, so
    # 了解 ("understand", 瞭解) does not stand.
    "了解决": "了解決",
    "了解释": "了解釋",
    # "only because": 是因为 claims 这只是 from the right, and 这只 (這隻, "this one [animal]")
    # would decide.
    "只是因为": "只是因為",
    # The ISO week-numbering year (strftime's %G): 数年 claims 周数 from the right.
    "周数年": "週數年",
    # A table named, renamed or looked up: 名表/对表 (a famous watch, setting a watch) would
    # write 錶. 重命名 (rename) claims 命名表 from the left, so it needs its own phrase.
    "命名表": "命名表",
    "重命名表": "重命名表",
    "只对表": "只對表",
    # Agarwood smoke: 香烟 (cigarette, 香菸) outweighs 沉香.
    "沉香烟": "沉香煙",
}


class PhraseSet:
    """The phrases of one direction, and the characters whose counterpart they decide.

    A character is ambiguous when some phrase gives it another counterpart than its default. The
    engine decides an ambiguous character by the phrases that cover it (see SCRIPT_MAPPING.md);
    any phrase can also keep another from deciding, by claiming its first character, so all are
    kept.
    """

    def __init__(self, phrases, characters, pages):
        # One character for one character, every one of them in code page 936.
        self.phrases = {k: v for k, v in sorted(phrases.items())
                        if 2 <= len(k) == len(v) <= MAX_PHRASE_LENGTH
                        and pages.in_gb(k) and pages.in_gb(v)}
        self.dropped = len(phrases) - len(self.phrases)
        self.ambiguous = set()
        self.deciding = 0
        for key, value in self.phrases.items():
            changed = {a for a, b in zip(key, value) if characters.get(a, a) != b}
            self.ambiguous |= changed
            self.deciding += bool(changed)
        self.characters = characters

    def shapes(self):
        """For each ambiguous character, where it stands in its phrases: (length, offset) pairs,
        longest first and, of equal length, largest offset (leftmost phrase start) first; once for
        all its phrases and once for those that give it a non-default counterpart."""
        every, deciding = {}, {}
        for key, value in self.phrases.items():
            for i, char in enumerate(key):
                if char not in self.ambiguous:
                    continue
                every.setdefault(char, set()).add((len(key), i))
                if value[i] != self.characters.get(char, char):
                    deciding.setdefault(char, set()).add((len(key), i))
        order = lambda shapes: sorted(shapes, reverse=True)
        return {c: (order(deciding.get(c, ())), order(every[c])) for c in every}


# Phrases longer than this are not used; it bounds the context the engine reads around a character.
MAX_PHRASE_LENGTH = 12
HASH_MULTIPLIER = 0x01000193  # FNV-1a prime; the engine's hash must match phraseHash() here


BIGRAM_FILTER_BITS = 18
BIGRAM_MULTIPLIER = 0x9E3779B1


def bigram_bit(first, second):
    """The filter bit of two GB codes in text order; the engine's bigramBit() must match."""
    return (((first << 16 | second) * BIGRAM_MULTIPLIER) & 0xFFFFFFFF) >> (32 - BIGRAM_FILTER_BITS)


def phrase_hash(codes):
    h = 0x811C9DC5
    for code in codes:
        h = ((h ^ code) * HASH_MULTIPLIER) & 0xFFFFFFFF
    return (h ^ (h >> 16)) & 0xFFFFFFFF


class DirectionTables:
    """The arrays of one direction, as the engine reads them."""

    def __init__(self, pages, characters, phrase_set, weights, claim_only):
        # Per cell: the counterpart in the low 16 bits, the character's shape list in the high.
        self.entries = [0] * GB_CELLS
        for source, target in characters.items():
            self.entries[gb_cell(pages.gb[source])] = pages.gb[target]
        self.shapes = [0]  # index 0 stays unused: a shape index of 0 means "not ambiguous"
        for char, (deciding, every) in sorted(phrase_set.shapes().items()):
            self.entries[gb_cell(pages.gb[char])] |= len(self.shapes) << 16
            self.shapes += [len(deciding), len(every)]
            self.shapes += [length << 4 | offset for length, offset in deciding + every]
        if len(self.shapes) >= 0x10000:
            raise SystemExit("gen_script_tables: shape lists outgrew 16-bit indexes")
        # The bigrams that hold a character a phrase gives a non-default counterpart, as a
        # one-hash Bloom filter: a character in neither of its two bigrams keeps its default.
        self.bigram_filter = [0] * (1 << (BIGRAM_FILTER_BITS - 6))
        for key, value in phrase_set.phrases.items():
            for i, char in enumerate(key):
                if value[i] == characters.get(char, char):
                    continue
                bigrams = []
                if i > 0:
                    bigrams.append((key[i - 1], char))
                if i + 1 < len(key):
                    bigrams.append((char, key[i + 1]))
                for a, b in bigrams:
                    bit = bigram_bit(pages.gb[a], pages.gb[b])
                    self.bigram_filter[bit >> 6] |= 1 << (bit & 63)
        self.starts = [0] * GB_CELLS  # bit L: some phrase of length L starts with this character
        by_length = {}
        for key in list(phrase_set.phrases) + sorted(claim_only):
            self.starts[gb_cell(pages.gb[key[0]])] |= 1 << len(key)
            by_length.setdefault(len(key), []).append(key)
        self.values = []
        self.tables = []  # per length: (length, bucket bits, bucket starts, keys, value indexes)
        for length in range(2, MAX_PHRASE_LENGTH + 1):
            keys = by_length.get(length, [])
            bits = max(1, (len(keys) // 2).bit_length())
            buckets = [[] for _ in range(1 << bits)]
            for key in keys:
                codes = [pages.gb[c] for c in key]
                buckets[phrase_hash(codes) & ((1 << bits) - 1)].append(key)
            starts, flat, value_index, weight = [0], [], [], []
            for bucket in buckets:
                for key in bucket:
                    flat.extend(pages.gb[c] for c in key)
                    weight.append(weights.get(key, 0))
                    if key in claim_only:
                        value_index.append(CLAIM_ONLY)
                        continue
                    value = phrase_set.phrases[key]
                    default = "".join(characters.get(c, c) for c in key)
                    if value == default:
                        value_index.append(NO_VALUE)
                    else:
                        value_index.append(len(self.values))
                        self.values.extend(pages.gb[c] for c in value)
                starts.append(starts[-1] + len(bucket))
            self.tables.append((length, bits, starts, flat, value_index, weight))
        if len(self.values) >= CLAIM_ONLY or any(t[2][-1] >= 0x10000 for t in self.tables):
            raise SystemExit("gen_script_tables: phrase data outgrew 16-bit indexes")


NO_VALUE = 0xFFFF  # value index of a phrase that gives every character its default counterpart
CLAIM_ONLY = 0xFFFE  # value index of a common word that only claims characters (see below)
# Common words (this many occurrences or more in the word list) that OpenCC lacks take part as
# claimants only: they never decide a character, they only keep a rarer phrase from doing so.
CLAIMANT_MIN_COUNT = 300
CLAIMANT_MAX_LENGTH = 4


def claimant_words(phrases, characters, frequencies, pages):
    """Common words from the word list, not OpenCC phrases, that can claim a character from a
    phrase that changes one: from the left, the first character of a phrase which changes a later
    one and which they outweigh (声明 in 声明了 keeps 明了, "clear", from turning 了 into 瞭); from
    the right, the last character of a phrase the word list does not know (如下 in 进行了如下
    keeps 了如 out)."""
    lightest = {}  # prefix of such a phrase -> the smallest weight of a phrase with that prefix
    unknown_suffixes = set()  # proper suffixes of changing phrases of weight 0
    for key, value in phrases.items():
        changes = [characters.get(a, a) != b for a, b in zip(key, value)]
        weight = phrase_weight(frequencies, key)
        if any(changes[1:]):
            for n in range(1, len(key)):
                lightest[key[:n]] = min(lightest.get(key[:n], weight), weight)
        if any(changes) and weight == 0:
            unknown_suffixes.update(key[-n:] for n in range(1, len(key)))
    words = set()
    for word, count in frequencies.items():
        if (count < CLAIMANT_MIN_COUNT or not 2 <= len(word) <= CLAIMANT_MAX_LENGTH
                or word in phrases or not pages.in_gb(word)):
            continue
        weight = phrase_weight(frequencies, word)
        if (any(weight > lightest.get(word[-n:], weight) for n in range(1, len(word))) or
                any(word[:n] in unknown_suffixes for n in range(1, len(word)))):
            words.add(word)
    return words


HEADER = """\
// Generated, do not edit; regenerate with:
//   tools/fetch-opencc && apt-get install -y python3-jieba
//   python3 tools/gen_script_tables.py --opencc .cache/npm/node_modules/opencc/data/dictionary
//     --frequencies /usr/lib/python3/dist-packages/jieba/dict.txt
//     --bestfit <windows-bestfit folder> --out conversion/generated
// Source: OpenCC {version} dictionaries (Apache-2.0), jieba {jieba} word frequencies (MIT), see
// OPENCC-NOTICE.txt; Windows' code-page tables 936/950.
"""


def format_array(ctype, name, values, per_line=16):
    """A C array; zeros (most cells) are written as 0 to keep the file small."""
    lines = ["const %s %s[%d] = {" % (ctype, name, max(1, len(values)))]
    for i in range(0, len(values), per_line):
        lines.append("    " + " ".join(("0x%X," % v) if v else "0," for v in values[i:i + per_line]))
    if not values:
        lines.append("    0,")
    lines.append("};")
    return "\n".join(lines)


def write_header(out):
    text = HEADER.format(version=OPENCC_VERSION, jieba=JIEBA_VERSION) + """\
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

constexpr unsigned kMinPhraseLength = 2;
constexpr unsigned kMaxPhraseLength = %(max)d;
constexpr uint16_t kNoValue = 0x%(novalue)X;
constexpr uint16_t kClaimOnly = 0x%(claimonly)X;

// The hash of a phrase's GB codes; phrase tables are bucketed by its low bits.
inline uint32_t phraseHash(const uint16_t* codes, unsigned length) {
  uint32_t h = 0x811C9DC5u;
  for (unsigned i = 0; i < length; ++i) h = (h ^ codes[i]) * 0x%(multiplier)Xu;
  return h ^ (h >> 16);
}

// The filter bit of two GB codes in text order (see Direction::bigramFilter).
constexpr unsigned kBigramFilterBits = %(bigram_bits)d;
inline uint32_t bigramBit(uint16_t first, uint16_t second) {
  return ((uint32_t{first} << 16 | second) * 0x%(bigram_multiplier)Xu) >> (32 - kBigramFilterBits);
}

// The phrases of one length. Bucket b holds phrases bucketStart[b] to bucketStart[b + 1] - 1;
// phrase i has its GB codes at keys[i * length] and its counterparts at values[valueIndex[i]],
// or kNoValue when each of its characters takes its default counterpart, or kClaimOnly for a
// common word that decides nothing and only claims characters from phrases unknown to the word
// list. weights[i] says how common the phrase is as a word (0: unknown; else 1 + 4 * log2 of its
// count in a word list): of two overlapping phrases a reader sees the more common one.
struct PhraseTable {
  unsigned length;
  uint32_t bucketMask;
  const uint16_t* bucketStart;
  const uint16_t* keys;
  const uint16_t* valueIndex;
  const uint8_t* weights;
};

struct Direction {
  // Per cell: the GB code of the character's default counterpart (0 if it has none) in the low
  // 16 bits; in the high 16 bits, for a character that phrases decide, the index of its shape list.
  const uint32_t* entries;
  // Shape lists: at an index, the count of deciding shapes, the count of all shapes, then the
  // shapes themselves (length << 4 | offset of the character in the phrase): first those of the
  // phrases that give the character a non-default counterpart, then those of all its phrases.
  // Both runs are ordered longest first and, of equal length, largest offset first.
  const uint8_t* shapes;
  // Per cell: bit L is set when a phrase of length L starts with this character.
  const uint16_t* phraseStarts;
  // Bit bigramBit(a, b) is set for every two neighbours a, b in a phrase where the phrase gives
  // one of the two a non-default counterpart. A character whose bigrams with both neighbours are
  // clear stands in no such phrase (the converse need not hold: it is a filter).
  const uint64_t* bigramFilter;
  PhraseTable phrases[kMaxPhraseLength + 1];  // indexed by length; 0 and 1 are empty
  const uint16_t* values;
  size_t valueCount;
};

extern const Direction kToTraditional;
extern const Direction kToSimplified;

}  // namespace hanverto::script_data
""" % {"max": MAX_PHRASE_LENGTH, "novalue": NO_VALUE, "claimonly": CLAIM_ONLY,
       "multiplier": HASH_MULTIPLIER,
       "bigram_bits": BIGRAM_FILTER_BITS, "bigram_multiplier": BIGRAM_MULTIPLIER}
    with open(os.path.join(out, "script_tables.h"), "w", encoding="utf-8") as f:
        f.write(text)


def write_direction(out, file_name, name, summary, tables):
    prefix = "k" + name
    parts = [HEADER.format(version=OPENCC_VERSION, jieba=JIEBA_VERSION),
             '#include "conversion/generated/script_tables.h"\n\n',
             "namespace hanverto::script_data {\nnamespace {\n\n// %s\n\n" % summary,
             format_array("uint32_t", prefix + "Entries", tables.entries), "\n\n",
             format_array("uint8_t", prefix + "Shapes", tables.shapes), "\n\n",
             format_array("uint16_t", prefix + "PhraseStarts", tables.starts), "\n\n",
             format_array("uint64_t", prefix + "BigramFilter", tables.bigram_filter, per_line=4),
             "\n\n",
             format_array("uint16_t", prefix + "Values", tables.values), "\n\n"]
    members = []
    for length, bits, starts, keys, value_index, weight in tables.tables:
        suffix = "%sLength%d" % (prefix, length)
        parts += ["// %d phrases of %d characters.\n" % (len(value_index), length),
                  format_array("uint16_t", suffix + "Buckets", starts), "\n",
                  format_array("uint16_t", suffix + "Keys", keys), "\n",
                  format_array("uint16_t", suffix + "ValueIndex", value_index), "\n",
                  format_array("uint8_t", suffix + "Weights", weight), "\n\n"]
        members.append("     {%d, 0x%X, %sBuckets, %sKeys, %sValueIndex, %sWeights},\n"
                       % (length, (1 << bits) - 1, suffix, suffix, suffix, suffix))
    parts += ["}  // namespace\n\n",
              "const Direction %s = {\n    %sEntries,\n    %sShapes,\n    %sPhraseStarts,\n"
              "    %sBigramFilter,\n" % (prefix, prefix, prefix, prefix, prefix),
              "    {{0, 0, nullptr, nullptr, nullptr, nullptr},\n"
              "     {1, 0, nullptr, nullptr, nullptr, nullptr},\n"]
    parts += members
    parts += ["    },\n    %sValues,\n    %d,\n};\n\n" % (prefix, len(tables.values)),
              "}  // namespace hanverto::script_data\n"]
    with open(os.path.join(out, file_name), "w", encoding="utf-8") as f:
        f.write("".join(parts))


JIEBA_NOTICE = """\
The phrase weights in script_to_traditional.cpp are derived from the word frequencies of jieba
(dict.txt of Debian's python3-jieba %s, https://github.com/fxsjy/jieba), distributed under the
MIT (Expat) licence:

Copyright 2012-2017 Sun Junyi <ccnusjy@gmail.com>

Permission is hereby granted, free of charge, to any person obtaining a copy of this software and
associated documentation files (the "Software"), to deal in the Software without restriction,
including without limitation the rights to use, copy, modify, merge, publish, distribute,
sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all copies or
substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT
NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND
NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES
OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN
CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
""" % JIEBA_VERSION


def write_notice(out, directory):
    # The licence sits beside the dictionaries (tools/opencc-1.4.2) or at the npm package's root.
    licence_path = os.path.join(directory, "LICENSE")
    if not os.path.exists(licence_path):
        licence_path = os.path.join(directory, "..", "..", "LICENSE")
    with open(licence_path, encoding="utf-8") as f:
        licence = f.read()
    with open(os.path.join(out, "OPENCC-NOTICE.txt"), "w", encoding="utf-8") as f:
        f.write("The tables in script_*.cpp are derived from the dictionaries of Open Chinese Convert\n"
                "(OpenCC) %s, https://github.com/BYVoid/OpenCC, distributed under the Apache\n"
                "License 2.0, whose text follows. The derived tables keep only the characters and\n"
                "phrases that code page 936 can write and store them as GB codes.\n\n" % OPENCC_VERSION)
        f.write(licence)
    with open(os.path.join(out, "JIEBA-NOTICE.txt"), "w", encoding="utf-8") as f:
        f.write(JIEBA_NOTICE)


def build_direction(pages, characters, phrases, frequencies, curated=None):
    curated = curated or {}
    overlap = sorted(set(curated) & set(phrases))
    if overlap:
        sys.exit("gen_script_tables: curated phrases OpenCC already has: %s" % " ".join(overlap))
    phrase_set = PhraseSet(dict(phrases, **curated), characters, pages)
    missing = sorted(set(curated) - set(phrase_set.phrases))
    if missing:
        sys.exit("gen_script_tables: curated phrases outside code page 936: %s" % " ".join(missing))
    opencc_only = {k: v for k, v in phrase_set.phrases.items() if k not in curated}
    claim_only = (claimant_words(opencc_only, characters, frequencies, pages)
                  if frequencies else set())
    weights = {word: phrase_weight(frequencies, word)
               for word in list(phrase_set.phrases) + list(claim_only)} if frequencies else {}
    summary = ("%d characters with a counterpart; %d of them decided by phrases, %d phrases kept "
               "(%d give a non-default counterpart), %d common words as claimants."
               % (len(characters), len(phrase_set.ambiguous), len(phrase_set.phrases),
                  phrase_set.deciding, len(claim_only)))
    tables = DirectionTables(pages, characters, phrase_set, weights, claim_only)
    return phrase_set, tables, summary


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--opencc", required=True, help="opencc@1.4.2's data/dictionary folder")
    parser.add_argument("--frequencies", required=True,
                        help="python3-jieba's dict.txt (word frequencies of Simplified Chinese)")
    parser.add_argument("--bestfit", required=True, help="folder with bestfit936.txt, bestfit950.txt")
    parser.add_argument("--out", required=True, help="output folder (conversion/generated)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail when the files in --out differ from what "
                             "would be generated")
    args = parser.parse_args()
    if args.check:
        with tempfile.TemporaryDirectory() as scratch:
            generate(args, scratch)
            stale = [name for name in sorted(os.listdir(scratch))
                     if not os.path.exists(os.path.join(args.out, name))
                     or not filecmp.cmp(os.path.join(scratch, name),
                                        os.path.join(args.out, name), shallow=False)]
        for name in stale:
            print("%s is not what the generator writes; regenerate it"
                  % os.path.join(args.out, name), file=sys.stderr)
        if stale:
            sys.exit(1)
        print("generated script tables are current")
        return
    generate(args, args.out)


def generate(args, out_dir):
    """Writes every generated file of the script mapping into out_dir."""
    pages = CodePages(args.bestfit)
    opencc = Opencc(args.opencc)
    frequencies = read_frequencies(args.frequencies)
    s2t_phrases = simplified_to_traditional_phrases(opencc, pages)
    os.makedirs(out_dir, exist_ok=True)
    write_header(out_dir)
    # The word list is of Simplified Chinese: it weighs the Simplified phrases. Going to
    # Simplified, every phrase weighs the same, so the longest, leftmost covering phrase decides.
    for file_name, name, characters, phrases, word_counts, curated in (
            ("script_to_traditional.cpp", "ToTraditional",
             simplified_to_traditional_characters(opencc, pages), s2t_phrases, frequencies,
             CURATED_TO_TRADITIONAL),
            ("script_to_simplified.cpp", "ToSimplified",
             traditional_to_simplified_characters(opencc, pages),
             traditional_to_simplified_phrases(opencc, pages), None, None)):
        phrase_set, tables, summary = build_direction(pages, characters, phrases, word_counts,
                                                      curated)
        write_direction(out_dir, file_name, name, summary, tables)
        if out_dir == args.out:
            print("%s: %s" % (name, summary))
    write_notice(out_dir, args.opencc)


if __name__ == "__main__":
    main()
