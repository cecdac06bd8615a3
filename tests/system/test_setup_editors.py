"""The editors of the Advanced Mode page on the board, by keyboard and by pointer: a password set in setup is kept,
asked for at the next entry, and changing it needs the old one; the real-time clock's date is stepped in its editor
and the clock keeps it, while an alarm date stored in a variable leaves the clock alone; the boot device order is
put in a new order in its dialog and saved. A save that the store refuses keeps setup open with the edits and says
so."""

import calendar
import re
import struct
import time
import uuid

from test_popups import typed, wait_for_box
from test_setup_values import (DIALOG, FORM, LEFT, READY, VALUE_X, click, count, keys, open_tab, row_y, squash,
                               wait_count)

SETUP_GUID = uuid.UUID("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A")
PASSWORDS_GUID = uuid.UUID("C811FA38-42C8-4579-A9BB-60E94EDDFB34")
EVENT_LOG_GUID = uuid.UUID("4034591C-48EA-4CDC-864F-E7CB61CFD0F2")
ASKING = r"^debug: Passwords: asking$"
LOGIN = r"^debug: Passwords: login at access level (\d)$"
ORDER_OFFSET = 40  # the boot device order's four bytes in Setup
ALARM_OFFSET = 140  # the alarm date's four bytes and its time's three in Setup
# The password dialogs and their questions: centred panels of two heights, read where Tesseract reads them best.
PANELS = ((192, 272, 832, 497), (192, 250, 832, 519), (192, 234, 832, 534))
ORDER_PANEL = (232, 194, 792, 574)  # the order dialog's panel
MOVE_UP, ORDER_OK = (316, 537), (576, 537)  # its "+" and "Ok"


def type_keys(board, text):
    for c in text:
        keys(board, c)


def shown_date(board):
    """The System Date row's value on the Main tab, as (month, day, year)."""
    text = board.screen_text(FORM)
    found = re.search(r"System Date\s+(\d\d)/(\d\d)/(\d{4})", text)
    assert found, text
    return tuple(int(g) for g in found.groups())


def next_day(date):
    month, day, year = date
    return month, day % calendar.monthrange(year, month)[1] + 1, year


def panel_text(board, pattern, seconds=20, panels=PANELS):
    """The text of the first of the panels that shows the pattern, once one does."""
    deadline = time.monotonic() + seconds
    while True:
        for box in panels:
            text = board.screen_text(box)
            if re.search(pattern, text):
                return text
        assert time.monotonic() < deadline, "no %r in a dialog; it reads: %s" % (pattern, text)


def open_dialog(board, tmp_path, words, title, panel, name):
    """Clicks the field of the row whose prompt begins with the words until its dialog, which shows the title, is
    open (a click while the page still settles may be lost); returns the dialog's text."""
    for _ in range(3):
        click(board, VALUE_X, row_y(board, tmp_path, words))
        try:
            text = panel_text(board, title, 10, panel)
        except AssertionError:
            board.screenshot(tmp_path / ("missed-" + name))
            continue
        board.screenshot(tmp_path / name)
        return text
    board.screenshot(tmp_path / name)
    raise AssertionError("no %r dialog for %r; see %s" % (title, words, tmp_path / name))


def test_passwords_dates_and_orders_are_edited_and_kept(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    wait_count(board, r"^signal: PostWaitStart ", 1, seconds=90)
    board.press("delete")
    wait_count(board, READY, 1)
    board.wait_for_text(r"(?i)quor setup utility")
    assert count(board, ASKING) == 0, "no password is set yet"

    # The administrator password: with none set, the new one is typed twice and Ok keeps it.
    open_tab(board, "Main", r"Administrator password")
    open_dialog(board, tmp_path, ("Administrator", "password"), r"Enter Password", PANELS,
                "new-password.png")
    type_keys(board, "quor7")
    keys(board, "down")
    type_keys(board, "quor7")
    keys(board, "tab", "ret")
    board.wait_for_text(r"Administrator password", seconds=20, box=FORM)

    # Changing it needs the current one: a wrong one is refused with a message, and nothing is stored.
    open_dialog(board, tmp_path, ("Administrator", "password"), r"Enter Password", PANELS,
                "current-password.png")
    type_keys(board, "nope")
    keys(board, "down")
    type_keys(board, "abc")
    keys(board, "down")
    type_keys(board, "abc")
    keys(board, "tab", "ret")
    refused = squash(panel_text(board, r"Invalid Current Password"))
    board.screenshot(tmp_path / "refused.png")
    assert "Retry" in refused, refused
    keys(board, "esc")
    board.wait_for_text(r"Administrator password", seconds=20, box=FORM)

    # The clock's date: its editor opened with Enter, the day stepped up with the arrow key and set.
    before = shown_date(board)
    click(board, VALUE_X, row_y(board, tmp_path, ("System", "Date")))
    keys(board, "ret")
    board.screenshot(tmp_path / "date-editor.png")
    keys(board, "up", "ret")
    deadline = time.monotonic() + 20
    while shown_date(board) != next_day(before):
        assert time.monotonic() < deadline, "the clock's day did not move on"
    board.screenshot(tmp_path / "date-set.png")
    clock = shown_date(board)

    # The alarm's date is Setup's: set through its own editor, it leaves the clock as it is.
    open_tab(board, "Monitor", r"Alarm date")
    click(board, VALUE_X, row_y(board, tmp_path, ("Alarm", "date")))
    keys(board, "ret", "up", "ret")
    board.screenshot(tmp_path / "alarm-set.png")
    open_tab(board, "Main", r"System Date")
    assert shown_date(board) == clock

    # The boot device order: its dialog lists the four kinds; + moves the chosen one up, by key and by the
    # pointer's button, and the pointer's Ok keeps the new order.
    open_tab(board, "Boot", r"Boot device order")
    listed = squash(open_dialog(board, tmp_path, ("Boot", "device", "order"), r"Built-in shell", (ORDER_PANEL,),
                                 "order-open.png"))
    assert re.search(r"USB drive Hard disk Network Built-in shell", listed), listed
    keys(board, "down", "down", "kp_add")
    click(board, *MOVE_UP)
    board.screenshot(tmp_path / "order-dialog.png")
    click(board, *ORDER_OK)
    shown = squash(board.wait_for_text(r"Network, USB drive", seconds=20, box=FORM))
    board.screenshot(tmp_path / "order-set.png")
    assert "Network, USB drive, Hard disk, Built-in shell" in shown, shown

    # F10 lists what changed; Ok saves and resets.
    keys(board, "f10")
    board.wait_for_text(r"Save configuration", seconds=20, box=DIALOG)
    board.press("ret")
    wait_count(board, LEFT, 1)

    # The next entry asks for the password, which is taken whatever the letters' case.
    wait_count(board, r"^signal: PostWaitStart ", 2, seconds=90)
    board.press("delete")
    wait_count(board, ASKING, 1)
    wait_for_box(board, tmp_path / "prompt.png")
    typed(board, "QUOR7")
    board.press("ret")
    assert board.wait_for_log(LOGIN).group(1) == "2"
    wait_count(board, READY, 2)
    board.wait_for_text(r"(?i)quor setup utility")
    open_tab(board, "Main", r"System Date")
    assert shown_date(board) == clock, "the clock kept the date set"
    assert "quor7" not in board.log().lower(), "no password is logged"
    board.stop()

    stored = board.variable("QelZebSetup", PASSWORDS_GUID)
    assert any(stored[40:80]) and not any(stored[0:40]), stored.hex()
    assert "QUOR7".encode("utf-16-le") not in stored, "the password is not kept as typed"
    setup = board.variable("Setup", SETUP_GUID)
    assert list(setup[ORDER_OFFSET:ORDER_OFFSET + 4]) == [3, 1, 2, 4], setup[ORDER_OFFSET:ORDER_OFFSET + 4].hex()
    # The alarm starts on its default, 2027-01-01 at 07:30; its day was stepped up once.
    alarm = setup[ALARM_OFFSET:ALARM_OFFSET + 7]
    assert alarm == struct.pack("<HBB", 2027, 1, 2) + bytes([7, 30, 0]), alarm.hex()


def shown_alarm(board):
    """The Alarm date row's value on the Monitor tab, the tab's only date, as (month, day, year)."""
    text = board.screen_text(FORM)
    found = re.search(r"Alarm date.*?(\d\d)/(\d\d)/(\d{4})", text, re.S)
    assert found, text
    return tuple(int(g) for g in found.groups())


def test_a_save_that_fails_stays_with_the_edits_and_says_so(boot, tmp_path):
    # The alarm was stored on 29 February 2028; every write of Setup fails from the POST screen on.
    leap_day = struct.pack("<HBB", 2028, 2, 29)
    board = boot(switches=["timeout=65535", "nvram-fail=Setup", "setup-bytes=%d:%s" % (ALARM_OFFSET, leap_day.hex())])
    wait_count(board, r"^signal: PostWaitStart ", 1, seconds=90)
    board.press("delete")
    wait_count(board, READY, 1)
    board.wait_for_text(r"(?i)quor setup utility")
    open_tab(board, "Monitor", r"Alarm date")
    assert shown_alarm(board) == (2, 29, 2028)

    # The year stepped on in the alarm's editor: 2029 has no 29 February, so the day comes down to the 28th.
    click(board, VALUE_X, row_y(board, tmp_path, ("Alarm", "date")))
    keys(board, "ret", "right", "right", "up")
    board.screenshot(tmp_path / "alarm-year.png")
    keys(board, "ret")
    assert shown_alarm(board) == (2, 28, 2029)

    # F10 and Ok: the write fails, setup says so and stays, the edit still on the page.
    keys(board, "f10")
    board.wait_for_text(r"Save configuration", seconds=20, box=DIALOG)
    board.screenshot(tmp_path / "summary.png")
    board.press("ret")
    failed = squash(board.wait_for_text(r"could not be saved", seconds=30, box=DIALOG))
    board.screenshot(tmp_path / "save-failed.png")
    assert "Your changes are kept" in failed, failed
    assert "board: nvram write of Setup failed" in board.log()
    keys(board, "ret")
    assert shown_alarm(board) == (2, 28, 2029)
    board.screenshot(tmp_path / "after-failed-save.png")
    assert count(board, LEFT) == 0, "setup stays after a failed save"
    board.stop()

    # Nothing reached the store, and no change was logged as saved.
    setup = board.variable("Setup", SETUP_GUID)
    assert setup[ALARM_OFFSET:ALARM_OFFSET + 4] == leap_day, setup[ALARM_OFFSET:ALARM_OFFSET + 7].hex()
    changes = board.variable("BiosEventLog", EVENT_LOG_GUID)
    assert changes is None or "Alarm date" not in changes.decode("utf-16-le", "replace"), changes
