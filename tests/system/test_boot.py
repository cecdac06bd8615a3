"""The driver's boot phase on the board: the first option boots after the timeout, BootNext wins once, options
that cannot boot are passed over, the POST hot keys and the operating system's setup request are recognised, and
Debian's boot loaders reach their menus from a FAT stick and from a GPT disk."""

import re
import shutil
import struct
import subprocess
import time
import uuid
from pathlib import Path

import pytest

from board import put_on_stick

GLOBAL = uuid.UUID("8BE4DF61-93CA-11D2-AA0D-00E098032B8C")
STARTED = r"^target: started as Boot(\w{4})$"
GRUB = Path("/usr/lib/grub/x86_64-efi/monolithic/grubx64.efi")
SYSTEMD_BOOT = Path("/usr/lib/systemd/boot/efi/systemd-bootx64.efi")
TARGET = Path(__file__).resolve().parents[2] / "build" / "firmware" / "BootTarget.efi"


def boot_target(firmware):
    return (firmware / "BootTarget.efi").read_bytes()


def stick_with_target(tmp_path, firmware, name):
    """A state folder whose stick holds the boot target as its default boot file."""
    state = tmp_path / name
    put_on_stick(state, "/EFI/BOOT/BOOTX64.EFI", boot_target(firmware))
    return state


def second_stick(tmp_path, firmware):
    """Another FAT stick with the boot target, and the QEMU arguments that attach it."""
    image = tmp_path / "second.img"
    subprocess.run(["mkfs.fat", "-C", "-n", "SECOND", str(image), "8192"], check=True, capture_output=True)
    env = {"MTOOLS_SKIP_CHECK": "1", "PATH": "/usr/bin:/bin"}
    subprocess.run(["mmd", "-i", str(image), "::/EFI", "::/EFI/BOOT"], check=True, capture_output=True, env=env)
    target = tmp_path / "target.efi"
    target.write_bytes(boot_target(firmware))
    subprocess.run(["mcopy", "-i", str(image), str(target), "::/EFI/BOOT/BOOTX64.EFI"], check=True,
                   capture_output=True, env=env)
    return ["-drive", "if=none,id=second,format=raw,file=%s" % image,
            "-device", "usb-storage,bus=xhci.0,drive=second,removable=on"]


def options_written(board):
    """{number: description} of the boot options that the board wrote for its disks."""
    board.wait_for_log(r"^board: boot options written: \d+$")
    return {int(m.group(1), 16): m.group(2) for m in
            re.finditer(r"^board: boot option 0x(\w+): (.*?), nodes", board.log(), re.MULTILINE)}


def load_option(attributes, description, path):
    encoded = (description + "\0").encode("utf-16-le")
    return struct.pack("<IH", attributes, len(path)) + encoded + path


def node(kind, subtype, body=b""):
    return struct.pack("<BBH", kind, subtype, len(body) + 4) + body


END = node(0x7F, 0xFF)


def test_first_option_boots_after_the_timeout_and_the_os_request_is_seen(boot, tmp_path, firmware):
    state = stick_with_target(tmp_path, firmware, "plain")
    board = boot(state=state, switches=["timeout=1", "vars=OsIndications:0100000000000000"])
    stick = next(number for number, text in options_written(board).items() if text.startswith("UEFI disk"))
    board.leave_setup()
    assert board.wait_for_log(STARTED).group(1) == "%04X" % stick
    log = board.log()
    assert "debug: Boot: timeout 10 tenths" in log.splitlines()
    # The operating system's request became boot flow 4 at the driver's entry, and its bit was taken back; the flow
    # opens a page of the board's main formset, so setup is entered before the first option boots.
    assert "debug: Boot: the operating system asks for setup" in log.splitlines()
    assert "debug: Boot: boot flow 4" in log.splitlines()
    assert re.search(r"^debug: Boot: boot flow 4 opens page \d+$", log, re.MULTILINE)
    assert "debug: Boot: POST wait ended, setup 1, boot flow 0" in log.splitlines()
    assert re.search(r"^target: load options of 0 bytes:$", log, re.MULTILINE)
    board.wait_for_log(r"^target: halted$")
    board.stop()
    assert board.variable("OsIndications") == bytes(8)
    # The platform's own menu is not offered.
    assert "board: removed the platform's application option 0x0" in log.splitlines()


def test_boot_next_wins_once_and_a_missing_partition_is_passed_over(boot, tmp_path, firmware):
    state = stick_with_target(tmp_path, firmware, "order")
    qemu = second_stick(tmp_path, firmware)
    # A short hard-drive path to a partition that no disk has.
    missing = node(4, 1, struct.pack("<IQQ", 1, 2048, 4096) + bytes(range(16)) + bytes([2, 2])) + END
    probe = boot(state=state, qemu_args=qemu, switches=["timeout=0"])
    options = options_written(probe)
    probe.stop()
    first, second = sorted(options)
    switches = ["timeout=0", "target=return",
                "vars=BootNext:%s,Boot0030:%s,BootOrder:%s" % (
                    struct.pack("<H", second).hex(), load_option(1, "Missing", missing).hex(),
                    struct.pack("<HHH", 0x30, first, second).hex())]
    board = boot(state=state, qemu_args=qemu, switches=switches)
    # When every option has returned the boot phase enters setup; leaving it starts the next round.
    rounds = r"(?s)(^target: started as Boot\w{4}$.*){5}"
    visits = 0
    deadline = time.monotonic() + 120
    while not re.search(rounds, board.log(), re.MULTILINE):
        assert time.monotonic() < deadline, board.log()
        if board.log().count("debug: Setup: ready") > visits:
            visits += 1
            board.leave_setup()
        time.sleep(0.2)
    started = re.findall(STARTED, board.log(), re.MULTILINE)[:5]
    b1, b2 = "%04X" % first, "%04X" % second
    assert started == [b2, b1, b2, b1, b2], started
    log = board.log()
    assert "debug: Boot: BootNext %s" % b2 in log.splitlines()
    assert "debug: Boot: Boot0030 returned EFI_NOT_FOUND" in log.splitlines()
    # BootNext was deleted before it booted, so the second round starts at the order.
    assert log.count("debug: Boot: BootNext ") == 1


@pytest.mark.parametrize("keys, seen", [
    (("delete",), r"^debug: Boot: setup requested by key 8/0$"),
    (("f2",), r"^debug: Boot: setup requested by key c/0$"),
    (("num_lock", "kp_decimal"), r"^debug: Boot: setup requested by key 0/2e$"),
    (("f8",), r"^debug: Boot: boot menu opens setup$"),
])
def test_post_hot_keys_are_recognised(boot, tmp_path, firmware, keys, seen):
    state = stick_with_target(tmp_path, firmware, "keys")
    board = boot(state=state, switches=["timeout=65535"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    # Ctrl with F2 is no hot key; the wait goes on until a plain key decides.
    board.press("ctrl", "f2")
    board.wait_for_log(r"^debug: Boot: key c/0 shift 8000000[48c]$")
    for key in keys:
        board.press(key)
    board.wait_for_log(seen)
    board.wait_for_log(r"^debug: Boot: entering setup \(state (4|6),")
    log = board.log()
    assert log.count("debug: Boot: setup requested") <= 1
    if keys == ("f8",):
        assert "debug: Boot: boot menu requested" in log.splitlines()
        assert "debug: Boot: entering setup (state 6, boot flow page ffffffff)" in log.splitlines()
        # The boot-device pop-up comes first; Escape boots as the defaults say.
        board.wait_for_text(r"select boot device", box=(232, 230, 792, 470))
        board.press("esc")
    else:
        # Leaving setup without saving goes on to the first option.
        board.leave_setup()
    board.wait_for_log(STARTED)


def test_a_key_option_chord_boots_its_option(boot, tmp_path, firmware):
    state = stick_with_target(tmp_path, firmware, "chord")
    qemu = second_stick(tmp_path, firmware)
    probe = boot(state=state, qemu_args=qemu, switches=["timeout=0"])
    options = options_written(probe)
    probe.stop()
    second = max(options)
    board = boot(state=state, qemu_args=qemu, switches=["timeout=65535", "hotkey=%04X:ctrl:c62" % second])
    board.wait_for_log(r"^board: hotkey Key\w{4} written$")
    board.wait_for_log(r"^signal: PostWaitStart ")
    assert re.search(r"^debug: Boot: \d+ boot options, 0 driver options, 1 hot keys", board.log(), re.MULTILINE)
    board.press("ctrl", "b")
    board.wait_for_log(r"^debug: Boot: hot key for Boot%04X$" % second)
    assert board.wait_for_log(STARTED).group(1) == "%04X" % second


def fat_files(image, offset, files):
    """Copies {path: bytes} onto the FAT file system at byte offset `offset` of the image."""
    env = {"MTOOLS_SKIP_CHECK": "1", "PATH": "/usr/bin:/bin"}
    target = "%s@@%d" % (image, offset)
    made = set()
    for path, data in files.items():
        parts = path.strip("/").split("/")
        for depth in range(1, len(parts)):
            folder = "::/" + "/".join(parts[:depth])
            if folder not in made:
                subprocess.run(["mmd", "-i", target, folder], capture_output=True, env=env)
                made.add(folder)
        source = image.parent / ("file%d" % len(made))
        source.write_bytes(data)
        subprocess.run(["mcopy", "-o", "-i", target, str(source), "::/" + "/".join(parts)], check=True,
                       capture_output=True, env=env)


def loader_files(loader):
    if loader == "grub":
        config = b"set timeout=60\nmenuentry 'Quor test system' {\n  echo booting\n}\n"
        return {"/EFI/BOOT/BOOTX64.EFI": GRUB.read_bytes(), "/EFI/debian/grub.cfg": config}, r"GNU GRUB"
    entry = b"title Quor test system\nefi /EFI/quor/system.efi\n"
    return {"/EFI/BOOT/BOOTX64.EFI": SYSTEMD_BOOT.read_bytes(), "/loader/loader.conf": b"timeout 60\n",
            "/loader/entries/quor.conf": entry, "/EFI/quor/system.efi": TARGET.read_bytes()}, r"Quor test syst"


def gpt_disk(tmp_path, files):
    """A GPT disk of 64 MiB with one EFI system partition from 1 MiB, holding the files."""
    image = tmp_path / "gpt.img"
    with open(image, "wb") as f:
        f.truncate(64 << 20)
    table = "label: gpt\nstart=2048, size=120832, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B\n"
    subprocess.run(["/usr/sbin/sfdisk", "-q", str(image)], input=table, text=True, check=True, capture_output=True)
    subprocess.run(["mformat", "-i", "%s@@%d" % (image, 1 << 20), "-T", "120832", "-h", "64", "-s", "32", "::"],
                   check=True, capture_output=True, env={"MTOOLS_SKIP_CHECK": "1", "PATH": "/usr/bin:/bin"})
    fat_files(image, 1 << 20, files)
    return ["-drive", "if=none,id=gpt,format=raw,file=%s" % image, "-device", "virtio-blk-pci,drive=gpt"]


@pytest.mark.parametrize("loader", ["grub", "systemd-boot"])
@pytest.mark.parametrize("medium", ["stick", "gpt"])
def test_debian_boot_loaders_reach_their_menus(boot, tmp_path, firmware, loader, medium):
    if not GRUB.exists() or not SYSTEMD_BOOT.exists():
        pytest.fail("grub-efi-amd64-bin and systemd-boot-efi are not installed: run ./test")
    files, menu = loader_files(loader)
    state = tmp_path / "loader"
    qemu = []
    if medium == "stick":
        for path, data in files.items():
            put_on_stick(state, path, data)
    else:
        qemu = gpt_disk(tmp_path, files)
    board = boot(state=state, qemu_args=qemu, switches=["timeout=0"])
    if medium == "gpt":
        # The option of the partition is a short path: the partition node, then the file.
        board.wait_for_log(r"^board: boot option 0x\w+: UEFI disk \d partition, nodes 0x4/0x1 0x4/0x4 0x7F/0xFF$")
    board.wait_for_log(r"^debug: Boot: starting image$")
    board.wait_for_text(menu, seconds=90)
    board.screenshot(tmp_path / ("%s-%s.png" % (loader, medium)))


def test_a_usb_class_path_boots_the_default_file_of_a_matching_stick(boot, tmp_path, firmware):
    state = stick_with_target(tmp_path, firmware, "usb")
    # Vendor, product, class, subclass and protocol; 0xFFFF and 0xFF match any device.
    other = node(3, 15, struct.pack("<HHBBB", 0x1234, 0xFFFF, 0xFF, 0xFF, 0xFF)) + END
    any_usb = node(3, 15, struct.pack("<HHBBB", 0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF)) + END
    switches = ["timeout=0", "vars=Boot0031:%s,Boot0032:%s,BootOrder:%s" % (
        load_option(1, "Other vendor", other).hex(), load_option(1, "Any USB", any_usb).hex(),
        struct.pack("<HH", 0x31, 0x32).hex())]
    board = boot(state=state, switches=switches)
    assert board.wait_for_log(STARTED).group(1) == "0032"
    assert "debug: Boot: Boot0031 returned EFI_NOT_FOUND" in board.log().splitlines()
