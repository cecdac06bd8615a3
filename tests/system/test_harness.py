"""The harness's readers and the launch script's checks, which need no running machine."""

import struct
import subprocess
import sys
import uuid

import pytest

import variable_store
from board import LAUNCH, PYTHON, Board, put_on_stick

VENDOR = uuid.UUID("DA33CED2-B879-4C10-9684-849DB65F39B4")


def record(name, data, state=variable_store.VAR_ADDED, guid=VENDOR, attributes=7):
    encoded = (name + "\0").encode("utf-16-le")
    header = struct.pack("<HBBIQ16sIII16s", 0x55AA, state, 0, attributes, 0, bytes(16), 0, len(encoded), len(data),
                         guid.bytes_le)
    body = header + encoded + data
    return body + bytes(-len(body) % 4)


def store(*records, size=0x1000):
    volume = bytearray(72)
    volume[16:32] = variable_store.NV_DATA_VOLUME.bytes_le
    volume[40:44] = b"_FVH"
    struct.pack_into("<H", volume, 48, 72)
    body = b"".join(records)
    header = variable_store.AUTHENTICATED_STORE.bytes_le + struct.pack("<IBBHI", size, 0x5A, 0xFE, 0, 0)
    image = bytes(volume) + header + body
    return image + b"\xff" * (72 + size - len(image))


def test_reads_live_variables_and_skips_dead_ones():
    image = store(
        record("Timeout", b"\x05\x00", state=variable_store.VAR_ADDED & 0xFD),  # deleted
        record("Timeout", b"\x03\x00"),
        record("Lang", b"old", state=variable_store.VAR_ADDED & variable_store.VAR_IN_DELETED_TRANSITION),
        record("Lang", b"new"),
        record("Half", b"kept", state=variable_store.VAR_ADDED & variable_store.VAR_IN_DELETED_TRANSITION),
        record("Boot0000", b"\x01" * 7, guid=variable_store.GLOBAL),
    )
    found = variable_store.read_variables(image)
    assert {k: v.data for k, v in found.items()} == {
        ("Timeout", VENDOR): b"\x03\x00",
        ("Lang", VENDOR): b"new",
        ("Half", VENDOR): b"kept",
        ("Boot0000", variable_store.GLOBAL): b"\x01" * 7,
    }
    assert found[("Timeout", VENDOR)].attributes == 7


def test_refuses_damaged_stores():
    good = store(record("A", b"x"))
    not_a_volume = b"\0" * len(good)
    other_volume = bytearray(good)
    other_volume[16] ^= 1
    overlong = bytearray(store(record("A", b"x")))
    struct.pack_into("<I", overlong, 72 + 28 + 40, 0x10000)  # data size past the store
    for image in (not_a_volume, bytes(other_volume), bytes(overlong), good[:50]):
        with pytest.raises(variable_store.StoreError):
            variable_store.read_variables(image)


def test_reads_the_platform_template():
    assert variable_store.read_variable_file("/usr/share/OVMF/OVMF_VARS_4M.fd") == {}


def test_reads_the_stick(tmp_path):
    image = tmp_path / "usb.img"
    subprocess.run(["mkfs.fat", "-C", str(image), "4096"], check=True, capture_output=True)
    (tmp_path / "hello.txt").write_bytes(b"hello")
    board = Board.__new__(Board)
    board.state = tmp_path
    assert board.stick_files() == {}
    subprocess.run(["mcopy", "-i", str(image), str(tmp_path / "hello.txt"), "::/HELLO.TXT"], check=True)
    subprocess.run(["mmd", "-i", str(image), "::/EFI"], check=True)
    subprocess.run(["mcopy", "-i", str(image), str(tmp_path / "hello.txt"), "::/EFI/BOOT.TXT"], check=True)
    assert board.stick_files() == {"/HELLO.TXT": b"hello", "/EFI/BOOT.TXT": b"hello"}


def test_puts_files_on_the_stick_of_a_new_state(tmp_path):
    put_on_stick(tmp_path, "/EFI/BOOT/BOOTX64.EFI", b"MZ image")
    put_on_stick(tmp_path, "/EFI/BOOT/BOOTX64.EFI", b"MZ newer")
    put_on_stick(tmp_path, "notes.txt", b"")
    board = Board.__new__(Board)
    board.state = tmp_path
    assert board.stick_files() == {"/EFI/BOOT/BOOTX64.EFI": b"MZ newer", "/notes.txt": b""}
    assert (tmp_path / "vars.fd").exists()


@pytest.mark.parametrize("switch", ["novalue", "KEY=two words", "=x", 'KEY="quoted"', "KEY=caf\u00e9"])
def test_launch_refuses_malformed_switches(tmp_path, switch):
    (tmp_path / "fw").mkdir()
    (tmp_path / "fw" / "QuorBoard.efi").write_bytes(b"")
    run = subprocess.run([PYTHON, str(LAUNCH), "--headless", "--qmp", str(tmp_path / "q"), "--state",
                          str(tmp_path / "state"), "--firmware", str(tmp_path / "fw"), "--board", switch],
                         capture_output=True, text=True, timeout=30)
    assert run.returncode == 2 and "KEY=VALUE" in run.stderr


def test_launch_creates_missing_state_and_keeps_existing(tmp_path):
    sys.path.insert(0, str(LAUNCH.parent))
    import launch

    state = tmp_path / "state"
    launch.create_missing_state(state)
    assert (state / "vars.fd").read_bytes() == launch.FIRMWARE_VARS.read_bytes()
    assert (state / "flash.bin").stat().st_size == launch.FLASH_BYTES
    assert subprocess.run(["mdir", "-i", str(state / "usb.img"), "::/"], capture_output=True).returncode == 0
    (state / "vars.fd").write_bytes(b"kept")
    (state / "debug.log").write_text("earlier run\n")
    launch.create_missing_state(state)
    assert (state / "vars.fd").read_bytes() == b"kept"
    assert (state / "debug.log").read_text() == "earlier run\n"
