#!/usr/bin/env python3
"""Generates the encoding detector's model: how often each character occurs in Chinese text.

    python3 tools/gen_detection_model.py --out conversion/generated
    python3 tools/gen_detection_model.py --check        (fails when the committed file differs)
    python3 tools/gen_detection_model.py --test-text DIR (writes the held-out text, for bench/)

Sources, Debian packages read where they are installed (bench/make-corpus and
bench/detect-languages install them; their versions and the SHA-256 of the text read are pinned
below and in tools/detection_languages.py, and the generator refuses others):
- manpages-zh: the zh_CN man pages (Simplified) and the zh_TW ones (Traditional), reduced to
  their running text as bench/corpus_from_packages.py does;
- fortunes-zh: the Chinese fortunes, classical poems (Simplified).
- OpenCC 1.4.2's STCharacters/TSCharacters (tools/opencc-1.4.2): which characters belong to one
  script only.

Every fifth document (man page, or fortune) is held out: the model is built from the other four,
and bench/detect-accuracy measures the detector on the held-out ones (--test-text).

Other languages (tools/detection_languages.py: man pages and dictionaries of 20 languages, four
in five documents): how often each of their characters occurs, for UTF-8 and UTF-16 readings;
and per single-byte Windows code page, a model of byte pairs of its languages' text.

The model, per character seen at least twice in either script: its log-probability in Chinese
text (the mean of the Simplified and the Traditional distributions, so neither script is
preferred), in eighths of a nat; how much more often Simplified text has it than Traditional
text; and its script: Simplified-only, Traditional-only, or either.
"""

import argparse
import gzip
import hashlib
import math
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import corpus_from_packages as corpus  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "tools"))
import detection_languages as languages  # noqa: E402

PINNED_PACKAGES = {"manpages-zh": "1.6.4.0-1", "fortunes-zh": "2.98"}
# SHA-256 of the training text (UTF-8, documents joined by line feeds) of each script. It also
# pins the reduction of man pages to text, which is bench/corpus_from_packages.py's: a change there
# changes the text, and then the model, on purpose only (update these with the model).
PINNED_TRAIN_SHA256 = {
    "simplified": "7d0b8d6878ed41c6f2a152805677ad866359a984843fe0199af6babdb55dc44b",
    "traditional": "f121a079e9bd55d3e1a5710a2d70a019a39658c3d522f07af51fc22dc1d92c66",
}
# SHA-256 of the other languages' training texts, each language's UTF-8 text followed by a line
# feed, in the order of detection_languages.LANGUAGES.
PINNED_OTHER_SHA256 = "bf3eb0749c1e63a138464799aa3c97e4eca06b7c2b6418c6883fd7dbf14bffce"
# The single-byte code pages with a model of their own, and how many of each page's most frequent
# bytes of 0x80 and above get a class of their own (the rest share one).
SINGLE_BYTE_PAGES = [1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 874]
OWN_CLASSES = 44
ASCII_CLASSES = 4  # ASCII other, lower-case vowel, lower-case consonant, upper case
CLASSES = OWN_CLASSES + ASCII_CLASSES + 1  # ... then the high bytes' own classes, then the rest
PAIR_PRIOR = 2.0  # weight of the byte frequencies in a pair's estimate (Dirichlet)
# Pages of scripts other than Latin. Where their text (word lists) shows no ASCII letter beside one
# of their bytes, such a pair gets this many nats less than the bytes' frequency: running text
# seldom writes a Latin letter right beside a Hebrew, Arabic, Thai, Greek or Cyrillic one.
NON_LATIN_PAGES = {1251, 1253, 1255, 1256, 874}
SCRIPT_MIXING_NATS = 4.0
FEWEST_PAIRS = 50
FORTUNE_FILES = ["/usr/share/games/fortunes/chinese", "/usr/share/games/fortunes/tang300",
                 "/usr/share/games/fortunes/song100"]
HELD_OUT_EVERY = 5
MIN_COUNT = 2
SCALE = 8  # units per nat


def man_documents(pattern):
    docs = []
    for path in corpus.package_files("manpages-zh", pattern):
        page = gzip.open(path).read().decode("utf-8", errors="replace")
        if page.lstrip().startswith(".so "):
            continue
        lines = corpus.troff_text(page)
        if lines:
            docs.append("\n".join(lines))
    return docs


def fortune_documents():
    docs = []
    for path in FORTUNE_FILES:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for entry in text.split("\n%\n"):
            entry = corpus.ANSI_SEQUENCE.sub("", entry).strip("\n%")
            if entry.strip():
                docs.append(entry)
    return docs


def clean(doc):
    return corpus.CONTROL.sub("", doc).replace("\ufffd", "")


def split(docs):
    train = [clean(d) for i, d in enumerate(docs) if i % HELD_OUT_EVERY != HELD_OUT_EVERY - 1]
    test = [clean(d) for i, d in enumerate(docs) if i % HELD_OUT_EVERY == HELD_OUT_EVERY - 1]
    return train, test


def texts():
    for package, version in PINNED_PACKAGES.items():
        have = corpus.package_version(package)
        if have != version:
            sys.exit("gen_detection_model: %s is %s, the model is pinned to %s" %
                     (package, have, version))
    s_train, s_test = split(man_documents(r"^/usr/share/man/zh_CN/.*\.gz$"))
    f_train, f_test = split(fortune_documents())
    t_train, t_test = split(man_documents(r"^/usr/share/man/zh_TW/.*\.gz$"))
    return {"simplified": ("\n".join(s_train + f_train), "\n".join(s_test + f_test)),
            "traditional": ("\n".join(t_train), "\n".join(t_test))}


def one_script_characters(opencc):
    def table(name):
        path = os.path.join(opencc, name)
        out = {}
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or "\t" not in line:
                    continue
                key, values = line.rstrip("\n").split("\t", 1)
                out[key] = values.split()
        return out

    st, ts = table("STCharacters.txt"), table("TSCharacters.txt")
    simplified = {k for k, v in st.items() if len(k) == 1 and k not in v}
    traditional = {k for k, v in ts.items() if len(k) == 1 and k not in v}
    both = simplified & traditional
    return simplified - both, traditional - both


def model(texts_by_script, opencc):
    counts = {}
    totals = {}
    for script, (train, _) in texts_by_script.items():
        c = {}
        for ch in train:
            c[ch] = c.get(ch, 0) + 1
        counts[script] = c
        totals[script] = sum(c.values())
    simplified_only, traditional_only = one_script_characters(opencc)
    rows = []
    chars = set(counts["simplified"]) | set(counts["traditional"])
    for ch in sorted(chars):
        cs = counts["simplified"].get(ch, 0)
        ct = counts["traditional"].get(ch, 0)
        if cs + ct < MIN_COUNT or ord(ch) > 0xFFFF:
            continue
        p = 0.5 * cs / totals["simplified"] + 0.5 * ct / totals["traditional"]
        weight = max(-255, round(SCALE * math.log(p)))
        script = "S" if ch in simplified_only else "T" if ch in traditional_only else "E"
        # How much more often Simplified text has it than Traditional text, in half nats:
        # the script of a text of characters common to both.
        ratio = ((cs + 1) / totals["simplified"]) / ((ct + 1) / totals["traditional"])
        lean = max(-8, min(8, round(2 * math.log(ratio))))
        rows.append((ord(ch), weight, lean, script))
    return rows


def other_texts():
    """{language: (training text, held-out text)} of the languages other than Chinese."""
    languages.check_versions()
    return {language: languages.split(language) for language in languages.LANGUAGES}


def other_rows(other):
    """(code, weight) of the letters of the other languages' alphabets (U+0080 to U+1FFF: Latin,
    Greek, Cyrillic, Hebrew, Arabic, Thai, Vietnamese ...): their log-probability in a mix of the
    languages' texts, each language an equal share. Kana and Hangul keep the weights the Japanese
    and Korean readings give them, so that those readings of Chinese text gain nothing."""
    shares = {}
    for train, _ in other.values():
        counts = {}
        for ch in train:
            counts[ch] = counts.get(ch, 0) + 1
        total = sum(counts.values())
        for ch, n in counts.items():
            if n >= MIN_COUNT:
                shares[ch] = shares.get(ch, 0.0) + n / total / len(other)
    rows = []
    for ch in sorted(shares):
        code = ord(ch)
        if code < 0x80 or code >= 0x2000:
            continue
        rows.append((code, max(-255, round(SCALE * math.log(shares[ch])))))
    return rows


def eighths(x):
    return max(-127, min(127, round(SCALE * x)))


def single_byte_model(page, data):  # noqa: C901
    """The model of one single-byte code page from its languages' text in it: each byte's class,
    log P(byte | class) for the bytes of the shared class, and how likely each class is after
    each (see below), in eighths of a nat."""
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    high = sorted((b for b in range(0x80, 0x100) if counts[b]), key=lambda b: (-counts[b], b))
    own = high[:OWN_CLASSES]
    classes = [0] * 256
    for b in range(256):
        if b < 0x80:
            classes[b] = (1 if chr(b) in "aeiouy" else 2 if 0x61 <= b <= 0x7A else
                          3 if 0x41 <= b <= 0x5A else 0)
        elif b in own:
            classes[b] = ASCII_CLASSES + own.index(b)
        else:
            classes[b] = CLASSES - 1
    shared = [b for b in range(0x80, 0x100) if classes[b] == CLASSES - 1]
    shared_total = sum(counts[b] + 0.5 for b in shared)
    emit = [0] * 256
    for b in shared:
        emit[b] = eighths(math.log((counts[b] + 0.5) / shared_total))
    class_counts = [0] * CLASSES
    pairs = [[0] * CLASSES for _ in range(CLASSES)]
    previous = 0
    for b in data:
        c = classes[b]
        class_counts[c] += 1
        pairs[previous][c] += 1
        previous = c
    # What follows each class: one of the classes of 0x80 and above, by its share among them
    # (whether a byte is ASCII or not is the same in every single-byte reading, and its share
    # depends on the sources, man pages or word lists); ASCII after such a byte by how much more or
    # less often that class of ASCII follows it than follows any byte.
    high_classes = range(ASCII_CLASSES, CLASSES)
    high_total = sum(class_counts[c] for c in high_classes)
    high_share = [(class_counts[c] + 0.5) / (high_total + 0.5 * len(high_classes))
                  for c in range(CLASSES)]
    ascii_total = sum(class_counts[c] for c in range(ASCII_CLASSES))
    ascii_share = [(class_counts[c] + 0.5) / (ascii_total + 0.5 * ASCII_CLASSES)
                   for c in range(ASCII_CLASSES)]
    pair = []
    for p in range(CLASSES):
        high_row = sum(pairs[p][c] for c in high_classes)
        ascii_row = sum(pairs[p][c] for c in range(ASCII_CLASSES))
        unseen_mixing = page in NON_LATIN_PAGES and (
            (1 <= p < ASCII_CLASSES and high_row < FEWEST_PAIRS) or
            (p >= ASCII_CLASSES and ascii_row < FEWEST_PAIRS))
        row = []
        for c in range(CLASSES):
            if c >= ASCII_CLASSES:
                weight = math.log((pairs[p][c] + PAIR_PRIOR * high_share[c]) /
                                  (high_row + PAIR_PRIOR))
                row.append(eighths(weight - (SCRIPT_MIXING_NATS if unseen_mixing else 0)))
            elif p >= ASCII_CLASSES:
                following = (pairs[p][c] + PAIR_PRIOR * ascii_share[c]) / (ascii_row + PAIR_PRIOR)
                weight = math.log(following / ascii_share[c])
                if unseen_mixing and c != 0:
                    weight = -SCRIPT_MIXING_NATS
                row.append(min(SCALE, eighths(weight)))
            else:
                row.append(0)
        pair.append(row)
    return {"page": page, "classes": classes, "emit": emit, "pair": pair}


def single_byte_models(other):
    models = []
    for page in SINGLE_BYTE_PAGES:
        data = b"\n".join(languages.legacy_bytes(train, page)
                          for language, (train, _) in other.items()
                          if languages.LANGUAGES[language][0] == page)
        models.append(single_byte_model(page, data))
    return models


def other_digest(other):
    h = hashlib.sha256()
    for language in languages.LANGUAGES:
        h.update(other[language][0].encode("utf-8") + b"\n")
    return h.hexdigest()


def render_numbers(out, numbers, indent="    "):
    line = indent
    for n in numbers:
        item = "%d, " % n
        if len(line) + len(item) > 100:
            out.append(line.rstrip())
            line = indent
        line += item
    if line.strip():
        out.append(line.rstrip())


def render_other(rows, models, digest):
    out = ["",
           "// Characters of the other languages, neither ASCII nor Han: their log-probability in a",
           "// mix of the languages' texts (training text SHA-256 %s)." % digest,
           "inline constexpr OtherRow kOtherRows[] = {"]
    line = "   "
    for code, weight in rows:
        item = " {0x%04X, %d}," % (code, weight)
        if len(line) + len(item) > 100:
            out.append(line)
            line = "   "
        line += item
    out.append(line)
    out += ["};", "",
            "// Per single-byte code page: byte classes and their pairs (SingleByteModel).",
            "inline constexpr SingleByteModel kSingleByteModels[] = {"]
    for m in models:
        out.append("    {%d," % m["page"])
        out.append("     {")
        render_numbers(out, m["classes"], "      ")
        out.append("     },")
        out.append("     {")
        render_numbers(out, m["emit"], "      ")
        out.append("     },")
        out.append("     {")
        for row in m["pair"]:
            out.append("      {")
            render_numbers(out, row, "       ")
            out.append("      },")
        out.append("     }},")
    out += ["};"]
    return out


def render(rows, versions, digests, other_rows_=(), models=(), other_sha=""):
    out = ["// Generated, do not edit. Regenerate with:",
           "//   python3 tools/gen_detection_model.py --out conversion/generated",
           "// Source: the running text of four in five documents of Debian's " +
           ", ".join("%s %s" % (p, v) for p, v in sorted(versions.items())) + ";",
           "// training text SHA-256: " +
           ", ".join("%s %s" % (s, d) for s, d in sorted(digests.items())) + ".",
           "// One-script characters: OpenCC 1.4.2 STCharacters/TSCharacters (Apache-2.0).",
           "// Other languages (tools/detection_languages.py), four in five documents of Debian's",
           ] + ["//   " + ", ".join("%s %s" % pv for pv in sorted(languages.packages().items())[i:i + 4])
                for i in range(0, len(languages.packages()), 4)] + [
           "// Included by conversion/detection/character_tables.cpp only, which builds its lookup",
           "// table from the rows when it is compiled.",
           "",
           "#pragma once",
           "",
           '#include "conversion/detection/detection_model.h"',
           "",
           "namespace hanverto::detection {",
           "",
           "inline constexpr ModelRow kModelRows[] = {"]
    line = "   "
    for code, weight, lean, script in rows:
        item = " {0x%04X, %d, %d, Script%s}," % (code, weight, lean, script)
        if len(line) + len(item) > 100:
            out.append(line)
            line = "   "
        line += item
    out.append(line)
    out += ["};"]
    out += render_other(other_rows_, models, other_sha)
    out += ["", "}  // namespace hanverto::detection", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "conversion", "generated"))
    parser.add_argument("--opencc", default=os.path.join(ROOT, "tools", "opencc-1.4.2"))
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--test-text", metavar="DIR")
    parser.add_argument("--missing-sources", action="store_true",
                        help="print the pinned packages not installed at their versions, and exit")
    args = parser.parse_args()
    if args.missing_sources:
        pinned = dict(PINNED_PACKAGES, **languages.packages())
        missing = ["%s %s" % (p, v) for p, v in sorted(pinned.items())
                   if subprocess.run(["dpkg-query", "-W", "-f=${Version}", p], capture_output=True,
                                     text=True).stdout != v]
        if not os.path.exists("/usr/share/man/zh_CN"):
            missing.append("/usr/share/man (a dpkg path-exclude?)")
        print(", ".join(missing))
        return

    by_script = texts()
    digests = {s: hashlib.sha256(train.encode("utf-8")).hexdigest()
               for s, (train, _) in by_script.items()}
    for script, digest in digests.items():
        pinned = PINNED_TRAIN_SHA256[script]
        if pinned is not None and pinned != digest:
            sys.exit("gen_detection_model: the %s training text has SHA-256 %s, not the pinned %s"
                     % (script, digest, pinned))
    other = other_texts()
    other_sha = other_digest(other)
    if PINNED_OTHER_SHA256 is not None and PINNED_OTHER_SHA256 != other_sha:
        sys.exit("gen_detection_model: the other languages' training text has SHA-256 %s, not the "
                 "pinned %s" % (other_sha, PINNED_OTHER_SHA256))
    if args.test_text:
        os.makedirs(args.test_text, exist_ok=True)
        for script, (_, test) in by_script.items():
            with open(os.path.join(args.test_text, script + ".txt"), "w", encoding="utf-8") as f:
                f.write(test + "\n")
        for language, (_, test) in other.items():
            with open(os.path.join(args.test_text, "language-%s.txt" % language), "w",
                      encoding="utf-8") as f:
                f.write(test + "\n")
        return
    versions = dict(PINNED_PACKAGES)
    text = render(model(by_script, args.opencc), versions, digests, other_rows(other),
                  single_byte_models(other), other_sha)
    path = os.path.join(args.out, "detection_model.h")
    if args.check:
        with open(path, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit("conversion/generated/detection_model.h is not what "
                         "tools/gen_detection_model.py writes; regenerate it")
        print("generated detection model is current")
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print("%s: %d characters, %d other characters, other text SHA-256 %s" %
          (path, text.count("Script"), text.count("}, {") , other_sha))


if __name__ == "__main__":
    main()
