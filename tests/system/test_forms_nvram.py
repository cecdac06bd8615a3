"""What a save in setup leaves in NVRAM: a no-submit check that holds stops the save before anything is written; a
variable that the store refuses is reported while the others are still written, among them a boot option disabled
in setup, which keeps its place in BootOrder without its active bit and leaves no placeholder there; the user
defaults are stored at once and restored in a later visit; and the legacy groups follow their options' new order
in LegacyDevOrder, from which the BIOS takes its priorities at the next boot."""

import re
import struct
import uuid

from test_boot import options_written, second_stick, stick_with_target
from test_forms_saving import enter_setup, keys
from test_setup_values import DIALOG, FORM, VALUE_X, click, open_tab, row_y

SETUP_GUID = uuid.UUID("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A")
ENGINE_GUID = uuid.UUID("28FBC5E3-C276-4345-B3C0-51AF945E359E")  # the user defaults' variable
LEGACY_ORDER = uuid.UUID("A56074DB-65FE-45F7-BD21-2D2BDD8E9652")
EXIT_TAB = (552, 100)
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


def run_exit_row(board, tmp_path, words, question):
    """Clicks an exit row of the Exit tab and answers its question with Enter, which is yes."""
    for _ in range(3):  # as open_tab does for the other tabs
        click(board, *EXIT_TAB)
        if re.search(r"User Defaults", board.screen_text(FORM)):
            break
    click(board, VALUE_X, row_y(board, tmp_path, words))
    board.wait_for_text(question, seconds=20, box=DIALOG)
    keys(board, "ret")


def test_user_defaults_are_stored_at_once_and_restored_in_a_later_visit(boot, tmp_path):
    state = tmp_path / "state"
    board = boot(switches=["timeout=65535"], state=state)
    enter_setup(board, 1)
    open_tab(board, "Boot", r"Boot Priorities")
    click(board, VALUE_X, row_y(board, tmp_path, ("Num", "Lock")))
    keys(board, "down", "ret")
    run_exit_row(board, tmp_path, ("Save", "as", "User"), r"Save configuration")
    board.wait_for_text(r"Restore User Defaults", seconds=20, box=FORM)  # the question has closed
    board.stop()
    # Storing the user defaults saved nothing else.
    assert board.variable("Setup", SETUP_GUID)[1] == 1
    assert board.variable("UserDefaults", ENGINE_GUID), "the user defaults are in NVRAM"

    board = boot(switches=["timeout=65535"], state=state)
    enter_setup(board, 1)
    run_exit_row(board, tmp_path, ("Restore", "User"), r"Restore User Defaults\?")
    open_tab(board, "Boot", r"Boot Priorities")
    board.screenshot(tmp_path / "restored.png")
    summary_ok(board)
    board.wait_for_log(r"^signal: AfterSave ")
    board.stop()
    assert board.variable("Setup", SETUP_GUID)[1] == 0, "the restored Num Lock off was saved"



def test_legacy_priorities_saved_in_setup_reach_the_bios(boot, tmp_path):
    from test_legacy import HARD_DISK, CD_ROM, NETWORK, bios_boots, group

    board = boot(state=tmp_path / "legacy", switches=["legacy=on", "timeout=3", "target=return"])
    enter_setup(board, 1)
    open_tab(board, "Boot", r"Boot Priorities")
    legacy = {int(n, 16): name for n, name in re.findall(r"^board: legacy option 0x(\w+): (.*)$", board.log(), re.M)}
    # The first place takes the CD/DVD option, two choices below the hard disks.
    click(board, VALUE_X, row_y(board, tmp_path, ("Boot", "Option", "#1")))
    keys(board, "down", "down", "ret")
    board.screenshot(tmp_path / "legacy.png")
    rows = board.screen_text(FORM)
    assert re.search(r"USB SATA Device.*QEMU HARDDISK", rows, re.S), rows  # the CD/DVD drive above the disks
    summary_ok(board)
    # After the reset the POST waits its three seconds and boots the CD/DVD option: the BIOS sees its device first
    # and the hard disks behind it.
    board.wait_for_log(r"^board: legacy boot .*$", seconds=120)
    assert bios_boots(board.log())[0] == ("cd/dvd", "3", "0:0x1 1:0x2 2:0x3 3:0x0 4:0x4"), bios_boots(board.log())
    board.stop()

    # LegacyDevOrder holds the groups in the order of their options in BootOrder.
    order = board.variable("BootOrder")
    numbers = struct.unpack("<%dH" % (len(order) // 2), order)
    groups = {"CD/DVD Drive": group(CD_ROM, 3), "Hard Drive": group(HARD_DISK, 0, 1, 2), "Network": group(NETWORK, 4)}
    assert legacy[numbers[0]] == "CD/DVD Drive", (numbers, legacy)
    wanted = b"".join(groups[legacy[n]] for n in numbers if n in legacy)
    assert board.variable("LegacyDevOrder", LEGACY_ORDER) == wanted, (numbers, legacy)
