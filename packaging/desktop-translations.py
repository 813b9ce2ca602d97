#!/usr/bin/env python3
"""Writes the menu entry's translated Name and Comment (packaging/stackwell.desktop) from the
game's own table, assets/LocalizationTable.tsv: the comment is the about page's tagline
(ABOUT_TAGLINE_LABEL), the name stays the game's name in every language.
Usage: packaging/desktop-translations.py [--check]   (from the source tree; --check only
compares and exits 1 when the file is not what this writes)."""
import sys

TABLE = "assets/LocalizationTable.tsv"
DESKTOP = "packaging/stackwell.desktop"
# The table's columns and the locale each stands for in a desktop file (US is the default).
LOCALES = {"ID": "id", "BR": "pt_BR", "ES": "es", "TH": "th", "FR": "fr", "RU": "ru", "VN": "vi",
           "AR": "ar", "CN": "zh_CN", "PT": "pt", "RO": "ro", "AF": "af", "SR": "sr@latin",
           "JP": "ja", "KO": "ko"}


def table_row(key):
    rows = [l.rstrip("\n").split("\t") for l in open(TABLE, encoding="utf-8") if not l.startswith("#")]
    header = next(r for r in rows if r[0] == "id")
    row = next(r for r in rows if r[0] == key)
    return dict(zip(header[1:], row[1:]))


def entry():
    tagline = table_row("ABOUT_TAGLINE_LABEL")
    out = []
    for line in open(DESKTOP, encoding="utf-8").read().splitlines():
        if line.startswith(("Name[", "Comment[")):
            continue
        if line.startswith("Comment="):
            line = "Comment=" + tagline["US"]
        out.append(line)
        if line.startswith("Name="):
            out += [f"Name[{LOCALES[c]}]={line[5:]}" for c in LOCALES]
        if line.startswith("Comment="):
            out += [f"Comment[{LOCALES[c]}]={tagline[c]}" for c in LOCALES]
    return "\n".join(out) + "\n"


text = entry()
if sys.argv[1:] == ["--check"]:
    if open(DESKTOP, encoding="utf-8").read() != text:
        sys.exit(f"{DESKTOP} is not what packaging/desktop-translations.py writes from {TABLE}: run it")
else:
    open(DESKTOP, "w", encoding="utf-8").write(text)
