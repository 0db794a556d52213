#!/usr/bin/env python3
"""Generates the encoding detector's model: how often each character occurs in Chinese text.

    python3 tools/gen_detection_model.py --out conversion/generated
    python3 tools/gen_detection_model.py --check        (fails when the committed file differs)
    python3 tools/gen_detection_model.py --test-text DIR (writes the held-out text, for bench/)

Sources, Debian packages read where they are installed (bench/make-corpus installs them; their
versions and the SHA-256 of the text read are pinned below, and the generator refuses others):
- manpages-zh: the zh_CN man pages (Simplified) and the zh_TW ones (Traditional), reduced to
  their running text as bench/corpus_from_packages.py does;
- fortunes-zh: the Chinese fortunes, classical poems (Simplified).
- OpenCC 1.4.2's STCharacters/TSCharacters (tools/opencc-1.4.2): which characters belong to one
  script only.

Every fifth document (man page, or fortune) is held out: the model is built from the other four,
and bench/detect-accuracy measures the detector on the held-out ones (--test-text).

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
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import corpus_from_packages as corpus  # noqa: E402

PINNED_PACKAGES = {"manpages-zh": "1.6.4.0-1", "fortunes-zh": "2.98"}
# SHA-256 of the training text (UTF-8, documents joined by line feeds) of each script. It also
# pins the reduction of man pages to text, which is bench/corpus_from_packages.py's: a change there
# changes the text, and then the model, on purpose only (update these with the model).
PINNED_TRAIN_SHA256 = {
    "simplified": "7d0b8d6878ed41c6f2a152805677ad866359a984843fe0199af6babdb55dc44b",
    "traditional": "f121a079e9bd55d3e1a5710a2d70a019a39658c3d522f07af51fc22dc1d92c66",
}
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


def render(rows, versions, digests):
    out = ["// Generated, do not edit. Regenerate with:",
           "//   python3 tools/gen_detection_model.py --out conversion/generated",
           "// Source: the running text of four in five documents of Debian's " +
           ", ".join("%s %s" % (p, v) for p, v in sorted(versions.items())) + ";",
           "// training text SHA-256: " +
           ", ".join("%s %s" % (s, d) for s, d in sorted(digests.items())) + ".",
           "// One-script characters: OpenCC 1.4.2 STCharacters/TSCharacters (Apache-2.0).",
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
    out += ["};", "", "}  // namespace hanverto::detection", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "conversion", "generated"))
    parser.add_argument("--opencc", default=os.path.join(ROOT, "tools", "opencc-1.4.2"))
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--test-text", metavar="DIR")
    args = parser.parse_args()

    by_script = texts()
    digests = {s: hashlib.sha256(train.encode("utf-8")).hexdigest()
               for s, (train, _) in by_script.items()}
    for script, digest in digests.items():
        pinned = PINNED_TRAIN_SHA256[script]
        if pinned is not None and pinned != digest:
            sys.exit("gen_detection_model: the %s training text has SHA-256 %s, not the pinned %s"
                     % (script, digest, pinned))
    if args.test_text:
        os.makedirs(args.test_text, exist_ok=True)
        for script, (_, test) in by_script.items():
            with open(os.path.join(args.test_text, script + ".txt"), "w", encoding="utf-8") as f:
                f.write(test + "\n")
        return
    text = render(model(by_script, args.opencc), PINNED_PACKAGES, digests)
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
    print("%s: %d characters" % (path, text.count("Script")))


if __name__ == "__main__":
    main()
