#!/usr/bin/python3
"""hanverto.decode/encode against CPython's own codecs (gbk, cp950, gb18030) on the corpus.

    bench/python/codecs_vs_cpython.py [--build build] [--runs 5]

The Simplified corpus in GBK and GB 18030, the Traditional one in Big5 (code page 950), each
about 8 MiB (bench/make-corpus). Both sides decode the same bytes to a str and encode the same
str, and their outputs are compared first. MB/s is input bytes (decoding) or encoded bytes
(encoding) per CPU second, the best of --runs interleaved runs; the ratio is ours over
CPython's. Target: 3.
"""

import argparse

from common import best_times, corpus, use_build_tree

TARGET = 3.0
# (label, corpus file, our encoding name, CPython's codec of the same table)
ROWS = [("GBK", "simplified.txt", "gbk", "gbk"),
        ("Big5", "traditional.txt", "big5", "cp950"),
        ("GB18030", "simplified.txt", "gb18030", "gb18030")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    hanverto = use_build_tree(args.build)

    print("| Direction | hanverto MB/s | CPython MB/s | ratio | target ≥ %.0f× |" % TARGET)
    print("|---|---:|---:|---:|---|")
    for label, name, ours, theirs in ROWS:
        text = corpus(name)
        data = hanverto.encode(text, ours)
        text = hanverto.decode(data, ours)
        assert data.decode(theirs) == text, "CPython's %s reads the corpus differently" % theirs
        assert text.encode(theirs) == data, "CPython's %s writes the corpus differently" % theirs
        times = best_times({
            "ours decode": lambda: hanverto.decode(data, ours),
            "theirs decode": lambda: data.decode(theirs),
            "ours encode": lambda: hanverto.encode(text, ours),
            "theirs encode": lambda: text.encode(theirs),
        }, args.runs)
        for direction in ("decode", "encode"):
            mine, peer = times["ours " + direction], times["theirs " + direction]
            mb = len(data) / 1e6
            ratio = peer / mine
            print("| %s %s | %.0f | %.0f | %.1f× | %s |" % (
                direction, label, mb / mine, mb / peer, ratio, "✓" if ratio >= TARGET else "✗"))


if __name__ == "__main__":
    main()
