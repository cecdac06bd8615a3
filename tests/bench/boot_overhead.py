#!/usr/bin/python3
"""boot_overhead: the driver's time from its entry to the first StartImage of a boot option (timeout 0, the logo
shown), divided by the platform's own time from power-on to the launcher in the same boot.

Both spans are read from the board's debug log as its lines arrive: power-on is the start of QEMU, the launcher's
start its first line, the driver's entry the platform's status code for starting the driver's image, and the
StartImage the driver's own line just before it. The log is polled every few milliseconds."""

import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "system"))

from board import Board, FIRMWARE, put_on_stick  # noqa: E402

LIMIT = 0.10
POLL = 0.002
DEADLINE = 120


def first_seen(board, markers, started):
    """{marker: seconds after `started` at which a line containing it first appeared}."""
    seen = {}
    deadline = time.monotonic() + DEADLINE
    while len(seen) < len(markers):
        log = board.log()
        now = time.monotonic() - started
        for marker in markers:
            if marker not in seen and marker in log:
                seen[marker] = now
        if time.monotonic() > deadline:
            raise SystemExit("boot_overhead: missing %s in the log" % sorted(set(markers) - set(seen)))
        time.sleep(POLL)
    return seen


def main():
    subprocess.run([str(ROOT / "run"), "--build-only"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory() as folder:
        state = Path(folder) / "state"
        put_on_stick(state, "/EFI/BOOT/BOOTX64.EFI", (FIRMWARE / "BootTarget.efi").read_bytes())
        launcher, entry, start = "board: launcher started", "value 0x3040003 ", "debug: Boot: starting image"
        started = time.monotonic()
        board = Board(state, FIRMWARE, ["timeout=0"])
        try:
            seen = first_seen(board, [launcher, entry, start], started)
        finally:
            board.stop()
    platform = seen[launcher]
    driver = seen[start] - seen[entry]
    print("boot_overhead %.3f %.2f" % (driver / platform, LIMIT))


if __name__ == "__main__":
    main()
