#!/usr/bin/python3
"""same_pixels.py A.png B.png...: each pair drawn alike, pixel for pixel (their PNG bytes may
differ by encoder). Prints each pair that does not match and exits 1."""
import sys

from PIL import Image, ImageChops

files = sys.argv[1:]
bad = 0
for a, b in zip(files[::2], files[1::2]):
    x, y = Image.open(a).convert("RGBA"), Image.open(b).convert("RGBA")
    box = ImageChops.difference(x, y).getbbox() if x.size == y.size else "its size"
    if box:
        print(f"{b} is not what was drawn ({a}): it differs in {box}", file=sys.stderr)
        bad += 1
sys.exit(1 if bad else 0)
