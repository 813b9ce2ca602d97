#!/usr/bin/env python3
"""Draws the page's home-screen icons (web/icon-192.png, web/icon-512.png): an LCD panel in the
console's blue body with one piece of outlined block cells; and web/icon-maskable-512.png, the
same panel drawn small enough that its corners stay inside the round safe zone (a circle of 40 %
of the size around the centre) that a launcher's mask may cut down to. Python's standard
library only."""
import os
import struct
import zlib

BODY = (0x1C, 0x4E, 0x8E)
PANEL = (0x9E, 0xAD, 0x86)
INK = (0x17, 0x1C, 0x14)
FAINT = (0x8E, 0x9C, 0x78)
# A T piece and a few settled cells, on a 6x6 grid of the panel.
LIT = {(1, 1), (2, 1), (3, 1), (2, 2), (0, 4), (1, 4), (0, 5), (1, 5), (2, 5), (4, 5), (5, 5), (5, 4)}


def pixel(x, y, size, margin_share):
    margin = size * margin_share
    panel0, panel1 = margin, size - margin
    if not (panel0 <= x < panel1 and panel0 <= y < panel1):
        return BODY
    cell = (panel1 - panel0) / 6.0
    cx, cy = int((x - panel0) // cell), int((y - panel0) // cell)
    fx, fy = (x - panel0) / cell - cx, (y - panel0) / cell - cy
    colour = INK if (cx, cy) in LIT else FAINT
    # The classic cell: an outlined square with a solid centre.
    outer = 0.08 <= fx < 0.92 and 0.08 <= fy < 0.92
    ring = outer and not (0.18 <= fx < 0.82 and 0.18 <= fy < 0.82)
    centre = 0.28 <= fx < 0.72 and 0.28 <= fy < 0.72
    return colour if ring or centre else PANEL


def png(size, margin_share=0.08):
    rows = b"".join(b"\0" + bytes(c for x in range(size) for c in pixel(x + 0.5, y + 0.5, size, margin_share))
                    for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


here = os.path.dirname(os.path.abspath(__file__))
for size in (192, 512):
    with open(os.path.join(here, f"icon-{size}.png"), "wb") as f:
        f.write(png(size))
# The panel's half-diagonal (0.5 - 0.22) * sqrt(2) = 0.396 of the size: inside the 0.4 circle.
with open(os.path.join(here, "icon-maskable-512.png"), "wb") as f:
    f.write(png(512, 0.22))
