"""Simplified <-> Traditional characters, with the regional wording of Taiwan and Hong Kong."""

from . import _hanverto
from ._conversion import canonical
from ._errors import ConversionError

__all__ = ["to_traditional", "to_simplified"]

_REGIONS = {None: 0, "tw": 0, "hk": 1}
_TO_SIMPLIFIED, _TO_TRADITIONAL = 0, 1


def to_traditional(text, variant=None, phrases=False, *, encoding=None, errors="strict"):
    """Simplified characters to Traditional ones, each chosen by the phrase it stands in
    (发展 → 發展, 头发 → 頭髮).

    text      a str (a str comes back), or bytes-like text in `encoding` (bytes come back, in
              the same encoding: UTF-8, UTF-16, GB18030 or GBK), as ``hanverto-convert chs2cht
              --encoding ENCODING`` converts it
    variant   None or "tw": the forms Big5 holds (Taiwan's); "hk": Hong Kong forms (裏 着 衞)
    phrases   also change words to the region's (软件 → 軟體), Taiwan's unless variant is "hk";
              not for GBK text, which cannot change length
    errors    for bytes: "strict" raises ConversionError on bytes that form no character,
              "replace" makes them U+FFFD (GBK copies them either way)
    """
    return _script(text, _TO_TRADITIONAL, variant, phrases, encoding, errors)


def to_simplified(text, variant=None, phrases=False, *, encoding=None, errors="strict"):
    """Traditional characters to Simplified ones; `variant` and `phrases` name the region whose
    forms and words the text is in ("tw" or None: Taiwan, "hk": Hong Kong). Otherwise as
    to_traditional()."""
    return _script(text, _TO_SIMPLIFIED, variant, phrases, encoding, errors)


def _script(text, target, variant, phrases, encoding, errors):
    try:
        region = _REGIONS[variant]
    except (KeyError, TypeError):
        raise ValueError("variant must be None, 'tw' or 'hk', not %r" % (variant,)) from None
    if errors not in ("strict", "replace"):
        raise ValueError("errors must be 'strict' or 'replace' here, not %r" % (errors,))
    flags = (_hanverto.PHRASES if phrases else 0) | \
        (_hanverto.STRICT if errors == "strict" else _hanverto.REPLACE)
    if isinstance(text, str):
        if encoding is not None:
            raise TypeError("encoding is for bytes; a str is text already")
        return _hanverto.script(text, None, target, region, flags)[0]
    if encoding is None:
        raise TypeError("bytes need the encoding they are in (encoding=...)")
    name = canonical(encoding)
    out, lost, start, end, reason = _hanverto.script(text, name, target, region, flags)
    if lost and errors == "strict":
        raise ConversionError(name, bytes(text), start, end, reason)
    return out
