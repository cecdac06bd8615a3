"""Checks the volume's bytes with a reader written from the layout, not from the generator."""

import struct
import subprocess
import sys
import uuid
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
import firmware_volume as fv  # noqa: E402

DRIVER = "6E1AB4F0-6C4A-4F59-9D5E-9E8B1B3D2C11"
SETUP_DATA = "FE612B72-203C-47B1-8560-A66D946EB371"


def parse_volume(image):
    """Returns the list of (offset, name, type, state, sections) of the volume's files, checking the header."""
    zero, fs, length, sig, attrs, hlen, checksum, ext, _, rev = struct.unpack_from("<16s16sQ4sIHHHBB", image)
    assert zero == bytes(16)
    assert uuid.UUID(bytes_le=fs) == fv.FFS2_GUID
    assert sig == b"_FVH" and rev == 2 and ext == 0
    assert length == len(image)
    assert sum(struct.unpack_from("<%dH" % (hlen // 2), image)) & 0xFFFF == 0
    blocks, block_size, end0, end1 = struct.unpack_from("<IIII", image, 56)
    assert blocks * block_size == length and (end0, end1) == (0, 0)
    assert attrs & fv.FVB2_ERASE_POLARITY
    files = []
    offset = hlen
    while offset + 24 <= length:
        offset = (offset + 7) & ~7
        header = image[offset:offset + 24]
        if header == b"\xff" * 24:
            assert set(image[offset:]) == {0xFF}, "free space must be erased"
            break
        size = int.from_bytes(header[20:23], "little")
        zeroed = bytearray(header)
        zeroed[17] = 0
        zeroed[23] = 0
        assert sum(zeroed) & 0xFF == 0, "header checksum"
        assert header[17] == 0xAA
        body = image[offset + 24:offset + size]
        # A raw file has no sections: its bytes are its contents.
        files.append((offset, uuid.UUID(bytes_le=header[:16]), header[18], header[23],
                      body if header[18] == fv.FILE_RAW else parse_sections(body)))
        offset += size
    return files


def parse_sections(data):
    """Sections as a reader walks them: each 4-byte aligned, and every byte up to the end belongs to one."""
    sections = []
    offset = 0
    while offset < len(data):
        offset = (offset + 3) & ~3
        assert offset + 4 <= len(data), "bytes after the last section"
        word = int.from_bytes(data[offset:offset + 4], "little")
        size, kind, start = word & 0xFFFFFF, word >> 24, offset + 4
        if size == 0xFFFFFF:
            size, start = int.from_bytes(data[offset + 4:offset + 8], "little"), offset + 8
        assert size >= start - offset and offset + size <= len(data)
        sections.append((kind, data[start:offset + size]))
        offset += size
    return sections


def test_driver_file_holds_its_sections_in_order():
    pe = b"MZ" + bytes(range(251))  # odd length, so the next section needs padding
    setup = b"\x01\x02\x03"
    image = fv.driver_volume(DRIVER, pe, "QuorSetup", True, [(SETUP_DATA, setup)], [b"raw!"])
    [(offset, name, kind, state, sections)] = parse_volume(image)
    assert offset % 8 == 0 and name == uuid.UUID(DRIVER) and kind == fv.FILE_DRIVER
    assert state == 0xF8, "header and data valid, stored inverted"
    assert sections == [
        (0x10, pe),
        (0x13, bytes([0x06, 0x08])),
        (0x15, "QuorSetup\0".encode("utf-16-le")),
        (0x18, uuid.UUID(SETUP_DATA).bytes_le + setup),
        (0x19, b"raw!"),
    ]


def test_raw_files_follow_the_driver_with_their_bytes_as_they_are():
    defaults = uuid.uuid4()
    image = fv.driver_volume(DRIVER, b"MZ", None, False, raw_files=[(str(defaults), b"QNVD\x00")])
    [driver, raw] = parse_volume(image)
    assert driver[1] == uuid.UUID(DRIVER) and raw[1] == defaults and raw[2] == fv.FILE_RAW
    assert raw[4] == b"QNVD\x00"


def test_section_files_follow_the_raw_files_and_are_read_by_section():
    sign_on = "A59A0056-3341-44B5-9C9C-6D76F7673817"
    subtype = "2EBE0275-6458-4AF9-91ED-D3F4EDB100AA"
    logo = "7BB28B99-61BB-11D5-9A5D-0090273FC14D"
    image = fv.driver_volume(DRIVER, b"MZ", raw_files=[(SETUP_DATA, b"defaults")],
                             section_files=[(logo, [fv.raw_section(b"BMxyz")]),
                                            (sign_on, [fv.freeform_section(subtype, b"$SGN$")])])
    files = parse_volume(image)
    assert [(name, kind) for _, name, kind, _, _ in files[1:]] == [
        (uuid.UUID(SETUP_DATA), fv.FILE_RAW), (uuid.UUID(logo), fv.FILE_FREEFORM),
        (uuid.UUID(sign_on), fv.FILE_FREEFORM)]
    assert files[2][4] == [(0x19, b"BMxyz")]
    assert files[3][4] == [(0x18, uuid.UUID(subtype).bytes_le + b"$SGN$")]


@pytest.mark.parametrize("last_length", [1, 2, 3, 4])
def test_file_ends_with_its_last_section(last_length):
    image = fv.driver_volume(DRIVER, b"MZ", None, False, [(SETUP_DATA, bytes(last_length))])
    [(offset, _, _, _, sections)] = parse_volume(image)
    size = int.from_bytes(image[offset + 20:offset + 23], "little")
    assert size == 24 + 8 + 4 + 16 + last_length  # header, PE32 section padded to 8, freeform section
    assert sections[-1] == (0x18, uuid.UUID(SETUP_DATA).bytes_le + bytes(last_length))


def test_files_start_eight_byte_aligned():
    files = [fv.ffs_file(uuid.uuid4(), fv.FILE_FREEFORM, [fv.raw_section(bytes(n))]) for n in (1, 6, 13)]
    parsed = parse_volume(fv.volume(files))
    assert [len(p[4][0][1]) for p in parsed] == [1, 6, 13]
    assert all(p[0] % 8 == 0 for p in parsed)


def test_large_section_takes_the_extended_size():
    body = bytes(0x1000000)
    s = fv.raw_section(body)
    assert s[:4] == b"\xff\xff\xff\x19" and int.from_bytes(s[4:8], "little") == len(body) + 8
    assert parse_sections(s) == [(0x19, body)]


def test_file_too_large_is_refused():
    with pytest.raises(ValueError):
        fv.ffs_file(uuid.uuid4(), fv.FILE_RAW, [fv.raw_section(bytes(0x1000000))])


def test_command_line(tmp_path):
    (tmp_path / "driver.efi").write_bytes(b"MZ" + bytes(100))
    (tmp_path / "setup.bin").write_bytes(b"image")
    out = tmp_path / "volume.fv"
    script = str(Path(fv.__file__))
    run = [sys.executable, script, "--output", str(out), "--name", DRIVER, "--pe32", str(tmp_path / "driver.efi"),
           "--ui", "QuorSetup", "--depex-true"]
    assert subprocess.run(run + ["--freeform", "%s=%s" % (SETUP_DATA, tmp_path / "setup.bin")]).returncode == 0
    [(_, _, _, _, sections)] = parse_volume(out.read_bytes())
    assert [k for k, _ in sections] == [0x10, 0x13, 0x15, 0x18]

    bad = [
        ["--freeform", "no-equals-sign"],
        ["--freeform", "not-a-guid=%s" % (tmp_path / "setup.bin")],
        ["--freeform", "%s=%s" % (SETUP_DATA, tmp_path / "missing.bin")],
    ]
    for extra in bad:
        result = subprocess.run(run + extra, capture_output=True, text=True)
        assert result.returncode != 0 and result.stderr, extra


def test_board_image_carries_the_volume_page_aligned():
    import board_image

    launcher = b"MZ" + bytes(5000)
    volume = fv.driver_volume(DRIVER, b"MZ", "QuorSetup")
    image = board_image.board_image(launcher, volume)
    magic, offset, length = struct.unpack("<8sII", image[-16:])
    assert magic == b"QUORFV\0\0" and offset == 8192 and length == len(volume)
    assert image[:len(launcher)] == launcher and image[offset:offset + length] == volume
    assert len(image) == offset + length + 16
    for bad_launcher, bad_volume in ((b"XX" + bytes(10), volume), (launcher, b"\xff" * 4096)):
        with pytest.raises(ValueError):
            board_image.board_image(bad_launcher, bad_volume)
