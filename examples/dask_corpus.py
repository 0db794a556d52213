#!/usr/bin/python3
"""Converts a folder of Chinese text files to UTF-8 in one script, on a Dask cluster.

    examples/dask_corpus.py IN_DIR OUT_DIR [--to traditional|simplified] [--variant tw|hk]
                            [--phrases] [--workers 2] [--scheduler ADDRESS]

Each file under IN_DIR is read as `hanverto-convert -f auto` reads it: its encoding detected from
its first 64 KiB (past leading ASCII), converted to UTF-8 (a file already in UTF-8, or ASCII, is
kept byte for byte), then changed to the script asked for. The output goes to OUT_DIR under the
same relative name; so for every file converted, OUT_DIR/NAME holds exactly what

    hanverto-convert -f auto -t utf-8 IN_DIR/NAME | hanverto-convert chs2cht --encoding utf-8

writes (cht2chs for --to simplified; --variant and --phrases as given). Nothing is guessed: a
file whose encoding the detector is unsure of, or that is binary, is left out and listed, as the
command line refuses it. Outputs are written to a temporary name and renamed into place, so a
file in OUT_DIR is either complete or absent; IN_DIR is only read.

The work runs on a distributed.LocalCluster of --workers processes (Debian: python3-dask,
python3-distributed), or on the cluster at --scheduler. Each task converts one file and returns
one line of summary; the text itself never travels through the scheduler.
"""

import argparse
import os
import sys
import tempfile


def convert_bytes(data, found, to, variant, phrases):
    """The UTF-8 output of one file's bytes whose detection is `found`, and what it was
    converted from; (None, why) when it is left out."""
    import hanverto

    if found.kind in ("unsure", "binary"):
        why = "unsure (%s)" % ", ".join(c.encoding for c in found.candidates) \
            if found.unsure else "binary"
        return None, why
    if found.kind == "empty" or found.kind == "ascii" or found.encoding == "UTF-8":
        utf8 = bytes(data)  # already UTF-8: kept as it is
    else:
        utf8 = hanverto.convert(data, found.encoding, "utf-8", errors="replace")
    change = hanverto.to_traditional if to == "traditional" else hanverto.to_simplified
    return change(utf8, variant, phrases, encoding="utf-8", errors="replace"), \
        found.encoding or found.kind


def convert_file(job):
    """Converts IN_DIR/name into OUT_DIR/name; returns (name, what was done)."""
    import hanverto

    in_dir, out_dir, name, to, variant, phrases = job
    path = os.path.join(in_dir, name)
    found = hanverto.detect_file(path)
    with open(path, "rb") as f:
        data = f.read()
    out, what = convert_bytes(data, found, to, variant, phrases)
    if out is None:
        return name, "skipped: " + what
    target = os.path.join(out_dir, name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(target), prefix=".part-")
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(out)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
    return name, "converted from " + what


def list_files(in_dir):
    """Every regular file under in_dir, relative, in name order; links are not followed."""
    names = []
    for folder, dirs, files in os.walk(in_dir):
        dirs.sort()
        for file in sorted(files):
            path = os.path.join(folder, file)
            if os.path.isfile(path) and not os.path.islink(path):
                names.append(os.path.relpath(path, in_dir))
    return names


def run(in_dir, out_dir, to="traditional", variant=None, phrases=False, workers=2,
        scheduler=None):
    """Converts the folder on a cluster; returns [(name, what was done)] in name order."""
    import dask.bag
    from distributed import Client, LocalCluster

    jobs = [(in_dir, out_dir, name, to, variant, phrases) for name in list_files(in_dir)]
    if scheduler:
        client = Client(scheduler)
        cluster = None
    else:
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        partitions = max(1, min(len(jobs), 4 * workers))
        return sorted(dask.bag.from_sequence(jobs, npartitions=partitions)
                      .map(convert_file).compute())
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("in_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--to", choices=["traditional", "simplified"], default="traditional")
    parser.add_argument("--variant", choices=["tw", "hk"])
    parser.add_argument("--phrases", action="store_true")
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--scheduler")
    args = parser.parse_args()
    if os.path.realpath(args.out_dir).startswith(os.path.realpath(args.in_dir) + os.sep):
        sys.exit("OUT_DIR must not lie inside IN_DIR")
    results = run(args.in_dir, args.out_dir, args.to, args.variant, args.phrases, args.workers,
                  args.scheduler)
    skipped = [(name, what) for name, what in results if what.startswith("skipped")]
    for name, what in skipped:
        print("%s: %s" % (name, what), file=sys.stderr)
    print("%d converted, %d skipped" % (len(results) - len(skipped), len(skipped)))
    return 1 if skipped else 0


if __name__ == "__main__":
    sys.exit(main())
