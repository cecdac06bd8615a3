"""Reads the variables that the platform firmware stored in its variable file (vars.fd).

The file starts with a firmware volume whose header is followed by the variable store: a store header, then
variable records, each 4-byte aligned. A record's state byte tells a live variable from a deleted one; flash
bits only go from 1 to 0, so each step of a record's life clears more of them.
"""

import struct
import uuid

NV_DATA_VOLUME = uuid.UUID("FFF12B8D-7696-4C8B-A985-2747075B4F50")
AUTHENTICATED_STORE = uuid.UUID("AAF32C78-947B-439A-A180-2E144EC37792")
PLAIN_STORE = uuid.UUID("DDCF3616-3275-4164-98B6-FE85707FFE7D")
GLOBAL = uuid.UUID("8BE4DF61-93CA-11D2-AA0D-00E098032B8C")

START_ID = 0x55AA
VAR_ADDED = 0x3F
VAR_IN_DELETED_TRANSITION = 0xFE
STORE_HEADER_SIZE = 28
AUTHENTICATED_RECORD = struct.Struct("<HBBIQ16sIII16s")  # 60 bytes
PLAIN_RECORD = struct.Struct("<HBBIII16s")  # 32 bytes


class StoreError(Exception):
    pass


class Variable:
    def __init__(self, name, guid, attributes, data):
        self.name, self.guid, self.attributes, self.data = name, guid, attributes, data

    def __repr__(self):
        return "Variable(%r, %s, 0x%x, %d bytes)" % (self.name, self.guid, self.attributes, len(self.data))


def read_variables(image):
    """Returns {(name, guid): Variable} of the live variables; a record in deleted transition counts only when
    no added record of the same name follows it, as the firmware reads it after an interrupted update."""
    if len(image) < 64 or image[40:44] != b"_FVH":
        raise StoreError("no firmware volume header")
    if uuid.UUID(bytes_le=bytes(image[16:32])) != NV_DATA_VOLUME:
        raise StoreError("not a variable volume")
    header_length = struct.unpack_from("<H", image, 48)[0]
    store = header_length
    if store + STORE_HEADER_SIZE > len(image):
        raise StoreError("store header past the end")
    kind = uuid.UUID(bytes_le=bytes(image[store:store + 16]))
    size = struct.unpack_from("<I", image, store + 16)[0]
    if kind not in (AUTHENTICATED_STORE, PLAIN_STORE):
        raise StoreError("unknown store %s" % kind)
    record = AUTHENTICATED_RECORD if kind == AUTHENTICATED_STORE else PLAIN_RECORD
    end = min(store + size, len(image))

    live, transitional = {}, {}
    offset = store + STORE_HEADER_SIZE
    while offset + record.size <= end:
        fields = record.unpack_from(image, offset)
        if fields[0] != START_ID:
            break
        state, attributes = fields[1], fields[3]
        if record is AUTHENTICATED_RECORD:
            name_size, data_size, guid = fields[7], fields[8], fields[9]
        else:
            name_size, data_size, guid = fields[4], fields[5], fields[6]
        name_start = offset + record.size
        data_start = name_start + name_size
        if data_start + data_size > end:
            raise StoreError("record at 0x%x runs past the store" % offset)
        name = bytes(image[name_start:data_start]).decode("utf-16-le").rstrip("\0")
        key = (name, uuid.UUID(bytes_le=bytes(guid)))
        variable = Variable(name, key[1], attributes, bytes(image[data_start:data_start + data_size]))
        if state == VAR_ADDED:
            live[key] = variable
            transitional.pop(key, None)
        elif state == VAR_ADDED & VAR_IN_DELETED_TRANSITION:
            transitional[key] = variable
        offset = (data_start + data_size + 3) & ~3
    for key, variable in transitional.items():
        live.setdefault(key, variable)
    return live


def read_variable_file(path):
    with open(path, "rb") as f:
        return read_variables(f.read())
