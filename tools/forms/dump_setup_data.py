#!/usr/bin/python3
"""Reads a setup-data image (and optionally its forms packages and defaults stores) back, checks it and prints it.

    dump_setup_data.py setup_data.bin [--forms main.forms]... [--std std_defaults.bin] [--mfg mfg_defaults.bin]
                       [--quiet]

Every offset and count is checked against the image's size; a page's control offsets must name records of the
control data, and each record's length (64 + 2W + (W + 2) x count) must stay inside it. With the forms packages
(one per formset, in page-id order) each control's question position must hold a question with the control's
prompt, each formset-size entry must be its package's length, and with the stores each control's standard and
manufacturing defaults must be the bytes that the stores hold at the question's offset. Exits 1 on a fault.
"""

import argparse
import pathlib
import struct
import sys
import uuid

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "strings"))

import ifr  # noqa: E402
import nvar  # noqa: E402

HEADER_FIELDS = ("title", "pages", "controls", "variables", "sizes", "guids", "page_ids")


class ImageError(Exception):
    pass


def guid_text(data):
    return str(uuid.UUID(bytes_le=bytes(data))).upper()


class Reader:
    def __init__(self, data):
        self.data = bytes(data)

    def need(self, at, size, what):
        if at < 0 or size < 0 or at + size > len(self.data):
            raise ImageError(f"{what} at {at} (+{size}) lies outside the image of {len(self.data)} bytes")

    def unpack(self, fmt, at, what):
        self.need(at, struct.calcsize(fmt), what)
        return struct.unpack_from(fmt, self.data, at)

    def offset_list(self, at, what):
        (count,) = self.unpack("<I", at, what)
        if count > len(self.data) // 4:
            raise ImageError(f"{what} at {at} claims {count} entries")
        return list(self.unpack(f"<{count}I", at + 4, what))


def read_control(r, at, end):
    if at + 64 > end:
        raise ImageError(f"control record at {at} runs past the control data")
    (handle, variable, qid, device, count, _, ref_qid, kind, page, dest, _, flags, help_, _, running, _, question,
     condition, width, width2, prompt) = struct.unpack_from("<QIHHBBHHHHHIHHHHQQHHH", r.data, at)
    if width != width2:
        raise ImageError(f"control record at {at} has two default widths {width} and {width2}")
    length = 64 + 2 * width + (width + 2) * count
    if at + length > end:
        raise ImageError(f"control record at {at} ({length} bytes) runs past the control data")
    body = r.data[at + 64 : at + length]
    defaults = []
    for i in range(count):
        entry = body[2 * width + i * (width + 2) :][: width + 2]
        defaults.append((struct.unpack_from("<H", entry)[0], entry[2:]))
    return dict(offset=at, length=length, handle=handle, variable=variable, question_id=qid, device_path=device,
                ref_question_id=ref_qid, kind=kind, page=page, destination=dest, flags=flags, help=help_,
                running=running, question=question, condition=condition, width=width, prompt=prompt,
                mfg=body[:width], std=body[width : 2 * width], defaults=defaults)


def read_image(data):
    """The image as dictionaries; raises ImageError on any offset, count or length that does not fit."""
    r = Reader(data)
    header = r.unpack("<4sII8x16s4x7I", 0, "header")
    magic, version, size, static_guid = header[:4]
    offsets = dict(zip(HEADER_FIELDS, header[4:]))
    for name, value in offsets.items():
        r.need(value, 4 if name != "title" else 12, f"the {name} table")
    if not offsets["sizes"] <= offsets["guids"]:
        raise ImageError("the formset-size table ends before it starts")
    image = dict(magic=magic, version=version, size=size, static_formset=guid_text(static_guid), offsets=offsets)
    title = r.unpack("<8xHH", offsets["title"], "title record")
    image["title_string"], image["version_string"] = title

    pages = []
    for at in r.offset_list(offsets["pages"], "page list"):
        fields = r.unpack("<QHHHHHHIII", at, "page record")
        handle, page_id, form_id, _, title_id, index, parent, flags, _, count = fields
        controls = list(r.unpack(f"<{count}I", at + 32, "page's control offsets")) if count else []
        pages.append(dict(offset=at, handle=handle, page_id=page_id, form_id=form_id, title=title_id, index=index,
                          parent=parent, flags=flags, controls=controls))

    control_start = offsets["controls"]
    control_end = min(v for k, v in offsets.items() if v > control_start) if any(
        v > control_start for v in offsets.values()) else len(r.data)
    controls = {}
    for page in pages:
        for offset in page["controls"]:
            if offset not in controls:
                controls[offset] = read_control(r, control_start + offset, control_end)
    image["pages"], image["controls"] = pages, controls

    variables = []
    base = offsets["variables"]
    for rel in r.offset_list(base, "variable list"):
        at = base + rel
        r.need(at, 128, "variable record")
        guid = r.data[at : at + 16]
        name = r.data[at + 16 : at + 96].decode("utf-16-le").split("\0", 1)[0]
        attributes, varstore_id, _, flags, info, _, handle, size = struct.unpack_from("<IHHIHHQH", r.data, at + 96)
        variables.append(dict(guid=guid_text(guid), name=name, attributes=attributes, varstore_id=varstore_id,
                              flags=flags, storage_info=info, handle=handle, size=size))
    image["variables"] = variables

    base = offsets["page_ids"]
    page_ids = []
    for rel in r.offset_list(base, "page-id list"):
        guid, class_, subclass = r.unpack("<16sHH", base + rel, "page-id record")
        page_ids.append(dict(guid=guid_text(guid), class_=class_, subclass=subclass))
    image["page_ids"] = page_ids

    table = r.data[offsets["sizes"] : offsets["guids"]]
    if len(table) % 8:
        raise ImageError(f"the formset-size table is {len(table)} bytes, not a multiple of 8")
    image["formset_sizes"] = [struct.unpack_from("<I", table, i)[0] for i in range(0, len(table), 8)]

    base = offsets["guids"]
    records = [r.unpack("<16sII", base + rel, "GUID record") for rel in r.offset_list(base, "GUID list")]
    image["guids"] = [guid_text(guid) for guid, _, _ in records]
    image["special"] = {guid_text(guid): (kind, flags) for guid, kind, flags in records if kind}

    for page in pages:
        if page["page_id"] >= len(page_ids):
            raise ImageError(f"page {page['index']} names page id {page['page_id']} of {len(page_ids)}")
        for offset in page["controls"]:
            c = controls[offset]
            if c["variable"] >= len(variables):
                raise ImageError(f"control at {offset} names variable {c['variable']} of {len(variables)}")
            if c["destination"] != 0xFFFF and c["destination"] >= len(pages):
                raise ImageError(f"control at {offset} leads to page {c['destination']} of {len(pages)}")
    return image


KIND_NAMES = {1: "ref", 3: "text", 4: "date", 5: "time", 6: "oneof", 8: "subtitle", 9: "inconsistent", 10: "checkbox",
              11: "numeric", 13: "password", 15: "orderedlist", 19: "string", 22: "nosubmit", 27: "action",
              28: "reset", 29: "rule", 30: "submenu", 31: "tagged-checkbox"}


def describe(image):
    lines = [f"image {image['size']} bytes, version {image['version']}, static formset {image['static_formset']}",
             f"title string {image['title_string']}, version string {image['version_string']}"]
    for page in image["pages"]:
        lines.append(f"page {page['index']}: form {page['form_id']} title {page['title']} parent {page['parent']} "
                     f"page-id {page['page_id']} flags 0x{page['flags']:x}")
        for offset in page["controls"]:
            c = image["controls"][offset]
            lines.append(
                f"  +{offset:<5} {KIND_NAMES.get(c['kind'], c['kind']):<12} q{c['question_id']:<3} "
                f"var {c['variable']:<2} prompt {c['prompt']:<3} help {c['help']:<3} at {c['question']:<5} "
                f"cond {c['condition'] - (1 << 64) if c['condition'] >> 63 else c['condition']:<5} "
                f"W {c['width']} mfg {c['mfg'].hex() or '-'} std {c['std'].hex() or '-'} "
                f"defaults {[(i, v.hex()) for i, v in c['defaults']]} flags 0x{c['flags']:x} "
                f"dest {c['destination'] if c['destination'] != 0xFFFF else '-'}")
    for i, v in enumerate(image["variables"]):
        lines.append(f"variable {i}: {v['name']} {v['guid']} attributes {v['attributes']} size {v['size']} "
                     f"flags 0x{v['flags']:x} varstore {v['varstore_id']}")
    for i, p in enumerate(image["page_ids"]):
        size = f" forms package {image['formset_sizes'][i - 1]} bytes" if 0 < i <= len(image["formset_sizes"]) else ""
        lines.append(f"page-id {i}: {p['guid']} class {p['class_']} subclass {p['subclass']}{size}")
    lines.append(f"GUID list: {', '.join(image['guids'])}")
    for guid, (kind, flags) in image["special"].items():
        lines.append(f"  {guid} stands for a list of kind {kind}, flags 0x{flags:x}")
    return "\n".join(lines)


# Questions whose defaults sit at the storage offset of bytes 10-11, and variables that take no control defaults.
_STORED_QUESTIONS = ("ONE_OF", "NUMERIC", "CHECKBOX", "ORDERED_LIST")
_NO_CONTROL_DEFAULTS = (1, 7, 8)


def check_against(image, packages, stores):
    """Cross-checks the image with its forms packages and its {"std": store, "mfg": store} variables."""
    if packages and len(packages) != len(image["formset_sizes"]):
        raise ImageError(f"{len(packages)} forms packages for {len(image['formset_sizes'])} formset-size entries")
    for k, package in enumerate(packages):
        if image["formset_sizes"][k] != struct.unpack_from("<I", package)[0] & 0xFFFFFF:
            raise ImageError(f"formset-size entry {k} is not the length of its forms package")
    checked = 0
    for page in image["pages"][1:]:
        if not packages:
            break
        package = packages[page["page_id"] - 1]
        length = struct.unpack_from("<I", package)[0] & 0xFFFFFF
        if length > len(package):
            raise ImageError(f"forms package {page['page_id']} claims {length} bytes of {len(package)}")
        try:
            opcodes = {pos + 4: (name, raw) for pos, name, _, _, raw in ifr.decode(package[4:length])}
        except ifr.IfrError as e:
            raise ImageError(f"forms package {page['page_id']}: {e}")
        for offset in page["controls"]:
            c = image["controls"][offset]
            if not c["question"]:
                continue
            if c["question"] not in opcodes:
                raise ImageError(f"control at {offset} names position {c['question']}, where no opcode starts")
            name, raw = opcodes[c["question"]]
            if len(raw) < 4 or struct.unpack_from("<H", raw, 2)[0] != c["prompt"]:
                raise ImageError(f"control at {offset}: the {name} at {c['question']} has another prompt")
            if not c["width"] or name not in _STORED_QUESTIONS or c["variable"] in _NO_CONTROL_DEFAULTS:
                continue
            variable = image["variables"][c["variable"]]
            key = (variable["name"], bytes(uuid.UUID(variable["guid"]).bytes_le))
            at = struct.unpack_from("<H", raw, 10)[0]
            for slot, store in stores.items():
                if key in store and store[key][at : at + c["width"]] != c[slot]:
                    raise ImageError(f"control at {offset}: {slot} default {c[slot].hex()} but {variable['name']} "
                                     f"holds {store[key][at : at + c['width']].hex()} at {at}")
                checked += key in store
    return checked


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("image")
    parser.add_argument("--forms", action="append", default=[])
    parser.add_argument("--std")
    parser.add_argument("--mfg")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args(argv)
    try:
        with open(args.image, "rb") as f:
            image = read_image(f.read())
        text = [describe(image)]
        packages = []
        for path in args.forms:
            with open(path, "rb") as f:
                packages.append(f.read())
        stores = {}
        for slot, path in (("std", args.std), ("mfg", args.mfg)):
            if path:
                with open(path, "rb") as f:
                    stores[slot] = nvar.NvarStore(f.read()).variables()
                for (name, guid), data in stores[slot].items():
                    text.append(f"{path}: {name} {guid_text(guid)} {len(data)} bytes {data.hex()}")
        check_against(image, packages, stores)
    except (ImageError, nvar.NvarError, OSError) as e:
        print(f"dump_setup_data: {e}", file=sys.stderr)
        return 1
    if not args.quiet:
        print("\n".join(text))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
