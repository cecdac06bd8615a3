"""Drive security at POST: the board's drives come up locked with the passwords an earlier boot left, the driver
asks for each drive by its connector, Escape and wrong passwords lead to the master password, and every drive is
frozen before the boot option starts. The same boot has the board's platform services, which the driver's
handlers call before the option starts."""

import re
import subprocess
import time

from PIL import Image, ImageOps

from board import put_on_stick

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
