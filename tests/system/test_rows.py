"""The rows of the Advanced Mode page on the board: a text row's prompt, the clock's questions ticking each second,
the boot order listed one row per boot option, and the exit tab's questions, one of which leaves setup; the visit's
engine state is released as it ends."""

import re
import subprocess
import time

READY = r"^debug: Setup: ready$"
LEFT = r"^debug: Boot: setup left \((\w+)\)$"
# The tabs of the strip at 1024 x 768.
BOOT_TAB = (438, 99)
EXIT_TAB = (552, 99)
DISCARD_AND_EXIT = (110, 221)  # its row on the Exit tab
DIALOG = (232, 234, 792, 534)  # the confirm dialog's panel
TIME_VALUE = (460, 240, 620, 264)  # the System Time row's value on the Main tab


def region_text(board, box, path):
    """The text of a part of the screen, as Tesseract reads it."""
    from PIL import Image

    with Image.open(board.screenshot(path)) as image:
        image.crop(box).save(path.with_suffix(".part.png"))
    read = subprocess.run(["tesseract", str(path.with_suffix(".part.png")), "stdout"], capture_output=True, text=True)
    return read.stdout


def time_pixels(board, path):
    """The pixels of the System Time row's value on the Main tab."""
    from PIL import Image

    with Image.open(board.screenshot(path)) as image:
        return image.crop(TIME_VALUE).tobytes()


def test_rows_show_prompts_tick_list_the_boot_order_and_ask_the_exit_questions(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY)
    text = board.wait_for_text(r"Firmware version")
    assert "Reference board" in text, text
    first = time_pixels(board, tmp_path / "main.png")
    deadline = time.monotonic() + 10
    while time_pixels(board, tmp_path / "main.png") == first:
        assert time.monotonic() < deadline, "the System Time row does not tick"
        time.sleep(0.3)

    board.click(*BOOT_TAB)
    text = board.wait_for_text(r"Boot Option", seconds=60)
    assert "disk" in text, "the row at the first place shows the boot option there: %s" % text
    board.screenshot(tmp_path / "boot.png")

    board.click(*EXIT_TAB)
    text = board.wait_for_text(r"Save Changes and Exit", seconds=60)
    for row in ("Discard Changes and Exit", "Save Changes", "Load Optimized Defaults", "Restore User Defaults"):
        assert row in text, text
    board.screenshot(tmp_path / "exit.png")
    # A click on "Discard Changes and Exit" asks its question, which Enter answers. The button is held a moment, so
    # that a loaded machine's main loop sees it down.
    board.move_pointer(*DISCARD_AND_EXIT)
    for down in (True, False):
        board.qmp.command("input-send-event", events=[{"type": "btn", "data": {"down": down, "button": "left"}}])
        time.sleep(0.3)
    deadline = time.monotonic() + 60
    while not re.search(r"(?i)without saving", region_text(board, DIALOG, tmp_path / "asked.png")):
        assert time.monotonic() < deadline, "no question on the screen"
    board.press("ret")
    assert board.wait_for_log(LEFT).group(1) == "EFI_SUCCESS"
    assert "debug: Setup: engine state released" in board.log().splitlines()
