"""Reads Microsoft's WindowsBestFit tables (bestfitNNN.txt) into round-trip mappings.

The files list what Windows' MultiByteToWideChar / WideCharToMultiByte do for a code page.
Their WCTABLE also holds "best fit" entries (a character the code page lacks, written as a
look-alike: full-width '／' as '/', '∞' as '8'), which we never use: a WCTABLE entry is kept
only when the MBTABLE/DBCSTABLE maps those bytes back to the same character.
"""

from dataclasses import dataclass, field


@dataclass
class CodePageTable:
    number: int
    double_byte: bool
    # What Windows decodes an unmapped sequence to (CPINFO's third field).
    unicode_default: int = 0x3F
    lead_bytes: set = field(default_factory=set)
    # bytes (1 or 2 of them, as a tuple of ints) -> UTF-16 code unit
    decode: dict = field(default_factory=dict)
    # UTF-16 code unit -> bytes, round-trip entries only
    encode: dict = field(default_factory=dict)


def _fields(line):
    line = line.split(";", 1)[0]
    return line.split()


def load(path):
    with open(path, "rb") as f:
        # Comments hold raw code-page bytes: split on LF only (0x85, 0x1C... are not line ends).
        lines = f.read().decode("latin-1").split("\n")
    table = None
    section = None
    lead_range = None
    lead = None
    remaining = 0
    wc_raw = []
    for raw in lines:
        parts = _fields(raw)
        if not parts:
            continue
        tag = parts[0].upper()
        if tag == "CODEPAGE":
            table = CodePageTable(number=int(parts[1]), double_byte=False)
            continue
        if tag == "CPINFO":
            table.double_byte = parts[1] == "2"
            table.unicode_default = int(parts[3], 16)
            continue
        if tag == "MBTABLE":
            section = "mb"
            continue
        if tag == "DBCSRANGE":
            section = "dbcsrange"
            continue
        if tag == "DBCSTABLE":
            section = "dbcs"
            lead = lead_range.pop(0)
            table.lead_bytes.add(lead)
            remaining = int(parts[1])
            continue
        if tag == "WCTABLE":
            section = "wc"
            continue
        if tag == "ENDCODEPAGE":
            break
        a, b = int(parts[0], 16), int(parts[1], 16)
        if section == "mb":
            table.decode[(a,)] = b
        elif section in ("dbcsrange",):
            lead_range = list(range(a, b + 1))
            section = "dbcsrange-open"
        elif section == "dbcsrange-open":
            raise ValueError("trail record before DBCSTABLE in %s" % path)
        elif section == "dbcs" and remaining == 0:
            # The table of the last lead byte is complete: this record opens the next range.
            lead_range = list(range(a, b + 1))
            section = "dbcsrange-open"
        elif section == "dbcs":
            table.decode[(lead, a)] = b
            remaining -= 1
        elif section == "wc":
            wc_raw.append((a, b))
    # Some lead bytes with no characters of their own carry one placeholder cell that decodes to
    # the code page's default character (932: 0x85 0x40 -> U+30FB, which itself is 0x81 0x45).
    # That is Windows' way of marking an unmapped sequence, not a character of the code page.
    default_bytes = {unit: code for unit, code in wc_raw}.get(table.unicode_default)
    for key in [k for k, unit in table.decode.items() if len(k) == 2 and unit == table.unicode_default]:
        if default_bytes != (key[0] << 8) | key[1]:
            del table.decode[key]
    for unit, code in wc_raw:
        key = (code,) if code < 0x100 else (code >> 8, code & 0xFF)
        if table.decode.get(key) == unit:
            table.encode[unit] = key
    return table
