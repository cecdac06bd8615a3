"""The reference board boots, loads the driver from its volume through the platform's dispatcher, and finds what
the driver installs; a volume whose setup data is missing or damaged leaves nothing installed."""

import re
import uuid

import pytest

import board_image
import firmware_volume as fv

SETUP_DATA = "FE612B72-203C-47B1-8560-A66D946EB371"
DRIVER_FILE = "F4F60E39-B6F8-47E3-A12F-5986EBE3E4F8"
READY = r"^board: driver (ready|not ready)$"
POST_HINT = r"Please press DEL or F2 to enter UEFI BIOS setting"
DEFAULTS_STORE = uuid.UUID("4599D26F-1A11-49B8-B91F-858745CFF824")
SETUP = uuid.UUID("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A")
PASSWORDS = uuid.UUID("C811FA38-42C8-4579-A9BB-60E94EDDFB34")
IDE_SECURITY = uuid.UUID("3DD0DE67-02D7-4129-914A-9F377CC34B0D")


def test_driver_is_dispatched_from_the_volume_and_found(boot, tmp_path):
    # The POST wait lasts until a key decides, so that the POST screen is still there to be read.
    board = boot(switches=["fan=slow", "fault=none", "timeout=65535"])
    assert board.wait_for_log(READY).group(1) == "ready", board.log()
    log = board.log()
    for line in ("board: switch fan=slow", "board: switch fault=none", "board: console control: ok",
                 "board: key code: ok", "board: variable overlay: ok", "board: status code log: ok",
                 "board: signal log: ok", "board: found PostServicesProtocol on 1 handle",
                 "board: found LogoStatusProtocol on 1 handle"):
        assert line in log.splitlines(), line
    assert re.search(r"^board: board volume of \d+ bytes, dispatch 0x0$", log, re.MULTILINE)
    # The driver's debug lines arrive as debug codes: it registered its strings from its own resources, reads
    # them back, and loaded its setup data and caches.
    assert "debug: Strings: EFI_SUCCESS" in log.splitlines(), log
    assert 'debug: Strings: title "Quor Setup Utility"' in log.splitlines(), log
    assert re.search(r"^debug: Setup data: \d+ pages, \d+ variables; variable cache loaded$", log, re.MULTILINE)
    # The engine is the form browser: the platform's own is taken away first.
    assert "debug: Form browser: removing another EFI_SUCCESS, installing the engine's EFI_SUCCESS" in log.splitlines()
    # The platform reports loading and starting the driver; the status code log hears both.
    assert re.search(r"^status: type 0x1 value 0x3040002 ", log, re.MULTILINE)
    assert re.search(r"^status: type 0x1 value 0x3040003 ", log, re.MULTILINE)

    # The USB tablet is the absolute pointer that the harness moves and clicks.
    board.click(100, 200)
    mice = board.qmp.command("query-mice")
    assert any(m["absolute"] and "Tablet" in m["name"] for m in mice), mice

    board.wait_for_text(POST_HINT)
    board.screenshot(tmp_path / "ready.png")
    # The launcher hands over to the driver's boot phase.
    board.wait_for_log(r"^board: calling MainStart$")


def volume_firmware(tmp_path, firmware, freeforms):
    """A firmware folder whose board image carries the driver with the given freeform sections."""
    driver = (firmware / "QuorSetup.efi").read_bytes()
    volume = fv.driver_volume(DRIVER_FILE, driver, "QuorSetup", True, freeforms)
    folder = tmp_path / "firmware"
    folder.mkdir()
    (folder / "QuorBoard.efi").write_bytes(board_image.board_image((firmware / "launcher.efi").read_bytes(), volume))
    return folder


def damaged_setup_data(firmware):
    """The built setup-data image with every table offset of its header pointing far past its end."""
    volume = (firmware / "QuorSetup.fv").read_bytes()
    # The GUID also stands elsewhere in the volume: the setup data is the freeform section (type 0x18) that it names.
    guid = uuid.UUID(SETUP_DATA).bytes_le
    starts = [m.start() for m in re.finditer(re.escape(guid), volume)]
    sections = [at for at in starts if volume[at - 1] == 0x18]
    assert sections, "the setup data is a freeform section"
    at = sections[0]
    size = int.from_bytes(volume[at - 4:at - 1], "little")
    damaged = bytearray(volume[at + 16:at - 4 + size])
    for offset in range(40, 68, 4):
        damaged[offset:offset + 4] = (0x7FFFFFF0).to_bytes(4, "little")
    return bytes(damaged)


@pytest.mark.parametrize("case", ["no setup data", "damaged setup data"])
def test_volume_without_sound_setup_data_leaves_nothing_installed(boot, tmp_path, firmware, case):
    freeforms = [] if case == "no setup data" else [(SETUP_DATA, damaged_setup_data(firmware))]
    board = boot(firmware_dir=volume_firmware(tmp_path, firmware, freeforms))
    assert board.wait_for_log(READY).group(1) == "not ready", board.log()
    log = board.log().splitlines()
    assert "board: missing PostServicesProtocol" in log
    assert "board: missing LogoStatusProtocol" in log
    assert ("debug: Setup data: no section (EFI_NOT_FOUND)" if case == "no setup data"
            else "debug: Setup data: refused (EFI_VOLUME_CORRUPTED)") in log
    assert any(re.match(r"board: board volume of \d+ bytes, dispatch 0x0$", line) for line in log)


def test_state_is_kept_from_run_to_run(boot, tmp_path):
    state = tmp_path / "kept"
    first = boot(state=state)
    first.wait_for_log(READY)
    first.stop()
    stored = first.variables()
    assert ("BootOrder", uuid.UUID("8BE4DF61-93CA-11D2-AA0D-00E098032B8C")) in stored
    assert first.stick_files() == {}

    second = boot(state=state, switches=["run=two"])
    second.wait_for_log(READY)
    # The log keeps the first run's lines; the board reads only this run's.
    assert second.log().splitlines()[0] == "board: launcher started"
    assert "board: switch run=two" in second.log().splitlines()
    assert (state / "debug.log").read_text().count("board: launcher started") == 2


def test_first_boot_seeds_the_defaults_at_full_size_and_the_second_nothing(boot, tmp_path):
    state = tmp_path / "fresh"
    first = boot(state=state)
    assert first.wait_for_log(READY).group(1) == "ready", first.log()
    carried = first.wait_for_log(r"^board: nvram defaults: (\d+) carried, (\d+) written, (\d+) failed$")
    # The platform has a Timeout of its own already; everything else is new on a fresh store.
    assert int(carried.group(1)) >= 6 and int(carried.group(2)) == int(carried.group(1)) - 1, carried.group(0)
    assert carried.group(3) == "0"
    log = first.log()
    first.stop()
    stored = first.variables()
    non_volatile = {("StdDefaults", DEFAULTS_STORE): (3, None), ("MfgDefaults", DEFAULTS_STORE): (3, None),
                    ("Setup", SETUP): (7, 452), ("QelZebSetup", PASSWORDS): (3, 81)}
    for key, (attributes, size) in non_volatile.items():
        assert key in stored, key
        assert stored[key].attributes & 0x7 == attributes, key
        assert size is None or len(stored[key].data) == size, key
        assert "board: seeded %s " % key[0] in log, key
    std = stored[("StdDefaults", DEFAULTS_STORE)].data
    assert std[:4] == b"NVAR" and b"Setup\0" in std
    built = first.firmware.parent / "efi" / "generated" / "boards" / "qemu" / "forms" / "std_defaults.bin"
    if built.exists():
        assert std == built.read_bytes()
    # IDESecDev lives for one boot only (boot-service access, not non-volatile), so every boot seeds it.
    volatile = "board: seeded IDESecDev 3DD0DE67-02D7-4129-914A-9F377CC34B0D attributes 0x2, 146 bytes"
    assert volatile in log.splitlines()

    second = boot(state=state)
    second.wait_for_log(READY)
    assert second.wait_for_log(r"^board: nvram defaults: .*$").group(0).endswith(" 1 written, 0 failed")
    assert [line for line in second.log().splitlines() if line.startswith("board: seeded")] == [volatile]


def test_screen_starts_at_1024x768_the_first_mode_of_its_width(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    assert board.wait_for_log(READY).group(1) == "ready", board.log()
    log = board.log().splitlines()
    assert "board: graphics modes: ok" in log
    screen = board.wait_for_log(r"^board: screen (\d+x\d+) in mode (\d+), first 1024 wide: (\d+x\d+) in mode (\d+)$")
    assert screen.group(1) == screen.group(3) == "1024x768" and screen.group(2) == screen.group(4), screen.group(0)
    board.wait_for_text(POST_HINT)
    board.screenshot(tmp_path / "screen.png")
    assert board.screen_size() == (1024, 768)
