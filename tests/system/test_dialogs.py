"""The exit dialogs on the board: F10 shows the save summary as a framed panel over the dimmed setup page, Escape
takes it away again, and its "Ok", clicked with the pointer, saves the settings."""

import time

from PIL import Image

READY = r"^debug: Setup: ready$"
PANEL_LEFT = 192  # the summary's panel: 640 wide, as high as what it lists, centred on the 1024 x 768 screen
EDGE, FACE = (0x39, 0x42, 0x50), (0x1F, 0x25, 0x2E)  # its hairline and face in the theme
OK_BUTTON = (616, 461)  # the summary's "Ok" at 556, 444, 120 x 34 when it lists no change


def test_f10_shows_the_summary_and_its_ok_saves(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY)
    board.wait_for_text(r"(?i)quor setup utility")
    time.sleep(1)  # the first frame has been taken; keys now reach the page
    board.press("f10")
    time.sleep(2)
    # A framed panel over the dimmed page, not a band across the screen.
    with Image.open(board.screenshot(tmp_path / "summary.png")) as image:
        shot = image.convert("RGB")
    assert shot.getpixel((PANEL_LEFT, 400)) == EDGE
    assert shot.getpixel((PANEL_LEFT + 8, 400)) == FACE
    assert max(shot.getpixel((PANEL_LEFT - 92, 400))) < 24, "the page beside the panel is dimmed"
    board.press("esc")
    time.sleep(2)
    assert "AfterSave" not in board.log()
    board.press("f10")
    time.sleep(2)
    board.click(*OK_BUTTON)
    board.wait_for_log(r"^signal: BeforeSave ")
    board.wait_for_log(r"^signal: AfterSave ")
