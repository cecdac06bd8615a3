"""Infix conditions of the forms text, compiled to IFR expression opcodes (postfix).

    FanMode == 0                       EQ_ID_VAL
    FanMode in (1, 2)                  EQ_ID_VAL_LIST
    FanMode == CpuMode                 EQ_ID_ID
    not Turbo and (Ratio > 30 or Ratio * 2 >= Limit)
                                       QUESTION_REF1, constants, comparisons and AND/OR/NOT

Names are questions of the same formset; numbers are decimal or 0x hex.
"""

import re

from ifr import Op

_TOKEN = re.compile(r"\s*(?:(0x[0-9A-Fa-f]+|\d+)|([A-Za-z_][A-Za-z0-9_]*)|(==|!=|<=|>=|<<|>>|[-+*/%&|~()<>,]))")

_BINARY = [  # lowest precedence first
    {"or": "OR"},
    {"and": "AND"},
    None,  # "not" sits here
    {"==": "EQUAL", "!=": "NOT_EQUAL", "<": "LESS_THAN", "<=": "LESS_EQUAL", ">": "GREATER_THAN",
     ">=": "GREATER_EQUAL"},
    {"|": "BITWISE_OR"},
    {"&": "BITWISE_AND"},
    {"<<": "SHIFT_LEFT", ">>": "SHIFT_RIGHT"},
    {"+": "ADD", "-": "SUBTRACT"},
    {"*": "MULTIPLY", "/": "DIVIDE", "%": "MODULO"},
]


class ExpressionError(Exception):
    pass


def _tokens(text):
    out = []
    pos = 0
    text = text.rstrip()
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m or m.end() == pos:
            raise ExpressionError(f"cannot read {text[pos:]!r} in {text!r}")
        number, word, symbol = m.groups()
        out.append(("num", int(number, 0)) if number else ("word", word) if word else ("sym", symbol))
        pos = m.end()
    return out


class _Parser:
    def __init__(self, text):
        self.text = text
        self.tokens = _tokens(text)
        self.i = 0

    def peek(self):
        return self.tokens[self.i] if self.i < len(self.tokens) else (None, None)

    def take(self, value=None):
        kind, token = self.peek()
        if kind is None or (value is not None and token != value):
            raise ExpressionError(f"expected {value or 'more'} in {self.text!r}")
        self.i += 1
        return kind, token

    def parse(self):
        tree = self.level(0)
        if self.i != len(self.tokens):
            raise ExpressionError(f"unexpected {self.peek()[1]!r} in {self.text!r}")
        return tree

    def level(self, n):
        if n == len(_BINARY):
            return self.unary()
        if _BINARY[n] is None:
            if self.peek() == ("word", "not"):
                self.take()
                return ("not", self.level(n))
            return self.level(n + 1)
        left = self.level(n + 1)
        while True:
            kind, token = self.peek()
            if token in _BINARY[n] and kind in ("sym", "word"):
                self.take()
                left = ("bin", token, left, self.level(n + 1))
            elif n == 3 and (kind, token) == ("word", "in"):
                self.take()
                self.take("(")
                values = [self.number()]
                while self.peek()[1] == ",":
                    self.take()
                    values.append(self.number())
                self.take(")")
                left = ("in", left, values)
            else:
                return left

    def number(self):
        kind, token = self.take()
        if kind != "num":
            raise ExpressionError(f"expected a number in {self.text!r}")
        return token

    def unary(self):
        kind, token = self.take()
        if (kind, token) == ("sym", "("):
            inner = self.level(0)
            self.take(")")
            return inner
        if (kind, token) == ("sym", "~"):
            return ("bitnot", self.unary())
        if kind == "num":
            return ("num", token)
        if (kind, token) in (("word", "true"), ("word", "false")):
            return ("bool", token == "true")
        if kind == "word":
            return ("question", token)
        raise ExpressionError(f"unexpected {token!r} in {self.text!r}")


def _constant(value):
    if value == 0:
        return Op("ZERO")
    if value == 1:
        return Op("ONE")
    for name, limit in (("UINT8", 0xFF), ("UINT16", 0xFFFF), ("UINT32", 0xFFFFFFFF)):
        if 0 <= value <= limit:
            return Op(name, value=value)
    return Op("UINT64", value=value & 0xFFFFFFFFFFFFFFFF)


def compile_expression(text, question_id):
    """The opcodes of a condition; question_id(name) gives a question's id or raises."""

    def emit(node):
        kind = node[0]
        if kind == "num":
            return [_constant(node[1])]
        if kind == "bool":
            return [Op("TRUE" if node[1] else "FALSE")]
        if kind == "question":
            return [Op("QUESTION_REF1", question_id=question_id(node[1]))]
        if kind == "not":
            return emit(node[1]) + [Op("NOT")]
        if kind == "bitnot":
            return emit(node[1]) + [Op("BITWISE_NOT")]
        if kind == "in":
            if node[1][0] != "question" or any(not 0 <= v <= 0xFFFF for v in node[2]):
                raise ExpressionError("'in' compares a question with 16-bit numbers")
            return [Op("EQ_ID_VAL_LIST", question_id=question_id(node[1][1]), values=node[2])]
        _, op, left, right = node
        if op in ("==", "!=") and left[0] == "question":
            if right[0] == "num" and 0 <= right[1] <= 0xFFFF:
                eq = [Op("EQ_ID_VAL", question_id=question_id(left[1]), value=right[1])]
                return eq if op == "==" else eq + [Op("NOT")]
            if right[0] == "question":
                eq = [Op("EQ_ID_ID", question_id=question_id(left[1]), other_question_id=question_id(right[1]))]
                return eq if op == "==" else eq + [Op("NOT")]
        for table in _BINARY:
            if table and op in table:
                return emit(left) + emit(right) + [Op(table[op])]
        raise ExpressionError(f"unknown operator {op}")

    return emit(_Parser(text).parse())


def referenced_questions(text):
    """The question names an expression uses, for error messages before ids exist."""
    return [t for k, t in _tokens(text) if k == "word" and t not in ("and", "or", "not", "in", "true", "false")]
