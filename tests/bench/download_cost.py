#!/usr/bin/python3
"""download_cost: the time of a 16 MiB download through the flash tool's update dialog, its progress box painting,
divided by a bare TCP4 receive loop of the same file in the same boot. The board's update test program runs the
bare loop first (and the client's download beside it, for reference); then the boot goes on into the flash tool,
whose dialog fetches the same release. Both are timed by the time-stamp counter against the test network's nginx."""

import random
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "system"))

from board import Board  # noqa: E402
from network import INDEX_PATH, SERVER, TestNetwork  # noqa: E402

LIMIT = 1.5
MEASURED = re.compile(r"^board: update measured (\d+) bytes in (\d+) ticks, bare (\d+) bytes in (\d+) ticks$",
                      re.MULTILINE)
DIALOG = re.compile(r"^debug: Internet update: downloaded (\d+) bytes in (\d+) ticks$", re.MULTILINE)
VIA_INTERNET = (512, 405)  # the method page's "via Internet" on the 1024 x 768 screen
SWITCHES = ["update=dhcp", "measure=%s" % SERVER, "timeout=65535", "flash-tool=open", "internet-update=offered"]


def count(board, pattern):
    return len(re.findall(pattern, board.log(), re.MULTILINE))


def download_in_dialog(board):
    """From the update test program's wait on into the flash tool, its method page and the dialog's DHCP."""
    board.wait_for_log(r"^board: update waiting for a key$", 600)
    board.press("spc")  # any key but Enter lets the boot go on
    board.wait_for_log(r"^signal: PostWaitStart ", 300)
    board.press("delete")
    board.wait_for_log(r"^debug: Flash tool: method page shown$", 300)
    time.sleep(2)
    board.click(*VIA_INTERNET)
    board.wait_for_log(r"^debug: Flash tool: method 2 marked$", 60)
    board.click(*VIA_INTERNET)
    board.wait_for_log(r"^debug: Internet update: dialog open$", 60)
    time.sleep(1)
    board.press("ret")
    board.wait_for_log(r"^debug: Internet update: mode 1 marked$", 60)
    board.press("ret")
    board.wait_for_log(r"^debug: Internet update: panel ab871$", 120)
    time.sleep(1)
    board.press("ret")
    return board.wait_for_log(DIALOG.pattern, 600)


def main():
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        image = random.Random(16).randbytes(16 * 1024 * 1024)
        (folder / "E1600.CAP").write_bytes(image)
        subprocess.run(["zip", "-0", "-j", "-q", str(folder / "release.zip"), str(folder / "E1600.CAP")], check=True)
        network = TestNetwork(folder / "network")
        try:
            network.put(INDEX_PATH, b"<version> 1600\r\n<release-date> 01/01/2027\r\n<path> /bench/release.zip\r\n")
            network.put("/bench/release.zip", (folder / "release.zip").read_bytes())
            network.start_dnsmasq()
            network.start_nginx()
            board = Board(folder / "state", switches=SWITCHES, network=network)
            try:
                measured = MEASURED.search(board.wait_for_log(MEASURED.pattern, 600).string)
                dialog = DIALOG.search(download_in_dialog(board).string)
            finally:
                board.stop()
        finally:
            network.close()
    _, _, bare_bytes, bare_ticks = (int(v) for v in measured.groups())
    dialog_bytes, dialog_ticks = (int(v) for v in dialog.groups())
    if dialog_bytes != len(image) or bare_bytes < dialog_bytes:
        raise SystemExit("download_cost: the dialog got %d bytes, the bare loop %d" % (dialog_bytes, bare_bytes))
    print("download_cost %.2f %s" % (dialog_ticks / bare_ticks, LIMIT))


if __name__ == "__main__":
    main()
