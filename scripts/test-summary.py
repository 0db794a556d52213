#!/usr/bin/env python3
"""Prints a short summary of a ctest run for scripts/test: how many tests ran and failed per
folder of test programs (and per label, when tests have labels), the failed tests by name, the
slowest tests, test names that show a parameter as raw bytes, and, as the last line, ctest's own "N% tests passed, M tests failed out of T"
line, which CI log parsers read.

    test-summary.py BUILD_DIR JUNIT_XML CTEST_LOG

BUILD_DIR is the folder ctest ran in, JUNIT_XML what `ctest --output-junit` wrote, and
CTEST_LOG ctest's printed output.
"""
import collections
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


def test_folders(build_dir):
    """Maps each test's name to the folder of the program it runs (relative to the build or
    source tree) and to its labels, from ctest's own description of the tests."""
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folders, labels = {}, {}
    for test in json.loads(listing)["tests"]:
        program = test.get("command", ["?"])[0]
        folder = os.path.dirname(program)
        for base in (os.path.abspath(build_dir), root):
            if folder == base or folder.startswith(base + os.sep):
                folder = os.path.relpath(folder, base)
                break
        folders[test["name"]] = folder
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels[test["name"]] = prop["value"]
    return folders, labels


def main():
    build_dir, junit, log = sys.argv[1:4]
    try:
        cases = ET.parse(junit).getroot().iter("testcase")
        results = [(c.get("name"), c.get("status"), float(c.get("time") or 0)) for c in cases]
    except (OSError, ET.ParseError) as error:
        print(f"test summary: no results to summarise ({error})")
        results = []
    folders, labels = test_folders(build_dir) if results else ({}, {})

    by_folder = collections.defaultdict(collections.Counter)
    by_label = collections.defaultdict(collections.Counter)
    for name, status, _ in results:
        by_folder[folders.get(name, "?")][status] += 1
        for label in labels.get(name, []):
            by_label[label][status] += 1

    def line(key, counts):
        total = sum(counts.values())
        parts = [f"{counts['run']} passed"]
        if counts["fail"]:
            parts.append(f"{counts['fail']} FAILED")
        other = total - counts["run"] - counts["fail"]
        if other:
            parts.append(f"{other} not run or skipped")
        noun = "test" if total == 1 else "tests"
        return f"  {key:<24} {total:>5} {noun}: " + ", ".join(parts)

    if results:
        print("\n== Test summary")
        for folder in sorted(by_folder):
            print(line(folder, by_folder[folder]))
        for label in sorted(by_label):
            print(line(f"label {label}", by_label[label]))
        slowest = sorted(results, key=lambda r: r[2], reverse=True)[:3]
        # Without the " # GetParam() = ..." tail that ctest adds to parameterised cases' names.
        print("  slowest: " + "; ".join(f"{name.split('  #')[0]} {time:.1f} s"
                                        for name, _, time in slowest))
        # GoogleTest names a parameterised case by the bytes of its parameter when the type has
        # no PrintTo: unreadable in ctest's list and in this summary.
        raw = [name for name, _, _ in results if re.search(r"\d+-byte object <", name)]
        if raw:
            print(f"  {len(raw)} test names show their parameter as raw bytes (give its type a "
                  f"PrintTo), such as {raw[0][:80]}")
        failed = [(name, status) for name, status, _ in results if status not in ("run", "disabled")]
        if failed:
            print(f"  {len(failed)} not passed:")
            for name, status in failed:
                print(f"    {folders.get(name, '?')}: {name} ({'failed' if status == 'fail' else status})")

    # ctest's own verdict line, last, exactly as ctest printed it.
    verdict = None
    try:
        with open(log, encoding="utf-8", errors="replace") as text:
            for printed in text:
                if re.match(r"^\d+% tests passed, \d+ tests? failed out of \d+", printed):
                    verdict = printed.rstrip("\n")
    except OSError:
        pass
    if verdict:
        print(verdict)


if __name__ == "__main__":
    main()
