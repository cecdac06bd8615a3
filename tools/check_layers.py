#!/usr/bin/python3
"""Checks that every source file includes only what its layer may include.

The layers and their direction:

  base/          nothing
  uefi/          base
  protocols/     uefi (and so base)
  codecs/        base
  engine/        base, uefi, protocols, codecs
  gui/           base, uefi, protocols, codecs (not engine)
  net/           base, uefi, protocols
  setup/         engine, gui and everything they may include
  driver/        everything
  boards/qemu/   base, uefi, protocols only
  tests/, tools/ anything

Includes are rooted at the repository ("base/result.h"). resources/ holds data and the headers generated from
it, which every layer may include. AGG, FreeType and libpng are drawn through gui/graphics/ alone.
Prints each violation as FILE:LINE and exits 1 when there is one.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

ALLOWED = {
    "base": set(),
    "uefi": {"base"},
    "protocols": {"uefi", "base"},
    "codecs": {"base"},
    "engine": {"base", "uefi", "protocols", "codecs"},
    "gui": {"base", "uefi", "protocols", "codecs"},
    "net": {"base", "uefi", "protocols"},
    "setup": {"base", "uefi", "protocols", "codecs", "engine", "gui"},
    "driver": None,  # everything
    "boards/qemu": {"base", "uefi", "protocols"},
    "tests": None,
    "tools": None,
}
LAYERS = sorted(ALLOWED, key=len, reverse=True)
DATA = {"resources"}
DRAWING_ONLY = "gui/graphics"
DRAWING_HEADERS = re.compile(r"^(agg_|ft2build\.h$|freetype/|png\.h$|pngconf\.h$|pnglibconf\.h$)")
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def layer_of(path):
    """The layer that a repository path belongs to, or None for a path outside every layer."""
    text = path.as_posix()
    for layer in LAYERS:
        if text == layer or text.startswith(layer + "/"):
            return layer
    first = text.split("/", 1)[0]
    if first in DATA or first == "boards":
        return first
    return None


def check_file(root, path):
    errors = []
    relative = path.relative_to(root)
    layer = layer_of(relative)
    if layer is None or layer in DATA:
        return errors
    allowed = ALLOWED.get(layer, set())
    try:
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    except OSError as error:
        return [f"{relative}: {error}"]
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        kind, target = match.groups()
        where = f"{relative}:{number}"
        if DRAWING_HEADERS.match(target) and allowed is not None and not relative.as_posix().startswith(
                DRAWING_ONLY + "/"):
            errors.append(f"{where}: {target} is drawn through {DRAWING_ONLY}/ alone")
            continue
        if kind != '"' or "/" not in target:
            continue
        target_layer = layer_of(Path(target))
        if target_layer is None or target_layer in DATA or target_layer == layer or allowed is None:
            continue
        if target_layer not in allowed:
            errors.append(f"{where}: {layer}/ may not include {target}")
    return errors


def tracked_sources(root):
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, text=True, check=True).stdout.splitlines()
    return [root / name for name in listed if Path(name).suffix in SOURCE_SUFFIXES]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[1])
    parser.add_argument("files", nargs="*", type=Path, help="files to check (default: all of the repository's)")
    args = parser.parse_args()
    root = args.root.resolve()
    files = [file.resolve() for file in args.files] if args.files else tracked_sources(root)
    errors = []
    for file in files:
        if file.is_file():
            errors += check_file(root, file)
    for error in errors:
        print(error)
    print(f"check_layers: {len(files)} files, {len(errors)} violations", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
