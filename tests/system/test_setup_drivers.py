"""Other drivers' forms in the graphical setup: SendForm with one driver's package list shows that driver's forms
alone, its first form open although the board's first tab is not among them, and leaving returns from the call. A
formset that a driver publishes while setup is shown is listed on the advanced tab among the drivers' formsets and
opens there, and leaves the list when the driver removes it."""

import time

from screen_words import find_words
from test_setup_values import open_tab

READY = r"^debug: Setup: ready$"
FORM = (0, 120, 840, 590)  # the open form
LATE_ADDED = r"^debug: Forms: run-time addition of formset b7d3a2e1-64c5-4f08-9e3b-2a1c5d7e9f44: 1 pages of it"


def test_send_form_shows_only_the_forms_it_was_given(boot, tmp_path):
    board = boot(switches=["timeout=65535", "runtime-forms=on", "send-form=runtime"])
    board.wait_for_log(r"^board: runtime forms driver installed: 0x0$")
    board.wait_for_log(READY, 120)
    board.wait_for_text(r"(?i)quor setup utility")
    # The driver's form is open without a click; the board's own tabs and rows are not there.
    time.sleep(3)
    board.screenshot(tmp_path / "send_form.png")
    find_words(board, "Remove the late", 30)
    text = board.screen_text()
    for board_tab in ("Favourites", "Tuning", "System Date"):
        assert board_tab not in text, text
    assert "Show a progress" in board.screen_text(FORM)
    assert "SendForm of one package list returned" not in board.log(), "the call lasts while its forms are shown"
    # Leaving returns from the call, and the boot goes on.
    board.leave_setup()
    board.wait_for_log(r"^board: SendForm of one package list returned 0x0$", 60)
    board.wait_for_log(r"^signal: PostWaitStart ", 90)


def keys(board, *names):
    for name in names:
        board.press(name)
        time.sleep(0.4)


def open_link(board, words, shows):
    """Clicks the row whose words name another formset and waits for that formset's page, which shows the words
    given; a click that lands while the list still scrolls only focuses the row, and Enter then opens it."""
    board.click(*find_words(board, words))
    for attempt in range(3):
        try:
            return find_words(board, shows, 20)
        except AssertionError:
            assert attempt < 2, "the %r link does not open" % words
            board.press("ret")


def test_a_formset_published_while_setup_is_shown_is_listed_and_opens(boot, tmp_path):
    board = boot(switches=["timeout=65535", "runtime-forms=on"])
    board.wait_for_log(r"^board: runtime forms driver installed: 0x0$")
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY, 120)
    board.wait_for_text(r"(?i)quor setup utility")
    open_tab(board, "Advanced", r"Board Devices")
    keys(board, *["down"] * 20)
    time.sleep(2)  # the list has scrolled to its end
    assert "Late device" not in board.screen_text(FORM)
    open_link(board, "Run-time driver", "Add the late")

    # The driver publishes the late formset; back on the advanced tab it is listed among the drivers' formsets.
    board.click(*find_words(board, "Add the late"))
    board.wait_for_log(r"^board: runtime forms: late forms added: 0x0$", 30)
    board.wait_for_log(LATE_ADDED, 30)
    keys(board, "esc")
    board.wait_for_text(r"Serial console", seconds=20, box=FORM)
    keys(board, *["down"] * 20)
    time.sleep(2)
    board.screenshot(tmp_path / "late_listed.png")
    open_link(board, "Late device", "Forms of the first")
    board.screenshot(tmp_path / "late_open.png")

    # Removed again, it leaves the list.
    keys(board, "esc")
    board.wait_for_text(r"Serial console", seconds=20, box=FORM)
    keys(board, *["down"] * 20)
    time.sleep(2)
    open_link(board, "Run-time driver", "Remove the late")
    board.click(*find_words(board, "Remove the late"))
    board.wait_for_log(r"^board: runtime forms: late forms removed: 0x0$", 30)
    keys(board, "esc")
    board.wait_for_text(r"Serial console", seconds=20, box=FORM)
    keys(board, *["down"] * 20)
    time.sleep(2)
    assert "Late device" not in board.screen_text(FORM), board.screen_text(FORM)
