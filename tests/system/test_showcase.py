"""The GUI toolkit on the board (`--board showcase=gui`): text in five scripts, pictures, a tooltip and a cursor that
follows the tablet; a click activates, press-move-release does not, an idle loop sends nothing to the screen, timers
run inside a modal loop, and the board's firmware mouse driver (`--board mouse=keypad`) types from its on-screen
keypad inside the GUI."""

import re
from pathlib import Path

from PIL import Image, ImageChops

REFERENCE = Path(__file__).resolve().parent / "references" / "showcase.png"
PARK = (1000, 740)  # an empty corner: the cursor there covers nothing that changes
CHIP = (760, 150)
BUTTON = (842, 374)
BUTTON_RECT = (684, 350, 1000, 398)
KEYPAD_BUTTON = (842, 434)
TIMED_DIALOG_BUTTON = (710, 32)
KEYPAD = (816, 536)  # the keypad window's corner; keys are 40 x 34 with 4 between, from (6, 16)


def keypad_key(column, row, width=40):
    return KEYPAD[0] + 6 + column * 44 + width // 2, KEYPAD[1] + 16 + row * 38 + 17


def seconds(board):
    """The showcase's once-a-second reports: [(second, blts)]."""
    return [(int(s), int(b)) for s, b in re.findall(r"^showcase: second (\d+), blts (\d+)$", board.log(), re.M)]


def wait_until_quiet(board, quiet_seconds=3):
    """Waits for quiet_seconds reports in a row, all made after this call, with the same Blt count as the report
    before them; returns that count."""
    start = len(seconds(board))
    while True:
        reports = seconds(board)[start:]
        tail = reports[-(quiet_seconds + 1):]
        if len(tail) == quiet_seconds + 1 and len({b for _, b in tail}) == 1:
            return tail[-1][1]
        if len(reports) > 60:
            raise AssertionError("the screen did not go quiet: %s" % reports[-10:])
        last = seconds(board)
        board.wait_for_log(r"^showcase: second %d," % (last[-1][0] + 1 if last else 1), seconds=30)


def shot(board, path):
    with Image.open(board.screenshot(path)) as image:
        return image.convert("RGB")


def differing_box(a, b):
    return ImageChops.difference(a, b).getbbox()


def press_move_release(board, start, end):
    """A press on the button, seen by the showcase before the pointer moves on (QEMU would otherwise merge the move
    into the unread press), a move and a release."""
    presses = board.log().count("showcase: pressed")
    board.move_pointer(*start)
    board.qmp.command("input-send-event", events=[{"type": "btn", "data": {"down": True, "button": "left"}}])
    while board.log().count("showcase: pressed") == presses:
        board.wait_for_log(r"^showcase: second %d," % (seconds(board)[-1][0] + 1), seconds=30)
    board.move_pointer(*end)
    board.qmp.command("input-send-event", events=[{"type": "btn", "data": {"down": False, "button": "left"}}])


def test_showcase_draws_text_pictures_tooltip_and_cursor(boot, tmp_path):
    board = boot(switches=["showcase=gui", "mouse=keypad"])
    board.wait_for_log(r"^showcase: ready$")
    assert "showcase: fonts from the volume: 3" in board.log().splitlines()

    # The screen at rest, with the cursor parked, is the reference: the title, five panels of wrapped and coloured
    # text in Latin, Cyrillic, Chinese, Japanese and Korean, two pictures and a button.
    board.move_pointer(*PARK)
    idle_blts = wait_until_quiet(board)
    rest = shot(board, tmp_path / "rest.png")
    assert REFERENCE.exists(), "no reference: look at %s and copy it to %s" % (tmp_path / "rest.png", REFERENCE)
    with Image.open(REFERENCE) as reference:
        assert differing_box(rest, reference.convert("RGB")) is None, "the screen differs from %s: see %s" % (
            REFERENCE, tmp_path / "rest.png")
    # Idle passes sent nothing to the screen.
    assert wait_until_quiet(board) == idle_blts

    # Over a picture: its tooltip shows; back in the corner the screen is exactly the resting one again, so neither
    # the cursor nor the tooltip left a trail.
    board.move_pointer(*CHIP)
    board.wait_for_log(r"^showcase: tooltip shown$")
    wait_until_quiet(board, 1)
    hover = shot(board, tmp_path / "hover.png")
    changed = differing_box(rest, hover)
    assert changed is not None and changed[0] <= CHIP[0] <= changed[2] and changed[1] <= CHIP[1] <= changed[3]
    board.move_pointer(*PARK)
    board.wait_for_log(r"^showcase: tooltip hidden$")
    wait_until_quiet(board, 1)
    assert differing_box(rest, shot(board, tmp_path / "back.png")) is None

    # Press, move and release over the button is no click; a click is, and the button turns green.
    press_move_release(board, BUTTON, (BUTTON[0] + 60, BUTTON[1] + 8))
    board.click(*BUTTON)
    board.wait_for_log(r"^showcase: click 1$")
    board.move_pointer(*PARK)
    wait_until_quiet(board, 1)
    clicked = shot(board, tmp_path / "clicked.png")
    assert "showcase: click 2" not in board.log()
    red, green, blue = clicked.getpixel((BUTTON_RECT[0] + 4, BUTTON_RECT[1] + 4))
    assert green > red and green > blue, (red, green, blue)
    assert differing_box(rest, clicked) == BUTTON_RECT

    # The keypad: shown by its button, clicks on its keys type into the GUI's key input (clicks there belong to the
    # driver, not to the views under it), and hidden again it leaves nothing behind.
    board.click(*KEYPAD_BUTTON)
    board.wait_for_log(r"^showcase: keypad on$")
    # Each click is waited for: QEMU merges a move into the tablet's last report while the guest has not read it,
    # so a release followed at once by a move would land where the move goes.
    for key, typed in ((keypad_key(0, 2), "0x31"), (keypad_key(3, 0), "0x41"), (keypad_key(1, 4, width=128), "0xD")):
        board.click(*key)
        board.wait_for_log(r"^board: keypad typed %s$" % typed)
    board.wait_for_log(r"^showcase: entered 1A$")
    board.click(*KEYPAD_BUTTON)
    board.wait_for_log(r"^showcase: keypad off$")
    board.move_pointer(*PARK)
    wait_until_quiet(board, 1)
    # The typed line was emptied by OK and the button reads as before: the screen is the one before the keypad.
    assert differing_box(clicked, shot(board, tmp_path / "keypad_off.png")) is None

    # A dialog whose click handler runs a modal loop; its one-second timer ticks inside that loop and closes it, and
    # the dialog's view, freed after the loop, leaves the screen as it was.
    board.click(*TIMED_DIALOG_BUTTON)
    board.wait_for_log(r"^showcase: modal opened$")
    board.move_pointer(*PARK)
    for tick in (1, 2, 3):
        board.wait_for_log(r"^showcase: modal tick %d$" % tick)
    board.wait_for_log(r"^showcase: modal closed$")
    wait_until_quiet(board, 1)
    assert differing_box(clicked, shot(board, tmp_path / "dialog_closed.png")) is None

    board.press("esc")
    board.wait_for_log(r"^showcase: done$")
    board.wait_for_log(r"^board: calling MainStart$")


def test_without_the_font_files_english_still_shows(boot):
    board = boot(switches=["showcase=gui", "fonts=none"])
    board.wait_for_log(r"^showcase: ready$")
    assert "showcase: fonts from the volume: 0" in board.log().splitlines()
    board.wait_for_text(r"Pages are drawn with")
    # Without a firmware mouse driver the keypad button says so.
    board.click(*KEYPAD_BUTTON)
    board.wait_for_log(r"^showcase: keypad missing$")
