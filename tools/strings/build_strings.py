#!/usr/bin/python3
"""Makes a package list of nine HII string packages and a C++ header of the string ids from strings files.

    build_strings.py --guid GUID --package-list OUT.bin --header OUT.h --namespace strings FILE.strings...
"""

import argparse
import pathlib
import sys

import hii_strings


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--guid", required=True, help="GUID of the package list")
    parser.add_argument("--package-list", required=True, type=pathlib.Path)
    parser.add_argument("--header", required=True, type=pathlib.Path)
    parser.add_argument("--namespace", default="strings")
    parser.add_argument("--comment", default="String ids of the engine's own package list.")
    parser.add_argument("inputs", nargs="+", type=pathlib.Path)
    args = parser.parse_args(argv)
    try:
        strings = hii_strings.load(args.inputs)
        packages = hii_strings.string_packages(strings)
        blob = hii_strings.package_list(hii_strings.guid_bytes(args.guid), [packages])
    except (hii_strings.StringsError, OSError) as e:
        print(f"build_strings: {e}", file=sys.stderr)
        return 1
    args.package_list.parent.mkdir(parents=True, exist_ok=True)
    args.header.parent.mkdir(parents=True, exist_ok=True)
    args.package_list.write_bytes(blob)
    args.header.write_text(hii_strings.header(strings, args.namespace, args.comment), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
