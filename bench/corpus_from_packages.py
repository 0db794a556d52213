#!/usr/bin/env python3
"""Builds the benchmark corpus from installed Debian packages (run through bench/make-corpus).

Usage: python3 bench/corpus_from_packages.py OUT_DIR

Writes, all UTF-8 (the benchmark encodes them into 936 and 950 itself, with our own code pages):
  simplified.txt   zh_CN man pages (manpages-zh) and the Chinese fortunes (fortunes-zh)
  traditional.txt  zh_TW man pages (manpages-zh)
  ascii.txt        English man pages (manpages, manpages-dev), ASCII only
  SOURCES.txt      package versions and SHA-256 of each file, to check reproducibility

Man pages are reduced to their running text: comments and formatting requests dropped, the
arguments of text macros (.SH, .B, .IR ...) kept, font and character escapes resolved. Characters
the target code page lacks (936 for Simplified, 950 for Traditional) are dropped, so the codecs
are measured on text that maps, not on the substitution path. Each Chinese corpus holds at least
8 MiB in its code page; when the packages hold less, the text is repeated whole, in the same
order, and cut at the first line end past 8 MiB.
"""

import glob
import gzip
import hashlib
import os
import re
import subprocess
import sys

MIN_BYTES = 8 * 1024 * 1024

# Macros whose arguments are running text; every other request line is dropped.
TEXT_MACROS = {"SH", "SS", "B", "I", "BR", "BI", "IB", "IR", "RB", "RI", "SM", "SB", "IP", "TQ",
               "UR", "MT", "OP", "Nm", "Nd", "Sh", "Ss", "Ar", "Fl", "Op", "Pa", "Dq", "Sq"}

ESCAPES = [
    (re.compile(r"\\f(\[[^\]]*\]|\(..|.)"), ""),      # font changes
    (re.compile(r"\\s[+-]?(\d|\[[^\]]*\]|\(..)"), ""),  # size changes
    (re.compile(r"\\\*(\[[^\]]*\]|\(..|.)"), ""),     # string registers
    (re.compile(r"\\n(\[[^\]]*\]|\(..|.)"), ""),      # number registers
    (re.compile(r"\\\((em|en)"), "-"),
    (re.compile(r"\\\((lq|rq|dq)"), '"'),
    (re.compile(r"\\\((oq|aq|cq)"), "'"),
    (re.compile(r"\\\((bu)"), "*"),
    (re.compile(r"\\\(co"), "(C)"),
    (re.compile(r"\\\(..|\\\[[^\]]*\]"), ""),          # other named characters
    (re.compile(r"\\[-e]"), lambda m: "-" if m.group(0) == "\\-" else "\\"),
    (re.compile(r"\\[ ~0]"), " "),
    (re.compile(r"\\[&|^/,)c%:]"), ""),
    (re.compile(r"\\(.)"), r"\1"),
]
ANSI_SEQUENCE = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")
CONTROL = re.compile(r"[\x00-\x08\x0b-\x1f\x7f]")


def package_files(package, pattern):
    """The regular files a package installed whose path matches pattern, sorted."""
    listed = subprocess.run(["dpkg-query", "-L", package], check=True, capture_output=True,
                            text=True).stdout.split("\n")
    return sorted(p for p in listed
                  if re.search(pattern, p) and os.path.isfile(p) and not os.path.islink(p))


def package_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                          capture_output=True, text=True).stdout


def troff_text(source):
    """The running text of one man page, one output line per text line."""
    out = []
    in_definition = False
    for line in source.split("\n"):
        if in_definition:  # macro definitions and ignored blocks run to a ".." line
            in_definition = line.strip() != ".."
            continue
        if re.match(r"[.'](de|am|ig)\b", line):
            in_definition = True
            continue
        if line.startswith((".\\\"", "'\\\"", "\\\"")):
            continue
        if line.startswith((".", "'")):
            parts = line[1:].strip().split(None, 1)
            if not parts or parts[0] not in TEXT_MACROS or len(parts) < 2:
                continue
            line = parts[1].replace('"', "")
        for pattern, replacement in ESCAPES:
            line = pattern.sub(replacement, line)
        line = line.strip()
        if line:
            out.append(line)
    return out


def man_pages_text(package, pattern):
    lines = []
    for path in package_files(package, pattern):
        page = gzip.open(path).read().decode("utf-8", errors="replace")
        if page.lstrip().startswith(".so "):  # a redirect to another page
            continue
        lines.extend(troff_text(page))
    return lines


def fortunes_text(path):
    lines = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = ANSI_SEQUENCE.sub("", line).rstrip()
            if line and line != "%":
                lines.append(line)
    return lines


def mappable(lines, codec):
    """The lines with control characters and characters the code page lacks dropped."""
    kept = []
    for line in lines:
        line = CONTROL.sub("", line).replace("\ufffd", "")
        line = line.encode(codec, errors="ignore").decode(codec)
        if line.strip():
            kept.append(line)
    return kept


def at_least(lines, codec, size):
    """The lines, repeated whole as often as needed, up to the first line end past size bytes
    in codec."""
    if not lines:
        sys.exit("no text found: are the packages installed?")
    out, total, i = [], 0, 0
    while total < size:
        line = lines[i % len(lines)]
        out.append(line)
        total += len(line.encode(codec)) + 1
        i += 1
    return out


def write(folder, name, lines):
    path = os.path.join(folder, name)
    data = ("\n".join(lines) + "\n").encode("utf-8")
    with open(path, "wb") as f:
        f.write(data)
    return name, len(data), hashlib.sha256(data).hexdigest()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)

    simplified = mappable(man_pages_text("manpages-zh", r"^/usr/share/man/zh_CN/.*\.gz$")
                          + fortunes_text("/usr/share/games/fortunes/chinese")
                          + fortunes_text("/usr/share/games/fortunes/tang300")
                          + fortunes_text("/usr/share/games/fortunes/song100"), "gbk")
    traditional = mappable(man_pages_text("manpages-zh", r"^/usr/share/man/zh_TW/.*\.gz$"),
                           "cp950")
    english = (man_pages_text("manpages", r"^/usr/share/man/man\d/.*\.gz$")
               + man_pages_text("manpages-dev", r"^/usr/share/man/man\d/.*\.gz$"))
    ascii_lines = mappable(english, "ascii")

    written = [
        write(folder, "simplified.txt", at_least(simplified, "gbk", MIN_BYTES)),
        write(folder, "traditional.txt", at_least(traditional, "cp950", MIN_BYTES)),
        write(folder, "ascii.txt", at_least(ascii_lines, "ascii", MIN_BYTES)),
    ]
    with open(os.path.join(folder, "SOURCES.txt"), "w") as f:
        f.write("Built by bench/make-corpus from these Debian packages:\n")
        for package in ("manpages-zh", "fortunes-zh", "manpages", "manpages-dev"):
            f.write("  %s %s\n" % (package, package_version(package)))
        f.write("Files (UTF-8 bytes, SHA-256):\n")
        for name, size, digest in written:
            f.write("  %-16s %9d  %s\n" % (name, size, digest))
    for name, size, digest in written:
        print("%s/%s: %d bytes, sha256 %s" % (folder, name, size, digest))


if __name__ == "__main__":
    main()
