"""The rows of the Advanced Mode page on the board: a text row's prompt, the clock's questions ticking each second,
the boot order listed one row per boot option, and the exit tab's questions, one of which leaves setup; the visit's
engine state is released as it ends."""

import time

READY = r"^debug: Setup: ready$"
LEFT = r"^debug: Boot: setup left \((\w+)\)$"
# The tabs of the strip at 1024 x 768.
BOOT_TAB = (438, 99)
EXIT_TAB = (552, 99)
TIME_VALUE = (460, 240, 620, 264)  # the System Time row's value on the Main tab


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
    text = board.wait_for_text(r"Boot Option #1", seconds=30)
    assert "disk" in text, "the row at the first place shows the boot option there: %s" % text
    board.screenshot(tmp_path / "boot.png")

    board.click(*EXIT_TAB)
    text = board.wait_for_text(r"Save Changes and Exit", seconds=30)
    for row in ("Discard Changes and Exit", "Save Changes", "Load Optimized Defaults", "Restore User Defaults"):
        assert row in text, text
    board.screenshot(tmp_path / "exit.png")
    # The first row has the focus: Down to "Discard Changes and Exit", whose question Enter answers.
    board.press("down")
    board.press("ret")
    board.wait_for_text(r"(?i)exit without saving|discard", seconds=30)
    board.screenshot(tmp_path / "asked.png")
    board.press("ret")
    assert board.wait_for_log(LEFT).group(1) == "EFI_SUCCESS"
    assert "debug: Setup: engine state released" in board.log().splitlines()
