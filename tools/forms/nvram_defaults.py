"""The variables that the board's firmware image carries for NVRAM: the two defaults stores, and every variable of
the setup data that the standard defaults give at full size.

The launcher writes a record when its variable is missing; a record marked `replace` also when the stored value
or attributes differ from it, so a store always matches the build. Little-endian:

    header  "QNVD", u32 record count
    record  u8 policy (0 keep, 1 replace), u8 0, u16 name size in bytes (UCS-2 with its terminator),
            u32 attributes, 16-byte vendor GUID, u32 data size, the name, the data
"""

import struct

import ifr
import nvar

MAGIC = b"QNVD"
KEEP = 0
REPLACE = 1
DEFAULTS_STORE_GUID = "4599D26F-1A11-49B8-B91F-858745CFF824"
DEFAULTS_STORE_ATTRIBUTES = 0x3  # non-volatile, boot services


def _record(policy, name, guid, attributes, data):
    encoded = (name + "\0").encode("utf-16-le")
    return struct.pack("<BBHI16sI", policy, 0, len(encoded), attributes, ifr.guid_bytes(guid), len(data)) + \
        encoded + bytes(data)


def build(board, std, mfg):
    records = [_record(REPLACE, "StdDefaults", DEFAULTS_STORE_GUID, DEFAULTS_STORE_ATTRIBUTES, std),
               _record(REPLACE, "MfgDefaults", DEFAULTS_STORE_GUID, DEFAULTS_STORE_ATTRIBUTES, mfg)]
    defaults = nvar.NvarStore(std).variables()
    for variable in board.variables:
        data = defaults.get((variable.name, ifr.guid_bytes(variable.guid)))
        if data is None:
            continue
        if len(data) != variable.size:
            raise nvar.NvarError(f"{variable.name}: the standard defaults hold {len(data)} of {variable.size} bytes")
        records.append(_record(KEEP, variable.name, variable.guid, variable.attributes, data))
    return MAGIC + struct.pack("<I", len(records)) + b"".join(records)
