"""Drive security at POST: the board's drives come up locked with the passwords an earlier boot left, the driver
asks for each drive by its connector, Escape and wrong passwords lead to the master password, and every drive is
frozen before the boot option starts. The same boot has the board's platform services, which the driver's
handlers call before the option starts. In setup the tools tab lists the drives by connector and model; a password
set there goes to the drive at once and is asked for at the next start until the tries run out, and a drive that
refuses it is said to have refused."""

import os
import re
import subprocess
import tempfile
import time
from pathlib import Path

from PIL import Image, ImageOps

from board import put_on_stick
from test_setup_values import FORM, click, enter_setup

DRIVE_SWITCHES = ["drives=2", "drive-password=Disk1:Master9", "timeout=0", "platform-devices=on"]


def keys(board, *names):
    """One key at a time, as a person types: the prompt reads one key per poll."""
    for name in names:
        board.press(*name.split("+"))
        time.sleep(0.5)


def wait_for_prompt(board, pattern, path, seconds=60):
    """Reads the prompt box until pattern shows: light text on the box's blue, inverted and enlarged for the reader."""
    wanted = re.compile(pattern)
    deadline = time.monotonic() + seconds
    while True:
        shot = board.screenshot(path)
        with Image.open(shot) as image:
            grey = image.convert("L")
            ImageOps.invert(grey).resize((grey.width * 2, grey.height * 2)).save(path.with_suffix(".read.png"))
        text = subprocess.run(["tesseract", str(path.with_suffix(".read.png")), "stdout"], capture_output=True,
                              text=True).stdout
        if wanted.search(text):
            return text
        assert time.monotonic() < deadline, "no %r in the prompt; it reads:\n%s" % (pattern, text)


TOOLS_TAB = (495, 100)
HDD_SECURITY = (70, 293)  # the tools tab's "HDD Security" row
FIRST_DRIVE = (100, 215)
USER_PASSWORD = (75, 391)  # the drive page's "User password" prompt
# The password dialog's panel with two fields and with three: the reader finds nothing when the dimmed page shows.
PASSWORD_DIALOG = {False: (200, 275, 825, 492), True: (200, 253, 825, 515)}
DIALOG = (232, 234, 792, 534)


def open_drive(board, tmp_path):
    """The tools tab, its HDD Security row and the first drive: the drive list as it reads, and the drive's page."""
    for _ in range(3):
        click(board, *TOOLS_TAB)
        if "HDD Security" in board.screen_text(FORM):
            break
    click(board, *HDD_SECURITY)
    drives = board.wait_for_text(r"QUOR SATA", seconds=30, box=FORM)
    board.screenshot(tmp_path / "drives.png")
    click(board, *FIRST_DRIVE)
    return drives, board.wait_for_text(r"User password", seconds=30, box=FORM)


def word_place(board, word, box, path):
    """The middle of a word on the screen, found where Tesseract reads it within the box."""
    shot = board.screenshot(path)
    with Image.open(shot) as image:
        part = ImageOps.invert(image.crop(box).convert("L"))
        part.resize((part.width * 2, part.height * 2)).save(path.with_suffix(".read.png"))
    read = subprocess.run(["tesseract", str(path.with_suffix(".read.png")), "stdout", "tsv"], capture_output=True,
                          text=True, env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    for line in read.splitlines()[1:]:
        f = line.split("\t")
        if len(f) == 12 and f[11].strip() == word:
            left, top, width, height = (int(v) // 2 for v in f[6:10])
            return box[0] + left + width // 2, box[1] + top + height // 2
    raise AssertionError("no %r in %s: %s" % (word, box, read))


def set_user_password(board, text, current=None):
    """Opens the user password's dialog from its prompt, gives the current password when one is asked for, and
    types the new password twice."""
    click(board, *USER_PASSWORD)
    board.press("ret")
    asked = board.wait_for_text(r"Confirm New Password", seconds=30, box=PASSWORD_DIALOG[current is not None])
    assert ("Current Password" in asked) == (current is not None), asked
    for field in ([current] if current else []) + [text]:
        keys(board, *field)
        board.press("ret")
        time.sleep(0.5)
    keys(board, *text)
    with tempfile.TemporaryDirectory() as folder:
        ok = word_place(board, "Ok", PASSWORD_DIALOG[current is not None], Path(folder) / "ok.png")
    click(board, *ok)


def test_locked_drives_are_asked_for_at_post_and_frozen_before_booting(boot, tmp_path, firmware):
    state = tmp_path / "drives"
    put_on_stick(state, "/EFI/BOOT/BOOTX64.EFI", (firmware / "BootTarget.efi").read_bytes())
    board = boot(state=state, switches=DRIVE_SWITCHES)
    board.wait_for_log(r"^board: drive 0: locked$")
    board.wait_for_log(r"^board: drive 1: locked$")
    log = board.log()
    assert "drive-password=(hidden)" in log and "Disk1" not in log and "Master9" not in log

    # The first drive: three wrong user passwords, then the master password, typed in lower case.
    text = wait_for_prompt(board, r"Enter User password", tmp_path / "user_prompt.png")
    assert re.search(r"P[0O]:QUOR SATA SSD 512GB", text), text
    assert "Press ESC To Enter Master Password" in text
    for attempt in ("one", "two", "three"):
        keys(board, *attempt, "ret")
        board.wait_for_log(r"^board: drive 0: wrong password, try %d$" % ("one two three".split().index(attempt) + 1))
        keys(board, "ret")
    wait_for_prompt(board, r"Enter Master password", tmp_path / "master_prompt.png")
    keys(board, *"master9", "ret")
    board.wait_for_log(r"^board: drive 0: unlocked by master$")

    # The second drive: Escape goes to the master prompt; its user password is still taken after a wrong master.
    wait_for_prompt(board, r"P1:QUOR SATA HDD 2TB", tmp_path / "second_drive.png")
    keys(board, "esc")
    wait_for_prompt(board, r"Enter Master password", tmp_path / "second_master.png")
    keys(board, *"nope", "ret")
    board.wait_for_log(r"^board: drive 1: wrong password, try 1$")
    keys(board, "ret")
    keys(board, *"master9", "ret")
    board.wait_for_log(r"^board: drive 1: unlocked by master$")
    # The prompt runs in a notification: the signals' watchers hear of it once it has returned.
    board.wait_for_log(r"^signal: HddPromptEnd ")
    assert "signal: HddPromptStart " in board.log()

    # Booting freezes both before the option starts.
    board.wait_for_log(r"^board: drive 0: frozen$", 90)
    board.wait_for_log(r"^board: drive 1: frozen$")
    board.wait_for_log(r"^target: started as Boot\w{4}$")
    # Before the image started: the ACPI 2.0 root pointer (36 bytes), the end marker and the SMBIOS entry point
    # went to the legacy region, and the board heard of the boot.
    log = board.log().splitlines()
    for line in ("board: legacy region: copied 36 bytes at offset 0", "board: legacy region: copied 5 bytes at offset 48",
                 "board: legacy region: copied 31 bytes at offset 64", "board: efi boot notify: before"):
        assert line in log, line
    assert "status: type 0x80000002 value 0x3051004 " not in board.log(), "no drive stayed locked"


def test_a_password_set_in_setup_is_asked_for_at_the_next_start_until_the_tries_run_out(boot, tmp_path):
    state = tmp_path / "set_in_setup"
    board = boot(state=state, switches=["drives=1", "timeout=65535"])
    board.wait_for_log(r"^board: drive 0: open$")
    enter_setup(board, 1)
    drives, page = open_drive(board, tmp_path)
    assert re.search(r"P[0O]+:QUOR SATA SSD 512GB", drives), drives
    assert "Master password" in page, page
    set_user_password(board, "quor7")
    board.wait_for_log(r"^board: drive 0: user password set$")
    board.screenshot(tmp_path / "password_set.png")
    # The page shows the drive's new state: its password is set.
    deadline = time.monotonic() + 30
    while "Yes" not in board.screen_text(box=(462, 233, 797, 261)):
        assert time.monotonic() < deadline, "the drive page does not show the password as set"
    # Changing it asks for the current one, which the drive checks before it takes the new one.
    set_user_password(board, "disk9", current="quor7")
    board.wait_for_log(r"^board: drive 0: unlocked by user$")
    deadline = time.monotonic() + 30
    while board.log().count("board: drive 0: user password set") < 2:
        assert time.monotonic() < deadline, board.log()
        time.sleep(0.2)
    for secret in ("quor7", "QUOR7", "disk9", "DISK9"):
        assert secret not in board.log(), secret
    board.stop()

    # The next start finds the drive locked and asks for it: three wrong user passwords and two wrong master
    # passwords use up the drive's five tries, and the drive stays locked.
    board = boot(state=state, switches=["drives=1", "timeout=0"])
    board.wait_for_log(r"^board: drive 0: locked$")
    wait_for_prompt(board, r"Enter User password", tmp_path / "next_start.png")
    for attempt in range(1, 4):
        keys(board, *"wrong", "ret")
        board.wait_for_log(r"^board: drive 0: wrong password, try %d$" % attempt)
        keys(board, "ret")
    wait_for_prompt(board, r"Enter Master password", tmp_path / "next_master.png")
    keys(board, *"wrong", "ret")
    board.wait_for_log(r"^board: drive 0: wrong password, try 4$")
    keys(board, "ret")
    keys(board, *"wrong", "ret")
    board.wait_for_log(r"^board: drive 0: wrong password, try 5$")
    wait_for_prompt(board, r"HDD is Locked", tmp_path / "locked.png")
    keys(board, "ret")
    board.wait_for_log(r"^status: type 0x80000002 value 0x3051004 ")
    assert "unlocked" not in board.log()


def test_a_password_the_drive_refuses_is_said_to_be_refused(boot, tmp_path):
    board = boot(switches=["drives=1,refuse-set", "timeout=65535"])
    board.wait_for_log(r"^board: drive 0: open$")
    enter_setup(board, 1)
    open_drive(board, tmp_path)
    set_user_password(board, "quor7")
    board.wait_for_log(r"^board: drive 0: password refused$")
    text = board.wait_for_text(r"could not be stored", seconds=30, box=DIALOG)
    board.screenshot(tmp_path / "refused.png")
    assert "The password could not be stored." in re.sub(r"\s+", " ", text), text
