"""Legacy (BBS) boot on the board's simulated Legacy BIOS (`--board legacy=on`): the legacy options take their
place in the boot order with their devices named, each boot sets the BIOS's boot priorities from LegacyDevOrder,
the rest of a group is tried when a device does not start, and a changed order reaches the BIOS at the next boot."""

import re
import struct
import uuid

LEGACY_ORDER = uuid.UUID("A56074DB-65FE-45F7-BD21-2D2BDD8E9652")
HARD_DISK, CD_ROM, NETWORK = 2, 3, 6


def group(kind, *devices):
    return struct.pack("<IH", kind, 2 + 2 * len(devices)) + struct.pack("<%dH" % len(devices), *devices)


def bios_boots(log):
    """(type, first device, priorities) of each LegacyBoot the BIOS logged, in order."""
    return re.findall(r"^board: legacy boot ([\w/ ]+): device (\d+), priorities (.*)$", log, re.MULTILINE)


def test_legacy_options_boot_through_the_bios_in_the_order_saved(boot, tmp_path):
    state = tmp_path / "legacy"
    switches = ["legacy=on", "timeout=0", "target=return"]
    board = boot(state=state, switches=switches)
    board.wait_for_log(r"^board: legacy boot network: .*$")
    log = board.log()
    options = dict(re.findall(r"^board: legacy option 0x(\w+): (.*)$", log, re.MULTILINE))
    assert sorted(options.values()) == ["CD/DVD Drive", "Hard Drive", "Network"], options
    disks = "%04X" % int(next(n for n, text in options.items() if text == "Hard Drive"), 16)

    # The driver names each device from its BBS entry: the description, else its path's last messaging node and
    # its type.
    named = dict(re.findall(r'^debug: Boot: Boot\w{4} legacy device (\d) "(.*)"$', log, re.MULTILINE))
    assert named == {"0": "QEMU HARDDISK QM00001", "1": "SATA 0 HDD", "2": "USB 3 HDD",
                     "3": "USB SATA Device 5 CD/DVD ROM", "4": "Mac: 525400123456 Embedded Network"}, named

    # The hard-disk option boots with the whole order's groups prioritised from its own on; when a device does not
    # start, the BIOS is asked again once for each further device of the group, then the next option follows.
    boots = bios_boots(log)
    assert boots[:5] == [("hard disk", "0", "0:0x0 1:0x1 2:0x2 3:0x3 4:0x4")] * 3 + [
        ("cd/dvd", "3", "0:0xFFFE 1:0xFFFE 2:0xFFFE 3:0x0 4:0x1"),
        ("network", "4", "0:0xFFFE 1:0xFFFE 2:0xFFFE 3:0xFFFE 4:0x0")], boots
    assert re.search(r'^debug: Boot: Boot%s "Hard Drive"$' % disks, log, re.MULTILINE)
    board.stop()

    # The options stay in the boot order, and the groups in LegacyDevOrder, one per option.
    order = struct.unpack("<%dH" % (len(board.variable("BootOrder")) // 2), board.variable("BootOrder"))
    assert {int(n, 16) for n in options} <= set(order), order
    assert board.variable("LegacyDevOrder", LEGACY_ORDER) == (
        group(HARD_DISK, 0, 1, 2) + group(CD_ROM, 3) + group(NETWORK, 4))

    # The hard disks reordered, as a save in setup stores them: the BIOS sees the new priorities at the next boot.
    changed = group(HARD_DISK, 2, 0, 1) + group(CD_ROM, 3) + group(NETWORK, 4)
    board = boot(state=state, switches=switches + ["legacy-order=" + changed.hex()])
    board.wait_for_log(r"^board: legacy boot cd/dvd: .*$")
    assert bios_boots(board.log())[0] == ("hard disk", "2", "0:0x1 1:0x2 2:0x0 3:0x3 4:0x4")
