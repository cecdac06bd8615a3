#!/usr/bin/python3
"""download_cost: the time of a 16 MiB download by the update client (its progress timer running), divided by a
bare TCP4 receive loop of the same file in the same boot. The board's update test program measures both by the
time-stamp counter against the test network's nginx."""

import random
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "system"))

from board import Board  # noqa: E402
from network import INDEX_PATH, SERVER, TestNetwork  # noqa: E402

LIMIT = 1.5
MEASURED = re.compile(r"^board: update measured (\d+) bytes in (\d+) ticks, bare (\d+) bytes in (\d+) ticks$",
                      re.MULTILINE)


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
            board = Board(folder / "state", switches=["update=dhcp", "measure=%s" % SERVER], network=network)
            try:
                found = MEASURED.search(board.wait_for_log(MEASURED.pattern, 600).string)
            finally:
                board.stop()
        finally:
            network.close()
    client_bytes, client_ticks, bare_bytes, bare_ticks = (int(v) for v in found.groups())
    if client_bytes == 0 or bare_bytes < client_bytes:
        raise SystemExit("download_cost: the client got %d bytes, the bare loop %d" % (client_bytes, bare_bytes))
    print("download_cost %.2f %s" % (client_ticks / bare_ticks, LIMIT))


if __name__ == "__main__":
    main()
