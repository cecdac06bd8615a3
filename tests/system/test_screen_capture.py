"""F12 in the graphical setup: the screen as it was when the key was pressed goes to the USB stick as a 32-bit BMP
that ImageMagick reads and that equals the screen; a stick without room gets its message."""

import re
import subprocess
import time

from PIL import Image

from board import put_on_stick

READY = r"^debug: Setup: ready$"
SAVED = r"^debug: Screen capture: box Image saved in fs(\d+):\\(\d{12}\.BMP)$"


def enter_setup(board):
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY)
    board.wait_for_text(r"(?i)quor setup utility")


def capture(board, tmp_path):
    """F12, then Enter on the first drive of the dialog, looked at on the way."""
    board.press("f12")
    board.wait_for_log(r"^debug: Screen capture: 1 USB drives$")
    board.press("ret")
    board.wait_for_log(r"^debug: Screen capture: box ", seconds=120)
    board.screenshot(tmp_path / "dialog.png")


def test_f12_writes_the_screen_as_a_bmp(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    enter_setup(board)
    before = board.screenshot(tmp_path / "before.png")
    capture(board, tmp_path)
    saved = board.wait_for_log(SAVED)
    board.press("ret")
    board.stop()

    name = saved.group(2)
    data = board.stick_files()["/" + name]
    assert data[:2] == b"BM" and len(data) == 54 + 4 * 1024 * 768
    bmp = tmp_path / name
    bmp.write_bytes(data)
    converted = tmp_path / "capture.png"
    subprocess.run(["convert", str(bmp), str(converted)], check=True)
    with Image.open(converted) as shot, Image.open(before) as screen:
        assert shot.size == screen.size == (1024, 768)
        a = shot.convert("RGB").tobytes()
        b = screen.convert("RGB").tobytes()
    differing = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
    # The same picture: neither the dialog nor a box is in it.
    assert differing < 1024 * 768 // 200, "%d pixels differ" % differing


def test_a_full_stick_is_told_so(boot, tmp_path):
    state = tmp_path / "state"
    put_on_stick(state, "FILL.BIN", b"\0" * (29 * 1024 * 1024))
    board = boot(switches=["timeout=65535"], state=state)
    enter_setup(board)
    capture(board, tmp_path)
    board.wait_for_log(r"^debug: Screen capture: box USB flash drive is out of resources\.$")
    assert not re.search(SAVED, board.log(), re.M)
