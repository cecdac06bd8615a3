#!/usr/bin/python3
"""Joins the board's launcher and its firmware volume into the one image that QEMU starts as its kernel.

The firmware presents the kernel image to the launcher as a file, so the volume travels inside it: the launcher's
PE32+ image, zeros up to a page boundary, the volume, and a trailer that says where the volume lies. The loader
reads a PE32+ image by its headers and ignores what follows its sections.

  board_image.py --launcher launcher.efi --volume QuorSetup.fv --output QuorBoard.efi
"""

import argparse
import struct
import sys

TRAILER_MAGIC = b"QUORFV\0\0"
TRAILER = struct.Struct("<8sII")  # magic, offset of the volume, its length
PAGE = 4096


def board_image(launcher, volume):
    if launcher[:2] != b"MZ":
        raise ValueError("the launcher is not a PE image")
    if len(volume) < 72 or volume[40:44] != b"_FVH":
        raise ValueError("the volume has no volume header")
    offset = -(-len(launcher) // PAGE) * PAGE
    if offset + len(volume) > 0xFFFFFFFF:
        raise ValueError("the volume is too large")
    return launcher + bytes(offset - len(launcher)) + volume + TRAILER.pack(TRAILER_MAGIC, offset, len(volume))


def main(argv):
    parser = argparse.ArgumentParser(description="Joins the board's launcher and its firmware volume.")
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--volume", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args(argv)
    try:
        with open(args.launcher, "rb") as f:
            launcher = f.read()
        with open(args.volume, "rb") as f:
            volume = f.read()
        image = board_image(launcher, volume)
    except (OSError, ValueError) as error:
        print("board_image: %s" % error, file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
