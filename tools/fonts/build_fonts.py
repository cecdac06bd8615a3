#!/usr/bin/python3
"""Builds the GUI's font files from the system's Debian font packages, subset to what the nine languages need.

  build_fonts.py --latin REGULAR.ttf --bold BOLD.ttf --cjk FONT.ttc --output DIR [--text FILE]...

writes to DIR:
  sans-regular.ttf  Latin (with its accented letters), Greek and Cyrillic, regular
  sans-bold.ttf     the same, bold
  cjk.ttf           the Chinese, Japanese and Korean characters that the text files use, all kana, CJK punctuation
                    and the full-width forms
  sans-ascii.ttf    printable ASCII alone, regular: the font a program carries for when the others are missing
"""

import argparse
import re
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

LATIN_RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x024F), (0x0370, 0x03FF), (0x0400, 0x052F), (0x1E00, 0x1EFF), (0x2000, 0x206F),
    (0x20A0, 0x20BF), (0x2100, 0x214F), (0x2190, 0x21FF), (0x2200, 0x22FF), (0x25A0, 0x25FF), (0xFFFD, 0xFFFD),
]
ASCII_RANGES = [(0x0020, 0x007E)]
CJK_RANGES = [(0x3000, 0x30FF), (0x3130, 0x318F), (0xFF00, 0xFFEF)]


def is_cjk(code):
    return (0x2E80 <= code <= 0x9FFF or 0xAC00 <= code <= 0xD7AF or 0xF900 <= code <= 0xFAFF
            or 0xFF00 <= code <= 0xFFEF or 0x1100 <= code <= 0x11FF)


def expand(ranges):
    return {code for first, last in ranges for code in range(first, last + 1)}


def write_subset(source, codes, output, font_number=0):
    font = TTFont(source, fontNumber=font_number, lazy=False)
    options = subset.Options()
    options.layout_features = ["kern", "liga", "locl"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = True
    options.drop_tables += ["DSIG", "GSUB", "GPOS", "GDEF", "FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(codes))
    subsetter.subset(font)
    font.save(str(output))


def unescape(text):
    """The text with its \\uXXXX escapes, as the strings files write characters, turned into the characters."""
    return re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)


def missing_characters(texts, fonts):
    """The characters of the texts that none of the fonts has, control characters aside."""
    covered = set()
    for font in fonts:
        covered |= set(TTFont(str(font)).getBestCmap())
    return sorted({c for text in texts for c in text if ord(c) >= 0x20 and ord(c) not in covered})


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--latin", required=True)
    parser.add_argument("--bold", required=True)
    parser.add_argument("--cjk", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--text", action="append", default=[], help="a UTF-8 file whose CJK characters are kept")
    args = parser.parse_args()

    out = Path(args.output)
    out.mkdir(parents=True, exist_ok=True)
    cjk = expand(CJK_RANGES)
    texts = [unescape(Path(name).read_text(encoding="utf-8")) for name in args.text]
    # The CJK face also carries what the Latin face lacks (arrows, say), since the font host falls back to it.
    latin_has = set(TTFont(args.latin).getBestCmap())
    for text in texts:
        cjk |= {ord(c) for c in text if is_cjk(ord(c)) or (ord(c) >= 0x20 and ord(c) not in latin_has)}
    latin = expand(LATIN_RANGES)
    write_subset(args.latin, latin, out / "sans-regular.ttf")
    write_subset(args.bold, latin, out / "sans-bold.ttf")
    write_subset(args.cjk, cjk, out / "cjk.ttf")
    write_subset(args.latin, expand(ASCII_RANGES), out / "sans-ascii.ttf")
    # Every character of the texts must show with the regular face or the CJK one.
    missing = missing_characters(texts, [out / "sans-regular.ttf", out / "cjk.ttf"])
    if missing:
        print("build_fonts: no font has %s" % " ".join("U+%04X" % ord(c) for c in missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
