"""The errors of a strict conversion: where it stopped and why.

Every error is a ``ConversionError``, itself a ``UnicodeError``. Those of ``decode`` are also
``UnicodeDecodeError`` and those of ``encode`` ``UnicodeEncodeError``, so code written for
Python's own codecs catches them unchanged, and codecs.register_error handlers can take them.
"""

__all__ = ["ConversionError", "DecodeError", "EncodeError"]


class ConversionError(UnicodeError):
    """A strict conversion met input it could not convert without a loss.

    ``encoding`` names the codec, ``object`` is the input, ``start``/``end`` the span of the
    first input that could not be converted (a byte offset in bytes input, a character index in
    ``str`` input), ``offset`` the same as ``start``, and ``reason`` what was wrong with it:
    ``"invalid input"`` (bytes that form no character of the source encoding) or
    ``"unmappable character"`` (a character the target encoding lacks).
    """

    def __init__(self, encoding, object, start, end, reason):
        super().__init__(encoding, object, start, end, reason)
        if not isinstance(self, (UnicodeDecodeError, UnicodeEncodeError)):
            # The Unicode error classes keep these fields themselves; a plain ConversionError
            # (from convert(), bytes to bytes) keeps them as attributes.
            self.encoding = encoding
            self.object = object
            self.start = start
            self.end = end
            self.reason = reason

    @property
    def offset(self):
        """Where the first input that could not be converted starts (the same as ``start``)."""
        return self.start

    def __str__(self):
        if isinstance(self, (UnicodeDecodeError, UnicodeEncodeError)):
            return super().__str__()
        return "%s: %s at byte %d" % (self.encoding, self.reason, self.start)


class DecodeError(ConversionError, UnicodeDecodeError):
    """decode() met bytes that form no character of the encoding (``start`` is a byte offset)."""


class EncodeError(ConversionError, UnicodeEncodeError):
    """encode() met a character the encoding lacks (``start`` is an index into the text)."""
