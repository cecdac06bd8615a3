"""The exit dialogs on the board: F10 shows the save summary over the setup page, Escape takes it away again, and
its "Ok", clicked with the pointer, saves the settings."""

import time

READY = r"^debug: Setup: ready$"
OK_BUTTON = (616, 587)  # the summary's "Ok" at 556, 570, 120 x 34 on the 1024 x 768 screen


def test_f10_shows_the_summary_and_its_ok_saves(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY)
    board.wait_for_text(r"(?i)quor setup utility")
    time.sleep(1)  # the first frame has been taken; keys now reach the page
    board.press("f10")
    time.sleep(2)
    board.screenshot(tmp_path / "summary.png")
    board.press("esc")
    time.sleep(2)
    assert "AfterSave" not in board.log()
    board.press("f10")
    time.sleep(2)
    board.click(*OK_BUTTON)
    board.wait_for_log(r"^signal: BeforeSave ")
    board.wait_for_log(r"^signal: AfterSave ")
