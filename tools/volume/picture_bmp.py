#!/usr/bin/python3
"""Turns a rendered picture into the 24-bit BMP that the driver's logo code draws: transparency is laid over black,
the screen's colour behind the logo."""

import argparse
import sys

from PIL import Image


def to_bmp(source, output):
    picture = Image.open(source).convert("RGBA")
    flat = Image.new("RGBA", picture.size, (0, 0, 0, 255))
    flat.alpha_composite(picture)
    flat.convert("RGB").save(output, format="BMP")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("source")
    parser.add_argument("output")
    args = parser.parse_args(argv)
    try:
        to_bmp(args.source, args.output)
    except OSError as error:
        print("picture_bmp: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
