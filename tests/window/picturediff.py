#!/usr/bin/python3
"""Compares a picture the player saw with the headless runner's picture of the same moment.

  picturediff.py SEEN.png HEADLESS.png DIFF.png SHARE

A pixel differs when a channel is further off than CHANNEL_TOLERANCE; the pictures match when at
most SHARE (0..1) of the pixels differ. Prints the share that differs; on a mismatch writes
DIFF.png (the headless picture dimmed, the differing pixels in red) and exits 1.
"""
import sys

import numpy as np
from PIL import Image

CHANNEL_TOLERANCE = 40


def compare(seen, headless, diff, share_tolerance):
    """Returns the share of pixels that differ (1.0 for pictures of different sizes)."""
    a = np.asarray(Image.open(seen).convert("RGB"), dtype=np.int16)
    b = np.asarray(Image.open(headless).convert("RGB"), dtype=np.int16)
    if a.shape != b.shape:
        return 1.0
    bad = np.abs(a - b).max(axis=2) > CHANNEL_TOLERANCE
    share = float(bad.mean())
    if share > share_tolerance:
        out = (b // 3).astype(np.uint8)
        out[bad] = (255, 0, 0)
        Image.fromarray(out).save(diff)
    return share


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    share = compare(sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]))
    print("%.5f" % share)
    sys.exit(0 if share <= float(sys.argv[4]) else 1)
