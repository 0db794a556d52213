"""Encoding detection: which encoding a text is in, and whether it is Simplified or Traditional."""

import collections
import re

from . import _hanverto

__all__ = ["Detection", "Candidate", "detect", "detect_file"]

# How much of a file detect_file() reads, as `hanverto-convert -f auto` does: a window of 64 KiB,
# past the leading ASCII (looked through for at most 16 MiB), where the evidence is.
WINDOW_BYTES = 64 * 1024
ASCII_LOOKAHEAD_BYTES = 16 << 20
# Bytes that are evidence for an encoding: those that are not printable ASCII, tab, line ends,
# form feed or escape.
_EVIDENCE = re.compile(rb"[^\t\n\r\f\x1b\x20-\x7e]")

_KINDS = {0: "empty", 1: "encoding", 2: "ascii", 3: "unsure", 4: "binary"}
_SCRIPTS = {0: None, 1: "simplified", 2: "traditional", 3: "mixed"}

Candidate = collections.namedtuple("Candidate", "encoding score")
Candidate.__doc__ = """An encoding that decodes the text, and how likely its reading is against
the other candidates (0 to 1; the scores of all candidates add up to about 1)."""


class Detection(collections.namedtuple(
        "Detection", "kind encoding confidence script bom unsure candidates characters")):
    """What detect() found.

    kind        "encoding", "ascii" (ASCII only: every ASCII-compatible encoding reads it; the
                encoding is then "UTF-8"), "unsure", "binary" or "empty"
    encoding    the encoding's name, usable with hanverto.decode(); None when unsure, binary or
                empty (the candidates then say what decodes it)
    confidence  0 to 1 for "encoding" and "ascii", else 0
    script      "simplified", "traditional", "mixed" or None (no Chinese characters)
    bom         whether the text starts with the encoding's byte-order mark
    unsure      kind == "unsure": too close to call between the candidates
    candidates  unsure: the Candidates, the likeliest first; else ()
    characters  how many characters were weighed (those of the first 8 KiB at most)
    """

    __slots__ = ()


def detect(data, whole=True):
    """Detects the encoding of `data` (bytes-like): the whole text, or with whole=False its first
    bytes (a character cut at the end is then allowed). Names only an encoding that decodes the
    data without an error, and says unsure rather than guess."""
    kind, encoding, confidence, script, bom, characters, candidates = _hanverto.detect(
        data, whole)
    kind = _KINDS[kind]
    return Detection(
        kind=kind,
        encoding=encoding if kind in ("encoding", "ascii") else None,
        confidence=confidence / 100.0,
        script=_SCRIPTS.get(script),
        bom=bool(bom),
        unsure=kind == "unsure",
        candidates=tuple(Candidate(name, score / 100.0) for name, score in candidates)
        if kind == "unsure" else (),
        characters=characters)


def detect_file(path):
    """Detects the encoding of the file at `path` as ``hanverto-convert -f auto`` chooses it: from
    its first 64 KiB, or when those start with plain ASCII, up to 64 KiB past the first other byte
    (looked for in the first 16 MiB)."""
    with open(path, "rb") as f:
        window, whole = read_window(f)
    return detect(window, whole)


def read_window(f):
    """Reads the detection window of a binary file object from its current position: returns
    (window, whole), whole when the window is all of the file."""
    data = f.read(WINDOW_BYTES + 1)
    if len(data) <= WINDOW_BYTES:
        return data, True
    scanned = 0
    while True:
        found = _EVIDENCE.search(data, scanned)
        other = found.start() if found else len(data)
        if other < len(data) or len(data) >= ASCII_LOOKAHEAD_BYTES:
            window_end = min(other, ASCII_LOOKAHEAD_BYTES) + WINDOW_BYTES
            break
        scanned = len(data)
        more = f.read(1 << 20)
        if not more:  # ASCII to the end: the first window, as a part of the text
            return data[:WINDOW_BYTES], False
        data += more
    if len(data) <= window_end:
        data += f.read(window_end + 1 - len(data))
    return data[:window_end], len(data) <= window_end
