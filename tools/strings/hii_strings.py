"""Strings as text in nine languages, and the HII string packages made from them.

A strings file lists one string per entry. The entry's first line, at the start of the line, is its name, and
`= ID` when the string has a fixed id; each following indented line gives the text in one language:

    # The engine's title row.
    SetupTitle = 3
      en-US   "Quor Setup Utility"
      fr-FR   "Utilitaire de configuration Quor"
      ...

Texts are quoted and may hold the escapes \\n \\r \\t \\" \\\\ and \\uXXXX. Every string must have a text in every
language, and the printf-style directives of its texts (%s, %d, %02x, ...) must be the same, in the same order,
in all of them, since the formatter takes its arguments by position.
"""

import re
import struct

LANGUAGES = ("en-US", "fr-FR", "zh-cht", "chs", "ja-JP", "de-DE", "es-ES", "ru-RU", "ko-KR")

PACKAGE_TYPE_STRINGS = 0x04
PACKAGE_TYPE_END = 0xDF

BLOCK_END = 0x00
BLOCK_SKIP1 = 0x22
BLOCK_SKIP2 = 0x21
BLOCK_STRING_UCS2 = 0x14

# The string whose text names the language in that language; the package header points at it.
LANGUAGE_NAME = "LanguageName"

_NAME = re.compile(r"^([A-Z][A-Za-z0-9]*)\s*(?:=\s*(0x[0-9A-Fa-f]+|[0-9]+))?\s*$")
_TEXT = re.compile(r'^\s+([A-Za-z-]+)\s+"(.*)"\s*$')
_DIRECTIVE = re.compile(r"%(?:%|[-+ 0#]*(?:\d+|\*)?(?:\.\d+)?(?:ll|l|h)?[A-Za-z])")


class StringsError(Exception):
    pass


class String:
    def __init__(self, name, fixed_id, where):
        self.name = name
        self.fixed_id = fixed_id
        self.where = where
        self.texts = {}
        self.id = fixed_id


def _unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            raise StringsError(f"{where}: a quote inside a text must be written \\\"")
        if c != "\\":
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(text):
            raise StringsError(f"{where}: the text ends in a lone backslash")
        e = text[i + 1]
        simple = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}
        if e in simple:
            out.append(simple[e])
            i += 2
        elif e == "u" and re.fullmatch(r"[0-9A-Fa-f]{4}", text[i + 2 : i + 6] or ""):
            out.append(chr(int(text[i + 2 : i + 6], 16)))
            i += 6
        else:
            raise StringsError(f"{where}: unknown escape \\{e}")
    return "".join(out)


def parse(source, path="<strings>"):
    """Returns the entries of one strings file, in file order."""
    entries = []
    current = None
    for number, line in enumerate(source.splitlines(), 1):
        where = f"{path}:{number}"
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if not line[0].isspace():
            m = _NAME.match(line)
            if not m:
                raise StringsError(f"{where}: expected a string name (CamelCase) and an optional '= id'")
            fixed = int(m.group(2), 0) if m.group(2) else None
            if fixed is not None and not 1 <= fixed <= 0xFFFE:
                raise StringsError(f"{where}: string id {fixed} is outside 1..0xFFFE")
            current = String(m.group(1), fixed, where)
            entries.append(current)
            continue
        m = _TEXT.match(line)
        if not m or current is None:
            raise StringsError(f'{where}: expected an indented language code and a quoted text')
        language, text = m.group(1), _unescape(m.group(2), where)
        if language not in LANGUAGES:
            raise StringsError(f"{where}: unknown language {language}; the languages are {', '.join(LANGUAGES)}")
        if language in current.texts:
            raise StringsError(f"{where}: {current.name} has two texts in {language}")
        if any(ord(c) > 0xFFFF or 0xD800 <= ord(c) <= 0xDFFF for c in text):
            raise StringsError(f"{where}: the text holds a character outside UCS-2")
        if "\0" in text:
            raise StringsError(f"{where}: the text holds a NUL character")
        current.texts[language] = text
    return entries


def directives(text):
    return [d for d in _DIRECTIVE.findall(text) if d != "%%"]


def check(entries):
    """Fails on a missing text or on directives that differ between languages."""
    problems = []
    for s in entries:
        missing = [lang for lang in LANGUAGES if lang not in s.texts]
        if missing:
            problems.append(f"{s.where}: {s.name} has no text in {', '.join(missing)}")
            continue
        reference = directives(s.texts["en-US"])
        for lang in LANGUAGES[1:]:
            if directives(s.texts[lang]) != reference:
                problems.append(
                    f"{s.where}: {s.name} in {lang} has the directives {directives(s.texts[lang])}, "
                    f"en-US has {reference}"
                )
    if problems:
        raise StringsError("\n".join(problems))


def assign_ids(entries, first_free=1):
    """Keeps the fixed ids and numbers the other strings upward from above the highest fixed id."""
    seen = {}
    for s in entries:
        if s.name in seen:
            raise StringsError(f"{s.where}: {s.name} is already defined at {seen[s.name].where}")
        seen[s.name] = s
    by_id = {}
    for s in entries:
        if s.fixed_id is None:
            continue
        if s.fixed_id in by_id:
            raise StringsError(f"{s.where}: id {s.fixed_id} is already taken by {by_id[s.fixed_id].name}")
        by_id[s.fixed_id] = s
    next_id = max([first_free - 1] + list(by_id)) + 1
    for s in entries:
        if s.fixed_id is None:
            if next_id > 0xFFFE:
                raise StringsError("more than 65534 strings")
            s.id = next_id
            next_id += 1
    return {s.name: s for s in entries}


def load(paths, first_free=1):
    """Parses, checks and numbers the strings of several files that make one package."""
    entries = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            entries += parse(f.read(), str(path))
    check(entries)
    return assign_ids(entries, first_free)


def _ucs2z(text):
    return text.encode("utf-16-le") + b"\0\0"


def package_header(length, package_type):
    if length >= 1 << 24:
        raise StringsError(f"a package of {length} bytes does not fit the 24-bit length")
    return struct.pack("<I", length | (package_type << 24))


def string_package(strings, language):
    """One HII string package: header, a UCS-2 block per string, skip blocks over unused ids, end block."""
    by_id = sorted(strings.values(), key=lambda s: s.id)
    blocks = bytearray()
    next_id = 1
    for s in by_id:
        gap = s.id - next_id
        while gap > 0:
            if gap <= 0xFF:
                blocks += struct.pack("<BB", BLOCK_SKIP1, gap)
                gap = 0
            else:
                step = min(gap, 0xFFFF)
                blocks += struct.pack("<BH", BLOCK_SKIP2, step)
                gap -= step
        blocks += bytes([BLOCK_STRING_UCS2]) + _ucs2z(s.texts[language])
        next_id = s.id + 1
    blocks.append(BLOCK_END)
    language_name = strings[LANGUAGE_NAME].id if LANGUAGE_NAME in strings else 0
    header_size = 4 + 4 + 4 + 32 + 2 + len(language) + 1
    fields = struct.pack("<II", header_size, header_size) + b"\0" * 32 + struct.pack("<H", language_name)
    fields += language.encode("ascii") + b"\0"
    return package_header(4 + len(fields) + len(blocks), PACKAGE_TYPE_STRINGS) + fields + bytes(blocks)


def string_packages(strings):
    return b"".join(string_package(strings, lang) for lang in LANGUAGES)


def package_list(guid_bytes, packages):
    """An HII package list: GUID, total length, the packages and the end package."""
    body = b"".join(packages) + package_header(4, PACKAGE_TYPE_END)
    return guid_bytes + struct.pack("<I", 20 + len(body)) + body


def guid_bytes(text):
    """The in-memory form of a GUID written as 8-4-4-4-12 hex digits."""
    m = re.fullmatch(r"\{?([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\}?",
                     text.strip())
    if not m:
        raise StringsError(f"{text!r} is not a GUID")
    a, b, c, d, e = m.groups()
    return struct.pack("<IHH", int(a, 16), int(b, 16), int(c, 16)) + bytes.fromhex(d + e)


def constant_name(name):
    return "k" + name


def header(strings, namespace, comment):
    lines = [
        f"// {comment}",
        "// Made by tools/strings from the strings files; do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        f"namespace {namespace} {{",
        "",
    ]
    for s in sorted(strings.values(), key=lambda s: s.id):
        lines.append(f"inline constexpr uint16_t {constant_name(s.name)} = {s.id};")
    lines += ["", f"}}  // namespace {namespace}", ""]
    return "\n".join(lines)
