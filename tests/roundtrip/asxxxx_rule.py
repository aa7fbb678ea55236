#!/usr/bin/env python3
"""The ASxxxx rule for extended operands, checked on a korvaten output file.

as6811, the assembler of the output's dialect, assembles an operand that is a
plain absolute value (a number, or a name whose value is known) in direct mode
whenever the value is below 0x100 and the mnemonic has a direct form; it has
no syntax that forces extended mode. The ASxxxx assemblers of the other CPUs
(as6800, as6801) share the rule, each with its CPU's opcode table. An instruction line such as "sts L00B2"
with L00B2 = 0x00B2 would come back one byte shorter than the image's
BF 00 B2, and every address after it would move. as6801 goes further: it
refuses an operand below 0x100 on a mnemonic without a direct form ("Direct
Mode is not supported"), however the operand is written, where as6800 and
as6811 take it as extended. GNU as never shrinks an extended operand, so the
GNU round trip cannot show this; this check stands in for it:

  no instruction line may have an extended operand (form 2 in the opcode
  table) whose value is below 0x100 when the table also has a record of the
  same mnemonic with a direct operand (form 1); for as6801, none whose value
  is below 0x100 at all.

The assembler is given (--assembler), or else told by the file: as6801 when
it has one of as6801's CPU directives, as6811 (whose rule as6800 shares)
otherwise.

Operand values are numbers, or names resolved through the file's own
definitions: label fields (at the address where their line falls), equates of
a number, and equates relative to the location counter (".+K"). The file is
walked with the sizes that the opcode table gives, so that every label field
gets its address. Data lines (".byte", also the ".byte ... ; sts L00B2" form of
such instructions, ".word", ".ascii") pass. A name that the file defines
nowhere cannot be judged and is listed apart; the round trip fails such a file
on its own account.

The walk also gives what as6811 makes of every line (encode(): the opcode of
the table's record for the mnemonic and its operand forms, then the operand
bytes; a branch operand is the target's address), so that the round trip can
hold the ASxxxx form to the image's bytes without an as6811 at hand.

The CPU directives of as6801 (.6801, .hd6303) place nothing and pass.

Usage: asxxxx_rule.py --opcodes KORVATEN.OP [--assembler as6811|as6800|as6801] FILE...
Exit status: 0 when no line breaks the rule, 1 otherwise.
"""

import argparse
import re
import sys

# Operand bytes of each operand form (the Mode nibbles of the opcode table).
FORM_BYTES = {0: 0, 1: 1, 2: 2, 3: 1, 4: 2, 5: 1, 6: 2, 7: 2, 8: 2, 9: 2, 10: 1, 11: 1, 12: 2, 13: 2}
DIRECT, EXTENDED = 1, 2
CPU_DIRECTIVES = (".6801", ".hd6303")
# Whether the assembler refuses a page-0 extended operand on a mnemonic
# without a direct form (it shrinks one on a mnemonic with a direct form).
REFUSES_PAGE_ZERO = {"as6811": False, "as6800": False, "as6801": True}

ADDRESS_COLUMN = re.compile(r"^[0-9A-F]{4}\t")
EQUATE = re.compile(r"^([^\s:;=]*)\t=\t(\S+)")
NUMBER = re.compile(r"^(0[xX][0-9A-Fa-f]+|[0-9]+)$")
RELATIVE = re.compile(r"^\.(?:([+-])([0-9]+|0[xX][0-9A-Fa-f]+))?$")


class TableError(Exception):
    pass


def parse_number(token):
    token = token.strip()
    if token.startswith("$"):
        return int(token[1:], 16)
    return int(token, 0)


class OpcodeTable:
    """Mnemonic -> {(first form, second form): opcode length}, from KORVATEN.OP."""

    def __init__(self, path):
        self.forms = {}
        self.records = []        # (opcode bytes, mode, flow, mnemonic)
        self.opcodes = {}        # (mnemonic, (first form, second form)) -> opcode bytes
        with open(path, encoding="latin-1") as f:
            for number, raw in enumerate(f, start=1):
                fields = raw.split(";", 1)[0].split()
                if not fields:
                    continue
                try:
                    length = parse_number(fields[0])
                    if length == 0:
                        return
                    opcode = tuple(parse_number(t) for t in fields[1:1 + length])
                    mode = parse_number(fields[1 + length])
                    flow = parse_number(fields[2 + length])
                    mnemonic = fields[3 + length].lower()
                except (ValueError, IndexError):
                    raise TableError("%s, line %d: not a record: %s" % (path, number, raw.strip()))
                self.records.append((opcode, mode, flow, mnemonic))
                self.forms.setdefault(mnemonic, {})[(mode >> 4 & 0xF, mode & 0xF)] = length
                self.opcodes.setdefault((mnemonic, (mode >> 4 & 0xF, mode & 0xF)), opcode)
        raise TableError("%s: no end record (a lone 0)" % path)

    def has_form(self, mnemonic, form):
        return any(form in pair for pair in self.forms.get(mnemonic, {}))

    def size(self, mnemonic, pair):
        length = self.forms.get(mnemonic, {}).get(pair)
        if length is None:
            return None
        return length + FORM_BYTES[pair[0]] + FORM_BYTES[pair[1]]


def operand_forms(table, mnemonic, operands):
    """The (first, second) operand forms that the operand text stands for, or None."""
    known = table.forms.get(mnemonic, {})
    if operands == "":
        return (0, 0)
    parts = operands.split(",")
    if parts[0].startswith("#") and len(parts) == 2 and parts[1].startswith("*"):
        return (0, 12)           # mask, then direct address (aim #m,*dd)
    if parts[0].startswith("#") and len(parts) == 3 and parts[2] == "x":
        return (0, 13)           # mask, then offset from X (aim #m,ff,x)
    if parts[0].startswith("#"):
        return next(((0, f) for f in (5, 6) if (0, f) in known), None)
    if parts[0].startswith("*"):
        return {1: (0, 1), 2: (0, 7), 3: (7, 3)}.get(len(parts))
    if len(parts) >= 2 and parts[1] in ("x", "y"):
        y = parts[1] == "y"
        return {2: (0, 11 if y else 10), 3: (0, 9 if y else 8),
                4: (9 if y else 8, 3)}.get(len(parts))
    if len(parts) == 1:
        return next(((0, f) for f in (2, 3, 4) if (0, f) in known), None)
    return None


class Statement:
    """A line of the file that places bytes, with its address (location counter,
    not wrapped at 0x10000) and size."""

    def __init__(self, number, text, op, operands, address, size, forms=None):
        self.number = number
        self.text = text
        self.op = op
        self.operands = operands
        self.address = address
        self.size = size
        self.forms = forms


class Violation:
    def __init__(self, statement, name, value, has_direct=True, assembler="as6811"):
        self.statement = statement
        self.name = name
        self.value = value
        self.has_direct = has_direct
        self.assembler = assembler

    def __str__(self):
        s = self.statement
        shown = s.operands if self.name is None else "%s (0x%04X)" % (self.name, self.value)
        why = ("%s has a direct form" % s.op if self.has_direct else
               "%s has no direct form, which %s refuses" % (s.op, self.assembler))
        return ("line %d, 0x%04X: %s %s: extended operand %s below 0x100, and %s"
                % (s.number, s.address & 0xFFFF, s.op, s.operands, shown, why))


class Result:
    def __init__(self):
        self.statements = []     # every line that places bytes, in order
        self.violations = []
        self.unresolved = []     # (statement, name): extended operands naming nothing
        self.extended = 0        # extended operands judged
        self.values = {}         # name -> 16-bit value, for every name the file defines


def strip_address_column(text):
    """The file without the ADDRESSES column, and the columns ([] if it has none)."""
    lines = text.splitlines()
    if not lines or not all(ADDRESS_COLUMN.match(l) for l in lines):
        return text, []
    return "\n".join(l[5:] for l in lines) + "\n", [int(l[:4], 16) for l in lines]


def assembler_of(text):
    """The assembler that the file's directives tell: as6801 for its CPU directives."""
    for raw in text.splitlines():
        fields = raw.split("\t")
        if len(fields) > 1 and fields[1] in CPU_DIRECTIVES:
            return "as6801"
    return "as6811"


def check(text, table, assembler=None):
    """Walks a korvaten output file and applies the rule of the assembler (by
    default the one the file's directives tell). Raises ValueError on a line
    that cannot be sized."""
    assembler = assembler or assembler_of(text)
    refuses = REFUSES_PAGE_ZERO[assembler]
    result = Result()
    values = result.values
    location = 0
    pending = []             # extended operands, judged once every name is known
    for number, raw in enumerate(text.splitlines(), start=1):
        if raw.strip() == "" or raw.lstrip().startswith(";"):
            continue
        m = EQUATE.match(raw)
        if m:
            name, operand = m.groups()
            r = RELATIVE.match(operand)
            if r:
                offset = parse_number(r.group(2)) if r.group(2) else 0
                values[name] = (location + (offset if r.group(1) != "-" else -offset)) & 0xFFFF
            elif NUMBER.match(operand):
                values[name] = parse_number(operand) & 0xFFFF
            else:
                raise ValueError("line %d: an equate that is neither a number nor .+K: %s"
                                 % (number, raw))
            continue
        fields = raw.split("\t")
        label = fields[0][:-1] if fields[0].endswith(":") else None
        op = fields[1] if len(fields) > 1 else ""
        if op == ".ascii":
            operands = raw.split("\t", 2)[2] if len(fields) > 2 else ""
        else:
            operands = fields[2] if len(fields) > 2 else ""
        if label is not None:
            values[label] = location & 0xFFFF
        if op == ".area" or op == "" or op in CPU_DIRECTIVES:
            continue
        if op == ".org":
            location = parse_number(operands)
            continue
        forms = None
        if op == ".byte":
            size = operands.count(",") + 1
        elif op == ".word":
            size = 2 * (operands.count(",") + 1)
        elif op == ".ascii":
            # ASxxxx takes the first character after the blanks as the
            # delimiter: ' as a rule, another one for a text that holds '.
            if (len(operands) < 2 or operands[0].isspace() or operands[-1] != operands[0]
                    or operands[0] in operands[1:-1] or operands[0] in ";\\"):
                raise ValueError("line %d: text not between two of one delimiter: %s"
                                 % (number, raw))
            size = len(operands) - 2
        elif op == "???":
            size = 1             # a byte that matched no opcode
        elif op.startswith("."):
            raise ValueError("line %d: a directive the check does not know: %s" % (number, raw))
        else:
            forms = operand_forms(table, op, operands)
            size = table.size(op, forms) if forms else None
            if size is None:
                raise ValueError("line %d: no record of the opcode table fits: %s" % (number, raw))
        statement = Statement(number, raw, op, operands, location, size, forms)
        result.statements.append(statement)
        if forms == (0, EXTENDED) and (refuses or table.has_form(op, DIRECT)):
            pending.append(statement)
        location += size
    for s in pending:
        result.extended += 1
        if NUMBER.match(s.operands):
            value, name = parse_number(s.operands), None
        elif s.operands in values:
            value, name = values[s.operands], s.operands
        else:
            result.unresolved.append((s, s.operands))
            continue
        if value < 0x100:
            result.violations.append(Violation(s, name, value, table.has_form(s.op, DIRECT), assembler))
    return result


def encode(statement, values, table):
    """The bytes that as6811 makes of a statement, names taking the values of the
    walk (where the rule holds no operand shrinks). Raises ValueError on a name
    that the file defines nowhere and on a value that does not fit."""
    def value(token):
        token = token.strip()
        if NUMBER.match(token):
            return parse_number(token)
        if "-" in token[1:]:
            # an offset written as the difference of two names: NAME-BASE
            name, base = token.split("-", 1)
            return (value(name) - value(base)) & 0xFFFF
        if token not in values:
            raise ValueError("line %d: %s is defined nowhere" % (statement.number, token))
        return values[token]

    def byte(v, signed=False):
        if not (-0x80 <= v < 0x80 if signed else 0 <= v < 0x100):
            raise ValueError("line %d: %d does not fit in a byte: %s" % (
                statement.number, v, statement.text))
        return bytes([v & 0xFF])

    def word(v):
        return bytes([v >> 8 & 0xFF, v & 0xFF])

    op, operands = statement.op, statement.operands
    if op == ".byte":
        return b"".join(byte(value(t)) for t in operands.split(","))
    if op == ".word":
        return b"".join(word(value(t)) for t in operands.split(","))
    if op == ".ascii":
        return operands[1:-1].encode("latin-1")
    if statement.forms is None:
        raise ValueError("line %d: no bytes known for %s" % (statement.number, statement.text))
    out = bytearray(table.opcodes[(op, statement.forms)])
    parts = operands.split(",") if operands else []
    for form in statement.forms:
        if form in (5, 6):                       # immediate
            v = value(parts.pop(0)[1:])
            out += word(v) if form == 6 else byte(v)
        elif form in (1, 7):                     # direct, and its mask
            out += byte(value(parts.pop(0)[1:]))
            if form == 7:
                out += byte(value(parts.pop(0)[1:]))
        elif form == 2:                          # extended
            out += word(value(parts.pop(0)))
        elif form in (8, 9, 10, 11):             # indexed: offset, register[, mask]
            out += byte(value(parts.pop(0)))
            parts.pop(0)
            if form in (8, 9):
                out += byte(value(parts.pop(0)[1:]))
        elif form in (12, 13):                   # mask, then direct address or offset
            out += byte(value(parts.pop(0)[1:]))
            out += byte(value(parts.pop(0)[1:] if form == 12 else parts.pop(0)))
            if form == 13:
                parts.pop(0)
        elif form in (3, 4):                     # relative: the operand is the target
            d = (value(parts.pop(0)) - (statement.address + statement.size)) & 0xFFFF
            d = d - 0x10000 if d >= 0x8000 else d
            out += byte(d, signed=True) if form == 3 else word(d & 0xFFFF)
    return bytes(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--opcodes", required=True, help="KORVATEN.OP")
    parser.add_argument("--assembler", choices=sorted(REFUSES_PAGE_ZERO),
                        help="whose rule (default: told by the file's CPU directive)")
    parser.add_argument("files", nargs="+", help="korvaten output files")
    args = parser.parse_args(argv)
    table = OpcodeTable(args.opcodes)
    failed = False
    for path in args.files:
        with open(path, encoding="latin-1") as f:
            text, _ = strip_address_column(f.read())
        result = check(text, table, args.assembler)
        for s, name in result.unresolved:
            print("%s: line %d: %s %s: %s is defined nowhere, not judged"
                  % (path, s.number, s.op, s.operands, name))
        for v in result.violations:
            print("%s: %s" % (path, v))
        print("%s: %d extended operand%s judged, %d below 0x100"
              % (path, result.extended, "" if result.extended == 1 else "s",
                 len(result.violations)))
        failed = failed or bool(result.violations)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
