#!/usr/bin/python3
"""hanverto.to_traditional/to_simplified against OpenCC's library (Debian's libopencc1.1,
through ctypes) on the corpus.

    bench/python/script_vs_opencc.py [--build build] [--runs 3] [--mib 4]

s2tw: the Simplified corpus to Traditional (Taiwan forms); tw2s: the Traditional corpus to
Simplified; s2twp: the Simplified corpus to Traditional with Taiwan words. Each side converts a
str to a str: OpenCC's C interface takes UTF-8, so its figure includes encoding the str to UTF-8
and decoding the result, as its own Python binding does; the second ratio leaves that out and
sets our bytes call (to_traditional(data, encoding="utf-8")) against opencc_convert_utf8 alone.
CPU time, best of --runs interleaved runs, on the first --mib MiB of each corpus file. The
share of lines the two write alike is printed for context (bench/script_accuracy
measures agreement properly). Target: 30× on str.
"""

import argparse
import ctypes
import ctypes.util

from common import best_times, corpus, ensure_packages, use_build_tree

TARGET = 30.0
OPENCC_DATA = "/usr/share/opencc/"


class OpenCC:
    """One OpenCC configuration, through its C interface."""

    def __init__(self, lib, config):
        self.lib = lib
        self.handle = lib.opencc_open((OPENCC_DATA + config).encode())
        if self.handle in (None, ctypes.c_void_p(-1).value):
            raise RuntimeError("opencc_open(%s) failed" % config)

    def bytes(self, data):
        out = self.lib.opencc_convert_utf8(self.handle, data, len(data))
        try:
            return ctypes.string_at(out)
        finally:
            self.lib.opencc_convert_utf8_free(out)

    def text(self, text):
        return self.bytes(text.encode("utf-8")).decode("utf-8")


def load_opencc():
    ensure_packages(["libopencc1.1", "libopencc-data"])
    lib = ctypes.CDLL(ctypes.util.find_library("opencc") or "libopencc.so.1.1")
    lib.opencc_open.restype = ctypes.c_void_p
    lib.opencc_open.argtypes = [ctypes.c_char_p]
    lib.opencc_convert_utf8.restype = ctypes.c_void_p
    lib.opencc_convert_utf8.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.opencc_convert_utf8_free.argtypes = [ctypes.c_void_p]
    return lib


def agreement(a, b):
    """The share of lines the two write alike (wording changes lengths, so lines, not
    characters, are compared)."""
    a, b = a.split("\n"), b.split("\n")
    return sum(x == y for x, y in zip(a, b)) / max(len(a), len(b), 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--mib", type=float, default=4)
    args = parser.parse_args()
    hanverto = use_build_tree(args.build)
    lib = load_opencc()
    limit = int(args.mib * 1024 * 1024 / 3)  # characters: about 3 UTF-8 bytes each, at most
    rows = [
        ("s2tw", "simplified.txt", lambda t: hanverto.to_traditional(t, "tw"),
         lambda d: hanverto.to_traditional(d, "tw", encoding="utf-8")),
        ("tw2s", "traditional.txt", lambda t: hanverto.to_simplified(t, "tw"),
         lambda d: hanverto.to_simplified(d, "tw", encoding="utf-8")),
        ("s2twp", "simplified.txt", lambda t: hanverto.to_traditional(t, "tw", True),
         lambda d: hanverto.to_traditional(d, "tw", True, encoding="utf-8")),
    ]
    print("| Conversion | MB | hanverto MB/s (str) | OpenCC MB/s (str) | ratio (str) | "
          "ratio (UTF-8 bytes) | lines alike | target ≥ %.0f× |" % TARGET)
    print("|---|---:|---:|---:|---:|---:|---:|---|")
    for config, name, ours_text, ours_bytes in rows:
        text = corpus(name)[:limit]
        data = text.encode("utf-8")
        opencc = OpenCC(lib, config + ".json")
        times = best_times({
            "ours str": lambda: ours_text(text),
            "opencc str": lambda: opencc.text(text),
            "ours bytes": lambda: ours_bytes(data),
            "opencc bytes": lambda: opencc.bytes(data),
        }, args.runs)
        mb = len(data) / 1e6
        ratio = times["opencc str"] / times["ours str"]
        print("| %s | %.1f | %.0f | %.1f | %.0f× | %.0f× | %.3f %% | %s |" % (
            config, mb, mb / times["ours str"], mb / times["opencc str"], ratio,
            times["opencc bytes"] / times["ours bytes"],
            100 * agreement(ours_text(text), opencc.text(text)), "✓" if ratio >= TARGET else "✗"))


if __name__ == "__main__":
    main()
