"""The search: F9 opens the dialog over the page; "fan" lists the fan settings as live rows, and one changed there
shows on its own page and in the F10 summary. One character, and a query without matches, get their messages."""

import re

from test_setup_values import FORM, click, enter_setup, keys, open_tab, row_y, squash

SEARCH = (72, 40, 952, 728)  # the dialog's panel
RESULTS = (72, 220, 952, 728)
NOTE = (90, 160, 940, 200)
BOX = (200, 180, 824, 600)  # a message box over it


def search(board, query):
    keys(board, "f9")
    board.wait_for_text(r"(?i)search function", seconds=10, box=NOTE)
    for c in query:
        keys(board, c)
    board.press("ret")  # a message box runs a loop of its own, which says nothing of its keys


def test_a_query_lists_live_rows_and_short_or_unmatched_queries_are_told(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    enter_setup(board, 1)

    # Letters match whatever their case: the fan settings, in page order.
    search(board, "fan")
    found = squash(board.wait_for_text(r"Fan control", seconds=10, box=RESULTS))
    board.screenshot(tmp_path / "search.png")
    assert re.search(r"Fan spin-up delay.*Case fan minimum.*Fan control", found), found
    assert "Target CPU temperature" not in found, found  # a setting that a comparison governs is never found

    # A change in the results is a change of the setting: its page and the summary show it.
    click(board, 640, row_of(board, tmp_path, "Fan control"))
    keys(board, "down", "ret")
    board.wait_for_text(r"Manual", seconds=10, box=RESULTS)
    keys(board, "esc")
    open_tab(board, "Monitor", r"Target CPU")
    keys(board, "down")  # the focused row's band hides its text from the reader
    board.screenshot(tmp_path / "monitor.png")
    assert "Manual" in board.wait_for_text(r"Fan control", seconds=10, box=FORM)
    keys(board, "f10")
    summary = squash(board.wait_for_text(r"Fan control", seconds=10, box=(150, 130, 874, 640)))
    assert re.search(r"Fan control \[Automatic\] ?-> ?\[Manual\]", summary), summary
    keys(board, "esc")

    # One letter is too short; a query that nothing matches is quoted in capitals.
    search(board, "x")
    board.wait_for_text(r"minimum of two characters", seconds=10, box=BOX)
    board.screenshot(tmp_path / "too-short.png")
    board.press("ret")
    board.wait_for_text(r"(?i)search function", seconds=10, box=NOTE)
    for c in "zzq":
        keys(board, c)
    board.press("ret")
    board.wait_for_text(r"Your Search 'XZZQ' did not match", seconds=10, box=BOX)
    board.screenshot(tmp_path / "not-found.png")
    board.press("ret")
    board.wait_for_text(r"(?i)search function", seconds=10, box=NOTE)
    keys(board, "esc")
    board.wait_for_text(r"Fan control|Target CPU", seconds=10, box=FORM)  # the page it was opened over


def row_of(board, tmp_path, words):
    return row_y(board, tmp_path, tuple(words.split()))
