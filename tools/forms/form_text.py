"""The board's forms as text: the setup-data description and one file per formset.

Both are line based: `#` starts a comment, a line is a keyword followed by words and key=value pairs, and the
lines indented below a line are inside its scope.

The setup-data description (setup_data.txt) names the static formset GUID, the formsets in page order and the
engine's variable slots, whose positions carry meaning:

    static-formset  9D3A6F20-...
    formset         main
    variable 0  Setup  GUID  attributes=7 size=452 efi defaults
    reserve 55

`efi` makes the variable an EFI varstore (read with GetVariable), `cache-only` and `no-write-back` set the engine's
record flags 4 and 2, and `defaults` puts the variable, at its full size, into the StdDefaults and MfgDefaults
stores. `special=KIND` marks the variables of its GUID as one of the engine's lists (a question whose condition tests
such a variable stands for one row per entry, or names an entry by the value it tests), and `special-flags=FLAGS`
says what activating an entry does (1: the entry's own action, such as booting a boot entry or asking an exit
question). `boot-file=GUID` and `boot-paths=PATH|PATH...` name what the list's entries boot: a firmware file of
the volumes, then file paths tried on each file system; each adds its flag (2 and 4) to the special flags and is
kept behind the GUID's record. `reserve N` fills the slots up to N with unused records.

A formset file (main.form) holds a formset: its GUID, title, help, class and subclass, the varstores it uses (by
variable name), and its forms with their statements, questions and conditions. Texts are names of the strings in
the formset's strings file (main.strings); a question's prompt is the string of its name, its help the string of
its name followed by Help when that exists. See boards/qemu/forms/main.form for every statement.
"""

import struct

import ifr
from expressions import ExpressionError, compile_expression
from ifr import Op

PLATFORM_SETUP_CLASS_GUID = "93039971-8545-4B04-B45E-32EB8326040E"

# EngineKind of each question or statement opcode, as the engine's form records give it.
ENGINE_KIND = {
    "REF": 1, "TEXT": 3, "DATE": 4, "TIME": 5, "ONE_OF": 6, "SUBTITLE": 8, "INCONSISTENT_IF": 9, "CHECKBOX": 10,
    "NUMERIC": 11, "PASSWORD": 13, "ORDERED_LIST": 15, "STRING": 19, "NO_SUBMIT_IF": 22, "ACTION": 27,
    "RESET_BUTTON": 28,
}
STATEMENTS = ("subtitle", "text", "resetbutton")
CONDITIONS = {"suppressif": "SUPPRESS_IF", "grayoutif": "GRAY_OUT_IF", "disableif": "DISABLE_IF"}
CHECKS = {"inconsistentif": "INCONSISTENT_IF", "nosubmitif": "NO_SUBMIT_IF"}

# Variables whose first word is a count the engine keeps (boot-menu entries, boot-now entries, parsed formsets,
# driver entries): a control default would overwrite it, so questions on them have none.
ENGINE_COUNTS = (11, 12, 18, 22)

VARIABLE_FLAG_NO_WRITE_BACK = 0x0002
VARIABLE_FLAG_CACHE_ONLY = 0x0004
VARIABLE_FLAG_EFI = 0x1000
VARIABLE_FLAG_NAME_VALUE = 0x2000
_VARIABLE_FLAGS = {"efi": VARIABLE_FLAG_EFI, "name-value": VARIABLE_FLAG_NAME_VALUE,
                   "cache-only": VARIABLE_FLAG_CACHE_ONLY, "no-write-back": VARIABLE_FLAG_NO_WRITE_BACK}


class FormsError(Exception):
    pass


class Line:
    def __init__(self, where, words, options, children):
        self.where = where
        self.words = words
        self.options = options
        self.children = children
        self.used = set()

    @property
    def keyword(self):
        return self.words[0]

    def option(self, key, default=None, convert=None):
        self.used.add(key)
        value = self.options.get(key, default)
        if convert and value is not None:
            try:
                return convert(value)
            except ValueError:
                raise FormsError(f"{self.where}: {key}={value} is not valid")
        return value

    def number(self, key, default=None):
        return self.option(key, default, lambda v: int(v, 0))

    def flag(self, word):
        self.used.add(word)
        return word in self.words[1:]

    def positional(self, i, what):
        if len(self.words) <= i:
            raise FormsError(f"{self.where}: {self.keyword} needs {what}")
        return self.words[i]

    def finish(self, positional_count):
        """Refuses words and options that nothing read, so that a typo fails the build."""
        extra = [w for w in self.words[positional_count:] if w not in self.used]
        extra += [f"{k}=" for k in self.options if k not in self.used]
        if extra:
            raise FormsError(f"{self.where}: {self.keyword} does not take {' '.join(extra)}")


def parse_lines(source, path):
    """The indented lines of a file as a tree of Line."""
    root = Line(path, ["<file>"], {}, [])
    stack = [(-1, root)]
    for number, text in enumerate(source.splitlines(), 1):
        stripped = text.split("#", 1)[0].rstrip()
        if not stripped.strip():
            continue
        if "\t" in text[: len(text) - len(text.lstrip())]:
            raise FormsError(f"{path}:{number}: indent with spaces")
        indent = len(stripped) - len(stripped.lstrip())
        words, options = [], {}
        for token in stripped.split():
            key, sep, value = token.partition("=")
            if sep and key and not key[0].isdigit():
                options[key] = value
            else:
                words.append(token)
        if not words:
            raise FormsError(f"{path}:{number}: a line starts with a keyword")
        while stack[-1][0] >= indent:
            stack.pop()
        line = Line(f"{path}:{number}", words, options, [])
        stack[-1][1].children.append(line)
        stack.append((indent, line))
    return root.children


class Variable:
    def __init__(self, index, name, guid, attributes, size, flags, in_defaults, special=0, special_flags=0,
                 boot_file=None, boot_paths=None):
        self.index = index
        self.name = name
        self.guid = guid
        self.attributes = attributes
        self.size = size
        self.flags = flags
        self.in_defaults = in_defaults
        self.special = special
        self.special_flags = special_flags
        self.boot_file = boot_file
        self.boot_paths = boot_paths
        self.last_storage_offset = 0
        self.value_names = {}  # a name/value store: value name -> the record that holds it


def name_value_record(board, store, value_name, width):
    """The record of one value of a name/value store, as the engine's parser makes them: the first value named
    takes the store's own slot, each further one a record of its own behind every slot."""
    if value_name in store.value_names:
        record = store.value_names[value_name]
        record.size = max(record.size, width)
        return record
    if len(value_name) > 39:
        raise FormsError(f"a value name holds at most 39 characters: {value_name}")
    if not store.value_names:
        record = store
        record.name = value_name
        record.size = width
    else:
        record = Variable(len(board.variables), value_name, store.guid, store.attributes, width, store.flags, False)
        record.varstore_id = getattr(store, "varstore_id", 0)
        board.variables.append(record)
    store.value_names[value_name] = record
    return record


class Board:
    def __init__(self):
        self.static_formset_guid = None
        self.formsets = []
        self.variables = []

    def variable(self, name, where):
        for v in self.variables:
            if v.name == name and v.size is not None:
                return v
        raise FormsError(f"{where}: no variable {name} in the setup-data description")


def parse_board(source, path):
    board = Board()
    slots = {}
    reserve = 0
    for line in parse_lines(source, path):
        if line.keyword == "static-formset":
            board.static_formset_guid = line.positional(1, "a GUID")
            line.finish(2)
        elif line.keyword == "formset":
            board.formsets.append(line.positional(1, "a formset file name"))
            line.finish(2)
        elif line.keyword == "variable":
            index = int(line.positional(1, "an index"), 0)
            name = line.positional(2, "a name")
            guid = line.positional(3, "a GUID")
            ifr.guid_bytes(guid)
            flags = 0
            for word, bit in _VARIABLE_FLAGS.items():
                if line.flag(word):
                    flags |= bit
            in_defaults = line.flag("defaults")
            if index in slots:
                raise FormsError(f"{line.where}: slot {index} is already {slots[index].name}")
            if len(name) > 39:
                raise FormsError(f"{line.where}: a variable name holds at most 39 characters")
            boot_file = line.option("boot-file")
            if boot_file is not None:
                ifr.guid_bytes(boot_file)
            boot_paths = line.option("boot-paths")
            if boot_paths is not None and not 0 < len(boot_paths) <= 1024:
                raise FormsError(f"{line.where}: boot-paths holds 1 to 1024 characters")
            special_flags = line.number("special-flags", "0")
            special_flags |= (2 if boot_file is not None else 0) | (4 if boot_paths is not None else 0)
            slots[index] = Variable(index, name, guid, line.number("attributes", "7"), line.number("size", "0"),
                                    flags, in_defaults, line.number("special", "0"), special_flags,
                                    boot_file, boot_paths)
            line.finish(4)
        elif line.keyword == "reserve":
            reserve = int(line.positional(1, "a count"), 0)
            line.finish(2)
        else:
            raise FormsError(f"{line.where}: unknown keyword {line.keyword}")
    if board.static_formset_guid is None:
        raise FormsError(f"{path}: no static-formset")
    count = max([reserve] + [i + 1 for i in slots])
    for index in range(count):
        # An unused slot: never read from storage, never written back.
        board.variables.append(slots.get(index) or Variable(
            index, f"Reserved{index}", board.static_formset_guid, 2, 0,
            VARIABLE_FLAG_EFI | VARIABLE_FLAG_CACHE_ONLY | VARIABLE_FLAG_NO_WRITE_BACK, False))
    return board


class Formset:
    def __init__(self, name):
        self.name = name
        self.guid = None
        self.strings = None
        self.root = None  # the FORM_SET Op
        self.forms = []  # FORM Ops in order
        self.class_ = 0
        self.subclass = 0
        self.varstores = {}  # varstore id -> Variable


def _le(value, width):
    """A number as `width` little-endian bytes, negative numbers in two's complement."""
    return ((value or 0) & ((1 << (8 * width)) - 1)).to_bytes(width, "little")


def _no_children(line):
    if line.children:
        raise FormsError(f"{line.children[0].where}: {line.keyword} holds no lines")


def _value(text, where):
    try:
        return int(text, 0)
    except ValueError:
        raise FormsError(f"{where}: {text} is not a number")


class _FormsetBuilder:
    def __init__(self, name, lines, strings, board):
        self.formset = Formset(name)
        self.formset.strings = strings
        self.lines = lines
        self.board = board
        self.question_ids = {}
        self.next_question_id = 1
        self.varstore_by_name = {}

    def string(self, name, where):
        if name not in self.formset.strings:
            raise FormsError(f"{where}: no string {name} in the formset's strings")
        return self.formset.strings[name].id

    def optional_string(self, name):
        return self.formset.strings[name].id if name in self.formset.strings else 0

    def build(self):
        if len(self.lines) != 1 or self.lines[0].keyword != "formset":
            raise FormsError(f"{self.formset.name}: a formset file holds one formset")
        top = self.lines[0]
        self.collect_question_ids(top)
        children = []
        title = help_ = 0
        forms = []
        for line in top.children:
            k = line.keyword
            if k == "guid":
                self.formset.guid = line.positional(1, "a GUID")
                line.finish(2)
            elif k == "title":
                title = self.string(line.positional(1, "a string"), line.where)
                line.finish(2)
            elif k == "help":
                help_ = self.string(line.positional(1, "a string"), line.where)
                line.finish(2)
            elif k in ("class", "subclass"):
                value = _value(line.positional(1, "a number"), line.where)
                setattr(self.formset, "class_" if k == "class" else "subclass", value)
                line.finish(2)
            elif k == "varstore":
                children.append(self.varstore(line))
            elif k == "form":
                forms.append(line)
            else:
                raise FormsError(f"{line.where}: {k} does not belong at formset level")
        if self.formset.guid is None:
            raise FormsError(f"{top.where}: the formset has no guid")
        extension = [
            Op("GUID", guid=ifr.EXTENSION_GUID, data=bytes([ifr.EXTENSION_CLASS]) + _le(self.formset.class_, 2)),
            Op("GUID", guid=ifr.EXTENSION_GUID, data=bytes([ifr.EXTENSION_SUBCLASS]) + _le(self.formset.subclass, 2)),
            Op("DEFAULTSTORE", name=self.optional_string("StandardDefaults"), default_id=ifr.DEFAULT_ID_STANDARD),
            Op("DEFAULTSTORE", name=self.optional_string("ManufacturingDefaults"),
               default_id=ifr.DEFAULT_ID_MANUFACTURING),
        ]
        for line in forms:
            form_id = _value(line.positional(1, "a form id"), line.where)
            form = Op("FORM", self.statements(line.children), form_id=form_id,
                      title=self.string(line.positional(2, "a title string"), line.where))
            line.finish(3)
            self.formset.forms.append(form)
        self.formset.root = Op("FORM_SET", extension + children + self.formset.forms, guid=self.formset.guid,
                               title=title, help=help_, class_guids=[PLATFORM_SETUP_CLASS_GUID])
        self.formset.title = title
        self.formset.help = help_
        self.formset.question_ids = dict(self.question_ids)
        form_ids = {f.fields["form_id"] for f in self.formset.forms}
        for op in self.formset.root.walk():
            target = op.info.get("dest_form")
            if target is not None and target not in form_ids:
                raise FormsError(f"{op.info['where']}: no form {target} in this formset")
        return self.formset

    def collect_question_ids(self, top):
        """Question ids first, so that conditions may name questions that come later."""
        explicit = set()

        def visit(lines):
            for line in lines:
                if line.keyword in QUESTIONS and line.keyword not in STATEMENTS and "qid" in line.options:
                    explicit.add(_value(line.options["qid"], line.where))
                visit(line.children)

        def assign(lines):
            for line in lines:
                if line.keyword in QUESTIONS and line.keyword not in STATEMENTS:
                    name = line.positional(1 if line.keyword != "goto" else 2, "a name")
                    if "qid" in line.options:
                        qid = _value(line.options["qid"], line.where)
                    else:
                        while self.next_question_id in explicit:
                            self.next_question_id += 1
                        qid = self.next_question_id
                        self.next_question_id += 1
                    if name in self.question_ids:
                        raise FormsError(f"{line.where}: a second question named {name}")
                    self.question_ids[name] = qid
                assign(line.children)

        visit([top])
        assign([top])

    def question_id(self, name):
        if name not in self.question_ids:
            raise ExpressionError(f"no question {name}")
        return self.question_ids[name]

    def expression(self, line, skip):
        text = " ".join(line.words[skip:])
        try:
            return compile_expression(text, self.question_id)
        except ExpressionError as e:
            raise FormsError(f"{line.where}: {e}")

    def varstore(self, line):
        name = line.positional(1, "a variable name")
        variable = self.board.variable(name, line.where)
        varstore_id = line.number("id", str(len(self.formset.varstores) + 1))
        if varstore_id in self.formset.varstores:
            raise FormsError(f"{line.where}: varstore id {varstore_id} is used twice")
        line.finish(2)
        self.formset.varstores[varstore_id] = variable
        self.varstore_by_name[name] = (varstore_id, variable)
        variable.varstore_id = varstore_id
        if variable.flags & VARIABLE_FLAG_NAME_VALUE:
            return Op("VARSTORE_NAME_VALUE", varstore_id=varstore_id, guid=variable.guid)
        if variable.flags & VARIABLE_FLAG_EFI:
            return Op("VARSTORE_EFI", varstore_id=varstore_id, guid=variable.guid, attributes=variable.attributes,
                      size=variable.size, name=name)
        return Op("VARSTORE", guid=variable.guid, varstore_id=varstore_id, size=variable.size, name=name)

    def statements(self, lines):
        out = []
        for line in lines:
            k = line.keyword
            if k in CONDITIONS:
                expression = self.expression(line, 1)
                body = self.statements(line.children)
                if not body:
                    raise FormsError(f"{line.where}: {k} holds no statement")
                out.append(Op(CONDITIONS[k], expression + body))
            elif k in QUESTIONS:
                op = QUESTIONS[k](self, line)
                variable = op.info.get("variable") if op.info else None
                if variable is not None and variable.index in ENGINE_COUNTS and op.info.get("width"):
                    raise FormsError(f"{line.where}: variable {variable.index} holds a count of the engine's, "
                                     "which no default may overwrite: a question on it has no default width")
                out.append(op)
            else:
                raise FormsError(f"{line.where}: {k} does not belong in a form")
        return out

    # Questions and statements.

    def common(self, line, name, opcode):
        prompt_name = line.option("prompt", name)
        help_name = line.option("help")
        info = {
            "where": line.where, "kind": ENGINE_KIND[opcode], "variable": None, "offset": 0, "width": 0,
            "std": b"", "mfg": b"", "defaults": [], "qid": self.question_ids.get(name, 0), "control_flags": 0,
            "prompt": self.string(prompt_name, line.where),
            "help": self.string(help_name, line.where) if help_name else self.optional_string(name + "Help"),
        }
        return info

    def storage(self, line, info, width):
        """The varstore and offset of a question: var=NAME:OFFSET."""
        spec = line.option("var")
        if spec is None:
            raise FormsError(f"{line.where}: {line.keyword} needs var=VARIABLE:OFFSET")
        name, _, offset = spec.partition(":")
        if name not in self.varstore_by_name:
            raise FormsError(f"{line.where}: the formset declares no varstore {name}")
        varstore_id, variable = self.varstore_by_name[name]
        if variable.flags & VARIABLE_FLAG_NAME_VALUE:
            # A name/value store names each value by a string, which the question gives in place of an offset;
            # the engine keeps every value in a record of its own, starting at offset 0.
            if not offset:
                raise FormsError(f"{line.where}: {name} is a name/value store: var={name}:VALUE_NAME_STRING")
            string = self.string(offset, line.where)
            text = self.formset.strings[offset].texts.get("en-US", "")
            try:
                record = name_value_record(self.board, variable, text, width)
            except FormsError as e:
                raise FormsError(f"{line.where}: {e}")
            info["variable"] = record
            info["offset"] = 0
            info["storage_width"] = width
            info["value_name"] = string
            return varstore_id, string
        offset = _value(offset or "0", line.where)
        if variable.size and offset + width > variable.size:
            raise FormsError(f"{line.where}: {name} is {variable.size} bytes; {offset}+{width} does not fit")
        info["variable"] = variable
        info["offset"] = offset
        info["storage_width"] = width
        return varstore_id, offset

    def question_flags(self, line, info):
        flags = 0
        for word, bit in (("readonly", ifr.QF_READ_ONLY), ("callback", ifr.QF_CALLBACK),
                          ("reset", ifr.QF_RESET_REQUIRED)):
            if line.flag(word):
                flags |= bit
        # The engine records reset, read-only and callback as control flags 0x08, 0x10 and 0x20.
        info["control_flags"] |= (0x08 if flags & ifr.QF_RESET_REQUIRED else 0) | (
            0x10 if flags & ifr.QF_READ_ONLY else 0) | (0x20 if flags & ifr.QF_CALLBACK else 0)
        return flags

    def scope_extras(self, line, info, allowed=("inconsistentif", "nosubmitif", "refresh")):
        """The checks and refresh lines under a question."""
        out = []
        for child in line.children:
            k = child.keyword
            if k not in allowed:
                raise FormsError(f"{child.where}: {k} does not belong under {line.keyword}")
            if k in CHECKS:
                error_name = child.option("error")
                if error_name is None:
                    raise FormsError(f"{child.where}: {k} needs error=STRING")
                check = Op(CHECKS[k], self.expression(child, 1), error=self.string(error_name, child.where))
                check.info = {"where": child.where, "kind": ENGINE_KIND[CHECKS[k]], "check": True,
                              "prompt": check.fields["error"], "help": 0, "qid": 0, "width": 0, "std": b"",
                              "mfg": b"", "defaults": [], "control_flags": 0, "variable": info["variable"],
                              "offset": 0}
                out.append(check)
            elif k == "refresh":
                interval = _value(child.positional(1, "an interval in seconds"), child.where)
                child.finish(2)
                info["control_flags"] |= (255 if interval >= 52 else interval * 5) << 8
                out.append(Op("REFRESH", interval=interval))
        return out

    def default_ops(self, info, type_, std, mfg):
        """DEFAULT opcodes for a standard and a manufacturing value, recorded as the engine's DEFAULT list."""
        ops = []
        for default_id, value in ((ifr.DEFAULT_ID_STANDARD, std), (ifr.DEFAULT_ID_MANUFACTURING, mfg)):
            if value is None:
                continue
            op = Op("DEFAULT", default_id=default_id, type=type_, value=value)
            ops.append(op)
            info["defaults"].append((default_id, op.bytes[5:]))
        return ops

    def numeric_like(self, line, opcode):
        name = line.positional(1, "a name")
        info = self.common(line, name, opcode)
        width = line.number("size", "1")
        if width not in ifr.SIZE_CODE_FOR_WIDTH:
            raise FormsError(f"{line.where}: size is 1, 2, 4 or 8")
        varstore_id, offset = self.storage(line, info, width)
        qflags = self.question_flags(line, info)
        display = ifr.NUMERIC_DISPLAY_UINT_HEX if line.flag("hex") else ifr.NUMERIC_DISPLAY_UINT_DEC
        flags = ifr.SIZE_CODE_FOR_WIDTH[width] | display
        info["width"] = width
        return name, info, width, dict(prompt=info["prompt"], help=info["help"], question_id=info["qid"],
                                       varstore_id=varstore_id, varstore_info=offset, question_flags=qflags,
                                       flags=flags)

    def numeric(self, line):
        name, info, width, fields = self.numeric_like(line, "NUMERIC")
        lo, hi = line.number("min", "0"), line.number("max", str((1 << (8 * width)) - 1))
        step = line.number("step", "1")
        std, mfg = line.number("default"), line.number("mfg")
        for v in (std, mfg):
            if v is not None and not lo <= v <= hi:
                raise FormsError(f"{line.where}: default {v} is outside {lo}..{hi}")
        line.finish(2)
        type_ = ifr.TYPE_FOR_WIDTH[width]
        if mfg is None:
            mfg = std  # a setting without a fail-safe value of its own falls back to its standard one
        body = self.default_ops(info, type_, std, mfg) + self.scope_extras(line, info)
        info["std"], info["mfg"] = _le(std, width), _le(mfg, width)
        op = Op("NUMERIC", body, min=lo, max=hi, step=step, **fields)
        op.info = info
        return op

    def oneof(self, line):
        name, info, width, fields = self.numeric_like(line, "ONE_OF")
        line.finish(2)
        type_ = ifr.TYPE_FOR_WIDTH[width]
        choices = []
        for child in line.children:
            if child.keyword != "option":
                continue
            value = _value(child.positional(2, "a value"), child.where)
            choices.append((child, value, child.flag("default"), child.flag("mfg")))
            child.finish(3)
        std_choice = next((c for c in choices if c[2]), None)
        # A setting without a fail-safe value of its own falls back to its standard one.
        mfg_choice = next((c for c in choices if c[3]), std_choice)
        options = []
        for choice in choices:
            child, value = choice[0], choice[1]
            flags = (ifr.OPTION_DEFAULT if choice is std_choice else 0) | (
                ifr.OPTION_DEFAULT_MFG if choice is mfg_choice else 0)
            options.append(Op("ONE_OF_OPTION", option=self.string(child.words[1], child.where), flags=flags,
                              type=type_, value=value))
        std = std_choice[1] if std_choice else None
        mfg = mfg_choice[1] if mfg_choice else None
        if not options:
            raise FormsError(f"{line.where}: a oneof needs options")
        line.children = [c for c in line.children if c.keyword != "option"]
        extras = self.scope_extras(line, info)
        info["std"], info["mfg"] = _le(std, width), _le(mfg, width)
        op = Op("ONE_OF", options + extras, min=0, max=0, step=0, **fields)
        op.info = info
        return op

    def checkbox(self, line):
        name = line.positional(1, "a name")
        info = self.common(line, name, "CHECKBOX")
        varstore_id, offset = self.storage(line, info, 1)
        qflags = self.question_flags(line, info)
        std = line.number("default", "0")
        mfg = line.number("mfg", str(std))
        line.finish(2)
        flags = (ifr.CHECKBOX_DEFAULT if std else 0) | (ifr.CHECKBOX_DEFAULT_MFG if mfg else 0)
        if flags:  # like the engine's parser: a checkbox has default values only when a flag is set
            info["width"] = 1
            info["std"], info["mfg"] = bytes([1 if std else 0]), bytes([1 if mfg else 0])
        extras = self.scope_extras(line, info)
        op = Op("CHECKBOX", extras if extras else None, prompt=info["prompt"], help=info["help"],
                question_id=info["qid"], varstore_id=varstore_id, varstore_info=offset, question_flags=qflags,
                flags=flags)
        op.info = info
        return op

    def text_entry(self, line, opcode):
        name = line.positional(1, "a name")
        info = self.common(line, name, opcode)
        lo, hi = line.number("min", "0"), line.number("max", "20")
        if not 0 <= lo <= hi <= 0xFF:
            raise FormsError(f"{line.where}: min and max are characters, 0..255")
        varstore_id, offset = self.storage(line, info, 2 * hi)
        qflags = self.question_flags(line, info)
        multi_line = line.flag("multiline")
        line.finish(2)
        extras = self.scope_extras(line, info)
        fields = dict(prompt=info["prompt"], help=info["help"], question_id=info["qid"], varstore_id=varstore_id,
                      varstore_info=offset, question_flags=qflags, min_size=lo, max_size=hi)
        if opcode == "STRING":
            fields["flags"] = 1 if multi_line else 0
        op = Op(opcode, extras, **fields)
        op.info = info
        return op

    def date_time(self, line, opcode):
        name = line.positional(1, "a name")
        info = self.common(line, name, opcode)
        qflags = self.question_flags(line, info)
        if line.option("storage") == "rtc":
            varstore_id, offset, storage = 0, 0, ifr.STORAGE_TIME
            # The engine refreshes a clock question five times a second.
            info["control_flags"] |= 5 << 8
        else:
            varstore_id, offset = self.storage(line, info, 4 if opcode == "DATE" else 3)
            storage = ifr.STORAGE_NORMAL
        # A date or time kept in a variable may start from a value of its own: default=YYYY-MM-DD or HH:MM:SS.
        default = line.option("default")
        line.finish(2)
        defaults = []
        if default is not None:
            if storage != ifr.STORAGE_NORMAL:
                raise FormsError(f"{line.where}: a clock question has no default")
            try:
                parts = [int(p) for p in default.split("-" if opcode == "DATE" else ":")]
            except ValueError:
                parts = []
            if len(parts) != 3:
                raise FormsError(f"{line.where}: default {default!r} is no {'date' if opcode == 'DATE' else 'time'}")
            if opcode == "DATE":
                value, type_ = tuple(parts), ifr.TYPE_DATE
                stored = struct.pack("<HBB", *parts)
            else:
                value, type_ = parts, ifr.TYPE_TIME
                stored = bytes(parts)
            defaults = self.default_ops(info, type_, value, value)
            info["std"], info["mfg"] = stored, stored
            info["width"] = len(stored)
        extras = defaults + self.scope_extras(line, info)
        op = Op(opcode, extras, prompt=info["prompt"], help=info["help"], question_id=info["qid"],
                varstore_id=varstore_id, varstore_info=offset, question_flags=qflags, flags=storage)
        op.info = info
        return op

    def ordered_list(self, line):
        name = line.positional(1, "a name")
        info = self.common(line, name, "ORDERED_LIST")
        count = line.number("max", "1")
        width = line.number("size", "1")
        varstore_id, offset = self.storage(line, info, count * width)
        qflags = self.question_flags(line, info)
        default = line.option("default")
        line.finish(2)
        type_ = ifr.TYPE_FOR_WIDTH[width]
        options = []
        for child in line.children:
            if child.keyword == "option":
                value = _value(child.positional(2, "a value"), child.where)
                child.finish(3)
                options.append(Op("ONE_OF_OPTION", option=self.string(child.words[1], child.where), flags=0,
                                  type=type_, value=value))
        line.children = [c for c in line.children if c.keyword != "option"]
        body = options
        # The default width of an ordered list is its number of entries.
        info["width"] = count
        if default is not None:
            values = [_value(v, line.where) for v in default.split(",")]
            if len(values) != count:
                raise FormsError(f"{line.where}: the default lists {len(values)} entries, max is {count}")
            buffer = b"".join(_le(v, width) for v in values)
            body += self.default_ops(info, ifr.TYPE_BUFFER, buffer, None)
            info["std"] = info["mfg"] = buffer[:count]
        else:
            info["std"] = info["mfg"] = bytes(count)
        body += self.scope_extras(line, info)
        op = Op("ORDERED_LIST", body, prompt=info["prompt"], help=info["help"], question_id=info["qid"],
                varstore_id=varstore_id, varstore_info=offset, question_flags=qflags, max_containers=count,
                flags=0)
        op.info = info
        return op

    def goto(self, line):
        form_id = _value(line.positional(1, "a form id"), line.where)
        name = line.positional(2, "a name")
        info = self.common(line, name, "REF")
        qflags = self.question_flags(line, info)
        line.finish(3)
        _no_children(line)
        info["dest_form"] = form_id
        op = Op("REF", prompt=info["prompt"], help=info["help"], question_id=info["qid"], question_flags=qflags,
                form_id=form_id)
        op.info = info
        return op

    def action(self, line):
        name = line.positional(1, "a name")
        info = self.common(line, name, "ACTION")
        qflags = self.question_flags(line, info) | ifr.QF_CALLBACK
        info["control_flags"] |= 0x20
        config = line.option("config")
        line.finish(2)
        _no_children(line)
        op = Op("ACTION", prompt=info["prompt"], help=info["help"], question_id=info["qid"], question_flags=qflags,
                config=self.string(config, line.where) if config else 0)
        op.info = info
        return op

    def statement(self, line, opcode):
        name = line.positional(1, "a name")
        info = self.common(line, name, opcode)
        fields = dict(prompt=info["prompt"], help=info["help"])
        if opcode == "TEXT":
            value = line.option("value")
            fields["text_two"] = self.string(value, line.where) if value else 0
        elif opcode == "RESET_BUTTON":
            fields["default_id"] = line.number("defaults", str(ifr.DEFAULT_ID_STANDARD))
        line.finish(2)
        _no_children(line)
        op = Op(opcode, **fields)
        op.info = info
        return op


QUESTIONS = {
    "subtitle": lambda b, l: b.statement(l, "SUBTITLE"),
    "text": lambda b, l: b.statement(l, "TEXT"),
    "resetbutton": lambda b, l: b.statement(l, "RESET_BUTTON"),
    "numeric": _FormsetBuilder.numeric,
    "oneof": _FormsetBuilder.oneof,
    "checkbox": _FormsetBuilder.checkbox,
    "password": lambda b, l: b.text_entry(l, "PASSWORD"),
    "string": lambda b, l: b.text_entry(l, "STRING"),
    "date": lambda b, l: b.date_time(l, "DATE"),
    "time": lambda b, l: b.date_time(l, "TIME"),
    "orderedlist": _FormsetBuilder.ordered_list,
    "goto": _FormsetBuilder.goto,
    "action": _FormsetBuilder.action,
}


def parse_formset(name, source, path, strings, board):
    return _FormsetBuilder(name, parse_lines(source, path), strings, board).build()
