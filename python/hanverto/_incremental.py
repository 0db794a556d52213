"""Text that arrives in pieces: Decoder, Encoder and Converter, whose output for any split of the
input equals the whole-text functions' output (hanverto.decode, encode, convert).

Each holds back only what the next piece may change: bytes of a character cut by a piece's end
(at most three), or the last character of a piece of text (Big5-HKSCS writes a few pairs of
characters as one code).
"""

from ._conversion import Piece, canonical, convert

__all__ = ["Decoder", "Encoder", "Converter"]


class _Incremental:
    _source_is_text = False
    _target_is_text = False

    def __init__(self, source, target, errors, label):
        self._source = source
        self._target = target
        self.errors = errors
        self._label = label
        self.reset()

    def feed(self, data):
        """Converts what can be decided of the next piece and returns it."""
        return self._run(data, False)

    def finish(self, data=None):
        """Converts the last piece (if given) and everything held back, returns it, and makes
        the object ready for a new text."""
        try:
            return self._run(self._empty_input if data is None else data, True)
        finally:
            self.reset()

    def reset(self):
        """Drops whatever is held back: the next feed starts a new text."""
        self._pending = self._empty_input
        self._piece = Piece()

    @property
    def pending(self):
        """The input held back for the next piece."""
        return self._pending

    @property
    def _empty_input(self):
        return "" if self._source_is_text else b""

    def _run(self, data, final):
        if self._source_is_text:
            if not isinstance(data, str):
                raise TypeError("expected str, not %s" % type(data).__name__)
        elif isinstance(data, str):
            raise TypeError("expected a bytes-like object, not str")
        data = self._pending + data if self._pending else data
        out, used = convert(data, self._source, self._target, self.errors, self._label, final,
                            self._piece)
        self._pending = data[used:] if self._source_is_text else bytes(data[used:])
        return out


class Decoder(_Incremental):
    """Decodes bytes in `encoding` that arrive in pieces: ``feed(bytes) -> str`` for each piece,
    ``finish() -> str`` at the end. errors as for hanverto.decode()."""

    _target_is_text = True

    def __init__(self, encoding, errors="strict"):
        self.encoding = canonical(encoding)
        super().__init__(self.encoding, None, errors, self.encoding)


class Encoder(_Incremental):
    """Encodes text that arrives in pieces into `encoding`: ``feed(str) -> bytes`` for each
    piece, ``finish() -> bytes`` at the end. errors as for hanverto.encode()."""

    _source_is_text = True

    def __init__(self, encoding, errors="strict"):
        self.encoding = canonical(encoding)
        super().__init__(None, self.encoding, errors, self.encoding)


class Converter(_Incremental):
    """Converts bytes from one encoding to another as they arrive: ``feed(bytes) -> bytes`` for
    each piece, ``finish() -> bytes`` at the end. errors as for hanverto.convert()."""

    def __init__(self, from_encoding, to_encoding, errors="strict"):
        self.from_encoding = canonical(from_encoding)
        self.to_encoding = canonical(to_encoding)
        super().__init__(self.from_encoding, self.to_encoding, errors,
                         "%s to %s" % (self.from_encoding, self.to_encoding))
