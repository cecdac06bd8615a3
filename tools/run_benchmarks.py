#!/usr/bin/python3
"""Runs the benchmark scripts of tests/bench and checks each value against its limit.

A script prints lines "name value limit". NAMEs select scripts by their file name or lines by their name.
Exits 1 when a value is over its limit or a script fails, 2 when a NAME matches nothing."""

import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BENCH = ROOT / "tests" / "bench"


def main(names):
    scripts = sorted(path for path in BENCH.glob("*.py") if not path.name.startswith("_"))
    wanted = set(names)
    if wanted:
        chosen = [script for script in scripts if script.stem in wanted]
        if len(chosen) < len(wanted):
            chosen = scripts  # some names are of lines: run everything and pick the lines
    else:
        chosen = scripts
    over = False
    printed = set()
    for script in chosen:
        result = subprocess.run(["/usr/bin/python3", str(script)], cwd=ROOT, capture_output=True, text=True)
        if result.returncode != 0:
            print(f"{script.stem}: failed\n{result.stderr}", file=sys.stderr)
            over = True
            continue
        for line in result.stdout.splitlines():
            fields = line.split()
            if len(fields) != 3:
                continue
            name, value, limit = fields
            if wanted and name not in wanted and script.stem not in wanted:
                continue
            printed.add(name)
            printed.add(script.stem)
            print(f"{name} {value} {limit}", flush=True)
            if float(value) > float(limit):
                over = True
    missing = wanted - printed
    if missing:
        print("no such benchmark: " + " ".join(sorted(missing)), file=sys.stderr)
        return 2
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
