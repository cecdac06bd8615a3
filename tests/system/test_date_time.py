"""The date and time dialog: the clock in the header opens it, its boxes follow the real-time clock until the first
key, Escape leaves the clock alone and "Save" sets it at once, where the Main tab's System Time shows it."""

import re
import time

CLOCK = (760, 28)
TITLE = (232, 216, 792, 262)
SECOND_BOX = (578, 400, 660, 452)  # the second box with its name over it: Tesseract misreads the digits alone
SYSTEM_TIME = (456, 238, 800, 264)
DRAWN = r"^debug: Setup: key \d+ drawn$"
SET = r"^debug: Setup: clock set to (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) \((\w+)\)$"


def seconds_shown(board):
    return int(re.search(r"\d+", board.wait_for_text(r"\d", box=SECOND_BOX)).group(0))


def test_the_clock_dialog_follows_the_clock_and_sets_it(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(r"^debug: Setup: ready$")
    board.wait_for_text(r"(?i)quor setup utility")

    board.click(*CLOCK)
    board.wait_for_text(r"Date . Time setting", box=TITLE)
    first = seconds_shown(board)
    time.sleep(2.5)
    assert seconds_shown(board) != first, "the second box stood still"
    board.screenshot(tmp_path / "following.png")

    # A key in the hour box freezes the boxes; Escape leaves without touching the clock.
    drawn = len(re.findall(DRAWN, board.log(), re.M))
    board.press("right", "right", "right")
    board.type_text("9")
    # The boxes are read once the keys have been drawn: on a busy machine they may still be on their way.
    deadline = time.monotonic() + 30
    while len(re.findall(DRAWN, board.log(), re.M)) < drawn + 2:
        assert time.monotonic() < deadline, "the keys were not drawn"
        time.sleep(0.1)
    # Only some of the keys are marked as drawn: the last one may still be on its way.
    time.sleep(2)
    frozen = seconds_shown(board)
    time.sleep(2.5)
    assert seconds_shown(board) == frozen, "the boxes kept following the clock after a key"
    board.press("esc")
    board.wait_for_text(r"System Date", box=(0, 200, 456, 232))
    assert not re.search(SET, board.log(), re.M)

    # Hour 3 and minute 7, then "Save": the clock is set at once and the Main tab's System Time runs from there.
    board.click(*CLOCK)
    board.wait_for_text(r"Date . Time setting", box=TITLE)
    board.press("right", "right", "right")
    board.type_text("3")
    board.press("ret", "right")
    board.type_text("7")
    board.press("ret", "right", "right", "ret")
    stamp, status = board.wait_for_log(SET).groups()
    assert status == "EFI_SUCCESS", board.log()
    assert stamp[11:16] == "03:07", stamp
    board.wait_for_text(r"03:0[78]:\d\d", box=SYSTEM_TIME)
    board.screenshot(tmp_path / "saved.png")
