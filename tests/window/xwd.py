#!/usr/bin/env python3
"""Reads the screenshots `xwd` takes (true-colour, 24 or 32 bits a pixel), with no image library.

  xwd.py diff A B        changed pixels between two shots, and their bounding box
  xwd.py colors A        distinct colours in a shot
  xwd.py png A OUT.png   a shot as PNG, to look at
"""
import struct
import sys
import zlib


def read(path):
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, bpl, ncolors = h[7], h[11], h[12], h[19]
    masks = h[14:17]
    if bpp not in (24, 32):
        sys.exit("%s: %d bits a pixel is not handled" % (path, bpp))
    start = header_size + 12 * ncolors
    step = bpp // 8
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rows = []
    for y in range(height):
        line = data[start + y * bpl: start + y * bpl + width * step]
        out = bytearray(width * 3)
        for x in range(width):
            p = int.from_bytes(line[x * step:(x + 1) * step], "little" if byte_order == 0 else "big")
            for c in range(3):
                out[x * 3 + c] = (p & masks[c]) >> shifts[c] & 0xFF
        rows.append(bytes(out))
    return width, height, rows


def diff(a, b):
    wa, ha, ra = read(a)
    wb, hb, rb = read(b)
    if (wa, ha) != (wb, hb):
        return wa * ha, (0, 0, wa, ha)
    changed, box = 0, [wa, ha, -1, -1]
    for y in range(ha):
        if ra[y] == rb[y]:
            continue
        for x in range(wa):
            if ra[y][x * 3:x * 3 + 3] != rb[y][x * 3:x * 3 + 3]:
                changed += 1
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    return changed, tuple(box)


def png(src, dst):
    w, h, rows = read(src)
    raw = b"".join(b"\0" + r for r in rows)
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    with open(dst, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "diff":
        n, box = diff(sys.argv[2], sys.argv[3])
        print(n, *box)
    elif cmd == "colors":
        _, _, rows = read(sys.argv[2])
        print(len({r[i:i + 3] for r in rows for i in range(0, len(r), 3)}))
    elif cmd == "png":
        png(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
