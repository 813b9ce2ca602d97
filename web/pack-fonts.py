#!/usr/bin/env python3
"""Cuts the fonts the page ships down to the characters the game can show.

Usage: pack-fonts.py TABLE OUT_DIR

The label font (DejaVu) and the segment digits go with the first load, the label faces cut to
the characters of the game's own texts; the label faces' whole Latin and Cyrillic sets (for
players' names) and the Thai, Arabic, Korean and Chinese/Japanese faces become files of their own
that the page fetches when a text needs them (fonts/, under the face's own file name). Each face keeps the characters the localization table draws
with it (the game picks the face from a text's first letter outside Latin and Cyrillic, as
screen/LocalizationUILabel does) and, where a script is small enough, the whole script, so any
name in it draws too. pyftsubset (Debian's fonttools) does the cutting; shaping tables stay.
"""
import os
import subprocess
import sys

FONTS = "/usr/share/fonts/truetype"

# Latin with its extensions (Vietnamese too), Cyrillic, combining marks and punctuation: the
# label font must draw any name a Latin or Cyrillic player types.
LATIN_NAMES = [(0x20, 0x7E), (0xA0, 0x24F), (0x300, 0x36F), (0x400, 0x52F), (0x1E00, 0x1EFF),
               (0x2000, 0x206F), (0x20A0, 0x20CF), (0x2100, 0x215F), (0x2190, 0x21FF),
               (0x2200, 0x22FF), (0x25A0, 0x25FF), (0xFFFD, 0xFFFD)]
THAI = [(0x0E00, 0x0E7F), (0x25CC, 0x25CC)]
ARABIC = [(0x0600, 0x06FF), (0x0750, 0x077F), (0x08A0, 0x08FF), (0xFB50, 0xFDFF), (0xFE70, 0xFEFF),
          (0x200C, 0x200F)]
# Every Hangul syllable and jamo: Korean names need them all, and they are one regular block.
HANGUL = [(0x1100, 0x11FF), (0x3130, 0x318F), (0xA960, 0xA97F), (0xAC00, 0xD7A3)]
# Kana and CJK punctuation; the ideographs are too many, only those the table uses stay.
CJK = [(0x3000, 0x30FF), (0xFF00, 0xFFEF)]
COMMON = [(0x20, 0x40), (0xA0, 0xA0)]  # space, digits and ASCII punctuation inside those texts
# What the first load's label faces draw beside the table's texts: ASCII (names, numbers), the
# signs the game writes itself (the banner's dot, the ellipsis of a cut name, the replacement mark).
FIRST_LABELS = [(0x20, 0x7E), (0xA0, 0xA0), (0xB7, 0xB7), (0x2026, 0x2026), (0xFFFD, 0xFFFD)]

# (file under FONTS, the script whose texts it draws, ranges kept whole, first load?)
FACES = [
    ("dseg/DSEG7Classic-Bold.ttf", None, [(0x20, 0x7E)], True),
    ("dejavu/DejaVuSans.ttf", "Other", FIRST_LABELS, True),
    ("dejavu/DejaVuSans-Bold.ttf", "Other", FIRST_LABELS, True),
    # The same faces whole, fetched when a text has a letter the cut lacks (a name).
    ("dejavu/DejaVuSans.ttf", "Other", LATIN_NAMES, False),
    ("dejavu/DejaVuSans-Bold.ttf", "Other", LATIN_NAMES, False),
    ("noto/NotoSansThai-Regular.ttf", "Thai", THAI + COMMON, False),
    ("noto/NotoSansThai-Bold.ttf", "Thai", THAI + COMMON, False),
    ("noto/NotoSansArabic-Regular.ttf", "Arabic", ARABIC + COMMON, False),
    ("noto/NotoSansArabic-Bold.ttf", "Arabic", ARABIC + COMMON, False),
    ("nanum/NanumGothic.ttf", "Hangul", HANGUL + COMMON, False),
    ("nanum/NanumGothicBold.ttf", "Hangul", HANGUL + COMMON, False),
    ("droid/DroidSansFallbackFull.ttf", "Cjk", CJK + COMMON, False),
]


def script_of(c):
    """The same split as the game's own (screen/LocalizationUILabel.cpp)."""
    if 0x0E00 <= c <= 0x0E7F:
        return "Thai"
    if (0x0600 <= c <= 0x06FF or 0x0750 <= c <= 0x077F or 0x08A0 <= c <= 0x08FF or
            0xFB50 <= c <= 0xFDFF or 0xFE70 <= c <= 0xFEFF):
        return "Arabic"
    if 0x1100 <= c <= 0x11FF or 0x3130 <= c <= 0x318F or 0xA960 <= c <= 0xA97F or 0xAC00 <= c <= 0xD7FF:
        return "Hangul"
    if 0x2E80 <= c <= 0x9FFF or 0xF900 <= c <= 0xFAFF or 0xFF00 <= c <= 0xFFEF:
        return "Cjk"
    return "Other"


def texts_by_script(table):
    """Every text of the table, grouped by the face the game draws it with."""
    groups = {}
    with open(table, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
    for row in rows[2:]:  # the key member's name and the header first
        for text in row[1:]:
            text = text.replace("\\n", "\n")
            # Labels in capitals: the game upper-cases Latin and Cyrillic itself.
            for variant in (text, text.upper()):
                script = next((s for s in map(script_of, map(ord, variant)) if s != "Other"), "Other")
                groups.setdefault(script, set()).update(ord(ch) for ch in variant if ch != "\n")
    return groups


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    table, out = sys.argv[1], sys.argv[2]
    groups = texts_by_script(table)
    for name, script, ranges, first in FACES:
        source = os.path.join(FONTS, name)
        if not os.path.isfile(source):
            print(f"pack-fonts: {source} is missing; its texts will not draw", file=sys.stderr)
            continue
        chars = set(groups.get(script, set())) if script else set()
        for lo, hi in ranges:
            chars.update(range(lo, hi + 1))
        # First-load faces sit where the game looks for installed fonts; the others in fonts/.
        target = os.path.join(out, "preload", name) if first else os.path.join(out, "fonts", os.path.basename(name))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        unicodes = target + ".unicodes"
        with open(unicodes, "w") as f:
            f.write("\n".join(f"U+{c:04X}" for c in sorted(chars)))
        subprocess.run(["pyftsubset", source, f"--unicodes-file={unicodes}", f"--output-file={target}",
                        "--layout-features=*", "--name-IDs=*", "--notdef-outline", "--no-hinting"],
                       check=True)
        os.remove(unicodes)
        print(f"pack-fonts: {name}: {os.path.getsize(source)} -> {os.path.getsize(target)} bytes "
              f"({'first load' if first else 'by need'})")


if __name__ == "__main__":
    main()
