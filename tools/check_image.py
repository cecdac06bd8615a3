#!/usr/bin/python3
"""Checks a converted UEFI image and the ELF file it came from.

Fails when a section is both writable and executable, when the code makes a system call or reads through %fs
(neither exists under UEFI), when a relocation is one that the image's start cannot apply, when a section of the
ELF file would be lost in the conversion, or when the PE32+ headers are not what the firmware loads.
"""

import argparse
import re
import struct
import subprocess
import sys

SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_WRITE = 0x80000000
PE32_PLUS = 0x20B
MACHINE_X64 = 0x8664
DIRECTORY_BASE_RELOCATION = 5

# The sections that the conversion copies, and the linker's dynamic tables that it leaves behind on purpose.
COPIED = {".text", ".reloc", ".rodata", ".rsrc", ".data", ".bss", ".rela"}
LEFT_BEHIND = {".dynamic", ".dynsym", ".dynstr", ".hash", ".gnu.hash"}

FORBIDDEN_CODE = [
    (re.compile(r"\bsyscall\b"), "a system call"),
    (re.compile(r"%fs:"), "an access through %fs"),
]


class ImageError(Exception):
    pass


def check_pe(path, subsystem):
    data = open(path, "rb").read()
    if data[:2] != b"MZ" or len(data) < 0x40:
        raise ImageError("no DOS header")
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe_offset : pe_offset + 4] != b"PE\0\0":
        raise ImageError("no PE signature")
    machine, section_count, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe_offset + 4)
    if machine != MACHINE_X64:
        raise ImageError(f"machine {machine:#x} is not x86-64")
    optional = pe_offset + 24
    (magic,) = struct.unpack_from("<H", data, optional)
    if magic != PE32_PLUS:
        raise ImageError("not PE32+")
    (entry,) = struct.unpack_from("<I", data, optional + 16)
    (section_alignment, file_alignment) = struct.unpack_from("<II", data, optional + 32)
    (image_subsystem,) = struct.unpack_from("<H", data, optional + 68)
    (directory_count,) = struct.unpack_from("<I", data, optional + 108)
    if image_subsystem != subsystem:
        raise ImageError(f"subsystem {image_subsystem}, expected {subsystem}")
    if section_alignment != 0x1000:
        raise ImageError(f"section alignment {section_alignment:#x}, expected 0x1000")
    if directory_count <= DIRECTORY_BASE_RELOCATION:
        raise ImageError("no base-relocation directory")
    reloc_rva, reloc_size = struct.unpack_from("<II", data, optional + 112 + 8 * DIRECTORY_BASE_RELOCATION)
    if reloc_rva == 0 or reloc_size == 0:
        raise ImageError("the base-relocation directory is empty, so the firmware could not place the image")

    errors = []
    entry_in_code = False
    table = optional + optional_size
    for index in range(section_count):
        raw = data[table + 40 * index : table + 40 * (index + 1)]
        name = raw[:8].rstrip(b"\0").decode("ascii", "replace")
        virtual_size, virtual_address = struct.unpack_from("<II", raw, 8)
        (characteristics,) = struct.unpack_from("<I", raw, 36)
        if characteristics & SCN_MEM_WRITE and characteristics & SCN_MEM_EXECUTE:
            errors.append(f"section {name} is both writable and executable")
        if virtual_address % section_alignment:
            errors.append(f"section {name} at {virtual_address:#x} is not page-aligned")
        if characteristics & SCN_MEM_EXECUTE and virtual_address <= entry < virtual_address + virtual_size:
            entry_in_code = True
    if not entry_in_code:
        errors.append(f"the entry point {entry:#x} is not in an executable section")
    return errors


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise ImageError(f"{' '.join(command)} failed: {result.stderr.strip()}")
    return result.stdout


def check_elf_sections(readelf, path):
    errors = []
    output = run([readelf, "--wide", "--section-headers", path])
    for line in output.splitlines():
        match = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+(\S+)\s+\S+\s+\S+\s+([0-9a-f]+)\s+\S+\s+(\S*)", line)
        if not match:
            continue
        name, kind, size, flags = match.group(1), match.group(2), int(match.group(3), 16), match.group(4)
        if "T" in flags:
            errors.append(f"section {name} holds thread-local data, which needs %fs")
        elif "A" in flags and size and name not in COPIED and name not in LEFT_BEHIND:
            errors.append(f"section {name} ({size} bytes) is not placed by the linker script and would be lost")
    return errors


def check_relocations(readelf, path):
    errors = []
    output = run([readelf, "--wide", "--relocations", path])
    kinds = set()
    for line in output.splitlines():
        match = re.match(r"\s*[0-9a-f]{16}\s+[0-9a-f]+\s+(R_X86_64_\w+)", line)
        if match:
            kinds.add(match.group(1))
    for kind in sorted(kinds - {"R_X86_64_RELATIVE"}):
        errors.append(f"relocation {kind} cannot be applied by the image's start")
    return errors


def check_code(objdump, path):
    return check_disassembly(run([objdump, "--disassemble", "--no-show-raw-insn", path]))


def check_disassembly(output):
    errors = []
    function = "?"
    for line in output.splitlines():
        header = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if header:
            function = header.group(1)
            continue
        for pattern, what in FORBIDDEN_CODE:
            if pattern.search(line):
                errors.append(f"{function} makes {what}: {line.strip()}")
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--objdump", default="llvm-objdump-19")
    parser.add_argument("--readelf", default="llvm-readelf-19")
    parser.add_argument("--subsystem", type=int, required=True, help="10 application, 11 boot-service driver")
    parser.add_argument("elf")
    parser.add_argument("pe")
    args = parser.parse_args()
    try:
        errors = check_pe(args.pe, args.subsystem)
        errors += check_elf_sections(args.readelf, args.elf)
        errors += check_relocations(args.readelf, args.elf)
        errors += check_code(args.objdump, args.elf)
    except (ImageError, OSError, struct.error) as error:
        errors = [str(error)]
    for error in errors:
        print(f"{args.pe}: {error}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
