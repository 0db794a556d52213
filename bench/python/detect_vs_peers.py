#!/usr/bin/python3
"""hanverto.detect against charset-normalizer and chardet (Debian's python3-charset-normalizer
and python3-chardet): accuracy and speed on the held-out corpus text.

    bench/python/detect_vs_peers.py [--build build] [--samples 100] [--runs 3]

The samples are those of bench/detect-accuracy (its functions, not a copy): the fifth of the
corpus documents the detector's model is not built from, cut at character boundaries to at most
16 ... 4096 bytes, Simplified text in UTF-8, GBK and UTF-16LE/BE, Traditional in UTF-8, Big5 and
UTF-16LE/BE, each UTF-16 with and without a byte-order mark; --samples per length and variant.
An answer is right when the encoding named decodes the sample to its text (bench/detect-accuracy
says exactly when); unsure or no answer is neither right nor wrong. Speed: CPU time to detect
every sample of a length, each a Python call as a user makes it, best of --runs interleaved
runs; the ratio is the faster peer's time over ours. Targets: more right than either peer at
every length, and 10× faster.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import types

from common import ROOT, best_times, ensure_packages, use_build_tree

SPEED_TARGET = 10.0


def load_detect_accuracy():
    # bench/detect-accuracy is a script without a .py name: its source is run as a module.
    path = os.path.join(ROOT, "bench", "detect-accuracy")
    module = types.ModuleType("detect_accuracy")
    module.__file__ = path
    with open(path, encoding="utf-8") as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)
    return module


def make_samples(accuracy, count):
    """[(length, text, data)] as bench/detect-accuracy makes its corpus samples."""
    work = tempfile.mkdtemp(prefix="detect-vs-peers-")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gen_detection_model.py"),
                    "--test-text", work], check=True)
    texts, starts = {}, {}
    for script, native in (("simplified", "gbk"), ("traditional", "cp950")):
        with open(os.path.join(work, script + ".txt"), encoding="utf-8") as f:
            texts[script] = f.read().encode(native, errors="ignore").decode(native)
        starts[script] = [i for i, ch in enumerate(texts[script]) if "\u4e00" <= ch <= "\u9fff"]
    subprocess.run(["rm", "-rf", work], check=True)
    rng = random.Random(20261215)
    cases = []
    for length in accuracy.LENGTHS:
        for script, native in (("simplified", "gbk"), ("traditional", "cp950")):
            for codec, mark in (("utf-8", b""), (native, b""), ("utf-16-le", b""),
                                ("utf-16-be", b""), ("utf-16-le", b"\xff\xfe"),
                                ("utf-16-be", b"\xfe\xff")):
                for text, data in accuracy.samples(texts[script], starts[script], codec, length,
                                                   count, rng, mark):
                    cases.append((length, text, data))
    return cases


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--samples", type=int, default=100)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    hanverto = use_build_tree(args.build)
    ensure_packages(["python3-chardet", "python3-charset-normalizer"])
    import chardet
    import charset_normalizer

    def normalizer(data):
        best = charset_normalizer.from_bytes(data).best()
        return best.encoding if best else None

    tools = {
        "hanverto": lambda data: hanverto.detect(data).encoding,
        "charset-normalizer": normalizer,
        "chardet": lambda data: chardet.detect(data)["encoding"],
    }
    accuracy = load_detect_accuracy()
    cases = make_samples(accuracy, args.samples)
    print("charset-normalizer %s, chardet %s; %d samples per length\n" % (
        charset_normalizer.__version__, chardet.__version__,
        sum(1 for c in cases if c[0] == cases[0][0])))
    print("| bytes | " + " | ".join("%s right / wrong / unsure" % t for t in tools) +
          " | hanverto µs | charset-normalizer µs | chardet µs | speed ratio |")
    print("|---:|" + "---|" * len(tools) + "---:|---:|---:|---:|")
    for length in accuracy.LENGTHS:
        batch = [c for c in cases if c[0] == length]
        cells = []
        for name, tool in tools.items():
            tally = {"right": 0, "wrong": 0, "unsure": 0}
            for _, text, data in batch:
                verdict = accuracy.decodes_to(tool(data), data, text)
                tally["unsure" if verdict is None else "right" if verdict else "wrong"] += 1
            cells.append("%.1f %% / %.1f %% / %.1f %%" % tuple(
                100.0 * tally[k] / len(batch) for k in ("right", "wrong", "unsure")))
        times = best_times({name: (lambda tool=tool: [tool(c[2]) for c in batch])
                            for name, tool in tools.items()}, args.runs)
        micro = {name: 1e6 * t / len(batch) for name, t in times.items()}
        ratio = min(times["charset-normalizer"], times["chardet"]) / times["hanverto"]
        print("| %d | %s | %.1f | %.0f | %.0f | %.0f× %s |" % (
            length, " | ".join(cells), micro["hanverto"], micro["charset-normalizer"],
            micro["chardet"], ratio, "✓" if ratio >= SPEED_TARGET else "✗"))


if __name__ == "__main__":
    main()
