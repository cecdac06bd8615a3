"""Another driver while setup is shown: the board's run-time forms driver is listed on the advanced tab among the
drivers' formsets and opens there; its actions, clicked with the pointer, run its callback, which asks through the
POST services for a message box, a menu and a progress box (each shown as the setup's own dialog and answered with
keys), adds, replaces and removes a second formset (the engine applies each change between two passes of the setup
loop and its tables stay consistent) and signals the refresh group of a question, which the engine then reads again
from the driver."""

import re
import time

from PIL import Image

from screen_words import find_words, open_advanced_tab

READY = r"^debug: Setup: ready$"
ROWS = {"add": "Add the late", "replace": "Replace the late", "remove": "Remove the late", "message": "Show a message",
        "menu": "Show a menu", "progress": "Show a progress", "count": "Count up and"}
LATE = "b7d3a2e1-64c5-4f08-9e3b-2a1c5d7e9f44"
APPLIED = r"^debug: Forms: run-time %s of formset %s: (\d+) pages of it, \d+ pages in all, tables (\w+)$"
RUNTIME = "board: runtime forms: "


def grid(path):
    with Image.open(path) as image:
        rgb = image.convert("RGB")
        return [rgb.getpixel((x, y)) for y in range(0, rgb.height, 16) for x in range(0, rgb.width, 16)]


def dialog_shown(board, page, path, seconds=30):
    """Takes screenshots until a dialog covers the page (a dialog dims what lies below it, so most of the screen
    differs from the page's picture); returns the last."""
    before = grid(page)
    deadline = time.monotonic() + seconds
    while True:
        shot = board.screenshot(path)
        changed = sum(1 for a, b in zip(before, grid(shot)) if sum(abs(p - q) for p, q in zip(a, b)) > 24)
        if changed * 2 > len(before):
            return shot
        assert time.monotonic() < deadline, "no dialog on the screen; see %s" % shot


def keys(board, *names):
    for name in names:
        board.press(name)
        time.sleep(0.4)


def click_row(board, name):
    """Clicks one of the driver's rows and waits for its callback."""
    before = board.log().count(RUNTIME + "callback question")
    board.click(*find_words(board, ROWS[name]))
    deadline = time.monotonic() + 30
    while board.log().count(RUNTIME + "callback question") == before:
        assert time.monotonic() < deadline, "the %s row ran no callback; the log:\n%s" % (name, board.log())
        time.sleep(0.1)


def test_another_driver_s_dialogs_and_forms_while_setup_is_shown(boot, tmp_path):
    board = boot(switches=["timeout=65535", "runtime-forms=on"])
    board.wait_for_log(r"^board: runtime forms driver installed: 0x0$")
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY, 120)
    board.wait_for_text(r"(?i)quor setup utility")
    time.sleep(1)

    # The advanced tab lists the driver's formset last among the drivers' formsets; a click opens it.
    open_advanced_tab(board)
    keys(board, *["down"] * 20)
    time.sleep(2)  # the list has scrolled to its end
    for attempt in range(3):
        # A click on the focused link opens it; one that lands while the list still moves only focuses a row.
        board.click(*find_words(board, "Run-time driver"))
        try:
            find_words(board, "Remove the late", 10)
            break
        except AssertionError:
            assert attempt < 2, "the run-time driver's link does not open"
    page = board.screenshot(tmp_path / "driver_form.png")

    # A yes/no question from the driver, answered No with the keys.
    click_row(board, "message")
    board.wait_for_log(r"^board: runtime forms: showing MessageBox$")
    dialog_shown(board, page, tmp_path / "message_box.png")
    keys(board, "right", "ret")
    answer = board.wait_for_log(r"^board: runtime forms: MessageBox (0x\w+) answer (\d+)$", 30)
    assert answer.groups() == ("0x0", "1"), answer.group(0)

    # A menu of the driver's own strings: the second entry chosen.
    click_row(board, "menu")
    board.wait_for_log(r"^board: runtime forms: showing PopupMenu$")
    dialog_shown(board, page, tmp_path / "menu.png")
    keys(board, "down", "ret")
    chosen = board.wait_for_log(r"^board: runtime forms: PopupMenu (0x\w+) selection (\d+)$", 30)
    assert chosen.groups() == ("0x0", "1"), chosen.group(0)

    # A progress box that the driver moves on and closes; the page is back afterwards.
    click_row(board, "progress")
    board.wait_for_log(r"^board: runtime forms: progress at 40: 0x0$", 30)
    dialog_shown(board, page, tmp_path / "progress.png", 5)
    board.wait_for_log(r"^board: runtime forms: progress closed: 0x0$", 30)
    for percent in (20, 40, 60, 80, 100):
        assert "progress at %d: 0x0" % percent in board.log()
    board.wait_for_text(r"progress box", 30)  # the pointer, still on the row, may hide its first words

    # The refresh group: the driver counts up and signals it, and the engine reads the new count from the driver.
    click_row(board, "count")
    board.wait_for_log(r"^board: runtime forms: asked for the counter, 1$", 30)
    board.wait_for_log(r"^board: runtime forms: counter 1, refresh signalled: 0x0$", 30)

    # The late formset added, replaced by a longer one and removed: each change is applied while setup is shown,
    # and the tables hang together after each.
    click_row(board, "add")
    board.wait_for_log(r"^board: runtime forms: late forms added: 0x0$", 30)
    added = board.wait_for_log(APPLIED % ("addition", LATE), 30)
    assert added.groups() == ("1", "consistent"), added.group(0)
    click_row(board, "replace")
    board.wait_for_log(r"^board: runtime forms: late forms replaced: 0x0$", 30)
    replaced = board.wait_for_log(APPLIED % ("replacement", LATE), 30)
    assert replaced.groups() == ("2", "consistent"), replaced.group(0)
    click_row(board, "remove")
    board.wait_for_log(r"^board: runtime forms: late forms removed: 0x0$", 30)
    removed = board.wait_for_log(APPLIED % ("removal", LATE), 30)
    assert removed.groups() == ("0", "consistent"), removed.group(0)
    assert not re.search(r"tables INCONSISTENT", board.log()), board.log()

    # Setup still takes keys: Escape goes back from the driver's page to its tab, and setup is left as usual.
    drawn = board.log().count("debug: Setup: key 13 drawn")
    board.press("esc")
    deadline = time.monotonic() + 30
    while board.log().count("debug: Setup: key 13 drawn") == drawn:
        assert time.monotonic() < deadline, board.log()
        time.sleep(0.1)
    board.leave_setup()
    board.wait_for_log(r"^debug: Boot: setup left \(EFI_SUCCESS\)$", 60)
