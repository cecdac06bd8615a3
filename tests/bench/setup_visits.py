#!/usr/bin/python3
"""setup_entry, key_latency, peak_pool_bytes, reentry_leak_bytes: the graphical setup on the board, in one boot.

- setup_entry: from the engine's decision to enter setup to the first complete frame, divided by the platform's own
  time from power-on to the launcher in the same boot.
- key_latency: from a Down key sent to the board to the frame that shows it (the median of several), divided by the
  same platform time.
- peak_pool_bytes: the most of the pool that the driver held at once during the first visit, in which every tab and
  row is walked through with the keys.
- reentry_leak_bytes: how much more of the pool the driver holds after the hundredth visit than after the second.
  Each visit is left with Esc; the boot phase finds nothing to boot and enters setup again.

Times are read from the board's debug log as its lines arrive (the driver marks the first frame and each key's
frame); pool figures are the driver's own counts, which it logs as each visit ends."""

import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "system"))

from board import Board, FIRMWARE  # noqa: E402

ENTRY_LIMIT = 0.33
KEY_LIMIT = 0.02
PEAK_LIMIT = 67108864
LEAK_LIMIT = 0
VISITS = 100
KEYS = 7
POLL = 0.002
DEADLINE = 120

ENTERING = "debug: Boot: entering setup"
FIRST_FRAME = "debug: Setup: first frame"
READY = "debug: Setup: ready"
KEY_DRAWN = "debug: Setup: key 4 drawn"
ANY_KEY_DRAWN = "debug: Setup: key "
LEFT = re.compile(r"^debug: Setup: visit (\d+) left, pool in use (\d+), peak (\d+)$", re.M)


def wait_count(board, marker, count):
    """Polls the log until the marker appears count times; returns the time of that moment."""
    deadline = time.monotonic() + DEADLINE
    while board.log().count(marker) < count:
        if time.monotonic() > deadline:
            raise SystemExit("setup_visits: fewer than %d of %r in the log" % (count, marker))
        time.sleep(POLL)
    return time.monotonic()


def press_and_wait(board, key):
    drawn = board.log().count(ANY_KEY_DRAWN)
    board.press(key, hold_ms=20)
    wait_count(board, ANY_KEY_DRAWN, drawn + 1)


def leave(board):
    """Esc, and Enter on the question whether to leave without saving."""
    press_and_wait(board, "esc")
    board.press("ret", hold_ms=20)


def visits_left(board):
    return {int(n): (int(used), int(peak)) for n, used, peak in LEFT.findall(board.log())}


def main():
    subprocess.run([str(ROOT / "run"), "--build-only"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory() as folder:
        started = time.monotonic()
        board = Board(Path(folder) / "state", FIRMWARE, ["timeout=65535"])
        try:
            platform = wait_count(board, "board: launcher started", 1) - started
            wait_count(board, "signal: PostWaitStart ", 1)
            board.press("delete")
            entering = wait_count(board, ENTERING, 1)
            first_frame = wait_count(board, FIRST_FRAME, 1)
            wait_count(board, READY, 1)

            latencies = []
            for i in range(KEYS):
                sent = time.monotonic()
                board.press("down", hold_ms=20)
                latencies.append(wait_count(board, KEY_DRAWN, i + 1) - sent)
            # The tour: every tab, and the rows of each; each key waits for the frame of the one before.
            for key in (["right"] + ["down"] * 20) * 12:
                press_and_wait(board, key)
            leave(board)
            for visit in range(2, VISITS + 1):
                wait_count(board, READY, visit)
                leave(board)
            deadline = time.monotonic() + DEADLINE
            while VISITS not in visits_left(board):
                if time.monotonic() > deadline:
                    raise SystemExit("setup_visits: visit %d did not end" % VISITS)
                time.sleep(POLL)
            left = visits_left(board)
        finally:
            board.stop()
    print("setup_entry %.3f %.2f" % ((first_frame - entering) / platform, ENTRY_LIMIT))
    print("key_latency %.4f %.2f" % (statistics.median(latencies) / platform, KEY_LIMIT))
    print("peak_pool_bytes %d %d" % (left[1][1], PEAK_LIMIT))
    print("reentry_leak_bytes %d %d" % (left[VISITS][0] - left[2][0], LEAK_LIMIT))


if __name__ == "__main__":
    main()
