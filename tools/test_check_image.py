import struct

import pytest

import check_image

CODE = 0x60000020  # code, execute, read
DATA = 0xC0000040  # initialised data, read, write


def pe(path, sections, entry=0x1000, subsystem=11, reloc=(0x2000, 12)):
    """A PE32+ header with the given (name, address, size, characteristics) sections; no section data."""
    optional = bytearray(240)
    struct.pack_into("<H", optional, 0, 0x20B)
    struct.pack_into("<I", optional, 16, entry)
    struct.pack_into("<II", optional, 32, 0x1000, 0x200)
    struct.pack_into("<H", optional, 68, subsystem)
    struct.pack_into("<I", optional, 108, 16)
    struct.pack_into("<II", optional, 112 + 8 * 5, *reloc)
    table = b"".join(struct.pack("<8sIIIIIIHHI", name.encode(), size, address, 0, 0, 0, 0, 0, 0, flags)
                     for name, address, size, flags in sections)
    header = bytearray(0x40)
    header[:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x40)
    coff = b"PE\0\0" + struct.pack("<HHIIIHH", 0x8664, len(sections), 0, 0, 0, len(optional), 0x22)
    path.write_bytes(bytes(header) + coff + bytes(optional) + table)
    return path


GOOD = [(".text", 0x1000, 0x800, CODE), (".reloc", 0x2000, 12, 0x42000040), (".data", 0x3000, 0x100, DATA)]


def test_accepts_a_well_formed_driver(tmp_path):
    assert check_image.check_pe(pe(tmp_path / "a.efi", GOOD), 11) == []


@pytest.mark.parametrize("what, sections, options, expected", [
    ("writable code", [(".text", 0x1000, 0x800, CODE | 0x80000000)], {}, "both writable and executable"),
    ("unaligned section", GOOD + [(".rela", 0x4010, 8, 0x40000040)], {}, "not page-aligned"),
    ("entry in data", GOOD, {"entry": 0x3000}, "not in an executable section"),
])
def test_refuses_unsafe_layouts(tmp_path, what, sections, options, expected):
    errors = check_image.check_pe(pe(tmp_path / "a.efi", sections, **options), 11)
    assert any(expected in error for error in errors), what


@pytest.mark.parametrize("what, options, subsystem, expected", [
    ("application as driver", {"subsystem": 10}, 11, "subsystem 10, expected 11"),
    ("no relocation directory", {"reloc": (0, 0)}, 11, "base-relocation directory is empty"),
])
def test_refuses_images_the_firmware_would_mishandle(tmp_path, what, options, subsystem, expected):
    with pytest.raises(check_image.ImageError, match=expected):
        check_image.check_pe(pe(tmp_path / "a.efi", GOOD, **options), subsystem)


def test_refuses_truncated_files(tmp_path):
    (tmp_path / "a.efi").write_bytes(b"MZ")
    with pytest.raises(check_image.ImageError):
        check_image.check_pe(tmp_path / "a.efi", 11)


def test_finds_system_calls_and_thread_pointer_accesses():
    listing = """
0000000000001000 <efi_main>:
    1000:      	movq	%rcx, %rdi
0000000000001010 <leak_tls>:
    1010:      	movq	%fs:0x28, %rax
0000000000001020 <exit>:
    1020:      	syscall
0000000000001030 <named_syscall_wrapper>:
    1030:      	callq	0x1000 <efi_main>
"""
    errors = check_image.check_disassembly(listing)
    assert len(errors) == 2
    assert "leak_tls makes an access through %fs" in errors[0]
    assert "exit makes a system call" in errors[1]
