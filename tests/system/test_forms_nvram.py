"""What a save in setup leaves in NVRAM when it cannot go through: a no-submit check that holds stops the save
before anything is written, and a variable that the store refuses is reported while the others are still written,
among them a boot option disabled in setup, which keeps its place in BootOrder without its active bit and leaves
no placeholder there."""

import re
import struct
import uuid

from test_boot import options_written, second_stick, stick_with_target
from test_forms_saving import enter_setup, keys
from test_setup_values import DIALOG, FORM, VALUE_X, click, open_tab, row_y

SETUP_GUID = uuid.UUID("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A")
# Setup's bytes 3 to 7: the quiet power profile (2), the manual fan mode (1), turbo on, and a fan target of 90,
# which the quiet profile's no-submit check refuses (at most 85).
QUIET_AND_LOUD = "3:0201015a00"
SAVE_FAILED = r"could not be saved"
ACTIVE = 0x1


def summary_ok(board):
    """F10 shows the summary of the changes; Enter on its Ok saves."""
    keys(board, "f10")
    board.wait_for_text(r"Save configuration", seconds=20, box=DIALOG)
    keys(board, "ret")


def test_a_true_no_submit_check_writes_nothing(boot, tmp_path):
    board = boot(switches=["timeout=65535", "setup-bytes=" + QUIET_AND_LOUD], state=tmp_path / "state")
    board.wait_for_log(r"^board: setup face advanced, setup bytes %s$" % QUIET_AND_LOUD)
    enter_setup(board, 1)
    open_tab(board, "Boot", r"Boot Priorities")
    # An edit that a save would write: Num Lock off.
    click(board, VALUE_X, row_y(board, tmp_path, ("Num", "Lock")))
    keys(board, "down", "ret")
    summary_ok(board)
    board.wait_for_text(r"fan target at 85", seconds=30, box=DIALOG)
    board.screenshot(tmp_path / "no_submit.png")
    log = board.log()
    assert "signal: BeforeSave" not in log, "the check stops the save before anything is written"
    assert "store received" not in log, log
    board.stop()
    setup = board.variable("Setup", SETUP_GUID)
    assert setup is not None and setup[3:8] == bytes.fromhex(QUIET_AND_LOUD[2:]), setup[3:8].hex()
    assert setup[1] == 1, "Num Lock stays as stored"


def test_a_refused_write_is_reported_and_a_disabled_option_is_stored_as_such(boot, tmp_path, firmware):
    state = stick_with_target(tmp_path, firmware, "refused")
    board = boot(state=state, qemu_args=second_stick(tmp_path, firmware),
                 switches=["timeout=65535", "target=halt", "nvram-fail=Setup"])
    first, second = sorted(options_written(board))
    board.wait_for_log(r"^board: nvram writes of Setup fail from now on$")
    enter_setup(board, 1)
    open_tab(board, "Boot", r"Boot Priorities")
    # A setting of Setup, which the store now refuses, and the second boot option disabled: the last choice of its
    # place in the order.
    click(board, VALUE_X, row_y(board, tmp_path, ("Num", "Lock")))
    keys(board, "down", "ret")
    click(board, VALUE_X, row_y(board, tmp_path, ("Boot", "Option", "#2")))
    keys(board, "down", "down", "down", "down", "ret")
    board.screenshot(tmp_path / "disabled.png")
    rows = board.screen_text(FORM)
    assert re.search(r"UEFI disk 1.*Disabled", rows, re.S), rows  # the rows' values, top down
    saves = board.log().count("signal: AfterSave ")
    summary_ok(board)
    board.wait_for_text(SAVE_FAILED, seconds=20, box=DIALOG)
    board.screenshot(tmp_path / "save_failed.png")
    log = board.log()
    assert re.search(r"^board: nvram write of Setup failed$", log, re.M), log
    assert log.count("signal: AfterSave ") == saves + 1
    board.stop()

    order = board.variable("BootOrder")
    numbers = struct.unpack("<%dH" % (len(order) // 2), order)
    assert 0xFFFF not in numbers and numbers[:2] == (first, second), numbers
    for number, active in ((first, True), (second, False)):
        option = board.variable("Boot%04X" % number)
        attributes = struct.unpack_from("<I", option)[0]
        assert bool(attributes & ACTIVE) == active, (number, hex(attributes))
    setup = board.variable("Setup", SETUP_GUID)
    assert setup is not None and setup[1] == 1, "the refused write left Num Lock as stored"

