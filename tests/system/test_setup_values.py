"""Settings changed in the graphical setup, by keyboard and by pointer: controls take their new values, their
dependants are shown, hidden or greyed at once, F10 lists what changed, and after "Ok" and the reset the values are
stored and listed under "Last Modified". Loading the defaults and leaving without saving change nothing stored, and
setup is entered again."""

import re
import time
import uuid

READY = r"^debug: Setup: ready$"
DRAWN = r"^debug: Setup: key \d+ drawn$"
LEFT = r"^debug: Setup: visit (\d+) left"
SETUP_GUID = uuid.UUID("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A")
EVENT_LOG_GUID = uuid.UUID("4034591C-48EA-4CDC-864F-E7CB61CFD0F2")

# Places on the 1024 x 768 screen: the tabs, the rows of a form, the bottom bar's "Last Modified".
TABS = {"Main": (137, 100), "Tuning": (202, 100), "Advanced": (283, 100), "Monitor": (369, 100), "Boot": (438, 100)}
VALUE_X = 600  # the value column of a form's rows
ROW_Y = [143 + 36 * n for n in range(10)]  # the rows of a form, top down
LAST_MODIFIED = (336, 725)
FORM = (0, 120, 840, 590)  # the open form
DIALOG = (150, 130, 874, 640)  # a dialog's panel


def count(board, pattern):
    return len(re.findall(pattern, board.log(), re.MULTILINE))


def wait_count(board, pattern, wanted, seconds=60):
    deadline = time.monotonic() + seconds
    while count(board, pattern) < wanted:
        assert time.monotonic() < deadline, "fewer than %d of %r; the log:\n%s" % (wanted, pattern, board.log())
        time.sleep(0.1)


def keys(board, *names):
    """Presses the keys one after another, each once the setup has drawn the one before."""
    for name in names:
        drawn = count(board, DRAWN)
        board.press(name)
        wait_count(board, DRAWN, drawn + 1)


def click(board, x, y):
    board.click(x, y)
    time.sleep(1)  # a click has no mark in the log: the next passes of the loop have drawn it by now


def open_tab(board, name, shows):
    """Clicks a tab until its form, which shows the text, is open (a click while setup still settles may be lost)."""
    for _ in range(3):
        click(board, *TABS[name])
        text = board.screen_text(FORM)
        if re.search(shows, text):
            return text
    raise AssertionError("the %s tab did not open: %s" % (name, text))


def row_y(board, tmp_path, words):
    """The screen row of the form's line whose prompt begins with the words, found where Tesseract reads them."""
    import os
    import subprocess

    from PIL import Image, ImageOps

    shot = board.screenshot(tmp_path / "find.png")
    with Image.open(shot) as image:
        part = ImageOps.invert(image.crop(FORM).convert("L"))
        part.resize((part.width * 2, part.height * 2)).save(shot)
    read = subprocess.run(["tesseract", str(shot), "stdout", "tsv"], capture_output=True, text=True,
                          env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    found = [line.split("\t") for line in read.stdout.splitlines()[1:]]
    found = [f for f in found if len(f) == 12 and f[11].strip()]
    for i in range(len(found) - len(words) + 1):
        if [f[11] for f in found[i:i + len(words)]] == list(words):
            top, height = int(found[i][7]), int(found[i][9])
            return FORM[1] + (top + height // 2) // 2
    raise AssertionError("no %r on the form: %s" % (words, [f[11] for f in found]))


def enter_setup(board, visit):
    """Presses DEL at the POST screen of the visit-th entry and waits for the setup's first frame."""
    wait_count(board, r"^signal: PostWaitStart ", visit, seconds=90)
    board.press("delete")
    wait_count(board, READY, visit)
    board.wait_for_text(r"(?i)quor setup utility")


def text_brightness(board, tmp_path, box, name):
    """The brightest pixel of a part of the screen (its text): greyed text is darker."""
    from PIL import Image

    with Image.open(board.screenshot(tmp_path / name)) as image:
        return max(max(pixel[:3]) for pixel in image.convert("RGB").crop(box).getdata())


def squash(text):
    return re.sub(r"\s+", " ", text)


def test_changed_values_show_their_dependants_and_last_through_the_reset(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    enter_setup(board, 1)

    # A one-of by keyboard: the power profile's second option shows the turbo row that it hides otherwise.
    assert "Turbo" not in open_tab(board, "Tuning", r"Power profile")
    keys(board, "down", "ret", "down", "ret")
    text = board.wait_for_text(r"Turbo frequencies", seconds=10, box=FORM)
    assert "Maximum performance" in text, text
    board.screenshot(tmp_path / "tuning.png")

    # A greyed row comes back when its condition no longer holds.
    click(board, *TABS["Monitor"])
    prompt = (24, ROW_Y[1] - 10, 200, ROW_Y[1] + 10)
    greyed = text_brightness(board, tmp_path, prompt, "monitor-greyed.png")
    keys(board, "ret", "down", "ret")
    shown = text_brightness(board, tmp_path, prompt, "monitor.png")
    assert greyed + 40 < shown, (greyed, shown)
    # Read from the rows alone: the focused row keeps its band, which Tesseract skips when it reads the whole form.
    assert "Manual" in board.screen_text((0, ROW_Y[0] - 20, 840, ROW_Y[1] + 20))

    # A check box by pointer shows the row that it disables; a number typed into its field.
    click(board, *TABS["Advanced"])
    assert "Serial speed" not in board.screen_text(FORM)
    click(board, 489, ROW_Y[0] + 2)
    board.wait_for_text(r"Serial speed", seconds=10, box=FORM)
    click(board, VALUE_X, ROW_Y[3])
    keys(board, "backspace", "1", "2", "ret")
    board.screenshot(tmp_path / "advanced.png")

    # A string, typed into its field.
    click(board, *TABS["Main"])
    click(board, VALUE_X, ROW_Y[7])
    for key in ("q", "a", "7", "ret"):
        keys(board, key)

    # F10 lists each change as "prompt [old]->[new]".
    keys(board, "f10")
    summary = squash(board.wait_for_text(r"Power profile", seconds=10, box=DIALOG))
    board.screenshot(tmp_path / "summary.png")
    for line in (r"Power profile \[Balanced\] ?-> ?\[Maximum performance\]",
                 r"Fan control \[Automatic\] ?-> ?\[Manual\]",
                 r"Fan spin-up delay \[5\] ?-> ?\[12\]",
                 r"Serial console \[\w+\] ?-> ?\[\w+\]",
                 r"Asset tag \[.{0,2}-> ?\[qa7\]"):
        assert re.search(line, summary), (line, summary)

    # "Ok", which the summary focuses, saves and resets; the next entry finds the values and lists them under "Last
    # Modified".
    board.press("ret")
    wait_count(board, LEFT, 1)
    enter_setup(board, 2)
    click(board, *TABS["Tuning"])
    board.wait_for_text(r"Maximum performance", seconds=10, box=FORM)
    click(board, *LAST_MODIFIED)
    log_page = squash(board.wait_for_text(r"Power profile", seconds=10, box=DIALOG))
    board.screenshot(tmp_path / "last-modified.png")
    assert re.search(r"\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\]", log_page), log_page
    assert re.search(r"Fan spin-up delay \[5\] ?-> ?\[12\]", log_page), log_page
    keys(board, "esc")

    # F5 loads the defaults into the page; leaving without saving keeps what is stored, and the boot phase, with
    # nothing to boot, enters setup again, which shows the stored values.
    keys(board, "f5", "ret")
    assert "Maximum performance" not in board.wait_for_text(r"Balanced", seconds=10, box=FORM)
    board.screenshot(tmp_path / "defaults.png")
    keys(board, "esc")
    board.press("ret")
    wait_count(board, LEFT, 2)
    wait_count(board, READY, 3)
    board.wait_for_text(r"(?i)quor setup utility")
    click(board, *TABS["Tuning"])
    board.wait_for_text(r"Maximum performance", seconds=10, box=FORM)
    board.stop()

    setup = board.variable("Setup", SETUP_GUID)
    assert setup[3] == 1 and setup[4] == 1 and setup[44] == 1, setup[:48].hex()
    assert setup[100:106].decode("utf-16-le") == "qa7", setup[100:132].hex()  # the asset tag
    stored_log = board.variable("BiosEventLog", EVENT_LOG_GUID).decode("utf-16-le").split("\0")
    assert any(line.startswith("Power profile [Balanced]->[Maximum performance]") for line in stored_log), stored_log


def test_a_changed_boot_priority_boots_the_other_disk(boot, tmp_path, firmware):
    from test_boot import STARTED, options_written, second_stick, stick_with_target

    state = stick_with_target(tmp_path, firmware, "priority")
    board = boot(state=state, qemu_args=second_stick(tmp_path, firmware), switches=["timeout=3", "target=halt"])
    first, second = sorted(options_written(board))
    enter_setup(board, 1)
    rows = open_tab(board, "Boot", r"Boot Priorities")
    assert re.search(r"Boot Option #1", rows) and re.search(r"UEFI disk 1.*UEFI disk 2", rows, re.S), rows
    board.screenshot(tmp_path / "boot.png")
    # The first priority, a one-of of the boot options, takes the second disk.
    click(board, VALUE_X, row_y(board, tmp_path, ("Boot", "Option", "#1")))
    keys(board, "down", "ret")
    board.screenshot(tmp_path / "boot-changed.png")
    rows = board.screen_text(FORM)
    assert re.search(r"UEFI disk 2.*UEFI disk 1", rows, re.S), rows  # the rows' values, top down
    # The summary leaves the boot order's rows out (they stand for the boot options, not for settings); its "Ok"
    # saves them.
    keys(board, "f10")
    board.wait_for_text(r"Save configuration", seconds=10, box=DIALOG)
    board.press("ret")
    # After the reset the POST waits its three seconds and boots the option now first.
    wait_count(board, LEFT, 1)
    wait_count(board, STARTED, 1, seconds=90)
    assert re.search(STARTED, board.log(), re.MULTILINE).group(1) == "%04X" % second
    board.stop()
    order = board.variable("BootOrder")
    assert order[:2] == bytes([second & 0xFF, second >> 8]), order.hex()
