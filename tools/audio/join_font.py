#!/usr/bin/env python3
"""Joins web-font subsets of one typeface into a single TrueType file.

Usage: join_font.py OUT.ttf SUBSET.woff2 [SUBSET.woff2 ...]

The first subset wins where several map the same character. Fails (exit 1)
when the result lacks a character the game's texts use.
"""
import os
import string
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

# Every character the game writes: letters of both cases, digits and the
# punctuation of scores, timers, percentages, banners and the version label.
REQUIRED = string.ascii_letters + string.digits + " %:+-!/().,'\"?#&|*=<>_"


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out_path, subsets = argv[1], argv[2:]
    with tempfile.TemporaryDirectory() as work:
        plain = []
        for index, path in enumerate(subsets):
            font = TTFont(path)
            font.flavor = None
            font.recalcTimestamp = False
            target = os.path.join(work, f"part{index}.ttf")
            font.save(target)
            plain.append(target)
        joined = Merger().merge(plain) if len(plain) > 1 else TTFont(plain[0])
        # Keep the file identical from run to run: the typeface's own date, not today's.
        original = TTFont(subsets[0])["head"]
        joined["head"].created = original.created
        joined["head"].modified = original.modified
        joined.recalcTimestamp = False
        joined.save(out_path)

    check = TTFont(out_path)
    cmap = check.getBestCmap()
    missing = [c for c in REQUIRED if ord(c) not in cmap]
    if missing:
        print(f"error: {out_path} lacks glyphs for {''.join(missing)!r}", file=sys.stderr)
        return 1
    print(f"{out_path}: {len(cmap)} characters, {check['maxp'].numGlyphs} glyphs")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
