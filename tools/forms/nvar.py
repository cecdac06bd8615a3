"""The NVAR variable store that the StdDefaults and MfgDefaults variables hold.

Records run from the start of the store; a GUID table grows down from its end (GUID n is the 16 bytes that start
16 x (n + 1) bytes before the end). A variable is a head record (GUID index or GUID, name, data) and, once its data
has been replaced, data-only records that the head's next offsets chain to; the last valid one holds the newest
data. Every record written here ends in an extended header with a checksum.
"""

import struct

SIGNATURE = b"NVAR"
HEADER_SIZE = 10
NO_NEXT = 0xFFFFFF

ATTR_VALID = 0x80
ATTR_EXTENDED_HEADER = 0x10
ATTR_DATA_ONLY = 0x08
ATTR_GUID_INLINE = 0x04
ATTR_ASCII_NAME = 0x02
ERASED = 0xFF

EXT_FLAG_CHECKSUM = 0x01
EXTENDED_HEADER_SIZE = 4  # flags, checksum, u16 size
GAP = 16  # erased bytes between the last record and the GUID table, where a walk meets size 0xFFFF and stops


class NvarError(Exception):
    pass


def _checksum(attributes, size, body):
    """The byte that makes attributes + size bytes + body (offset 10 to the record's end) sum to 0."""
    total = attributes + (size & 0xFF) + (size >> 8) + sum(body)
    return (-total) & 0xFF


def _record(attributes, fields, data):
    size = HEADER_SIZE + len(fields) + len(data) + EXTENDED_HEADER_SIZE
    if size > 0xFFFE:
        raise NvarError(f"a record of {size} bytes does not fit the 16-bit size")
    attributes |= ATTR_VALID | ATTR_EXTENDED_HEADER
    ext = bytearray([EXT_FLAG_CHECKSUM, 0]) + struct.pack("<H", EXTENDED_HEADER_SIZE)
    ext[1] = _checksum(attributes, size, fields + data + bytes(ext))
    head = SIGNATURE + struct.pack("<H", size) + NO_NEXT.to_bytes(3, "little") + bytes([attributes])
    return bytearray(head + fields + data + ext)


class NvarWriter:
    """Builds a store: add() a variable, update() it with newer data chained behind it."""

    def __init__(self):
        self.records = bytearray()
        self.guids = []
        self.last_record = {}  # (name, guid) -> offset of the variable's newest record

    def add(self, name, guid, data):
        key = (name, bytes(guid))
        if key in self.last_record:
            raise NvarError(f"{name} is already in the store")
        if bytes(guid) not in self.guids:
            self.guids.append(bytes(guid))
        index = self.guids.index(bytes(guid))
        if index > 0xFF:
            raise NvarError("more than 256 GUIDs")
        if not name.isascii() or "\0" in name:
            raise NvarError(f"{name!r} is not an ASCII name")
        record = _record(ATTR_ASCII_NAME, bytes([index]) + name.encode("ascii") + b"\0", bytes(data))
        self.last_record[key] = len(self.records)
        self.records += record

    def update(self, name, guid, data):
        """Appends a data-only record and links the variable's newest record to it."""
        key = (name, bytes(guid))
        previous = self.last_record[key]
        offset = len(self.records) - previous
        if offset >= NO_NEXT:
            raise NvarError("the next record is out of reach of a 24-bit offset")
        self.records[previous + 6 : previous + 9] = offset.to_bytes(3, "little")
        self.last_record[key] = len(self.records)
        self.records += _record(ATTR_DATA_ONLY, b"", bytes(data))

    def store(self):
        table = b"".join(reversed(self.guids))
        return bytes(self.records) + b"\xff" * GAP + table


class NvarStore:
    """A reader over a store in memory, walking it as the engine does: heads by size, chains by next offsets."""

    def __init__(self, data, offset=0):
        self.data = bytes(data)
        self.end = len(self.data)
        self.guid_anchor = self.end - 16
        first = offset
        self.first = self.first_head(first)
        if self.first is None and not self.valid(first):
            self.end = first  # nothing valid: an empty store

    def field(self, at, width):
        return int.from_bytes(self.data[at : at + width], "little")

    def valid(self, at):
        if at < 0 or at + HEADER_SIZE > self.end or self.data[at : at + 4] != SIGNATURE:
            return False
        size, next_offset, attributes = self.field(at + 4, 2), self.field(at + 6, 3), self.data[at + 9]
        if attributes == ERASED or size == 0xFFFF or size <= HEADER_SIZE or at + size > self.end:
            return False
        if next_offset != NO_NEXT and (next_offset < size or at + next_offset > self.end):
            return False
        if attributes & ATTR_EXTENDED_HEADER:
            ext_size = self.field(at + size - 2, 2)
            if ext_size < 2 or ext_size > size - HEADER_SIZE:
                return False
            ext_flags = self.data[at + size - ext_size]
            if ext_flags & EXT_FLAG_CHECKSUM and attributes & ATTR_VALID:
                total = attributes + (size & 0xFF) + (size >> 8) + sum(self.data[at + HEADER_SIZE : at + size])
                if total & 0xFF:
                    return False
        return True

    def is_head(self, at):
        return self.valid(at) and self.data[at + 9] & ATTR_VALID and not self.data[at + 9] & ATTR_DATA_ONLY

    def first_head(self, at):
        if not self.valid(at):
            return None
        return at if self.is_head(at) else self.next_head(at)

    def next_head(self, at):
        while True:
            size = self.field(at + 4, 2) if at + 6 <= self.end else 0xFFFF
            if size == 0xFFFF or size <= HEADER_SIZE or at + size > self.end:
                return None
            at += size
            if at + HEADER_SIZE <= self.end and self.is_head(at):
                return at

    def name_and_guid(self, at):
        attributes = self.data[at + 9]
        pos = at + HEADER_SIZE
        if attributes & ATTR_GUID_INLINE:
            guid = self.data[pos : pos + 16]
            pos += 16
        else:
            index = self.data[pos]
            start = self.guid_anchor - 16 * index
            guid = self.data[start : start + 16]
            pos += 1
        if attributes & ATTR_ASCII_NAME:
            stop = self.data.find(b"\0", pos, self.end)
            if stop < 0:
                raise NvarError(f"the name of the record at {at} has no end")
            name = self.data[pos:stop].decode("latin-1")
            pos = stop + 1
        else:
            stop = pos
            while self.data[stop : stop + 2] != b"\0\0":
                if stop + 2 > self.end:
                    raise NvarError(f"the name of the record at {at} has no end")
                stop += 2
            name = self.data[pos:stop].decode("utf-16-le")
            pos = stop + 2
        return name, bytes(guid), pos

    def heads(self):
        at = self.first
        while at is not None:
            yield at
            at = self.next_head(at)

    def data_of(self, head):
        """The newest data of a variable: the last valid record of its chain."""
        at = head
        while True:
            next_offset = self.field(at + 6, 3)
            if next_offset == NO_NEXT or not self.valid(at + next_offset):
                break
            at += next_offset
        size, attributes = self.field(at + 4, 2), self.data[at + 9]
        start = at + HEADER_SIZE if at != head else self.name_and_guid(at)[2]
        ext = self.field(at + size - 2, 2) if attributes & ATTR_EXTENDED_HEADER else 0
        return self.data[start : at + size - ext]

    def variables(self):
        """{(name, guid): data} of every variable, the first head of a name and GUID winning."""
        out = {}
        for head in self.heads():
            name, guid, _ = self.name_and_guid(head)
            out.setdefault((name, guid), self.data_of(head))
        return out
