"""One conversion of a piece of text with Python's error handlers, on the library's whole-buffer
calls: the rule every function and incremental object of the package goes through.

The library converts strictly (stopping at the first loss, with its position and length) or
replaces what it cannot convert. Every handler Python knows is built on those two: the text is
converted strictly up to a loss, the handler says what the loss becomes and where to go on,
and the rest is converted the same way. "replace" needs no loop: the library's own replacement
is Python's (U+FFFD in text, "?" in bytes).
"""

import codecs
import unicodedata

from . import _hanverto
from ._errors import ConversionError, DecodeError, EncodeError

# A loss this close to the end of a piece that is not the last may be a character cut by the
# piece's end (at most three bytes of a four-byte one): it is held back for the next piece.
HOLD_BACK_BYTES = 3


def canonical(name):
    """The library's preferred name of an encoding (LookupError when it has none)."""
    return _hanverto.lookup(name)


def continued(encoding, head):
    """The encoding to read a text in after its start: "UTF-16" is the byte order its mark
    chose (little-endian without one), every other encoding itself."""
    if encoding != "UTF-16":
        return encoding
    return "UTF-16BE" if bytes(head[:2]) == b"\xfe\xff" else "UTF-16LE"


class Piece:
    """Where a text in pieces stands: whether its start (a byte-order mark to drop) and its
    output's start (a mark to write) are still ahead, and how the text began (its first two
    bytes decide the byte order of "UTF-16")."""

    __slots__ = ("source_start", "target_start", "head")

    def __init__(self):
        self.source_start = True
        self.target_start = True
        self.head = b""


def convert(obj, source, target, errors, label, final=True, piece=None):
    """Converts obj (bytes-like in `source`, or a str when source is None) to `target` (a str
    when None), as much as can be decided: all of it when final, else up to a possible cut
    character at the end. Returns (output, consumed). `piece` (a Piece) carries what the earlier
    pieces of the same text decided; None: obj is a whole text."""
    if piece is None:
        piece = Piece()
    to_str = target is None
    text_input = source is None
    error_class = DecodeError if to_str else EncodeError if text_input else ConversionError
    n = len(obj)
    end = n
    if text_input and not final and n > 0:
        # A character may combine with the marks after it (Big5-HKSCS writes Ê and a following
        # U+0304 as one code): the last one, with the marks after it, waits for the next piece.
        end = n - 1
        while end > 0 and unicodedata.combining(obj[end]):
            end -= 1
    # A whole text to replace in is one call. A piece that is not the last goes up to its first
    # loss at a time, since a loss at its end may be a character cut in two.
    one_call = errors == "replace" and final
    mode = _hanverto.REPLACE if one_call else _hanverto.STRICT
    pieces = []
    pos = 0
    while pos < end:
        out, lost, loss, loss_end, reason = _transcode(obj, pos, end, source, target, mode, piece)
        if lost and not one_call and not text_input and not final and \
                pos + loss >= end - HOLD_BACK_BYTES:
            end = pos + loss  # held back: the bytes from here may start a character
            lost = 0
        _advance(piece, obj, pos, end if not lost or one_call else pos + loss, out)
        pieces.append(out)
        if not lost or one_call:
            pos = end
            break
        start, stop = pos + loss, pos + loss_end
        if errors == "replace":
            # The library's own replacement of the piece: U+FFFD, or "?" where the target lacks it.
            replacement = _transcode(obj, start, stop, source, target, _hanverto.REPLACE,
                                     piece)[0]
            pos = stop
        elif errors == "ignore":
            replacement, pos = pieces[-1][:0], stop
        else:
            error = error_class(label, _as_object(obj), start, stop, reason)
            if errors == "strict":
                raise error
            replacement, pos = codecs.lookup_error(errors)(error)
            if pos < 0:
                pos += n
            if not to_str and isinstance(replacement, str):
                replacement = _transcode(replacement, 0, -1, None, target, _hanverto.STRICT,
                                         piece)
                if replacement[1]:
                    raise error
                replacement = replacement[0]
        _advance(piece, obj, start, pos, replacement)
        pieces.append(replacement)
    return ("" if to_str else b"").join(pieces), pos


def _transcode(obj, start, end, source, target, mode, piece):
    read_as = source
    if source is not None and not piece.source_start:
        read_as = continued(source, piece.head)
    return _hanverto.transcode(obj, start, end, read_as, target, mode, piece.source_start,
                               piece.target_start)


def _advance(piece, obj, start, stop, out):
    """Notes that the input up to `stop` is read (so the text has started, and its first bytes
    decide UTF-16's order) and that `out` was written."""
    if piece.source_start and stop > start:
        piece.source_start = False
        piece.head = b"" if isinstance(obj, str) else bytes(obj[start:start + 2])
    if out:
        piece.target_start = False


def _as_object(obj):
    return obj if isinstance(obj, (str, bytes)) else bytes(obj)
