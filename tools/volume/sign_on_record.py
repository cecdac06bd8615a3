#!/usr/bin/python3
"""Writes the board's sign-on record: "$SGN$", a version byte, two bytes nobody reads, then the version line's
format and a second text, each ASCII and NUL-terminated."""

import argparse
import sys

SIGNATURE = b"$SGN$"
VERSION = 2


def sign_on_record(first, second):
    return SIGNATURE + bytes([VERSION, 0, 0]) + first.encode("ascii") + b"\0" + second.encode("ascii") + b"\0"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--first", required=True, help="the version line, a format of major, minor, build, year")
    parser.add_argument("--second", default="")
    parser.add_argument("--output", required=True)
    args = parser.parse_args(argv)
    try:
        record = sign_on_record(args.first, args.second)
        with open(args.output, "wb") as f:
            f.write(record)
    except (OSError, UnicodeEncodeError) as error:
        print("sign_on_record: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
