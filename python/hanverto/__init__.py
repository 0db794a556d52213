"""Chinese text between encodings and scripts, on libhanverto.

    >>> import hanverto
    >>> hanverto.decode(b"\\xd6\\xd0\\xce\\xc4", "gbk")
    '中文'
    >>> hanverto.convert("中文".encode("gbk"), "gbk", "big5")
    b'\\xa4\\xa4\\xa4\\xe5'
    >>> hanverto.to_traditional("软件的发展", variant="tw", phrases=True)
    '軟體的發展'
    >>> hanverto.detect("中文的编码".encode("gbk")).encoding
    'GBK'

Encodings are named as ``hanverto-convert -l`` lists them (gbk, cp936, 936, gb18030, big5,
big5-hkscs, utf-8, utf-16le, ...; case, "-" and "_" do not matter). ``register()`` adds them to
Python's codec registry as "hanverto-NAME". The conversions are those of the command line,
byte for byte: round-trip mappings only, GB 18030 in its 2022 edition, Windows' own tables for
936 and 950, and a leading UTF-8 or UTF-16 byte-order mark dropped when reading.

Errors (the ``errors`` argument): "strict" raises ConversionError (a UnicodeError) at the first
input that cannot be converted; "replace" puts U+FFFD (or "?" where the target lacks it) in its
place; "ignore" leaves it out; any handler of codecs.register_error works too, among them
"surrogateescape" for decoding (and for encoding text decoded so).
"""

import collections

from . import _hanverto
from ._codecs import register
from ._conversion import canonical as _canonical
from ._conversion import convert as _convert
from ._detection import Candidate, Detection, detect, detect_file
from ._errors import ConversionError, DecodeError, EncodeError
from ._incremental import Converter, Decoder, Encoder
from ._script import to_simplified, to_traditional

__all__ = [
    "decode", "encode", "convert", "detect", "detect_file", "to_traditional", "to_simplified",
    "Decoder", "Encoder", "Converter", "register", "encodings", "Encoding", "Detection",
    "Candidate", "ConversionError", "DecodeError", "EncodeError", "library_version",
]

__version__ = _hanverto.HEADER_VERSION


def decode(data, encoding, errors="strict"):
    """Decodes `data` (bytes-like) in `encoding` to a str."""
    name = _canonical(encoding)
    return _convert(data, name, None, errors, name)[0]


def encode(text, encoding, errors="strict"):
    """Encodes the str `text` into `encoding`."""
    name = _canonical(encoding)
    return _convert(text, None, name, errors, name)[0]


def convert(data, from_encoding, to_encoding, errors="strict"):
    """Converts `data` (bytes-like) from one encoding to another, as ``hanverto-convert -f FROM
    -t TO`` does; the characters stay as they are. A ConversionError's positions are offsets in
    `data`."""
    source, target = _canonical(from_encoding), _canonical(to_encoding)
    return _convert(data, source, target, errors, "%s to %s" % (source, target))[0]


Encoding = collections.namedtuple("Encoding", "name aliases number holds_both_scripts codec")
Encoding.__doc__ = """An encoding of the library: ``name`` (preferred), ``aliases`` (its other
names), ``number`` (its Windows code page, or None), ``holds_both_scripts`` (to_traditional and
to_simplified take text in it) and ``codec`` (its name in Python's registry after register())."""


def encodings():
    """The library's encodings, in order of their Windows code-page number."""
    return [Encoding(name, tuple(aliases.split()), number if number <= 0xFFFF else None, both,
                     "hanverto-" + name.lower())
            for name, aliases, number, both in _hanverto.encodings()]


def library_version():
    """The version of the libhanverto this module runs on."""
    return _hanverto.version()
