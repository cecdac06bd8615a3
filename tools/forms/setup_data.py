"""The setup-data image: the engine's static pages, controls, variables and page identities, laid out as the engine
reads them, and the StdDefaults and MfgDefaults stores made from the same controls.

Image layout (little-endian; offsets count from the image's first byte unless a list says otherwise):

    0   20  b"$QSD", u32 format version, u32 image size, 8 bytes 0
    20  16  GUID of the static formset
    36   4  0
    40..64  u32 offsets of: title record, page list, control data, variable list, formset-size table, GUID list,
            page-id list

The page list's offsets count from the image start, the variable, GUID and page-id lists' offsets from the list
itself, a page's control offsets from the control data. The formset-size table runs up to the GUID list. A GUID
record is the GUID, then u32 kind and u32 flags of the list of entries that a variable of that GUID stands for
(kind 0: an ordinary variable; 14: the formsets linked under the pages).
"""

import struct

import ifr
import nvar
from form_text import VARIABLE_FLAG_NAME_VALUE

MAGIC = b"$QSD"
FORMAT_VERSION = 1
HEADER_SIZE = 68
TITLE_RECORD_SIZE = 12
PAGE_SIZE = 32
CONTROL_SIZE = 64
VARIABLE_SIZE = 128
PAGE_ID_SIZE = 20
FORMSET_SIZE_ENTRY = 8
GUID_RECORD_SIZE = 24

# The engine's own string ids that the title record names: the setup title and the version line.
TITLE_STRING_ID = 3
VERSION_STRING_ID = 4

# The synthetic forms package of the root page starts its REF slots here, one per linked top-level page.
ROOT_SLOT_START = 27
ROOT_SLOT_SIZE = 15

KIND_REF = 1
NO_PAGE = 0xFFFF
CONTROL_FLAG_PARSED = 0x1

# Variables that the engine never fills from control defaults: the language and the three orders.
NO_CONTROL_DEFAULTS = (1, 7, 8)


class SetupDataError(Exception):
    pass


def _align(data, boundary=8):
    data.extend(b"\0" * (-len(data) % boundary))


class Page:
    def __init__(self, index, form_id, title, parent, page_id, formset=None, form=None):
        self.index = index
        self.form_id = form_id
        self.title = title
        self.parent = parent
        self.page_id = page_id
        self.formset = formset
        self.form = form
        self.controls = []  # encoded control records


def _parents(formset, first_page):
    """Page index and parent of each form, as the engine maps a formset's forms and REFs."""
    entries = {}  # form id -> [parent, page index]
    first = None
    k = first_page

    def visit(op):
        nonlocal k, first
        if op.name == "FORM":
            form_id = op.fields["form_id"]
            if form_id in entries:
                entries[form_id][1] = k
            else:
                if first is None:
                    first = form_id
                root = next(iter(entries.values()))[1] if entries else k
                entries[form_id] = [0 if form_id == first else root, k]
            k += 1
        elif op.name == "REF":
            target = op.fields["form_id"]
            if target in entries:
                if target != first and entries[target][1] != k - 1:
                    entries[target][0] = k - 1
            else:
                entries[target] = [k - 1, 0]
        for child in op.children or ():
            visit(child)

    visit(formset.root)
    root_page = entries[first][1] if first is not None else 0
    by_page = {page: form_id for form_id, (_, page) in entries.items()}
    for form_id, entry in entries.items():
        seen = set()
        page = entry[1]
        while page in by_page and page != root_page:
            if page in seen:
                entry[0] = root_page  # a cycle of parents: hang the form under the formset's first page
                break
            seen.add(page)
            page = entries[by_page[page]][0]
    return {form_id: (parent, page) for form_id, (parent, page) in entries.items()}


def _control(handle_free_fields, defaults):
    f = handle_free_fields
    width = f["width"]
    record = bytearray(CONTROL_SIZE)
    struct.pack_into("<QIHHBBHHHHHIHHHHQQHHH", record, 0,
                     0, f["variable"], f["qid"], 0, len(defaults), 0, f["ref_qid"], f["kind"], f["page"],
                     f["dest"], 0, f["flags"], f["help"], 0, f["running"], 0, f["question"],
                     f["condition"] & 0xFFFFFFFFFFFFFFFF, width, width, f["prompt"])
    record += _fit(f["mfg"], width) + _fit(f["std"], width)
    for default_id, value in defaults:
        record += struct.pack("<H", default_id) + _fit(value, width)
    return bytes(record)


def _fit(value, width):
    return bytes(value[:width]).ljust(width, b"\0")


class _Builder:
    def __init__(self, board, formsets):
        self.board = board
        self.formsets = formsets  # (Formset, forms package bytes)
        self.pages = [Page(0, 0, 0, 0, 0)]
        self.form_pages = {}  # (formset name, form id) -> page index

    def layout_pages(self):
        for n, (formset, _) in enumerate(self.formsets):
            first = len(self.pages)
            mapping = _parents(formset, first)
            for form in formset.forms:
                form_id = form.fields["form_id"]
                parent, index = mapping[form_id]
                if index != len(self.pages):
                    raise SetupDataError(f"{formset.name}: form {form_id} appears twice")
                self.pages.append(Page(index, form_id, form.fields["title"], parent, n + 1, formset, form))
                self.form_pages[(formset.name, form_id)] = index

    def control_fields(self, op, page, condition, running):
        info = op.info
        variable = info.get("variable")
        check = info.get("check", False)
        dest = NO_PAGE
        if "dest_form" in info:
            dest = self.form_pages.get((page.formset.name, info["dest_form"]), 0)
        if check:
            question, cond = 0, op.position
        else:
            question = op.position
            cond = condition.position - op.position if condition is not None else 0
        if variable is not None and variable.flags and not check:
            variable.last_storage_offset = info.get("value_name", info["offset"])
        return dict(variable=variable.index if variable else 0, qid=info["qid"], ref_qid=0, kind=info["kind"],
                    page=page.index, dest=dest, flags=info["control_flags"] | CONTROL_FLAG_PARSED,
                    help=info["help"], running=running, question=question, condition=cond, width=info["width"],
                    prompt=info["prompt"], mfg=info["mfg"], std=info["std"])

    def form_controls(self, page):
        """The records of one form in the order the engine's form walk makes them."""
        running = 0

        def walk(ops, condition):
            nonlocal running
            for op in ops:
                if op.name in ("SUPPRESS_IF", "GRAY_OUT_IF", "DISABLE_IF"):
                    walk(op.children, condition or op)
                elif "kind" in op.info:
                    page.controls.append((op, self.control_fields(op, page, condition, running)))
                    running += op.opcodes_in_scope()
                    check_running = 0
                    for check in (c for c in op.children or () if c.info.get("check")):
                        page.controls.append((check, self.control_fields(check, page, None, check_running)))
                        check_running += check.opcodes_in_scope()

        walk(page.form.children, None)

    def root_links(self):
        """One link on the root page for each top-level page, its question at the k-th REF slot."""
        root = self.pages[0]
        for k, page in enumerate(p for p in self.pages[1:] if p.parent == 0):
            root.controls.append((None, dict(
                variable=0, qid=0, ref_qid=0, kind=KIND_REF, page=0, dest=page.index, flags=0,
                help=page.formset.help, running=0, question=ROOT_SLOT_START + ROOT_SLOT_SIZE * k, condition=0,
                width=0, prompt=page.formset.title, mfg=b"", std=b"")))

    def build(self):
        self.layout_pages()
        for page in self.pages[1:]:
            self.form_controls(page)
        self.root_links()
        for formset, _ in self.formsets:
            for varstore_id, variable in formset.varstores.items():
                if not hasattr(variable, "varstore_id"):
                    variable.varstore_id = varstore_id
        return self.image()

    def image(self):
        out = bytearray(HEADER_SIZE)
        offsets = {}

        offsets["title"] = len(out)
        out += bytes(8) + struct.pack("<HH", TITLE_STRING_ID, VERSION_STRING_ID)
        _align(out)

        controls = bytearray()
        page_offsets = []
        for page in self.pages:
            entries = []
            for op, fields in page.controls:
                defaults = op.info["defaults"] if op is not None else []
                entries.append(len(controls))
                controls += _control(fields, defaults)
                _align(controls)
            page_offsets.append(entries)

        offsets["pages"] = len(out)
        list_size = 4 + 4 * len(self.pages)
        position = offsets["pages"] + list_size
        records = bytearray()
        starts = []
        for page, entries in zip(self.pages, page_offsets):
            starts.append(position + len(records))
            records += struct.pack("<QHHHHHHIII", 0, page.page_id, page.form_id, 0, page.title, page.index,
                                   page.parent, 0, 0, len(entries))
            records += struct.pack(f"<{len(entries)}I", *entries)
        out += struct.pack(f"<I{len(starts)}I", len(starts), *starts) + records
        _align(out)

        offsets["controls"] = len(out)
        out += controls
        _align(out)

        offsets["variables"] = len(out)
        variables = self.board.variables
        list_size = 4 + 4 * len(variables)
        out += struct.pack(f"<I{len(variables)}I", len(variables),
                           *(list_size + VARIABLE_SIZE * i for i in range(len(variables))))
        for v in variables:
            name = v.name.encode("utf-16-le")
            out += ifr.guid_bytes(v.guid) + name.ljust(80, b"\0")
            out += struct.pack("<IHHIHHQH6x", v.attributes, getattr(v, "varstore_id", 0), 0, v.flags,
                               v.last_storage_offset, 0, 0, v.size)
        _align(out)

        offsets["sizes"] = len(out)
        for _, package in self.formsets:
            out += struct.pack("<II", struct.unpack_from("<I", package)[0] & 0xFFFFFF, 0)

        offsets["guids"] = len(out)
        guids = {}  # GUID -> (special kind, special flags, what the entries boot behind the record)
        for v in variables:
            tail = b""
            if v.boot_file is not None:
                tail += ifr.guid_bytes(v.boot_file)
            if v.boot_paths is not None:
                tail += (v.boot_paths + "\0").encode("utf-16-le")
            mine = (v.special, v.special_flags, tail)
            kind = guids.setdefault(v.guid.upper(), mine)
            if kind != mine:
                if (kind[0] or kind[1]) and (v.special or v.special_flags):
                    raise SetupDataError(f"variables of GUID {v.guid} stand for lists {kind} and {mine}")
                guids[v.guid.upper()] = kind if (kind[0] or kind[1]) else mine
        offsets_list, at = [], 4 + 4 * len(guids)
        for kind in guids.values():
            offsets_list.append(at)
            at += GUID_RECORD_SIZE + len(kind[2])
        out += struct.pack(f"<I{len(guids)}I", len(guids), *offsets_list)
        out += b"".join(ifr.guid_bytes(g) + struct.pack("<II", kind[0], kind[1]) + kind[2] for g, kind in guids.items())
        _align(out)

        offsets["page_ids"] = len(out)
        page_ids = [(self.board.static_formset_guid, 0, 0)] + [
            (f.guid, f.class_, f.subclass) for f, _ in self.formsets]
        list_size = 4 + 4 * len(page_ids)
        out += struct.pack(f"<I{len(page_ids)}I", len(page_ids),
                           *(list_size + PAGE_ID_SIZE * i for i in range(len(page_ids))))
        for guid, class_, subclass in page_ids:
            out += ifr.guid_bytes(guid) + struct.pack("<HH", class_, subclass)

        struct.pack_into("<4sII8x", out, 0, MAGIC, FORMAT_VERSION, len(out))
        out[20:36] = ifr.guid_bytes(self.board.static_formset_guid)
        struct.pack_into("<7I", out, 40, offsets["title"], offsets["pages"], offsets["controls"],
                         offsets["variables"], offsets["sizes"], offsets["guids"], offsets["page_ids"])
        return bytes(out)

    def defaults_stores(self):
        """StdDefaults and MfgDefaults: every variable marked for them at full size, with its controls' defaults."""
        stores = []
        for slot in ("std", "mfg"):
            writer = nvar.NvarWriter()
            for variable in self.board.variables:
                if not variable.in_defaults:
                    continue
                if variable.flags & VARIABLE_FLAG_NAME_VALUE:
                    raise SetupDataError(f"{variable.name}: a name/value store has no bytes to default")
                data = bytearray(variable.size)
                for page in self.pages[1:]:
                    for op, fields in page.controls:
                        info = op.info
                        if info.get("variable") is variable and info["width"] and variable.index not in \
                                NO_CONTROL_DEFAULTS and not info.get("check"):
                            data[info["offset"] : info["offset"] + info["width"]] = _fit(info[slot], info["width"])
                writer.add(variable.name, ifr.guid_bytes(variable.guid), bytes(data))
            stores.append(writer.store())
        return stores


def build(board, formsets):
    """(image, StdDefaults store, MfgDefaults store) for the board and its (Formset, forms package) pairs."""
    builder = _Builder(board, formsets)
    image = builder.build()
    std, mfg = builder.defaults_stores()
    return image, std, mfg
