"""Reads a glibc charmap (/usr/share/i18n/charmaps/NAME.gz) that a generator pins by checksum."""

import gzip
import hashlib
import sys


def charmap_lines(path, pinned_sha256, source):
    """The lines between CHARMAP and END CHARMAP of the gzipped charmap at path; exits when the
    file is not the pinned one (source says which file that is)."""
    with open(path, "rb") as f:
        raw = f.read()
    digest = hashlib.sha256(raw).hexdigest()
    if digest != pinned_sha256:
        sys.exit("%s: checksum %s, expected %s (%s)" % (path, digest, pinned_sha256, source))
    text = gzip.decompress(raw).decode("ascii")
    return text.split("\nCHARMAP\n", 1)[1].split("\nEND CHARMAP", 1)[0].splitlines()
