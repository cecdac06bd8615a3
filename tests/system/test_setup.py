"""The graphical setup on the board: DEL opens it on the real screen with the board's fonts, Esc leaves it without a
reset, the boot phase goes on, and setup is entered again in the same boot and shows the same screen."""

import re
import time

ENTERED = r"^debug: Boot: entering setup \(state 4,"
READY = r"^debug: Setup: ready$"
LEFT = r"^debug: Boot: setup left \((\w+)\)$"


def wait_for_count(board, pattern, count, seconds=120):
    """Waits until the log holds the pattern count times."""
    deadline = time.monotonic() + seconds
    while len(re.findall(pattern, board.log(), re.M)) < count:
        assert time.monotonic() < deadline, "fewer than %d of %r; the log:\n%s" % (count, pattern, board.log())
        time.sleep(0.2)


def test_setup_opens_on_del_and_is_left_and_entered_again(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(ENTERED)
    board.wait_for_log(READY)
    log = board.log()
    assert "debug: Setup: 1024x768, 3 fonts" in log.splitlines(), log
    # The first frame: the title of setup and the board's tabs, drawn in the board's fonts.
    text = board.wait_for_text(r"(?i)quor setup utility")
    for tab in ("Main", "Advanced", "Boot", "Exit"):
        assert tab in text, text
    board.screenshot(tmp_path / "first.png")

    # Esc at the Advanced Mode page's root asks whether to leave without saving; the question is looked at on the
    # screen and answered with Enter. Leaving without a reset goes back to the boot phase, which
    # finds nothing to boot and enters setup again; the second visit comes up as the first did.
    asked = board.log().count("debug: Setup: key 13 drawn")
    board.press("esc")
    wait_for_count(board, r"^debug: Setup: key 13 drawn$", asked + 1)
    board.screenshot(tmp_path / "leave.png")
    board.press("ret")
    assert board.wait_for_log(LEFT).group(1) == "EFI_SUCCESS"
    board.wait_for_log(r"^signal: SetupReturned ")
    board.wait_for_log(r"^debug: Boot: Boot\w{4} returned ")
    wait_for_count(board, READY, 2)
    board.wait_for_text(r"(?i)quor setup utility")
    board.screenshot(tmp_path / "again.png")
    board.leave_setup()
    wait_for_count(board, LEFT, 2)
    assert "debug: Setup: no pointer device" not in board.log()
