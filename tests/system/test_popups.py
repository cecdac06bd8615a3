"""The driver's pop-ups on the board: the board's client calls each member of the POST services and answers the
boxes with keys, the calls go to the board's override when it is installed, and a stored password is asked for,
masked, at POST."""

import re
import time

from PIL import Image

from board import put_on_stick

CLIENT = r"^client: %s (0x\w+)(.*)$"
BOX_PIXELS = 8000  # a box of a few text rows; the POST screen has none of its blue


def box_pixels(shot):
    """How many pixels have the boxes' blue background."""
    with Image.open(shot) as image:
        return sum(1 for r, g, b in image.convert("RGB").getdata() if b > 120 and r < 60 and g < 60)


def wait_for_box(board, path, shown=True, seconds=30):
    """Takes screenshots until a box is on the screen (or, with shown False, until none is); returns the last."""
    deadline = time.monotonic() + seconds
    while True:
        shot = board.screenshot(path)
        if (box_pixels(shot) > BOX_PIXELS) == shown:
            return shot
        assert time.monotonic() < deadline, "the box is %s" % ("missing" if shown else "still there")


def keys(board, *names):
    """Presses keys one at a time, as a person types: of keys queued together, a box takes only the first."""
    for name in names:
        board.press(*name.split("+"))
        time.sleep(0.7)


def typed(board, text):
    keys(board, *("shift+" + c.lower() if c.isupper() else c for c in text))


def call(board, name, seconds=60):
    """Waits for the client's log line of a call; its status and the rest of the line."""
    found = board.wait_for_log(CLIENT % re.escape(name), seconds)
    return int(found.group(1), 16), found.group(2).strip()


def test_the_client_s_boxes_answer_keys(boot, tmp_path):
    board = boot(switches=["post-client=run"])
    board.wait_for_log(r"^client: showing MessageBox$")
    wait_for_box(board, tmp_path / "message_box.png")
    keys(board, "right", "ret")
    assert call(board, "MessageBox") == (0, "answer 1"), "Right chose Cancel"

    assert call(board, "InfoBox")[0] == 0
    wait_for_box(board, tmp_path / "info_box.png")
    board.wait_for_log(r"^client: info box gone$")
    wait_for_box(board, tmp_path / "info_box_gone.png", shown=False, seconds=1)

    # Over the POST screen the menu is refused; the boot menu and the booted programs get it.
    status, rest = call(board, "PopupMenu")
    assert status == 0x8000000000000006, rest

    board.wait_for_log(r"^client: showing OptionsBox$")
    wait_for_box(board, tmp_path / "options_box.png")
    keys(board, "right", "right", "ret")
    assert call(board, "OptionsBox") == (0, "answer 2 key 0x0")

    board.wait_for_log(r"^client: progress at 60$")
    wait_for_box(board, tmp_path / "progress_box.png")
    assert call(board, "ProgressBox") == (0, "close 0x0")

    board.wait_for_log(r"^client: showing EditBox$")
    wait_for_box(board, tmp_path / "edit_box.png")
    typed(board, "12a34")
    board.screenshot(tmp_path / "edit_box_typed.png")
    keys(board, "ret", "ret")
    assert call(board, "EditBox") == (0, "pin 1234 name"), "letters never reach the digits field"
    board.wait_for_log(r"^client: done$")
    log = board.log()
    assert re.search(r"^client: GetCursor 0x0 at 2,3$", log, re.MULTILINE)
    assert re.search(r"^client: GetLineAttribute 0x0 0x1F$", log, re.MULTILINE)


def test_the_boxes_go_to_the_override_when_it_is_installed(boot):
    board = boot(switches=["post-client=run", "post-override=on"])
    board.wait_for_log(r"^client: done$")
    log = board.log()
    for line in ("override: MessageBox Board program type 0x12", "override: InfoBox Board program seconds 3",
                 "override: OptionsBox style 0x4 labels 4", "override: ProgressBox action 1 value 0",
                 "override: ProgressBox action 3 value 0", "override: EditBox fields 2",
                 "client: MessageBox 0x0 answer 0", "client: EditBox 0x0 pin  name "):
        assert line in log.splitlines(), line


def test_a_stored_password_is_asked_masked_and_three_wrong_ones_stop(boot, tmp_path):
    board = boot(switches=["password=user:Quor1"])
    board.wait_for_log(r"^debug: Passwords: asking$")
    assert "Quor1" not in board.log(), "the password is never logged"
    wait_for_box(board, tmp_path / "prompt.png")
    typed(board, "wrong")
    board.screenshot(tmp_path / "prompt_typed.png")
    keys(board, "ret", "ret")
    # Lower case matches: the check compares in capitals.
    typed(board, "quor1")
    keys(board, "ret")
    board.wait_for_log(r"^debug: Passwords: login at access level 2$")
    board.wait_for_log(r"^board: driver ready$")

    failing = boot(switches=["password=user:Quor1"])
    failing.wait_for_log(r"^debug: Passwords: asking$")
    wait_for_box(failing, tmp_path / "failing.png")
    for attempt in ("one", "two", "three"):
        typed(failing, attempt)
        keys(failing, "ret")
        if attempt != "three":
            keys(failing, "ret")
    failing.wait_for_log(r"^debug: Passwords: every try failed$")
    failing.screenshot(tmp_path / "stopped.png")
    # The system stays stopped: the driver's start never completes, so nothing boots.
    typed(failing, "quor1")
    keys(failing, "ret")
    assert "board: driver ready" not in failing.log().splitlines()


def test_a_booted_program_gets_the_scrolling_menu(boot, tmp_path, firmware):
    state = tmp_path / "stick"
    put_on_stick(state, "/EFI/BOOT/BOOTX64.EFI", (firmware / "PostClient.efi").read_bytes())
    board = boot(state=state, switches=["timeout=0"])
    assert board.wait_for_log(r"^client: state (\d+)$", 90).group(1) == "7", "started by the boot phase"
    board.wait_for_log(r"^client: showing MessageBox$")
    wait_for_box(board, tmp_path / "booted_message_box.png")
    keys(board, "ret")
    assert call(board, "MessageBox") == (0, "answer 0")
    board.wait_for_log(r"^client: showing PopupMenu$")
    wait_for_box(board, tmp_path / "menu.png")
    keys(board, "down", "down", "down")
    board.screenshot(tmp_path / "menu_moved.png")
    keys(board, "ret")
    assert call(board, "PopupMenu") == (0, "selection 3")
    board.wait_for_log(r"^client: showing OptionsBox$")
    keys(board, "ret")
    assert call(board, "OptionsBox") == (0, "answer 0 key 0x0")
    board.wait_for_log(r"^client: showing EditBox$")
    wait_for_box(board, tmp_path / "booted_edit_box.png")
    keys(board, "ret", "ret")
    assert call(board, "EditBox")[0] == 0
