"""The library's encodings in Python's codec registry, as "hanverto-" and any of their names:
after hanverto.register(), ``open(path, encoding="hanverto-cp936")``, ``bytes.decode(
"hanverto-gb18030")`` and codecs.getincrementaldecoder("hanverto-big5-hkscs") work.
"""

import codecs
import re
import threading

from ._conversion import Piece, continued, convert
from ._hanverto import encodings, lookup

__all__ = ["register", "PREFIX"]

PREFIX = "hanverto-"
_registered = False
_lock = threading.Lock()


def register():
    """Adds the codecs to Python's registry (once; later calls do nothing)."""
    global _registered
    with _lock:
        if not _registered:
            codecs.register(_search)
            _registered = True


def _search(name):
    # Python hands over the name in lower case, spaces made underscores.
    for prefix in (PREFIX, "hanverto_"):
        if name.startswith(prefix):
            break
    else:
        return None
    try:
        encoding = lookup(name[len(prefix):])
    except LookupError:
        # Python also made other punctuation underscores ("ISO_646.IRV:1991" comes as
        # "iso_646.irv_1991"): the names are compared in that form.
        encoding = _by_normalized_name(name[len(prefix):])
        if encoding is None:
            return None
    return _codec_info(encoding)


def _normalized(name):
    return re.sub(r"[^0-9a-z.]+", "_", name.lower()).strip("_")


def _by_normalized_name(name):
    wanted = _normalized(name)
    for encoding, aliases, _number, _both in encodings():
        if any(_normalized(alias) == wanted for alias in (encoding, *aliases.split())):
            return encoding
    return None


def _codec_info(encoding):
    label = PREFIX + encoding.lower()

    def encode(text, errors="strict"):
        return convert(text, None, encoding, errors, label)[0], len(text)

    def decode(data, errors="strict"):
        return convert(data, encoding, None, errors, label)[0], len(data)

    class IncrementalEncoder(codecs.IncrementalEncoder):
        def __init__(self, errors="strict"):
            super().__init__(errors)
            self._piece = Piece()

        def encode(self, text, final=False):
            # Nothing is held back: TextIOWrapper never says when a text ends.
            return convert(text, None, encoding, self.errors, label, True, self._piece)[0]

        def reset(self):
            self._piece = Piece()

        # As Python's own UTF-16 codec: 0 once the output has started (no byte-order mark to
        # write), which TextIOWrapper sets when it appends to a file.
        def getstate(self):
            return 2 if self._piece.target_start else 0

        def setstate(self, state):
            self._piece = Piece()
            self._piece.target_start = bool(state)

    class IncrementalDecoder(codecs.IncrementalDecoder):
        def __init__(self, errors="strict"):
            super().__init__(errors)
            self.reset()

        def decode(self, data, final=False):
            data = self._pending + data if self._pending else data
            out, used = convert(data, encoding, None, self.errors, label, final, self._piece)
            self._pending = b"" if final else bytes(data[used:])
            return out

        def reset(self):
            self._pending = b""
            self._piece = Piece()

        # The state TextIOWrapper.tell() saves: the bytes held back, and whether the text has
        # started (then 1, or 3 for big-endian "UTF-16").
        def getstate(self):
            if self._piece.source_start:
                return self._pending, 0
            return self._pending, 3 if continued(encoding, self._piece.head) == "UTF-16BE" else 1

        def setstate(self, state):
            self._pending, flags = state
            self._piece = Piece()
            if flags:
                self._piece.source_start = False
                self._piece.head = b"\xfe\xff" if flags == 3 else b""

    class StreamWriter(codecs.StreamWriter):
        def encode(self, text, errors="strict"):
            return encode(text, errors)

    class StreamReader(codecs.StreamReader):
        def decode(self, data, errors="strict"):
            return convert(data, encoding, None, errors, label, False)

    return codecs.CodecInfo(
        name=label, encode=encode, decode=decode,
        incrementalencoder=IncrementalEncoder, incrementaldecoder=IncrementalDecoder,
        streamwriter=StreamWriter, streamreader=StreamReader)
