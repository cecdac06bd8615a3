"""Other drivers' forms in the graphical setup: SendForm with one driver's package list shows that driver's forms
alone, its first form open although the board's first tab is not among them, and leaving returns from the call."""

import time

from screen_words import find_words

READY = r"^debug: Setup: ready$"
FORM = (0, 120, 840, 590)  # the open form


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

