#!/usr/bin/python3
"""Makes the board's HII package lists, the setup-data image and the defaults stores from the forms text.

    build_forms.py --board DIR --out DIR

DIR holds setup_data.txt and, for each formset it names, NAME.form and NAME.strings. Written into the output:

    setup_data.bin         the setup-data image (the section data after its sub-type GUID)
    std_defaults.bin       the NVAR store for the StdDefaults variable
    mfg_defaults.bin       the NVAR store for the MfgDefaults variable
    nvram_defaults.bin     what the board writes to NVRAM before the driver runs (tools/forms/nvram_defaults.py)
    NAME.hiipkg            a package list per formset: its forms package and nine string packages
    NAME.forms             the formset's forms package alone
    form_ids.h             C++ names for the variable slots and, per formset, its string ids, question ids and
                           where each question stores its value
"""

import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "strings"))

import hii_strings  # noqa: E402
import ifr  # noqa: E402
import form_text  # noqa: E402
import nvar  # noqa: E402
import nvram_defaults  # noqa: E402
import setup_data  # noqa: E402
from expressions import ExpressionError  # noqa: E402


def load(board_dir):
    """The board description and its formsets, each with its forms package and package list."""
    board_dir = pathlib.Path(board_dir)
    description = board_dir / "setup_data.txt"
    board = form_text.parse_board(description.read_text(encoding="utf-8"), str(description))
    formsets = []
    for name in board.formsets:
        strings = hii_strings.load([board_dir / f"{name}.strings"])
        path = board_dir / f"{name}.form"
        formset = form_text.parse_formset(name, path.read_text(encoding="utf-8"), str(path), strings, board)
        package = ifr.forms_package(formset.root)
        package_list = hii_strings.package_list(hii_strings.guid_bytes(formset.guid),
                                                [package, hii_strings.string_packages(strings)])
        formsets.append((formset, package, package_list))
    return board, formsets


def _camel(name):
    return "".join(part[:1].upper() + part[1:] for part in name.replace("-", "_").split("_"))


def ids_header(board, formsets):
    lines = ["// Names for the numbers of the board's setup data.",
             "// Made by tools/forms from boards/qemu/forms; do not edit.", "#pragma once", "", "#include <cstdint>",
             "", "namespace board_forms {", "",
             "// Where a question keeps its value: engine variable index, byte offset and width.",
             "struct Storage {", "  uint32_t variable;", "  uint16_t offset;", "  uint16_t width;", "};", "",
             "// The engine's variable slots.", "namespace variables {"]
    for v in board.variables:
        if not v.name.startswith("Reserved"):
            lines.append(f"inline constexpr uint32_t k{_camel(v.name)} = {v.index};")
            lines.append(f"inline constexpr uint16_t k{_camel(v.name)}Size = {v.size};")
    lines.append("}  // namespace variables")
    for formset, _, _ in formsets:
        lines += ["", f"namespace {formset.name}_formset {{", "", "namespace strings {"]
        for s in sorted(formset.strings.values(), key=lambda s: s.id):
            lines.append(f"inline constexpr uint16_t k{s.name} = {s.id};")
        lines += ["}  // namespace strings", "", "namespace questions {"]
        stored = []
        names = {qid: name for name, qid in formset.question_ids.items()}
        for op in formset.root.walk():
            info = op.info
            if info.get("qid") and not info.get("check"):
                name = names[info["qid"]]
                lines.append(f"inline constexpr uint16_t k{name} = {info['qid']};")
                if info.get("variable") is not None and "storage_width" in info:
                    stored.append(f"inline constexpr Storage k{name}{{{info['variable'].index}, {info['offset']}, "
                                  f"{info['storage_width']}}};")
        lines += ["}  // namespace questions", "", "namespace storage {", *stored, "}  // namespace storage", "",
                  f"}}  // namespace {formset.name}_formset"]
    lines += ["", "}  // namespace board_forms", ""]
    return "\n".join(lines)


def build(board_dir):
    board, formsets = load(board_dir)
    image, std, mfg = setup_data.build(board, [(f, p) for f, p, _ in formsets])
    outputs = {"setup_data.bin": image, "std_defaults.bin": std, "mfg_defaults.bin": mfg,
               "nvram_defaults.bin": nvram_defaults.build(board, std, mfg),
               "form_ids.h": ids_header(board, formsets).encode()}
    for formset, package, package_list in formsets:
        outputs[f"{formset.name}.forms"] = package
        outputs[f"{formset.name}.hiipkg"] = package_list
    return outputs


ERRORS = (form_text.FormsError, hii_strings.StringsError, ifr.IfrError, setup_data.SetupDataError, nvar.NvarError,
          ExpressionError, OSError)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--board", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args(argv)
    try:
        outputs = build(args.board)
    except ERRORS as e:
        print(f"build_forms: {e}", file=sys.stderr)
        return 1
    args.out.mkdir(parents=True, exist_ok=True)
    for name, data in outputs.items():
        (args.out / name).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
