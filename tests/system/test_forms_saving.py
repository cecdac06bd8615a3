"""Saving the board driver's settings through the setup screens: an edit on the advanced tab stays the engine's
until it is saved, a value the driver vetoes keeps the old one, F10 and Ok send the routed store its configuration
string and the name/value store its values, and the driver keeps them in NVRAM across a power cycle. In the next
visit F5 loads the standard defaults, and saving sends the defaults to the same store."""

import re
import time
import uuid

from screen_words import find_words, open_advanced_tab

READY = r"^debug: Setup: ready$"
VALUE_COLUMN = 629  # the value cells of the advanced tab's rows
DRIVER = uuid.UUID("5C1E4B7A-2F3D-4E8B-9A61-7D2C0B4E9F15")
ROUTED = r"^board: routed store received &OFFSET=0&WIDTH=8&VALUE=([0-9A-Fa-f]{16})$"
FACTORY_SPIN_UP, FACTORY_FLOOR = 5, 30


def keys(board, *names):
    for name in names:
        board.press(*name.split("+"))
        time.sleep(0.4)


def count(board, pattern):
    return len(re.findall(pattern, board.log(), re.M))


def wait_for_count(board, pattern, wanted, seconds=60):
    deadline = time.monotonic() + seconds
    while count(board, pattern) < wanted:
        assert time.monotonic() < deadline, "fewer than %d of %r; the log:\n%s" % (wanted, pattern, board.log())
        time.sleep(0.1)


def enter_setup(board, visit):
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    wait_for_count(board, READY, visit, 120)
    board.wait_for_text(r"(?i)quor setup utility")
    time.sleep(1)


def type_into(board, prompt, text):
    """Clicks the number's cell in the row of the prompt, clears it and types the text, which Enter gives the
    question."""
    board.click(VALUE_COLUMN, find_words(board, prompt)[1])
    time.sleep(0.5)
    keys(board, "backspace", "backspace", "backspace", *text, "ret")


def save_with_f10(board, tmp_path, name):
    """F10 shows the summary of the changes; Enter on its Ok saves."""
    saves = count(board, r"^signal: AfterSave ")
    keys(board, "f10")
    time.sleep(1.5)
    board.screenshot(tmp_path / name)
    keys(board, "ret")
    wait_for_count(board, r"^signal: AfterSave ", saves + 1)


def routed_bytes(match):
    """The routed store's eight bytes: the configuration string gives them as a number, last byte first."""
    return bytes.fromhex(match)[::-1]


def test_board_settings_are_saved_through_the_screens_and_defaults_load(boot, tmp_path):
    state = tmp_path / "state"
    board = boot(switches=["timeout=65535"], state=state)
    enter_setup(board, 1)
    open_advanced_tab(board)
    type_into(board, "Fan spin-up delay", "9")
    # The fan controller refuses a case fan minimum below 20: the driver vetoes it and the old value stays.
    type_into(board, "Case fan minimum", "10")
    board.wait_for_log(r"^board: forms driver: case fan minimum 10 vetoed$", 30)
    time.sleep(1)
    assert "store received" not in board.log(), "an edit is the engine's until it is saved"

    save_with_f10(board, tmp_path, "summary.png")
    log = board.log()
    before = log.index("signal: BeforeSave ")
    routed = re.search(ROUTED, log[before:], re.M)
    assert routed, log[before:]
    stored = routed_bytes(routed.group(1))
    assert (stored[0], stored[1], stored[2], stored[3]) == (9, 1, 0, FACTORY_FLOOR), stored.hex()
    assert re.search(r"^board: name/value store received &LedBrightness=0050&$", log[before:], re.M), log[before:]
    assert re.search(r"^board: forms driver: stores now fan spin-up 9, led brightness 80: 0x0$", log, re.M), log
    board.stop()
    kept = board.variable("QuorBoardDevices", DRIVER)
    assert kept is not None and kept[0] == 9 and kept[3] == FACTORY_FLOOR, kept

    # Powered on again: the driver reads what was saved. F5 loads the standard defaults into the engine's copy;
    # saving sends them to the routed store.
    board = boot(switches=["timeout=65535"], state=state)
    board.wait_for_log(r"^board: forms driver: stores read, fan spin-up 9, case fan minimum 30, led brightness 80$")
    enter_setup(board, 1)
    open_advanced_tab(board)
    keys(board, "f5")
    time.sleep(1.5)
    board.screenshot(tmp_path / "defaults_question.png")
    keys(board, "ret")
    time.sleep(1)
    assert "store received" not in board.log(), "loaded defaults are the engine's until they are saved"
    save_with_f10(board, tmp_path, "defaults_summary.png")
    log = board.log()
    routed = re.findall(ROUTED, log, re.M)
    assert routed, log
    stored = routed_bytes(routed[-1])
    assert (stored[0], stored[3]) == (FACTORY_SPIN_UP, FACTORY_FLOOR), stored.hex()
    board.stop()
    kept = board.variable("QuorBoardDevices", DRIVER)
    assert kept is not None and kept[0] == FACTORY_SPIN_UP, kept
