#!/usr/bin/python3
"""Check an opcode table against an independent decoder: the 68HC11's
(data/KORVATEN.OP) or that of another CPU of the family (data/6800.op,
data/6801.op, data/6301.op), each in capstone's mode for its CPU.

The table is read by a parser of its own (not the program's reader) and the
instruction matcher's rules are simulated on it:

  * the first record of each first byte is found through a first-byte index;
  * a one-byte record heading the run of its first byte matches at once;
  * otherwise the run is scanned, comparing opcode bytes; a difference at the
    first byte ends the run.

Every two-byte start 00 00 .. FF FF, followed by fixed operand bytes, is fed
both to the simulated matcher and to capstone's M680X decoder in the CPU's mode.
Wherever capstone decodes a valid instruction, the matched record must have
the same mnemonic (up to the aliases below), the same number of opcode bytes
and the same operand forms, hence the same total length; wherever capstone
calls the bytes invalid, no record may match. An instruction that the
table leaves out on purpose (ABSENT) must have no record, and capstone must
know it. The structural rules of the table and the reference/flow codes of
the instructions are checked too.

Usage: check_opcode_table.py [--cpu 6811|6800|6801|6301] [path/to/table]
(the CPU's table in data/ by default; the 68HC11's is the default CPU)
Exit status 0 when everything agrees, 1 on any mismatch or fault.
"""

import os
import re
import sys

try:
    import capstone
    import capstone.m680x as m680x
except ImportError as exc:  # no quiet skip: a missing decoder is a failure
    sys.stderr.write(
        "FAIL: cannot import capstone (%s).\n"
        "This check needs Debian's python3-capstone; run it with /usr/bin/python3.\n" % exc)
    sys.exit(1)


# Mnemonics of ours that capstone spells differently for the same opcode.
ALIASES = {
    "lsld": "asld",
    "lsla": "asla",
    "lslb": "aslb",
    "lsl": "asl",
}

MAX_RECORDS = 500
MAX_MNEMONIC = 7
STOP_BIT = 1

# Operand forms (a nibble of OperandMode): name and number of operand bytes.
FORMS = {
    0: ("none", 0),
    1: ("direct", 1),
    2: ("extended", 2),
    3: ("relative8", 1),
    4: ("relative16", 2),
    5: ("immediate8", 1),
    6: ("immediate16", 2),
    7: ("direct+mask", 2),
    8: ("x-indexed+mask", 2),
    9: ("y-indexed+mask", 2),
    10: ("x-indexed", 1),
    11: ("y-indexed", 1),
    12: ("mask+direct", 2),
    13: ("mask+x-indexed", 2),
}
REFERENCE_FORMS = (1, 2, 3, 4, 7, 12)   # forms that name an address
FLOW_CODES = range(0, 8)            # reference codes this table may use

# Instructions whose reference and flow codes are fixed by how pass 1 has to
# follow the code: opcode bytes -> (mnemonic, OperandMode, FlowControl). A
# case holds for each CPU whose capstone mode decodes its bytes as that
# mnemonic.
NAMED_CASES = {
    (0x20,): ("bra", 0x03, 0x07),
    (0x21,): ("brn", 0x03, 0x00),
    (0x22,): ("bhi", 0x03, 0x06),
    (0x23,): ("bls", 0x03, 0x06),
    (0x24,): ("bcc", 0x03, 0x06),
    (0x25,): ("bcs", 0x03, 0x06),
    (0x26,): ("bne", 0x03, 0x06),
    (0x27,): ("beq", 0x03, 0x06),
    (0x28,): ("bvc", 0x03, 0x06),
    (0x29,): ("bvs", 0x03, 0x06),
    (0x2A,): ("bpl", 0x03, 0x06),
    (0x2B,): ("bmi", 0x03, 0x06),
    (0x2C,): ("bge", 0x03, 0x06),
    (0x2D,): ("blt", 0x03, 0x06),
    (0x2E,): ("bgt", 0x03, 0x06),
    (0x2F,): ("ble", 0x03, 0x06),
    (0x8D,): ("bsr", 0x03, 0x06),
    (0x9D,): ("jsr", 0x01, 0x06),
    (0xBD,): ("jsr", 0x02, 0x06),
    (0xAD,): ("jsr", 0x0A, 0x04),
    (0x18, 0xAD): ("jsr", 0x0B, 0x04),
    (0x7E,): ("jmp", 0x02, 0x07),
    (0x6E,): ("jmp", 0x0A, 0x05),
    (0x18, 0x6E): ("jmp", 0x0B, 0x05),
    (0x39,): ("rts", 0x00, 0x01),
    (0x3B,): ("rti", 0x00, 0x01),
    (0x3F,): ("swi", 0x00, 0x00),
    (0x3E,): ("wai", 0x00, 0x00),
    (0xCF,): ("stop", 0x00, 0x00),
    (0x12,): ("brset", 0x73, 0x26),
    (0x13,): ("brclr", 0x73, 0x26),
    (0x1E,): ("brset", 0x83, 0x06),
    (0x1F,): ("brclr", 0x83, 0x06),
    (0x18, 0x1E): ("brset", 0x93, 0x06),
    (0x18, 0x1F): ("brclr", 0x93, 0x06),
    (0x14,): ("bset", 0x07, 0x02),
    (0x15,): ("bclr", 0x07, 0x02),
    (0x1C,): ("bset", 0x08, 0x00),
    (0x1D,): ("bclr", 0x08, 0x00),
    (0x18, 0x1C): ("bset", 0x09, 0x00),
    (0x18, 0x1D): ("bclr", 0x09, 0x00),
    (0x96,): ("ldaa", 0x01, 0x02),
    (0xB7,): ("staa", 0x02, 0x02),
    (0x86,): ("ldaa", 0x05, 0x00),
    (0xCC,): ("ldd", 0x06, 0x00),
    (0xA6,): ("ldaa", 0x0A, 0x00),
    (0x18, 0xCE): ("ldy", 0x06, 0x00),
    (0x18, 0xEE): ("ldy", 0x0B, 0x00),
    (0x1A, 0xEE): ("ldy", 0x0A, 0x00),
    (0xCD, 0xEE): ("ldx", 0x0B, 0x00),
    (0x1A, 0x83): ("cpd", 0x06, 0x00),
    (0x18, 0x8F): ("xgdy", 0x00, 0x00),
    (0x18,): ("xgdx", 0x00, 0x00),
    (0x1A,): ("slp", 0x00, 0x00),
    (0x61,): ("aim", 0x0D, 0x00),
    (0x6B,): ("tim", 0x0D, 0x00),
    (0x71,): ("aim", 0x0C, 0x02),
    (0x7B,): ("tim", 0x0C, 0x02),
}

# Instructions after which execution never reaches the next instruction.
STOPPERS = ("bra", "jmp", "rts", "rti")

# Per CPU: capstone's mode, the table in data/, and the instructions that
# capstone decodes and the table leaves out (opcode bytes -> capstone's
# mnemonic). The 68HC11's test works only in the chip's test modes, and
# as6811, the assembler of the output's dialect, rejects the mnemonic; without
# a record the byte ends a trace and comes out as data. (The HD6301's
# undocumented $12 and $13, which its table leaves out too, are invalid to
# capstone as well.)
CPUS = {
    "6811": (capstone.CS_MODE_M680X_6811, "KORVATEN.OP", {(0x00,): "test"}),
    "6800": (capstone.CS_MODE_M680X_6800, "6800.op", {}),
    "6801": (capstone.CS_MODE_M680X_6801, "6801.op", {}),
    "6301": (capstone.CS_MODE_M680X_6301, "6301.op", {}),
}
ABSENT = {}   # the chosen CPU's, set by main()


def expected_flow(mnemonic, mode):
    """The FlowControl a record must have, from its mnemonic and operand forms."""
    def reference(form):
        if form in (1, 2):                 # memory address, or a call/jump target
            return 6 if mnemonic in ("jsr", "jmp") else 2
        if form in (3, 4):                 # branch target
            return 0 if mnemonic == "brn" else 6
        if form in (7, 12):                # direct address of brset/bset/aim & co.
            return 2
        if form in (10, 11):               # register-relative target: unknown
            return 4 if mnemonic in ("jsr", "jmp") else 0
        return 0
    flow = (reference(mode >> 4) << 4) | reference(mode & 0x0F)
    if mnemonic in STOPPERS:
        flow |= STOP_BIT
    return flow


def hexbytes(seq):
    return " ".join("%02X" % b for b in seq)


# --------------------------------------------------------------------------
# The table file

class TableError(Exception):
    pass


class Record:
    def __init__(self, line, length, opcode, mode, flow, mnemonic, comment, one_line):
        self.line = line
        self.length = length
        self.opcode = opcode          # tuple of the opcode bytes
        self.mode = mode
        self.flow = flow
        self.mnemonic = mnemonic
        self.comment = comment
        self.one_line = one_line      # all numbers on the mnemonic's line

    def operand_bytes(self):
        return FORMS.get(self.mode >> 4, ("?", 0))[1] + FORMS.get(self.mode & 0x0F, ("?", 0))[1]

    def total_length(self):
        return self.length + self.operand_bytes()

    def describe(self):
        return "line %d: %s %s (mode $%02X, flow $%02X)" % (
            self.line, hexbytes(self.opcode), self.mnemonic, self.mode, self.flow)


NUMBER = re.compile(r"^[+-]?(?:[0-9]+|\$[0-9A-Fa-f]+)$")


def is_separator(ch):
    return ord(ch) <= 32 and ord(ch) != 26


class TableText:
    """Token reader over the table text, keeping track of line numbers."""

    def __init__(self, text):
        cut = text.find("\x1a")                      # Ctrl-Z ends the input
        self.text = text if cut < 0 else text[:cut]
        self.pos = 0

    def line_of(self, pos):
        # CR, CRLF and LF each end one line
        head = self.text[:pos]
        return head.count("\n") + head.count("\r") - head.count("\r\n") + 1

    def number(self):
        """Next number and its line, or (None, line) at the end of the input."""
        while self.pos < len(self.text) and is_separator(self.text[self.pos]):
            self.pos += 1
        if self.pos >= len(self.text):
            return None, self.line_of(self.pos)
        start = self.pos
        while self.pos < len(self.text) and not is_separator(self.text[self.pos]):
            self.pos += 1
        token = self.text[start:self.pos]
        line = self.line_of(start)
        if not NUMBER.match(token):
            raise TableError("line %d: %r stands where a number is expected" % (line, token))
        body = token.lstrip("+-")
        value = int(body[1:], 16) if body.startswith("$") else int(body, 10)
        return (-value if token.startswith("-") else value), line

    def rest_of_line(self):
        """The rest of the current line; moves to the start of the next line."""
        end = self.pos
        while end < len(self.text) and self.text[end] not in "\r\n":
            end += 1
        rest = self.text[self.pos:end]
        if self.text.startswith("\r\n", end):
            end += 2
        elif end < len(self.text):
            end += 1
        self.pos = end
        return rest

    def tail(self):
        return self.text[self.pos:]


def read_table(path):
    """Parse the table; returns (records, closed_by_zero, text_after_the_end)."""
    with open(path, "rb") as handle:
        text = handle.read().decode("latin-1")
    reader = TableText(text)
    records = []
    while True:
        length, line = reader.number()
        if length is None:
            return records, False, ""
        if length == 0:
            reader.rest_of_line()
            return records, True, reader.tail()
        if length not in (1, 2):
            raise TableError("line %d: opcode length %d (must be 1 or 2)" % (line, length))
        if len(records) == MAX_RECORDS:
            raise TableError("line %d: more than %d records" % (line, MAX_RECORDS))
        numbers = []
        lines = {line}
        for what in ["opcode byte %d" % (i + 1) for i in range(length)] + ["OperandMode", "FlowControl"]:
            value, at = reader.number()
            if value is None:
                raise TableError("line %d: the input ends before the %s of the record begun there" % (line, what))
            if not 0 <= value <= 255:
                raise TableError("line %d: %s is %d (must be 0 to 255)" % (at, what, value))
            numbers.append(value)
            lines.add(at)
        flow_line = at
        rest = reader.rest_of_line()[:255]
        fields = rest.lstrip(" \t")
        match = re.match(r"[^ \t]*", fields)
        mnemonic = match.group(0)
        comment = fields[len(mnemonic):].strip(" \t")
        records.append(Record(flow_line, length, tuple(numbers[:length]), numbers[length],
                              numbers[length + 1], mnemonic, comment, len(lines) == 1))


# --------------------------------------------------------------------------
# The matcher's rules

def first_byte_index(records):
    index = {}
    for number, record in enumerate(records):
        index.setdefault(record.opcode[0], number)
    return index


def match(records, index, seq):
    """Index of the record matching the bytes seq, or None."""
    r = index.get(seq[0])
    if r is None:
        return None
    if records[r].length == 1:
        return r
    while r < len(records):
        record = records[r]
        difference = next((i for i in range(record.length) if record.opcode[i] != seq[i]), None)
        if difference is None:
            return r
        if difference == 0:
            return None
        r += 1
    return None


# --------------------------------------------------------------------------
# The decoder

DECODER = None           # capstone in the chosen CPU's mode, set by main()
BASE = 0x4000            # address at which every sequence is decoded

# capstone's non-register operands of an instruction -> our operand forms
OP_DIRECT = m680x.M680X_OP_DIRECT
OP_EXTENDED = m680x.M680X_OP_EXTENDED
OP_RELATIVE = m680x.M680X_OP_RELATIVE
OP_IMMEDIATE = m680x.M680X_OP_IMMEDIATE
OP_INDEXED = m680x.M680X_OP_INDEXED
OP_REGISTER = m680x.M680X_OP_REGISTER


def operand_kind(op):
    if op.type == OP_DIRECT:
        return "dir"
    if op.type == OP_EXTENDED:
        return "ext"
    if op.type == OP_RELATIVE:
        return "rel"
    if op.type == OP_IMMEDIATE:
        return "imm%d" % (8 * op.size)
    if op.type == OP_INDEXED:
        if op.idx.offset_bits != 8:
            return "idx?"
        return {m680x.M680X_REG_X: "x", m680x.M680X_REG_Y: "y"}.get(op.idx.base_reg, "idx?")
    return "?%d" % op.type


PATTERNS = {
    (): (),
    ("dir",): (1,),
    ("ext",): (2,),
    ("rel",): (3,),
    ("imm8",): (5,),
    ("imm16",): (6,),
    ("dir", "imm8"): (7,),
    ("x", "imm8"): (8,),
    ("y", "imm8"): (9,),
    ("x",): (10,),
    ("y",): (11,),
    ("dir", "imm8", "rel"): (7, 3),
    ("x", "imm8", "rel"): (8, 3),
    ("y", "imm8", "rel"): (9, 3),
    ("imm8", "dir"): (12,),
    ("imm8", "x"): (13,),
}


class Decoded:
    def __init__(self, insn):
        self.size = insn.size
        self.mnemonic = insn.mnemonic
        self.operands = [op for op in insn.operands if op.type != OP_REGISTER]
        kinds = tuple(operand_kind(op) for op in self.operands)
        forms = PATTERNS.get(kinds)
        self.kinds = kinds
        self.mode = None
        self.opcode_length = None
        if forms is not None:
            if len(forms) == 2:
                self.mode = (forms[0] << 4) | forms[1]
            else:
                self.mode = forms[0] if forms else 0
            self.opcode_length = self.size - sum(FORMS[f][1] for f in forms)


def decode(seq):
    insn = next(DECODER.disasm(bytes(seq), BASE, count=1), None)
    if insn is None or insn.id == m680x.M680X_INS_ILLGL:
        return None
    return Decoded(insn)


def operand_values(record, seq):
    """What the record's operand forms read from the bytes seq, in capstone's terms."""
    values = []
    cursor = record.length
    after = (BASE + record.total_length()) & 0xFFFF
    for form in (record.mode >> 4, record.mode & 0x0F):
        b = seq[cursor:cursor + 2]
        if form == 1:
            values.append(("dir", b[0]))
        elif form == 2:
            values.append(("ext", b[0] * 256 + b[1]))
        elif form == 3:
            values.append(("rel", (after + (b[0] - 256 if b[0] > 127 else b[0])) & 0xFFFF))
        elif form == 5:
            values.append(("imm8", b[0]))
        elif form == 6:
            values.append(("imm16", b[0] * 256 + b[1]))
        elif form == 7:
            values += [("dir", b[0]), ("imm8", b[1])]
        elif form in (8, 9):
            values += [("x" if form == 8 else "y", b[0]), ("imm8", b[1])]
        elif form in (10, 11):
            values.append(("x" if form == 10 else "y", b[0]))
        elif form == 12:
            values += [("imm8", b[0]), ("dir", b[1])]
        elif form == 13:
            values += [("imm8", b[0]), ("x", b[1])]
        cursor += FORMS.get(form, ("?", 0))[1]
    return values


def capstone_values(decoded):
    values = []
    for op, kind in zip(decoded.operands, decoded.kinds):
        if kind == "dir":
            values.append((kind, op.direct_addr & 0xFF))
        elif kind == "ext":
            values.append((kind, op.ext.address & 0xFFFF))
        elif kind == "rel":
            values.append((kind, op.rel.address & 0xFFFF))
        elif kind.startswith("imm"):
            values.append((kind, op.imm & (0xFF if kind == "imm8" else 0xFFFF)))
        else:
            values.append((kind, op.idx.offset & 0xFF))
    return values


def same_mnemonic(ours, theirs):
    return ours == theirs or ALIASES.get(ours) == theirs


# --------------------------------------------------------------------------
# The checks

class Report:
    def __init__(self):
        self.faults = {}              # message -> [count, example]

    def add(self, message, example=None):
        entry = self.faults.setdefault(message, [0, example])
        entry[0] += 1

    def __len__(self):
        return len(self.faults)

    def lines(self):
        for message, (count, example) in self.faults.items():
            text = message
            if example is not None:
                text += " [bytes %s%s]" % (example, "" if count == 1 else ", and %d more sequences" % (count - 1))
            yield text


def check_structure(records, closed, after_end, raw, report):
    if not records:
        report.add("format: the table has no records")
        return
    if not closed:
        report.add("format: the table is not closed by a lone 0 record")
    elif "legend" not in after_end.lower():
        report.add("format: no legend follows the closing 0 record")
    if "legend" not in records[0].comment.lower():
        report.add("format: %s: the first record's comment does not point to the legend" % records[0].describe())
    if b"\r" in raw:
        report.add("format: the file contains carriage returns; lines must end with LF alone")
    if not raw.endswith(b"\n"):
        report.add("format: the last line does not end with LF")

    seen = {}
    run_head = {}
    previous = None
    for number, record in enumerate(records):
        where = record.describe()
        if not record.one_line:
            report.add("format: %s: the record is spread over several lines" % where)
        if record.opcode in seen:
            report.add("duplicate opcode %s: %s repeats line %d" % (hexbytes(record.opcode), where, seen[record.opcode]))
        seen.setdefault(record.opcode, record.line)
        first = record.opcode[0]
        if first in run_head and previous is not None and previous.opcode[0] != first:
            report.add("run of first byte $%02X is split: %s stands apart from the run that begins at line %d"
                       " and is never matched" % (first, where, records[run_head[first]].line))
        run_head.setdefault(first, number)
        if previous is not None and record.opcode < previous.opcode:
            report.add("order: %s comes after %s" % (where, previous.describe()))
        head = records[run_head[first]]
        if number != run_head[first] and head.length == 1:
            report.add("run of first byte $%02X is headed by the one-byte record at line %d, so %s is never matched"
                       % (first, head.line, where))
        elif number != run_head[first] and record.length == 1:
            report.add("run of first byte $%02X: the one-byte %s stands inside a run of prefixed opcodes"
                       % (first, where))
        previous = record

        mnemonic = record.mnemonic
        if not mnemonic:
            report.add("mnemonic: %s has none" % where)
        elif len(mnemonic) > MAX_MNEMONIC:
            report.add("mnemonic: %s is longer than %d characters" % (where, MAX_MNEMONIC))
        elif not re.match(r"^[a-z]+$", mnemonic):
            report.add("mnemonic: %s is not in lower-case letters" % where)
        if not record.comment.startswith(";"):
            report.add("comment: %s has no ';' comment after its mnemonic" % where)

        hi, lo = record.mode >> 4, record.mode & 0x0F
        if hi not in FORMS or lo not in FORMS:
            report.add("OperandMode: %s uses an operand form outside 0 to 13" % where)
        if hi and not lo:
            report.add("OperandMode: %s has its only operand in the high nibble" % where)
        fhi, flo = record.flow >> 4, record.flow & 0x0F
        if fhi not in FLOW_CODES or flo not in FLOW_CODES:
            report.add("FlowControl: %s uses a code outside 0 to 7" % where)
        if fhi & STOP_BIT:
            report.add("FlowControl: %s has an odd high nibble; the stop bit belongs in the low nibble" % where)
        for form, code, place in ((hi, fhi, "first"), (lo, flo & ~STOP_BIT, "second")):
            if code in (2, 3, 6, 7) and form not in REFERENCE_FORMS:
                report.add("FlowControl: %s asks for a label on its %s operand, which names no address"
                           % (where, place))
        want = expected_flow(mnemonic, record.mode)
        if record.flow != want:
            report.add("FlowControl: %s should be $%02X" % (where, want))

    index = first_byte_index(records)
    for number, record in enumerate(records):
        if match(records, index, list(record.opcode) + [0] * 6) != number:
            report.add("unreachable: the matcher never selects %s" % record.describe())

    for opcode, mnemonic in ABSENT.items():
        for r in records:
            if r.opcode[:len(opcode)] == opcode:
                report.add("left out: %s stands for %s, which the table leaves out (the "
                           "dialect's assembler rejects %s)" % (r.describe(), hexbytes(opcode), mnemonic))

    for opcode, (mnemonic, mode, flow) in NAMED_CASES.items():
        decoded = decode(list(opcode) + [0x12, 0x34, 0x56, 0x78, 0x9A])
        if decoded is None or not same_mnemonic(mnemonic, decoded.mnemonic):
            continue                      # not an instruction of this CPU
        found = [r for r in records if r.opcode == opcode]
        if not found:
            report.add("named case: no record for opcode %s (%s)" % (hexbytes(opcode), mnemonic))
            continue
        r = found[0]
        if (r.mnemonic, r.mode, r.flow) != (mnemonic, mode, flow):
            report.add("named case: %s should be %s, mode $%02X, flow $%02X" % (r.describe(), mnemonic, mode, flow))


TAILS = ((0x12, 0x34, 0x56, 0x78, 0x9A), (0xC3, 0xE5, 0x87, 0xA9, 0xFB))


def check_against_decoder(records, report):
    index = first_byte_index(records)
    compared = valid = 0
    matched_records = set()
    absent_seen = set()
    for first in range(256):
        for second in range(256):
            for tail in TAILS:
                seq = [first, second] + list(tail)
                compared += 1
                decoded = decode(seq)
                r = match(records, index, seq)
                record = records[r] if r is not None else None
                if decoded is None:
                    if record is not None:
                        report.add("opcode %s: %s matches bytes that capstone calls invalid"
                                   % (hexbytes(record.opcode), record.describe()), hexbytes(seq))
                    continue
                valid += 1
                if decoded.mode is None:
                    report.add("decoder: capstone's operands %s of %s are not understood by this check"
                               % (decoded.kinds, decoded.mnemonic), hexbytes(seq[:decoded.size]))
                    continue
                cap_opcode = tuple(seq[:decoded.opcode_length])
                cap_text = "capstone: %s, opcode %s, mode $%02X, %d bytes" % (
                    decoded.mnemonic, hexbytes(cap_opcode), decoded.mode, decoded.size)
                left_out = ABSENT.get(cap_opcode) == decoded.mnemonic
                if left_out:
                    absent_seen.add(cap_opcode)
                if record is None and left_out:
                    continue
                if record is None:
                    report.add("opcode %s: no record matches; %s" % (hexbytes(cap_opcode), cap_text),
                               hexbytes(seq[:decoded.size]))
                    continue
                matched_records.add(r)
                faults = []
                if not same_mnemonic(record.mnemonic, decoded.mnemonic):
                    faults.append("mnemonic")
                if record.opcode != cap_opcode:
                    faults.append("opcode bytes")
                if record.mode != decoded.mode:
                    faults.append("operand forms")
                if record.total_length() != decoded.size:
                    faults.append("length %d" % record.total_length())
                if faults:
                    report.add("opcode %s: %s differs from capstone in %s; %s"
                               % (hexbytes(record.opcode), record.describe(), ", ".join(faults), cap_text),
                               hexbytes(seq[:max(decoded.size, record.total_length())]))
                elif operand_values(record, seq) != capstone_values(decoded):
                    report.add("opcode %s: %s reads operands %s where capstone reads %s"
                               % (hexbytes(record.opcode), record.describe(),
                                  operand_values(record, seq), capstone_values(decoded)),
                               hexbytes(seq[:decoded.size]))
    for number, record in enumerate(records):
        if number not in matched_records:
            report.add("opcode %s: %s is never matched by a sequence capstone decodes"
                       % (hexbytes(record.opcode), record.describe()))
    for opcode, mnemonic in ABSENT.items():
        if opcode not in absent_seen:
            report.add("left out: capstone does not decode opcode %s as %s, the instruction "
                       "the table leaves out" % (hexbytes(opcode), mnemonic))
    return compared, valid


def main(argv):
    global DECODER, ABSENT
    here = os.path.dirname(os.path.abspath(__file__))
    argv = list(argv[1:])
    cpu = "6811"
    if len(argv) >= 2 and argv[0] == "--cpu":
        cpu = argv[1]
        argv = argv[2:]
    if cpu not in CPUS or len(argv) > 1:
        print("usage: check_opcode_table.py [--cpu %s] [table]" % "|".join(CPUS))
        return 1
    mode, name, ABSENT = CPUS[cpu]
    DECODER = capstone.Cs(capstone.CS_ARCH_M680X, mode)
    DECODER.detail = True
    path = argv[0] if argv else os.path.normpath(os.path.join(here, "..", "..", "data", name))
    try:
        with open(path, "rb") as handle:
            raw = handle.read()
        records, closed, after_end = read_table(path)
    except (OSError, TableError) as exc:
        print("FAIL: %s: %s" % (path, exc))
        return 1

    report = Report()
    check_structure(records, closed, after_end, raw, report)
    compared, valid = check_against_decoder(records, report)

    print("opcode table %s, CPU %s" % (path, cpu))
    print("  records checked:    %d (%d one-byte, %d two-byte)" % (
        len(records), sum(r.length == 1 for r in records), sum(r.length == 2 for r in records)))
    print("  sequences compared: %d (%d valid for capstone %s)" % (compared, valid, capstone.__version__))
    print("  aliases accepted:   %s" % ", ".join("%s = %s" % item for item in sorted(ALIASES.items())))
    print("  left out:           %s" % (", ".join("%s (%s)" % (hexbytes(o), m) for o, m in sorted(ABSENT.items()))
                                        or "nothing capstone decodes"))
    if report:
        print("FAIL: %d mismatches" % len(report))
        for line in report.lines():
            print("  " + line)
        return 1
    print("OK: the table agrees with capstone and with the table rules")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
