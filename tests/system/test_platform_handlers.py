"""The platform's handlers as setup shows them: a boot option on a partition of a SATA drive is named by the drive's
connector and model; loading the defaults fills the security devices page from the board's secure-boot keys and its
TPM; every save counts one more settings update, and the reset that ends setup first turns off the drives'
software settings preservation. A reset that the platform asks for is carried out at POST."""

import re
import struct
import subprocess
import time
import uuid

import launch
from test_setup_values import FORM, click, enter_setup, keys, open_tab, squash, wait_count

TOOLS_TAB = (495, 100)
SECURITY_DEVICES = (80, 257)  # the tools tab's "Security devices" row
LEFT = r"^debug: Setup: visit (\d+) left"
UPDATE_COUNT_GUID = uuid.UUID("81C76078-BFDE-4368-9790-570914C01A65")
PARTITION_START = 2048  # sectors
PARTITION_SECTORS = 65536


def partitioned_ssd(state):
    """The SATA SSD of launch.py, with an MBR partition that holds a FAT file system: the board writes a boot option
    with a short hard-drive path for it."""
    state.mkdir(parents=True, exist_ok=True)
    name, size = launch.SATA_DRIVES[0][:2]
    image = state / name
    with open(image, "wb") as f:
        f.truncate(size)
    volume = state / "partition.img"
    subprocess.run(["mkfs.fat", "-C", "-n", "SSDPART", str(volume), str(PARTITION_SECTORS // 2)], check=True,
                   capture_output=True)
    entry = struct.pack("<B3sB3sII", 0, b"\0\0\0", 0x0C, b"\0\0\0", PARTITION_START, PARTITION_SECTORS)
    with open(image, "r+b") as f:
        f.seek(440)
        f.write(struct.pack("<IH", 0x51C0D15C, 0) + entry + bytes(48) + b"\x55\xaa")
        f.seek(PARTITION_START * 512)
        f.write(volume.read_bytes())
    volume.unlink()


def test_drive_names_secure_boot_and_tpm_rows_and_the_update_count_follow_the_board(boot, tmp_path):
    state = tmp_path / "platform"
    partitioned_ssd(state)
    board = boot(state=state, switches=["timeout=65535", "platform-devices=on"], qemu_args=launch.sata_arguments(state))
    option = board.wait_for_log(r"^board: boot option 0x\w+: (UEFI disk \d partition), nodes").group(1)
    enter_setup(board, 1)
    log = board.log().splitlines()
    # The POST's hot-key checks call the board's own, and the fixed-disk loader is prepared before setup.
    assert "board: board keys checked with 0" in log, board.log()
    assert "board: fixed-disk loader: prepared" in log, board.log()

    # The option on the SSD's partition has the drive's connector and model in its name (the row shows its start).
    rows = squash(open_tab(board, "Boot", r"Boot Priorities"))
    board.screenshot(tmp_path / "boot.png")
    assert re.search(re.escape(option) + r" \(SATA6G_1: QUOR", rows), rows

    # Loading the defaults reads the key variables and the TPM's record into the page. The platform takes no key
    # variable that is not signed, so the board has only their defaults, and the keys read as not installed.
    keys(board, "f5", "ret")
    click(board, *TOOLS_TAB)
    click(board, *SECURITY_DEVICES)
    board.wait_for_text(r"TPM family", seconds=30, box=FORM)
    board.screenshot(tmp_path / "security_devices.png")
    # The rows' values, top down: secure boot, key mode, the platform key, the key exchange keys, the allowed
    # signatures; past the TPM's subtitle the device found, the TPM enabled and its family, which the board's
    # record gives (their defaults are off and none).
    values = [squash(board.screen_text(box=(462, y - 14, 797, y + 14))).strip() for y in (283, 319, 427, 463, 499)]
    assert values[:2] == ["Not installed", "Not installed"] and values[4] == "TPM 2.0", values
    assert all(re.search(r"(?i)\bon$", v) for v in values[2:4]), values  # the switch, then its word

    # Each save counts one more settings update.
    keys(board, "f10")
    board.wait_for_text(r"Save configuration", seconds=10, box=(150, 130, 874, 640))
    board.press("ret")
    wait_count(board, LEFT, 1)
    # The board's ATA drive has security enabled: the reset that ends setup is preceded by SET FEATURES.
    board.wait_for_log(r"^board: ata command 0xEF features 0x90 count 6$")
    board.stop()
    assert board.variable("SetUpdateCountVar", UPDATE_COUNT_GUID) == struct.pack("<I", 1)


def test_a_reset_the_platform_asks_for_is_carried_out_at_post(boot):
    # The board asks again on every start, so the machine resets as soon as the driver has loaded, start after
    # start, and never reaches MainStart.
    board = boot(switches=["platform-devices=on", "reset-request=warm", "timeout=65535"])
    deadline = time.monotonic() + 120
    while board.log().count("board: launcher started") < 3:
        assert time.monotonic() < deadline, board.log()
        time.sleep(0.5)
    assert "board: calling MainStart" not in board.log()
