"""Fixtures for system tests: each test boots its own board, with its own state folder and QMP socket, so that
tests run side by side (pytest -n)."""

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "volume"))  # the volume tools and their tests

from board import FIRMWARE, Board  # noqa: E402


@pytest.fixture
def firmware():
    """The built board: the launcher and the volume holding the driver."""
    for name in ("QuorBoard.efi", "launcher.efi", "QuorSetup.efi"):
        if not (FIRMWARE / name).exists():
            pytest.fail("%s is not built: run ./run --build-only" % (FIRMWARE / name))
    return FIRMWARE


@pytest.fixture
def boot(tmp_path, firmware):
    """boot(switches=(), firmware=None, state=None, qemu_args=(), network=None) starts a board and returns it; all are stopped at the end."""
    boards = []

    def start(switches=(), firmware_dir=None, state=None, qemu_args=(), network=None):
        board = Board(state or tmp_path / ("state%d" % len(boards)), firmware_dir or firmware, switches, qemu_args,
                      network)
        boards.append(board)
        return board

    yield start
    for board in boards:
        board.stop()
