#!/usr/bin/python3
"""Builds PI firmware volumes: an FFS2 file system of files made of sections.

The board hands such a volume to the platform's dispatcher, which loads the driver from it; the driver then reads
the sections of its own file. Layouts are little-endian, GUIDs in the mixed-endian registry form.

  firmware_volume.py --output OUT --name GUID --pe32 IMAGE --ui QuorSetup --depex-true \
      --freeform SUBTYPE_GUID=FILE [--raw FILE]... [--raw-file GUID=FILE]...

--raw adds a raw section to the driver's file; --raw-file adds a file of its own, of type raw, whose contents are
the file's bytes as they are.
"""

import argparse
import struct
import sys
import uuid

FFS2_GUID = uuid.UUID("8C8CE578-8A3D-4F1C-9935-896185C32DD3")
FV_SIGNATURE = b"_FVH"
FV_REVISION = 2
BLOCK_SIZE = 0x1000
ERASED = 0xFF  # the volume has erase polarity 1: free space is all ones

# Volume attributes: readable, memory-mapped, erase polarity 1, files aligned to 8 bytes.
FVB2_READ_ENABLED_CAP = 0x00000002
FVB2_READ_STATUS = 0x00000004
FVB2_MEMORY_MAPPED = 0x00000400
FVB2_ERASE_POLARITY = 0x00000800
FVB2_ALIGNMENT_8 = 0x00030000
FV_ATTRIBUTES = FVB2_READ_ENABLED_CAP | FVB2_READ_STATUS | FVB2_MEMORY_MAPPED | FVB2_ERASE_POLARITY | FVB2_ALIGNMENT_8

# File types.
FILE_RAW = 0x01
FILE_FREEFORM = 0x02
FILE_DRIVER = 0x07
FILE_APPLICATION = 0x09

# File state bits, set in this order as a file is written; with erase polarity 1 they are stored inverted.
STATE_HEADER_CONSTRUCTION = 0x01
STATE_HEADER_VALID = 0x02
STATE_DATA_VALID = 0x04
FILE_STATE = (~(STATE_HEADER_CONSTRUCTION | STATE_HEADER_VALID | STATE_DATA_VALID)) & 0xFF

FFS_FIXED_CHECKSUM = 0xAA  # the file checksum when the file's attributes ask for none
FFS_HEADER_SIZE = 24
FFS_MAX_SIZE = 0xFFFFFF  # a larger file needs the extended header, which this volume never holds

# Section types.
SECTION_PE32 = 0x10
SECTION_DXE_DEPEX = 0x13
SECTION_USER_INTERFACE = 0x15
SECTION_FREEFORM_SUBTYPE_GUID = 0x18
SECTION_RAW = 0x19

SECTION_HEADER_SIZE = 4
SECTION_EXTENDED_HEADER_SIZE = 8
SECTION_SIZE_EXTENDED = 0xFFFFFF  # marks a section whose size follows the header in 32 bits

# Dependency expression opcodes.
DEPEX_TRUE = 0x06
DEPEX_END = 0x08


def guid_bytes(text):
    return uuid.UUID(text).bytes_le if isinstance(text, str) else text.bytes_le


def align(value, alignment):
    return (value + alignment - 1) & ~(alignment - 1)


def sum8(data):
    return sum(data) & 0xFF


def sum16(data):
    return sum(struct.unpack("<%dH" % (len(data) // 2), data)) & 0xFFFF


def section(section_type, body):
    """One section: a 4-byte header (or 8 with the extended size) and its body, unpadded."""
    size = SECTION_HEADER_SIZE + len(body)
    if size < SECTION_SIZE_EXTENDED:
        return struct.pack("<I", size | section_type << 24) + body
    size = SECTION_EXTENDED_HEADER_SIZE + len(body)
    return struct.pack("<II", SECTION_SIZE_EXTENDED | section_type << 24, size) + body


def pe32_section(image):
    return section(SECTION_PE32, image)


def depex_true_section():
    return section(SECTION_DXE_DEPEX, bytes([DEPEX_TRUE, DEPEX_END]))


def user_interface_section(name):
    return section(SECTION_USER_INTERFACE, (name + "\0").encode("utf-16-le"))


def freeform_section(subtype_guid, data):
    return section(SECTION_FREEFORM_SUBTYPE_GUID, guid_bytes(subtype_guid) + data)


def raw_section(data):
    return section(SECTION_RAW, data)


def ffs_file(name_guid, file_type, sections):
    """A file whose sections start 4-byte aligned and whose size ends with its last section.

    The reader of a section stream takes anything after the last section for another section, so the file
    carries no padding of its own; the volume pads between files.
    """
    body = bytearray()
    for i, s in enumerate(sections):
        if i:
            body += bytes(align(len(body), 4) - len(body))
        body += s
    size = FFS_HEADER_SIZE + len(body)
    if size > FFS_MAX_SIZE:
        raise ValueError("file of %d bytes is too large for a volume file" % size)
    attributes = 0
    header = bytearray(guid_bytes(name_guid) + struct.pack("<BBBB", 0, 0, file_type, attributes))
    header += struct.pack("<I", size)[:3] + bytes([0])
    # The header checksum covers the header with the file checksum and the state taken as zero.
    header[16] = (-sum8(header)) & 0xFF
    header[17] = FFS_FIXED_CHECKSUM
    header[23] = FILE_STATE
    return bytes(header) + bytes(body)


def volume(files, block_size=BLOCK_SIZE):
    """A volume of the files, each starting 8-byte aligned from the volume's start, in whole blocks."""
    header_length = 56 + 2 * 8  # the fixed header and a block map of one entry and its terminator
    content = bytearray()
    offset = header_length
    for f in files:
        start = align(offset, 8)
        content += bytes([ERASED]) * (start - offset)
        content += f
        offset = start + len(f)
    length = align(offset, block_size)
    header = bytearray(16)  # zero vector
    header += guid_bytes(FFS2_GUID)
    header += struct.pack("<Q4sIHHHBB", length, FV_SIGNATURE, FV_ATTRIBUTES, header_length, 0, 0, 0, FV_REVISION)
    header += struct.pack("<IIII", length // block_size, block_size, 0, 0)
    checksum = (-sum16(header)) & 0xFFFF
    struct.pack_into("<H", header, 50, checksum)
    image = bytes(header) + bytes(content)
    return image + bytes([ERASED]) * (length - len(image))


def driver_volume(name_guid, pe32, ui_name=None, depex_true=True, freeforms=(), raws=(), raw_files=(),
                  section_files=(), applications=()):
    """The volume that the board dispatches: one driver file with its image and its data sections, then the raw
    files, (GUID, bytes) pairs, then the freeform files, (GUID, [section bytes]) pairs, whose contents are read by
    section, then the applications, (GUID, bytes) pairs."""
    sections = [pe32_section(pe32)]
    if depex_true:
        sections.append(depex_true_section())
    if ui_name:
        sections.append(user_interface_section(ui_name))
    sections += [freeform_section(g, d) for g, d in freeforms]
    sections += [raw_section(d) for d in raws]
    files = [ffs_file(name_guid, FILE_DRIVER, sections)] + [ffs_file(g, FILE_RAW, [d]) for g, d in raw_files]
    files += [ffs_file(g, FILE_FREEFORM, s) for g, s in section_files]
    files += [ffs_file(g, FILE_APPLICATION, [pe32_section(d)]) for g, d in applications]
    return volume(files)


def main(argv):
    parser = argparse.ArgumentParser(description="Builds a firmware volume holding one driver file.")
    parser.add_argument("--output", required=True)
    parser.add_argument("--name", required=True, help="GUID of the driver's file")
    parser.add_argument("--pe32", required=True, help="the driver's PE32+ image")
    parser.add_argument("--ui", help="user-interface name of the file")
    parser.add_argument("--depex-true", action="store_true", help="add a dependency expression that is always met")
    parser.add_argument("--freeform", action="append", default=[], metavar="SUBTYPE_GUID=FILE")
    parser.add_argument("--raw", action="append", default=[], metavar="FILE")
    parser.add_argument("--raw-file", action="append", default=[], metavar="GUID=FILE")
    parser.add_argument("--raw-section-file", action="append", default=[], metavar="GUID=FILE",
                        help="a freeform file holding one raw section")
    parser.add_argument("--freeform-file", action="append", default=[], metavar="GUID=SUBTYPE_GUID=FILE",
                        help="a freeform file holding one freeform section of the subtype")
    parser.add_argument("--application", action="append", default=[], metavar="GUID=FILE",
                        help="an application file holding one PE32 section")
    args = parser.parse_args(argv)

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def guid_and_path(option, spec):
        guid, sep, path = spec.partition("=")
        if not sep:
            parser.error("%s wants GUID=FILE, got %r" % (option, spec))
        try:
            uuid.UUID(guid)
        except ValueError:
            parser.error("not a GUID: %r" % guid)
        return guid, path

    freeforms = [guid_and_path("--freeform", spec) for spec in args.freeform]
    raw_files = [guid_and_path("--raw-file", spec) for spec in args.raw_file]
    raw_section_files = [guid_and_path("--raw-section-file", spec) for spec in args.raw_section_file]
    freeform_files = []
    for spec in args.freeform_file:
        guid, rest = guid_and_path("--freeform-file", spec)
        freeform_files.append((guid,) + guid_and_path("--freeform-file", rest))
    applications = [guid_and_path("--application", spec) for spec in args.application]
    try:
        section_files = [(g, [raw_section(read(p))]) for g, p in raw_section_files]
        section_files += [(g, [freeform_section(subtype, read(p))]) for g, subtype, p in freeform_files]
        image = driver_volume(args.name, read(args.pe32), args.ui, args.depex_true,
                              [(g, read(p)) for g, p in freeforms], [read(p) for p in args.raw],
                              [(g, read(p)) for g, p in raw_files], section_files,
                              [(g, read(p)) for g, p in applications])
    except (OSError, ValueError) as error:
        print("firmware_volume: %s" % error, file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
