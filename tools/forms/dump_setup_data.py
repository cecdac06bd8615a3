#!/usr/bin/python3
"""Reads a setup-data image (and optionally defaults stores) back, checks its layout and prints it.

    dump_setup_data.py setup_data.bin [--store std_defaults.bin]... [--quiet]

Every offset and count is checked against the image's size; a page's control offsets must name records of the
control data, and each record's length (64 + 2W + (W + 2) x count) must stay inside it. Exits 1 on a fault.
"""

import argparse
import struct
import sys
import uuid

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
    image["guids"] = [guid_text(r.unpack("<16s", base + rel, "GUID record")[0])
                      for rel in r.offset_list(base, "GUID list")]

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
    return "\n".join(lines)


def main(argv):
    import nvar

    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("image")
    parser.add_argument("--store", action="append", default=[])
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args(argv)
    try:
        with open(args.image, "rb") as f:
            image = read_image(f.read())
        text = [describe(image)]
        for path in args.store:
            with open(path, "rb") as f:
                store = nvar.NvarStore(f.read())
            for (name, guid), data in store.variables().items():
                text.append(f"{path}: {name} {guid_text(guid)} {len(data)} bytes {data.hex()}")
    except (ImageError, nvar.NvarError, OSError) as e:
        print(f"dump_setup_data: {e}", file=sys.stderr)
        return 1
    if not args.quiet:
        print("\n".join(text))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
