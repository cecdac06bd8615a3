"""The forms encoder, the setup-data image and the defaults stores, read back the way the engine reads them."""

import pathlib
import struct

import pytest

import build_forms
import dump_setup_data
import form_text
import hii_strings
import ifr
import nvar
from expressions import compile_expression

BOARD = pathlib.Path(__file__).resolve().parents[2] / "boards" / "qemu" / "forms"


@pytest.fixture(scope="module")
def board():
    """The board's real outputs and their parsed forms."""
    outputs = build_forms.build(BOARD)
    parsed_board, formsets = build_forms.load(BOARD)
    return dict(outputs=outputs, image=dump_setup_data.read_image(outputs["setup_data.bin"]), formsets=formsets,
                std=nvar.NvarStore(outputs["std_defaults.bin"]).variables(),
                mfg=nvar.NvarStore(outputs["mfg_defaults.bin"]).variables())


@pytest.mark.parametrize("op, fields, expected", [
    # Opcode, length (scope bit 0x80), prompt, help, question id, varstore id, offset, question flags, size flags,
    # then minimum, maximum and step of the width that the size flags give.
    ("NUMERIC", dict(prompt=7, help=8, question_id=3, varstore_id=2, varstore_info=0x10, question_flags=0x10,
                     flags=0x01, min=1, max=60, step=1),
     "07 94 0700 0800 0300 0200 1000 10 01 0100 3c00 0100"),
    ("CHECKBOX", dict(prompt=1, help=2, question_id=5, varstore_id=1, varstore_info=0, flags=0x03),
     "06 0e 0100 0200 0500 0100 0000 00 03"),
    ("ONE_OF_OPTION", dict(option=9, flags=0x30, type=ifr.TYPE_NUM16, value=0x1234), "09 08 0900 30 01 3412"),
    ("DEFAULT", dict(default_id=1, type=ifr.TYPE_NUM8, value=3), "5b 06 0100 00 03"),
    ("EQ_ID_VAL_LIST", dict(question_id=4, values=[1, 2]), "14 0a 0400 0200 0100 0200"),
    ("VARSTORE_EFI", dict(varstore_id=6, guid="C811FA38-42C8-4579-A9BB-60E94EDDFB34", attributes=3, size=81,
                          name="Qz"),
     "26 1d 0600 38fa11c8c84279 45a9bb60e94eddfb34 03000000 5100 517a00"),
    ("REF", dict(prompt=1, help=2, question_id=9, form_id=3), "0f 0f 0100 0200 0900 0000 0000 00 0300"),
    ("FORM_SET", dict(guid="93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A", title=1, help=2,
                      class_guids=[form_text.PLATFORM_SETUP_CLASS_GUID]),
     "0e a7 df69f7937ee0b744a1cb90bc0c7aee8a 0100 0200 01 7199039345 85044bb45e32eb8326040e"),
])
def test_opcodes_encode_their_fields_in_place(op, fields, expected):
    scope = op in ("NUMERIC", "FORM_SET")
    assert ifr.encode(op, scope, **fields).hex() == expected.replace(" ", "")


def test_opcode_too_long_or_with_unknown_field_is_refused():
    with pytest.raises(ifr.IfrError, match="127"):
        ifr.encode("VARSTORE", name="x" * 120)
    with pytest.raises(ifr.IfrError, match="no field"):
        ifr.encode("END", value=1)


@pytest.mark.parametrize("text, opcodes", [
    ("Fan == 3", ["EQ_ID_VAL(1,3)"]),
    ("Fan != 3", ["EQ_ID_VAL(1,3)", "NOT"]),
    ("Fan in (0, 2)", ["EQ_ID_VAL_LIST(1,[0, 2])"]),
    ("Fan == Mode", ["EQ_ID_ID(1,2)"]),
    ("not Fan == 1 or Mode == 2 and Fan == 0",
     ["EQ_ID_VAL(1,1)", "NOT", "EQ_ID_VAL(2,2)", "EQ_ID_VAL(1,0)", "AND", "OR"]),
    ("Fan * 2 >= 300", ["QUESTION_REF1(1)", "UINT8(2)", "MULTIPLY", "UINT16(300)", "GREATER_EQUAL"]),
    ("(Fan & 0x10) == 0", ["QUESTION_REF1(1)", "UINT8(16)", "BITWISE_AND", "ZERO", "EQUAL"]),
])
def test_conditions_compile_to_postfix(text, opcodes):
    ids = {"Fan": 1, "Mode": 2}
    shown = [op.name + (f"({','.join(str(v) for v in op.fields.values())})" if op.fields else "")
             for op in compile_expression(text, ids.__getitem__)]
    assert shown == opcodes


def test_forms_package_is_one_balanced_formset(board):
    for formset, package, package_list in board["formsets"]:
        assert struct.unpack_from("<I", package)[0] == len(package) | (2 << 24)
        opcodes = ifr.decode(package[4:])
        depth = 0
        for _, name, _, scope, _ in opcodes:
            depth += 1 if scope else -1 if name == "END" else 0
            assert depth >= 0
        assert depth == 0 and opcodes[0][1] == "FORM_SET" and opcodes[-1][1] == "END"
        assert package_list[:16] == hii_strings.guid_bytes(formset.guid)
        assert package_list[20 : 20 + len(package)] == package  # forms first, then the nine string packages


def test_fixed_variables_sit_at_their_indexes(board):
    variables = board["image"]["variables"]
    assert len(variables) >= 55
    expected = {0: ("Setup", 452, 7), 1: ("PlatformLang", None, 7), 2: ("Timeout", 2, 7), 5: ("QelZebSetup", 81, 3),
                6: ("IDESecDev", 146, None), 7: ("BootOrder", None, None), 8: ("LegacyDevOrder", None, None),
                18: ("DynamicPageCount", 8, 2), 23: ("DriverOrder", None, None)}
    for index, (name, size, attributes) in expected.items():
        v = variables[index]
        assert v["name"] == name
        assert size is None or v["size"] == size
        assert attributes is None or v["attributes"] == attributes
    assert variables[1]["guid"] == variables[7]["guid"] == "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
    for v in variables:
        assert v["guid"] in board["image"]["guids"]


def test_controls_point_at_their_opcodes(board):
    image = board["image"]
    formset, package, _ = board["formsets"][0]
    opcode_at = {pos + 4: (name, raw) for pos, name, _, _, raw in ifr.decode(package[4:])}
    kinds = {v: k for k, v in form_text.ENGINE_KIND.items()}
    seen_conditions = 0
    for page in image["pages"][1:]:
        for offset in page["controls"]:
            c = image["controls"][offset]
            assert c["page"] == page["index"]
            if c["question"]:
                name, raw = opcode_at[c["question"]]
                assert name == kinds[c["kind"]]
                assert struct.unpack_from("<H", raw, 2)[0] == c["prompt"]
                if name not in ("SUBTITLE", "TEXT", "RESET_BUTTON"):
                    assert struct.unpack_from("<H", raw, 6)[0] == c["question_id"]
                if c["condition"]:  # counted back from the question, modulo 2^64
                    seen_conditions += 1
                    target = (c["question"] + c["condition"]) % (1 << 64)
                    assert opcode_at[target][0] in ("SUPPRESS_IF", "GRAY_OUT_IF", "DISABLE_IF")
            else:
                assert kinds[c["kind"]] in ("INCONSISTENT_IF", "NO_SUBMIT_IF")
                assert opcode_at[c["condition"]][0] == kinds[c["kind"]]
    assert seen_conditions >= 2
    assert image["formset_sizes"] == [len(p) for _, p, _ in board["formsets"]]


def test_root_page_links_every_top_level_page_through_the_ref_slots(board):
    pages = board["image"]["pages"]
    top = [p["index"] for p in pages[1:] if p["parent"] == 0]
    links = [board["image"]["controls"][o] for o in pages[0]["controls"]]
    assert [c["destination"] for c in links] == top
    assert [c["question"] for c in links] == [27 + 15 * k for k in range(len(top))]
    assert all(c["kind"] == 1 for c in links)
    # Forms reached by a REF hang under the page that holds it.
    by_form = {p["form_id"]: p for p in pages[1:]}
    assert {by_form[f]["parent"] for f in (10003, 10004, 10009, 10010, 10013, 10015, 10017, 10018)} == {
        by_form[10001]["index"]}


def test_defaults_stores_hold_the_controls_defaults_at_full_size(board):
    image, std, mfg = board["image"], board["std"], board["mfg"]
    variables = image["variables"]
    for key in ("std", "mfg"):
        store = board[key]
        assert {name for name, _ in store} == {"Setup", "Timeout", "QelZebSetup", "IDESecDev"}
        for (name, guid), data in store.items():
            v = next(v for v in variables if v["name"] == name)
            assert hii_strings.guid_bytes(v["guid"]) == guid and len(data) == v["size"]
    formset = board["formsets"][0][0]
    checked = 0
    for op in formset.root.walk():
        info = op.info
        if info.get("width") and not info.get("check") and info["variable"].in_defaults:
            v = info["variable"]
            at = slice(info["offset"], info["offset"] + info["width"])
            assert std[(v.name, hii_strings.guid_bytes(v.guid))][at] == info["std"]
            assert mfg[(v.name, hii_strings.guid_bytes(v.guid))][at] == info["mfg"]
            checked += 1
    assert checked >= 8
    timeout = ("Timeout", hii_strings.guid_bytes(variables[2]["guid"]))
    assert std[timeout] == (5).to_bytes(2, "little") and mfg[timeout] == (3).to_bytes(2, "little")


def test_control_record_length_follows_width_and_default_count(board):
    # Boot timeout: W = 2 and two DEFAULT entries (standard and manufacturing): 64 + 4 + 2 x 4.
    controls = board["image"]["controls"].values()
    timeout = next(c for c in controls if c["kind"] == 11 and c["variable"] == 2)
    assert timeout["length"] == 76
    assert timeout["defaults"] == [(0, b"\x05\x00"), (1, b"\x03\x00")]
    assert all(c["length"] == 64 for c in controls if c["width"] == 0 and not c["defaults"])


def corrupt(data, at, fmt, value):
    data = bytearray(data)
    struct.pack_into(fmt, data, at, value)
    return bytes(data)


def test_dump_refuses_damaged_images(board):
    image = board["outputs"]["setup_data.bin"]
    offsets = board["image"]["offsets"]
    first_page = struct.unpack_from("<I", image, offsets["pages"] + 4)[0]
    first_control = offsets["controls"] + board["image"]["pages"][1]["controls"][0]
    cases = [
        ("page list past the end", corrupt(image, 44, "<I", len(image))),
        ("variable count too large", corrupt(image, offsets["variables"], "<I", 0x7FFFFFFF)),
        ("page with too many controls", corrupt(image, first_page + 28, "<I", 100000)),
        ("default width past the data",
         corrupt(corrupt(image, first_control + 56, "<H", 0x4000), first_control + 58, "<H", 0x4000)),
        ("two different widths", corrupt(image, first_control + 58, "<H", 7)),
        ("variable index out of range", corrupt(image, first_control + 8, "<I", 999)),
        ("cut short", image[: len(image) // 2]),
    ]
    for what, data in cases:
        with pytest.raises(dump_setup_data.ImageError):
            dump_setup_data.read_image(data)
            pytest.fail(what)


GUID_A = hii_strings.guid_bytes("4599D26F-1A11-49B8-B91F-858745CFF824")
GUID_B = hii_strings.guid_bytes("C811FA38-42C8-4579-A9BB-60E94EDDFB34")


def chained_store():
    writer = nvar.NvarWriter()
    writer.add("Setup", GUID_A, b"\x01\x01")
    writer.add("Other", GUID_B, b"\x09")
    writer.update("Setup", GUID_A, b"\x02\x02")
    writer.update("Setup", GUID_A, b"\x03\x03")
    return writer, bytearray(writer.store())


def test_nvar_chain_yields_the_newest_valid_data():
    writer, store = chained_store()
    assert nvar.NvarStore(store).variables() == {("Setup", GUID_A): b"\x03\x03", ("Other", GUID_B): b"\x09"}
    # A broken checksum on the last record leaves the middle one as the newest.
    last = writer.last_record[("Setup", GUID_A)]
    store[last + 10] ^= 0x40
    assert nvar.NvarStore(store).variables()[("Setup", GUID_A)] == b"\x02\x02"


def test_nvar_records_checksum_to_zero_and_name_the_guid_table():
    _, store = chained_store()
    at = 0
    while store[at : at + 4] == b"NVAR":
        size, attributes = struct.unpack_from("<H", store, at + 4)[0], store[at + 9]
        assert attributes & (nvar.ATTR_VALID | nvar.ATTR_EXTENDED_HEADER) == 0x90
        assert (attributes + size % 256 + size // 256 + sum(store[at + 10 : at + size])) % 256 == 0
        at += size
    assert store[-16:] == GUID_A and store[-32:-16] == GUID_B  # index 0 is the last 16 bytes


def test_nvar_walk_skips_deleted_heads_and_stops_at_blank_flash():
    _, store = chained_store()
    deleted = bytearray(store)
    deleted[9] &= ~nvar.ATTR_VALID  # "Setup" deleted; its data-only records are no heads either
    assert nvar.NvarStore(deleted).variables() == {("Other", GUID_B): b"\x09"}
    erased = bytearray(store)
    erased[9] = nvar.ERASED  # an erased first record leaves nothing to start from
    assert nvar.NvarStore(erased).variables() == {}
    assert nvar.NvarStore(b"\xff" * 64).variables() == {}
    truncated = bytearray(store)
    struct.pack_into("<H", truncated, 4, 0xFFFF)  # an untrustworthy size ends the walk at once
    assert nvar.NvarStore(truncated).variables() == {}


BOARD_TEXT = """
static-formset 33F4DDE8-4D32-44EC-8F81-FCAD57C0C565
formset t
variable 0 Setup E25F81FF-98FD-4E8B-A86E-1BF7A35D3B23 attributes=7 size=8 efi defaults
"""


def formset_source(body, varstores="  varstore Setup\n"):
    return ("formset T\n  guid 93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A\n  title A\n" + varstores + "  form 1 A\n"
            + body)


@pytest.mark.parametrize("what, body, message", [
    ("unknown statement", "    slider A var=Setup:0\n", "does not belong"),
    ("missing string", "    checkbox Missing var=Setup:0\n", "no string Missing"),
    ("storage past the variable", "    numeric A var=Setup:6 size=4\n", "does not fit"),
    ("undeclared varstore", "    checkbox A var=Timeout:0\n", "no varstore Timeout"),
    ("unknown question in a condition", "    suppressif Nobody == 1\n      checkbox A var=Setup:0\n",
     "no question Nobody"),
    ("misspelt option", "    checkbox A var=Setup:0 defualt=1\n", "does not take"),
    ("default out of range", "    numeric A var=Setup:0 min=1 max=5 default=9\n", "outside"),
    ("goto to a missing form", "    goto 9 A\n", "no form 9"),
    ("check without error text", "    numeric A var=Setup:0\n      inconsistentif A == 1\n", "needs error"),
    ("lines under a statement", "    subtitle A\n      checkbox A var=Setup:0\n", "holds no lines"),
    ("an option under a checkbox", "    checkbox A var=Setup:0\n      option A 1\n", "does not belong under"),
    ("a date default that is no date", "    date A var=Setup:0 default=2027-01\n", "is no date"),
    ("a time default that is no time", "    time A var=Setup:0 default=7h30\n", "is no time"),
    ("a default of the clock", "    date A storage=rtc default=2027-01-01\n", "no default"),
])
def test_refuses_bad_forms(what, body, message):
    board_desc = form_text.parse_board(BOARD_TEXT, "board")
    strings = hii_strings.assign_ids(hii_strings.parse(
        'A\n' + "".join(f'  {lang} "a"\n' for lang in hii_strings.LANGUAGES), "t.strings"))
    with pytest.raises(form_text.FormsError, match=message):
        form_text.parse_formset("t", formset_source(body), "t.form", strings, board_desc)


def test_board_description_pads_the_variable_slots():
    board_desc = form_text.parse_board(BOARD_TEXT + "variable 5 QelZebSetup C811FA38-42C8-4579-A9BB-60E94EDDFB34 "
                                       "attributes=3 size=81 efi\nreserve 55\n", "board")
    assert len(board_desc.variables) == 55
    assert board_desc.variables[5].name == "QelZebSetup" and board_desc.variables[5].attributes == 3
    assert board_desc.variables[3].flags & form_text.VARIABLE_FLAG_NO_WRITE_BACK
    with pytest.raises(form_text.FormsError, match="already"):
        form_text.parse_board(BOARD_TEXT + "variable 0 Again E25F81FF-98FD-4E8B-A86E-1BF7A35D3B23\n", "board")


def test_dump_cross_checks_image_forms_and_stores(board):
    outputs = board["outputs"]
    image, package = board["image"], outputs["main.forms"]
    stores = {"std": board["std"], "mfg": board["mfg"]}
    assert dump_setup_data.check_against(image, [package], stores) >= 8
    timeout = ("Timeout", hii_strings.guid_bytes(image["variables"][2]["guid"]))
    wrong_default = dict(stores, std={**board["std"], timeout: b"\x07\x00"})
    with pytest.raises(dump_setup_data.ImageError, match="std default 0500"):
        dump_setup_data.check_against(image, [package], wrong_default)
    with pytest.raises(dump_setup_data.ImageError, match="formset-size"):
        grown = corrupt(package, 0, "<I", (len(package) + 2) | (2 << 24)) + ifr.encode("END")
        dump_setup_data.check_against(image, [grown], stores)  # a stale size entry
    shifted = package[:4] + package[5:] + b"\0"  # every question one byte off its recorded position
    with pytest.raises(dump_setup_data.ImageError):
        dump_setup_data.check_against(image, [shifted], stores)


NAME_VALUE_BOARD = BOARD_TEXT + """variable 11 BootManager B4909CF3-7B93-4751-9BD8-5BA8220B9BB2 attributes=2 size=2 efi
variable 18 Count B63BF800-F267-4F55-9217-E97FB3B69846 attributes=2 size=8 efi special=14
variable 40 Leds 5C1E4B7A-2F3D-4E8B-9A61-7D2C0B4E9F14 attributes=3 name-value
reserve 42
"""


def name_value_strings():
    entries = ""
    for name, text in (("A", "a"), ("B", "b"), ("Bright", "LedBrightness"), ("Blink", "LedBlink")):
        entries += name + "\n" + "".join(f'  {lang} "{text}"\n' for lang in hii_strings.LANGUAGES)
    return hii_strings.assign_ids(hii_strings.parse(entries, "t.strings"))


def test_name_value_values_get_a_record_each_named_by_their_string():
    board_desc = form_text.parse_board(NAME_VALUE_BOARD, "board")
    strings = name_value_strings()
    body = ("    numeric A var=Leds:Bright size=2 max=100 default=80\n    checkbox B var=Leds:Blink\n"
            "    numeric Bright var=Leds:Bright size=2\n")
    formset = form_text.parse_formset("t", formset_source(body, "  varstore Setup\n  varstore Leds\n"), "t.form",
                                      strings, board_desc)
    questions = [op for op in formset.root.walk() if op.name in ("NUMERIC", "CHECKBOX")]
    # The question names its value by string id in place of an offset.
    assert [op.fields["varstore_info"] for op in questions] == [strings["Bright"].id, strings["Blink"].id,
                                                                  strings["Bright"].id]
    records = [op.info["variable"] for op in questions]
    assert records[0] is board_desc.variables[40] and records[2] is records[0]
    assert records[0].name == "LedBrightness" and records[0].size == 2
    assert records[1].index == 42 and records[1].name == "LedBlink"
    assert records[1].flags & form_text.VARIABLE_FLAG_NAME_VALUE and records[1].guid == records[0].guid
    with pytest.raises(form_text.FormsError, match="VALUE_NAME_STRING"):
        form_text.parse_formset("t", formset_source("    checkbox B var=Leds:\n", "  varstore Leds\n"), "t.form",
                                strings, form_text.parse_board(NAME_VALUE_BOARD, "board"))


def test_engine_counts_take_no_default_and_the_board_lists_formsets_through_its_template():
    strings = name_value_strings()
    for body in ("    checkbox A var=Count:0 default=1\n", "    numeric A var=BootManager:0 size=2\n"):
        with pytest.raises(form_text.FormsError, match="no default"):
            form_text.parse_formset("t", formset_source(body, "  varstore Count\n  varstore BootManager\n"),
                                    "t.form", strings, form_text.parse_board(NAME_VALUE_BOARD, "board"))
    form_text.parse_formset("t", formset_source("    checkbox A var=Count:0\n", "  varstore Count\n"), "t.form",
                            strings, form_text.parse_board(NAME_VALUE_BOARD, "board"))


def test_board_template_row_compares_its_count_with_the_template_value(board):
    image = board["image"]
    # The lists: the formsets, the boot options (the boot order rows), the bootable entries (the boot override rows,
    # which boot when chosen), the exit actions (which ask their question when chosen), the drives with security and
    # the health drivers and their controllers.
    assert image["special"] == {"B63BF800-F267-4F55-9217-E97FB3B69846": (14, 0),
                                "B4909CF3-7B93-4751-9BD8-5BA8220B9BB2": (1, 0),
                                "052E6EB0-F240-42C5-8309-45874545C6B4": (1, 1),
                                "6E0D9A4B-3C21-4F7A-8B5E-2D19C7A40F63": (2, 1),
                                "3DD0DE67-02D7-4129-914A-9F377CC34B0D": (8, 1),
                                "6A1C4E2B-8F37-4D59-B0A4-3E9D27C58F11": (16, 1),
                                "58279C2D-FB19-466E-B42E-CD437016DC25": (17, 1)}
    formset = board["formsets"][0][0]
    count_qid = formset.question_ids["FormsetCount"]
    templates = [op for op in formset.root.walk() if op.name == "SUPPRESS_IF" and op.children[0].name == "EQ_ID_VAL"
                 and op.children[0].fields["question_id"] == count_qid]
    assert len(templates) == 1 and templates[0].children[0].fields["value"] == 0xFFFF
    assert any(op.name == "REF" for op in templates[0].children)


def test_a_list_that_boots_keeps_its_file_and_paths_behind_its_guid_record(tmp_path):
    import shutil

    shutil.copytree(BOARD, tmp_path / "board")
    description = tmp_path / "board" / "setup_data.txt"
    text = description.read_text().replace("reserve 55", (
        "variable 47 Tools 0D2B41A6-5C4F-4E0B-9F16-3A7E28C45B90 attributes=2 size=2 efi special-flags=1 "
        "boot-file=7C04A583-9E3E-4F1C-AD65-E05268D0B4D1 boot-paths=\\EFI\\A.EFI|\\B.EFI\nreserve 55"))
    description.write_text(text)
    image = build_forms.build(tmp_path / "board")["setup_data.bin"]
    record = ifr.guid_bytes("0D2B41A6-5C4F-4E0B-9F16-3A7E28C45B90")
    at = image.rindex(record) + 16  # the GUID list follows the variable records
    assert struct.unpack_from("<II", image, at) == (0, 1 | 2 | 4)
    assert image[at + 8:at + 24] == ifr.guid_bytes("7C04A583-9E3E-4F1C-AD65-E05268D0B4D1")
    paths = "\\EFI\\A.EFI|\\B.EFI\0".encode("utf-16-le")
    assert image[at + 24:at + 24 + len(paths)] == paths
    # The records after it are found at their offsets all the same.
    assert dump_setup_data.read_image(image)["special"]["6E0D9A4B-3C21-4F7A-8B5E-2D19C7A40F63"] == (2, 1)
