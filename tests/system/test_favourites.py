"""The favourites: F3 opens the tree of the forms, from which Enter adds a question to the list; after a save and a
reset the question is a live row on the favourites tab, where it is changed like on its own form. "Delete All"
leaves the list empty through a save and a reset, and "Recover Default" brings the built-in favourites back."""

import uuid

from test_setup_values import FORM, LEFT, click, enter_setup, keys, squash, wait_count

FAVOURITES_GUID = uuid.UUID("4034591C-48EA-4CDC-864F-E7CB61CFD0F2")
FAVOURITES_TAB = (60, 100)
LIST = (600, 72, 1000, 530)  # the list on the favourites page
TREE = (210, 72, 584, 620)
RECOVER_DEFAULT = (576, 710)
DELETE_ALL = (748, 710)
DIALOG = (150, 130, 874, 640)


def open_favourites(board):
    keys(board, "f3")
    return board.wait_for_text(r"Setup Tree Map", seconds=20)


def save_and_reset(board, visit):
    keys(board, "f10")
    board.wait_for_text(r"(?i)save", seconds=10, box=DIALOG)
    board.press("ret")
    wait_count(board, LEFT, visit)
    enter_setup(board, visit + 1)


def test_a_picked_question_is_a_live_row_of_the_tab_after_a_reset_and_delete_all_lasts(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    enter_setup(board, 1)

    # The first start lists the built-in favourites; Enter on a question of the tree adds it at the end.
    open_favourites(board)
    board.screenshot(tmp_path / "first.png")
    assert "CPU Ratio" in board.screen_text(LIST)
    keys(board, "down", "ret")
    listed = squash(board.wait_for_text(r"System Time", seconds=10, box=LIST))
    assert listed.index("CPU Ratio") < listed.index("System Time"), listed
    board.screenshot(tmp_path / "favourites-page.png")
    # Adding it again changes nothing.
    keys(board, "ret")
    assert squash(board.screen_text(LIST)).count("System Time") == 1

    # Saved on the way out, it is on the favourites tab after the reset, as a live row: a switch changed there is a
    # change that F10 lists.
    keys(board, "esc")
    save_and_reset(board, 1)
    click(board, *FAVOURITES_TAB)
    tab = board.wait_for_text(r"System Time", seconds=10, box=FORM)
    assert "Simultaneous multithreading" in tab, tab
    board.screenshot(tmp_path / "favourites-tab.png")
    click(board, 550, 145)  # the first row's "Off"
    keys(board, "f10")
    summary = squash(board.wait_for_text(r"multithreading", seconds=10, box=DIALOG))
    assert "multithreading [Enabled]->[Disabled]" in summary, summary
    keys(board, "esc")

    # "Delete All" empties the list, the entries without a row too; it stays empty through a save and a reset.
    open_favourites(board)
    click(board, *DELETE_ALL)
    assert "System Time" not in board.screen_text(LIST)
    keys(board, "esc")
    save_and_reset(board, 2)
    click(board, *FAVOURITES_TAB)
    tab = board.screen_text(FORM)
    assert "System Time" not in tab and "CPU Ratio" not in tab, tab

    # "Recover Default" brings the built-in list back.
    open_favourites(board)
    assert "CPU Ratio" not in board.screen_text(LIST)
    click(board, *RECOVER_DEFAULT)
    board.wait_for_text(r"CPU Ratio", seconds=10, box=LIST)
    board.screenshot(tmp_path / "recovered.png")
    board.stop()
    assert board.variable("CheckFavDelAll", FAVOURITES_GUID) == b"\x00"
