import struct

import pytest

import hii_strings
from hii_strings import LANGUAGES, StringsError


def entry(name, texts, fixed=None):
    head = name if fixed is None else f"{name} = {fixed}"
    return head + "\n" + "".join(f'  {lang} "{text}"\n' for lang, text in texts.items())


def all_languages(text):
    return {lang: f"{text} ({lang})" for lang in LANGUAGES}


def load_source(source):
    entries = hii_strings.parse(source, "test.strings")
    hii_strings.check(entries)
    return hii_strings.assign_ids(entries)


def decode_string_package(package):
    """{id: text} and the language of one string package, read as a firmware would."""
    length_type = struct.unpack_from("<I", package)[0]
    assert length_type >> 24 == hii_strings.PACKAGE_TYPE_STRINGS
    assert length_type & 0xFFFFFF == len(package)
    header_size, info_offset = struct.unpack_from("<II", package, 4)
    language_name = struct.unpack_from("<H", package, 44)[0]
    language = package[46 : package.index(b"\0", 46)].decode()
    assert header_size == info_offset == 46 + len(language) + 1
    texts, at, next_id = {}, info_offset, 1
    while True:
        block = package[at]
        if block == hii_strings.BLOCK_END:
            assert at + 1 == len(package)
            return language, language_name, texts
        if block == hii_strings.BLOCK_SKIP1:
            next_id += package[at + 1]
            at += 2
        elif block == hii_strings.BLOCK_SKIP2:
            next_id += struct.unpack_from("<H", package, at + 1)[0]
            at += 3
        elif block == hii_strings.BLOCK_STRING_UCS2:
            end = at + 1
            while package[end : end + 2] != b"\0\0":
                end += 2
            texts[next_id] = package[at + 1 : end].decode("utf-16-le")
            next_id += 1
            at = end + 2
        else:
            raise AssertionError(f"unknown block {block:#x}")


def split_package_list(blob):
    assert struct.unpack_from("<I", blob, 16)[0] == len(blob)
    packages, at = [], 20
    while True:
        length_type = struct.unpack_from("<I", blob, at)[0]
        length = length_type & 0xFFFFFF
        if length_type >> 24 == hii_strings.PACKAGE_TYPE_END:
            assert length == 4 and at + 4 == len(blob)
            return packages
        packages.append(blob[at : at + length])
        at += length


def test_package_list_holds_every_language_with_fixed_ids_and_gaps():
    source = (entry("LanguageName", all_languages("name"), 1) + entry("SetupTitle", all_languages("title"), 3)
              + entry("Far", all_languages("far"), 700) + entry("Next", all_languages("next")))
    strings = load_source(source)
    assert strings["Next"].id == 701  # numbered above the highest fixed id
    blob = hii_strings.package_list(hii_strings.guid_bytes("3C0F6B1E-8F2A-4D77-9B41-2E5C7A9D1F60"),
                                    [hii_strings.string_packages(strings)])
    assert blob[:16] == bytes.fromhex("1e6b0f3c2a8f774d9b412e5c7a9d1f60")
    packages = split_package_list(blob)
    assert [decode_string_package(p)[0] for p in packages] == list(LANGUAGES)
    for package in packages:
        language, language_name, texts = decode_string_package(package)
        assert language_name == 1
        assert texts == {1: f"name ({language})", 3: f"title ({language})", 700: f"far ({language})",
                         701: f"next ({language})"}


def test_header_names_every_id():
    strings = load_source(entry("SetupTitle", all_languages("t"), 3) + entry("Other", all_languages("o")))
    header = hii_strings.header(strings, "strings", "ids")
    assert "namespace strings {" in header
    assert "inline constexpr uint16_t kSetupTitle = 3;" in header
    assert "inline constexpr uint16_t kOther = 4;" in header


def test_escapes_and_wide_characters_survive():
    texts = all_languages("x")
    texts["ja-JP"] = r"行1\r\n\t\"引用\" \\ \u2191"
    strings = load_source(entry("Help", texts))
    assert strings["Help"].texts["ja-JP"] == '行1\r\n\t"引用" \\ ↑'


def with_text(language, text):
    texts = all_languages("Version %x.%02x")
    texts[language] = text
    return entry("Version", texts)


@pytest.mark.parametrize("what, source, message", [
    ("a missing language", entry("Title", {k: v for k, v in all_languages("t").items() if k != "ko-KR"}),
     "no text in ko-KR"),
    ("another directive", with_text("de-DE", "Version %d.%02x"), "directives"),
    ("a lost directive", with_text("ru-RU", "Версия %x"), "directives"),
    ("swapped directives", with_text("fr-FR", "Version %02x.%x"), "directives"),
    ("another width", with_text("chs", "版本 %x.%2x"), "directives"),
    ("an unknown language", entry("Title", {"en-GB": "x"}), "unknown language"),
    ("an unknown escape", entry("Title", {"en-US": r"a\q"}), "unknown escape"),
    ("a character outside UCS-2", entry("Title", {"en-US": "\U0001F600"}), "outside UCS-2"),
    ("a bare quote", entry("Title", {"en-US": 'a"b'}), "quote"),
    ("two ids alike", entry("A", all_languages("a"), 5) + entry("B", all_languages("b"), 5), "already taken"),
    ("two names alike", entry("A", all_languages("a")) + entry("A", all_languages("b")), "already defined"),
    ("an id of 0", entry("A", all_languages("a"), 0), "outside"),
    ("two texts in one language", "A\n  en-US \"a\"\n  en-US \"b\"\n", "two texts"),
    ("a text before any name", '  en-US "a"\n', "expected"),
])
def test_refuses_bad_strings(what, source, message):
    with pytest.raises(StringsError, match=message):
        load_source(source)


def test_percent_sign_itself_is_no_directive():
    texts = all_languages("100%% done")
    texts["fr-FR"] = "Terminé à 100 %%"
    load_source(entry("Done", texts))
