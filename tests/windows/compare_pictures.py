#!/usr/bin/env python3
"""Compares two PNG screenshots of the same frame: same size, and no channel of any pixel more
than TOLERANCE apart (the renderer's rounding). compare_pictures.py A.png B.png [TOLERANCE]

PNGs are decoded here (8-bit RGB or RGBA, not interlaced: what SDL_image writes), so nothing
but Python is needed."""

import struct
import sys
import zlib


def decode(name: str) -> tuple[int, int, int, bytes]:
    with open(name, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{name}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{name}: only 8-bit RGB/RGBA, not interlaced")
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray(height * stride)
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = row[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = row
        previous = row
    return width, height, channels, bytes(out)


def main() -> int:
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    tolerance = int(sys.argv[3]) if len(sys.argv) == 4 else 2
    wa, ha, ca, a = decode(sys.argv[1])
    wb, hb, cb, b = decode(sys.argv[2])
    if (wa, ha) != (wb, hb):
        print(f"sizes differ: {wa}x{ha} and {wb}x{hb}", file=sys.stderr)
        return 1
    worst, differing = 0, 0
    for i in range(wa * ha):
        pa = a[i * ca:i * ca + 3]
        pb = b[i * cb:i * cb + 3]
        d = max(abs(x - y) for x, y in zip(pa, pb))
        if d:
            differing += 1
            worst = max(worst, d)
    print(f"{wa}x{ha}: {differing} pixels differ, by at most {worst} (tolerance {tolerance})")
    return 0 if worst <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
