"""The IFR opcode encoding of HII forms packages, described as a table.

Each opcode is a name, its number and its operand fields in order. An opcode is encoded from keyword values for
its fields; the two-byte header (opcode, 7-bit length with the scope bit) is added here. A new opcode is one line
in OPCODES; a new kind of operand is one entry in _ENCODERS.
"""

import struct

from hii_strings import guid_bytes

SCOPE_BIT = 0x80

# Value types of ONE_OF_OPTION and DEFAULT.
TYPE_NUM8, TYPE_NUM16, TYPE_NUM32, TYPE_NUM64 = 0, 1, 2, 3
TYPE_BOOLEAN, TYPE_TIME, TYPE_DATE, TYPE_STRING = 4, 5, 6, 7
TYPE_OTHER, TYPE_UNDEFINED, TYPE_ACTION, TYPE_BUFFER, TYPE_REF = 8, 9, 10, 11, 12

TYPE_FOR_WIDTH = {1: TYPE_NUM8, 2: TYPE_NUM16, 4: TYPE_NUM32, 8: TYPE_NUM64}
SIZE_CODE_FOR_WIDTH = {1: 0, 2: 1, 4: 2, 8: 3}

# Question flags (byte 12 of a question).
QF_READ_ONLY = 0x01
QF_CALLBACK = 0x04
QF_RESET_REQUIRED = 0x10

# ONE_OF and NUMERIC flags: the size code in bits 0-3, the display form in bits 4-5.
NUMERIC_DISPLAY_INT_DEC = 0x00
NUMERIC_DISPLAY_UINT_DEC = 0x10
NUMERIC_DISPLAY_UINT_HEX = 0x20

CHECKBOX_DEFAULT = 0x01
CHECKBOX_DEFAULT_MFG = 0x02
OPTION_DEFAULT = 0x10
OPTION_DEFAULT_MFG = 0x20

# DATE and TIME flags: parts to hide in bits 0-2, where the value lives in bits 4-5.
STORAGE_NORMAL = 0x00
STORAGE_TIME = 0x10
STORAGE_WAKEUP = 0x20

DEFAULT_ID_STANDARD = 0x0000
DEFAULT_ID_MANUFACTURING = 0x0001

# Class and subclass of a formset travel in a GUID opcode whose byte 18 says which.
EXTENSION_CLASS = 3
EXTENSION_SUBCLASS = 4
EXTENSION_GUID = "C6B2E4D1-7A35-4F0C-9E28-5D1B3A7C9F04"

_STATEMENT = [("prompt", "u16"), ("help", "u16")]
_QUESTION = _STATEMENT + [("question_id", "u16"), ("varstore_id", "u16"), ("varstore_info", "u16"),
                          ("question_flags", "u8")]
_NUMERIC = _QUESTION + [("flags", "u8"), ("min", "sized"), ("max", "sized"), ("step", "sized")]

# name: (opcode, operand fields). Field kinds are the keys of _ENCODERS.
OPCODES = {
    "FORM": (0x01, [("form_id", "u16"), ("title", "u16")]),
    "SUBTITLE": (0x02, _STATEMENT + [("flags", "u8")]),
    "TEXT": (0x03, _STATEMENT + [("text_two", "u16")]),
    "ONE_OF": (0x05, _NUMERIC),
    "CHECKBOX": (0x06, _QUESTION + [("flags", "u8")]),
    "NUMERIC": (0x07, _NUMERIC),
    "PASSWORD": (0x08, _QUESTION + [("min_size", "u16"), ("max_size", "u16")]),
    "ONE_OF_OPTION": (0x09, [("option", "u16"), ("flags", "u8"), ("type", "u8"), ("value", "typed")]),
    "SUPPRESS_IF": (0x0A, []),
    "LOCKED": (0x0B, []),
    "ACTION": (0x0C, _QUESTION + [("config", "u16")]),
    "RESET_BUTTON": (0x0D, _STATEMENT + [("default_id", "u16")]),
    "FORM_SET": (0x0E, [("guid", "guid"), ("title", "u16"), ("help", "u16"), ("class_guids", "guids")]),
    "REF": (0x0F, _QUESTION + [("form_id", "u16")]),
    "REF2": (0x0F, _QUESTION + [("form_id", "u16"), ("ref_question_id", "u16")]),
    "REF3": (0x0F, _QUESTION + [("form_id", "u16"), ("ref_question_id", "u16"), ("formset", "guid")]),
    "REF4": (0x0F, _QUESTION + [("form_id", "u16"), ("ref_question_id", "u16"), ("formset", "guid"),
                                ("device_path", "u16")]),
    "NO_SUBMIT_IF": (0x10, [("error", "u16")]),
    "INCONSISTENT_IF": (0x11, [("error", "u16")]),
    "EQ_ID_VAL": (0x12, [("question_id", "u16"), ("value", "u16")]),
    "EQ_ID_ID": (0x13, [("question_id", "u16"), ("other_question_id", "u16")]),
    "EQ_ID_VAL_LIST": (0x14, [("question_id", "u16"), ("values", "u16list")]),
    "AND": (0x15, []),
    "OR": (0x16, []),
    "NOT": (0x17, []),
    "RULE": (0x18, [("rule_id", "u8")]),
    "GRAY_OUT_IF": (0x19, []),
    "DATE": (0x1A, _QUESTION + [("flags", "u8")]),
    "TIME": (0x1B, _QUESTION + [("flags", "u8")]),
    "STRING": (0x1C, _QUESTION + [("min_size", "u8"), ("max_size", "u8"), ("flags", "u8")]),
    "REFRESH": (0x1D, [("interval", "u8")]),
    "DISABLE_IF": (0x1E, []),
    "TO_LOWER": (0x20, []),
    "TO_UPPER": (0x21, []),
    "MAP": (0x22, []),
    "ORDERED_LIST": (0x23, _QUESTION + [("max_containers", "u8"), ("flags", "u8")]),
    "VARSTORE": (0x24, [("guid", "guid"), ("varstore_id", "u16"), ("size", "u16"), ("name", "asciz")]),
    "VARSTORE_NAME_VALUE": (0x25, [("varstore_id", "u16"), ("guid", "guid")]),
    "VARSTORE_EFI": (0x26, [("varstore_id", "u16"), ("guid", "guid"), ("attributes", "u32"), ("size", "u16"),
                            ("name", "asciz")]),
    "VARSTORE_DEVICE": (0x27, [("device_path", "u16")]),
    "VERSION": (0x28, []),
    "END": (0x29, []),
    "MATCH": (0x2A, []),
    "GET": (0x2B, [("varstore_id", "u16"), ("varstore_info", "u16"), ("varstore_type", "u8")]),
    "SET": (0x2C, [("varstore_id", "u16"), ("varstore_info", "u16"), ("varstore_type", "u8")]),
    "READ": (0x2D, []),
    "WRITE": (0x2E, []),
    "EQUAL": (0x2F, []),
    "NOT_EQUAL": (0x30, []),
    "GREATER_THAN": (0x31, []),
    "GREATER_EQUAL": (0x32, []),
    "LESS_THAN": (0x33, []),
    "LESS_EQUAL": (0x34, []),
    "BITWISE_AND": (0x35, []),
    "BITWISE_OR": (0x36, []),
    "BITWISE_NOT": (0x37, []),
    "SHIFT_LEFT": (0x38, []),
    "SHIFT_RIGHT": (0x39, []),
    "ADD": (0x3A, []),
    "SUBTRACT": (0x3B, []),
    "MULTIPLY": (0x3C, []),
    "DIVIDE": (0x3D, []),
    "MODULO": (0x3E, []),
    "RULE_REF": (0x3F, [("rule_id", "u8")]),
    "QUESTION_REF1": (0x40, [("question_id", "u16")]),
    "QUESTION_REF2": (0x41, []),
    "UINT8": (0x42, [("value", "u8")]),
    "UINT16": (0x43, [("value", "u16")]),
    "UINT32": (0x44, [("value", "u32")]),
    "UINT64": (0x45, [("value", "u64")]),
    "TRUE": (0x46, []),
    "FALSE": (0x47, []),
    "TO_UINT": (0x48, []),
    "TO_STRING": (0x49, [("format", "u8")]),
    "TO_BOOLEAN": (0x4A, []),
    "MID": (0x4B, []),
    "FIND": (0x4C, [("format", "u8")]),
    "TOKEN": (0x4D, []),
    "STRING_REF1": (0x4E, [("string_id", "u16")]),
    "STRING_REF2": (0x4F, []),
    "CONDITIONAL": (0x50, []),
    "QUESTION_REF3": (0x51, []),
    "QUESTION_REF3_2": (0x51, [("device_path", "u16")]),
    "QUESTION_REF3_3": (0x51, [("device_path", "u16"), ("guid", "guid")]),
    "ZERO": (0x52, []),
    "ONE": (0x53, []),
    "ONES": (0x54, []),
    "UNDEFINED": (0x55, []),
    "LENGTH": (0x56, []),
    "DUP": (0x57, []),
    "THIS": (0x58, []),
    "SPAN": (0x59, [("flags", "u8")]),
    "VALUE": (0x5A, []),
    "DEFAULT": (0x5B, [("default_id", "u16"), ("type", "u8"), ("value", "typed")]),
    "DEFAULTSTORE": (0x5C, [("name", "u16"), ("default_id", "u16")]),
    # FORM_MAP: the form id, then 18-byte methods {u16 title, method GUID} as bytes.
    "FORM_MAP": (0x5D, [("form_id", "u16"), ("methods", "bytes")]),
    "CATENATE": (0x5E, []),
    "GUID": (0x5F, [("guid", "guid"), ("data", "bytes")]),
    "SECURITY": (0x60, [("guid", "guid")]),
    "MODAL_TAG": (0x61, []),
    "REFRESH_ID": (0x62, [("guid", "guid")]),
    "WARNING_IF": (0x63, [("warning", "u16"), ("timeout", "u8")]),
    "MATCH2": (0x64, [("guid", "guid")]),
}

OPCODE_NUMBERS = {number: name for name, (number, _) in reversed(list(OPCODES.items()))}


class IfrError(Exception):
    pass


def _typed(value, fields):
    """A ONE_OF_OPTION or DEFAULT value in the form its type gives."""
    kind = fields["type"]
    if kind in (TYPE_NUM8, TYPE_NUM16, TYPE_NUM32, TYPE_NUM64):
        width = 1 << kind
        return (value & ((1 << (8 * width)) - 1)).to_bytes(width, "little")
    if kind == TYPE_BOOLEAN:
        return bytes([1 if value else 0])
    if kind in (TYPE_STRING, TYPE_ACTION):
        return struct.pack("<H", value)
    if kind == TYPE_TIME:
        return bytes(value)  # hour, minute, second
    if kind == TYPE_DATE:
        year, month, day = value
        return struct.pack("<HBB", year, month, day)
    if kind in (TYPE_BUFFER, TYPE_OTHER, TYPE_REF):
        return bytes(value)
    raise IfrError(f"no encoding for value type {kind}")


def _sized(value, fields):
    width = 1 << (fields["flags"] & 0x0F)
    return (value & ((1 << (8 * width)) - 1)).to_bytes(width, "little")


_ENCODERS = {
    "u8": lambda v, f: struct.pack("<B", v),
    "u16": lambda v, f: struct.pack("<H", v & 0xFFFF),
    "u32": lambda v, f: struct.pack("<I", v),
    "u64": lambda v, f: struct.pack("<Q", v),
    "guid": lambda v, f: guid_bytes(v),
    "asciz": lambda v, f: v.encode("ascii") + b"\0",
    "bytes": lambda v, f: bytes(v),
    "sized": _sized,
    "typed": _typed,
    # The class GUIDs of FORM_SET: their count in the flags byte, then the GUIDs.
    "guids": lambda v, f: bytes([len(v)]) + b"".join(guid_bytes(g) for g in v),
    # EQ_ID_VAL_LIST: the count, then the values.
    "u16list": lambda v, f: struct.pack(f"<H{len(v)}H", len(v), *v),
}


def encode(name, scope=False, /, **fields):
    """The bytes of one opcode. Fields that the caller leaves out are 0."""
    if name not in OPCODES:
        raise IfrError(f"unknown opcode {name}")
    number, layout = OPCODES[name]
    unknown = set(fields) - {field for field, _ in layout}
    if unknown:
        raise IfrError(f"{name} has no field {', '.join(sorted(unknown))}")
    values = {field: fields.get(field, _empty(kind)) for field, kind in layout}
    body = b"".join(_ENCODERS[kind](values[field], values) for field, kind in layout)
    length = 2 + len(body)
    if length > 0x7F:
        raise IfrError(f"{name} would be {length} bytes; an opcode holds at most 127")
    return bytes([number, length | (SCOPE_BIT if scope else 0)]) + body


def _empty(kind):
    return {"guid": "00000000-0000-0000-0000-000000000000", "asciz": "", "bytes": b"", "guids": [],
            "u16list": []}.get(kind, 0)


class Op:
    """One opcode in a tree: children make it open a scope, closed by an END after them."""

    def __init__(self, opcode, children=None, /, **fields):
        self.name = opcode
        self.fields = fields
        self.children = children
        self.bytes = encode(opcode, children is not None, **fields)
        self.position = None  # from the start of the forms package, set by serialize()
        self.info = {}  # what the setup-data builder needs to know of a question

    def walk(self):
        yield self
        for child in self.children or ():
            yield from child.walk()

    def opcodes_in_scope(self):
        """The opcodes inside the scope, the END that closes it included."""
        if self.children is None:
            return 0
        return 1 + sum(1 + c.opcodes_in_scope() for c in self.children)


def serialize(root, start):
    """Lays the tree out from the package position start; returns the bytes and sets each node's position."""
    out = bytearray()

    def emit(op):
        op.position = start + len(out)
        out.extend(op.bytes)
        if op.children is not None:
            for child in op.children:
                emit(child)
            out.extend(encode("END"))

    emit(root)
    return bytes(out)


def forms_package(formset):
    from hii_strings import package_header  # the same 24-bit length and type header as every package

    body = serialize(formset, 4)
    return package_header(4 + len(body), 0x02) + body


def decode(data):
    """Splits opcodes into (position, name, length, scope, bytes) tuples; a check for the dump and the tests."""
    out = []
    i = 0
    while i < len(data):
        if i + 2 > len(data):
            raise IfrError(f"opcode header cut off at {i}")
        number, length = data[i], data[i + 1] & 0x7F
        if length < 2 or i + length > len(data):
            raise IfrError(f"opcode 0x{number:02x} at {i} has a bad length {length}")
        out.append((i, OPCODE_NUMBERS.get(number, f"0x{number:02x}"), length, bool(data[i + 1] & SCOPE_BIT),
                    data[i : i + length]))
        i += length
    return out
