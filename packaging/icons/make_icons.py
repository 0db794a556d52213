#!/usr/bin/env python3
"""Writes the desktop icon set from the picture the window itself draws.

The window paints its icon from a 16 x 16 grid of characters in ui/window/app_icon.cpp ('#' outline,
'r' red, '.' transparent) and two colours there. This script reads that grid and those colours
and writes, beside itself:

  hanverto.svg        the scalable icon: one square per pixel, so it scales without blur
  hanverto-N.png      N = 16, 32, 48, 128: the grid enlarged by whole pixels, as the window does

The PNGs are palette images (three entries, the first transparent) and carry no time stamp,
so the output is the same on every run.

  python3 packaging/icons/make_icons.py            regenerate the committed files
  python3 packaging/icons/make_icons.py --check    fail if a committed file is not current
"""

import re
import struct
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SOURCE = ROOT / "ui" / "window" / "app_icon.cpp"
SOURCE_NAME = "ui/window/app_icon.cpp"
COMMAND = "python3 packaging/icons/make_icons.py"
SIZES = (16, 32, 48, 128)
GRID = 16
NOTICE = f"Generated, do not edit; regenerate with: {COMMAND} (from {SOURCE_NAME})"


def read_picture(text):
    """Returns (rows, {'#': rgb, 'r': rgb}) from the C++ source of the window's icon."""
    block = re.search(r"kPixels\[16\]\s*=\s*\{(.*?)\};", text, re.S)
    if not block:
        raise SystemExit(f"{SOURCE_NAME}: no 'kPixels[16] = {{...}};' grid found")
    rows = re.findall(r'"([^"]*)"', block.group(1))
    if len(rows) != GRID or any(len(r) != GRID or set(r) - set(".#r") for r in rows):
        raise SystemExit(f"{SOURCE_NAME}: the grid must be 16 rows of 16 characters from '.#r'")
    colours = {}
    for key, name in (("r", "kRed"), ("#", "kOutline")):
        found = re.search(name + r"\(\s*(0x[0-9A-Fa-f]+|\d+)\s*,\s*(0x[0-9A-Fa-f]+|\d+)\s*,"
                          r"\s*(0x[0-9A-Fa-f]+|\d+)\s*\)", text)
        if not found:
            raise SystemExit(f"{SOURCE_NAME}: colour {name}(r, g, b) not found")
        colours[key] = tuple(int(v, 0) for v in found.groups())
    return rows, colours


def svg(rows, colours):
    """One <rect> per horizontal run of a colour; crisp edges keep the pixels square."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f"<!-- {NOTICE} -->",
           '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"'
           ' shape-rendering="crispEdges">']
    for key in ("#", "r"):
        out.append('  <g fill="#%02x%02x%02x">' % colours[key])
        for y, row in enumerate(rows):
            for run in re.finditer(re.escape(key) + "+", row):
                out.append(f'    <rect x="{run.start()}" y="{y}" width="{len(run.group())}"'
                           ' height="1"/>')
        out.append("  </g>")
    out.append("</svg>")
    return ("\n".join(out) + "\n").encode()


def png_chunks(rows, colours, size):
    """The chunks of the icon at `size` pixels, with the image data uncompressed."""
    scale = size // GRID
    index = {".": 0, "#": 1, "r": 2}
    raw = bytearray()
    for row in rows:
        line = b"\0" + bytes(index[c] for c in row for _ in range(scale))  # filter type 0
        raw += line * scale
    palette = bytes((0, 0, 0)) + bytes(colours["#"]) + bytes(colours["r"])
    return [(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0)),
            (b"PLTE", palette),
            (b"tRNS", bytes((0, 255, 255))),
            (b"tEXt", b"Comment\0" + NOTICE.encode()),
            (b"IDAT", bytes(raw)),
            (b"IEND", b"")]


def png(chunks):
    out = bytearray(b"\x89PNG\r\n\x1a\n")
    for kind, data in chunks:
        if kind == b"IDAT":
            data = zlib.compress(data, 9)
        out += struct.pack(">I", len(data)) + kind + data
        out += struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return bytes(out)


def read_png_chunks(data):
    """The chunks of a PNG file, IDAT decompressed; compares content, not zlib's byte choices."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    chunks, pos, idat = [], 8, b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
            continue
        if kind == b"IEND" and idat:
            chunks.append((b"IDAT", zlib.decompress(idat)))
        chunks.append((kind, body))
    return chunks


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        raise SystemExit(__doc__)
    rows, colours = read_picture(SOURCE.read_text(encoding="utf-8"))
    wanted = {"hanverto.svg": (svg(rows, colours), None)}
    for size in SIZES:
        chunks = png_chunks(rows, colours, size)
        wanted[f"hanverto-{size}.png"] = (png(chunks), chunks)
    stale = []
    for name, (data, chunks) in wanted.items():
        path = HERE / name
        if check:
            have = path.read_bytes() if path.exists() else None
            same = have is not None and (
                read_png_chunks(have) == chunks if chunks else have == data)
            if not same:
                stale.append(name)
        else:
            path.write_bytes(data)
    if stale:
        print(f"Not current with {SOURCE_NAME}: {', '.join(stale)}; run {COMMAND}",
              file=sys.stderr)
        return 1
    if check:
        print(f"{len(wanted)} icon files current with {SOURCE_NAME}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
