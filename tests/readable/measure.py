#!/usr/bin/env python3
"""How much the source that BUFFALO's starter gives reads like BUFFALO's own.

korvaten --new writes the starter control file beside a copy of BUFFALO.BIN
and its run writes the source (with ADDRESSES added, which puts each line's
address in a column and changes nothing else). The author's source,
buf34.asm, is walked statement by statement: each instruction is decoded
with capstone at the address the walk has reached and must be the
instruction the source writes there; each FCB, FDB and FCC must be the
image's bytes. The two are then compared operand by operand and word by
word:

  * operands that name an address (direct, extended, branch and call
    targets, immediates and n,X offsets whose source is a name of an
    address): how many the written source names too;
  * immediates that the source writes as a name of an address; n,X offsets
    that the source names; FDB words that name a label (.word NAME);
  * no byte of an instruction or an FDB word written as text, every FCC
    byte text;
  * no immediate the source writes as a number written as an automatic
    label's name (L and four hex digits).

With --binary FROM-TO instead of --source, the image is one whose data is
mostly binary (an engine controller) and FROM-TO (hex) its calibration
tables: the source its starter gives must have no .ascii line of fewer than
4 characters and no text in those tables; the text lines are printed.

Usage: measure.py --tool KORVATEN --source buf34.asm --image BUFFALO.BIN [--check]
       measure.py --tool KORVATEN --binary FROM-TO --image SBEC9302.BIN
--check holds the targets; without it the figures are printed only.
Exit status: 0 (targets held, or no --check), 1 otherwise, 77 capstone is missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import capstone
    import capstone.m680x as m680x
except ImportError as missing:
    print("skipped: capstone not found (%s); run with /usr/bin/python3 and python3-capstone" % missing)
    sys.exit(77)

LOAD = 0xE000
BASE = 0x4000
DECODER = capstone.Cs(capstone.CS_ARCH_M680X, capstone.CS_MODE_M680X_6811)
DECODER.detail = True
# The author's mnemonic -> capstone's, for the same opcode
ALIASES = {"lsl": "asl", "lsla": "asla", "lslb": "aslb", "lsld": "asld", "bhs": "bcc", "blo": "bcs"}
NAME = re.compile(r"[A-Za-z_.][A-Za-z0-9_.]*")
NUMBER_TOKEN = re.compile(r"^-?(0x[0-9A-Fa-f]+|[0-9]+)$")
AUTOMATIC = re.compile(r"^L[0-9A-F]{4}$")
TARGETS = {"address operands named": 98.0, "immediates named": 95.0, "n,X offsets named": 90.0,
           "FDB words named": 95.0}


class SourceError(Exception):
    pass


class Statement:
    def __init__(self, number, label, op, operands, address):
        self.number, self.label, self.op, self.operands, self.address = number, label, op, operands, address
        self.size = 0
        self.insn = None         # capstone's decoding, for an instruction


def split_line(raw):
    """(label, op, operand field) of a line of the author's source; None for a comment."""
    if not raw.strip() or raw.startswith("*"):
        return None
    label = None
    rest = raw
    if not raw[0].isspace():
        label, _, rest = raw.partition(" ") if " " in raw else raw.partition("\t")
        label = label.strip()
    rest = rest.strip()
    if not rest:
        return label, "", ""
    op, _, rest = rest.replace("\t", " ").partition(" ")
    rest = rest.lstrip()
    if op.upper() == "FCC" and rest:
        end = rest.find(rest[0], 1)
        return label, op.upper(), rest[: end + 1]
    return label, op.upper(), rest.split(" ")[0] if rest else ""


class Symbols:
    """The author's names: the value of each, and whether it is an address
    (a place in the program or its RAM, or an equate of one or of a number
    of 0x100 or more) or a constant."""

    def __init__(self):
        self.values, self.addresses = {}, set()
        self.first_pass = True   # a name defined further on counts 0 until the second

    def evaluate(self, text, location):
        """(value, names in it) of an expression; evaluated left to right."""
        names, value, sign, i = [], 0, 1, 0
        text = text.strip().lstrip("<>")   # the forced direct and extended forms
        while i < len(text):
            c = text[i]
            if c in "+-":
                sign = 1 if c == "+" else -1
                i += 1
                continue
            if c == "$":
                m = re.match(r"[0-9A-Fa-f]+", text[i + 1:])
                term, i = int(m.group(0), 16), i + 1 + len(m.group(0))
            elif c == "%":
                m = re.match(r"[01]+", text[i + 1:])
                term, i = int(m.group(0), 2), i + 1 + len(m.group(0))
            elif c == "'":
                term, i = ord(text[i + 1]), i + (3 if text[i + 2: i + 3] == "'" else 2)
            elif c == "*":
                term, i = location, i + 1
                names.append("*")
            elif c.isdigit():
                m = re.match(r"[0-9]+", text[i:])
                term, i = int(m.group(0)), i + len(m.group(0))
            else:
                m = NAME.match(text, i)
                if not m:
                    raise SourceError("cannot read the expression %r" % text)
                name = m.group(0).upper()
                if name not in self.values and not self.first_pass:
                    raise SourceError("%s is defined nowhere" % name)
                term, i = self.values.get(name, 0), m.end()
                names.append(name)
            value += sign * term
            sign = 1
        return value & 0xFFFF, names

    def names_address(self, names):
        return any(n == "*" or n in self.addresses for n in names)


def mnemonic_of(insn):
    return insn.mnemonic.lower()


def walk(source_text, image):
    """The author's statements, each with its address, sized by the image: a
    first walk gives every name its value (no size depends on a name defined
    further on), the second checks the bytes."""
    symbols = Symbols()
    walk_once(source_text, image, symbols)
    symbols.first_pass = False
    return walk_once(source_text, image, symbols), symbols


def walk_once(source_text, image, symbols):
    statements, location = [], 0
    for number, raw in enumerate(source_text.splitlines(), start=1):
        fields = split_line(raw)
        if fields is None:
            continue
        label, op, operands = fields
        statement = Statement(number, label, op, operands, location)
        try:
            if op == "EQU":
                value, names = symbols.evaluate(operands, location)
                symbols.values[label.upper()] = value
                if symbols.names_address(names) or value >= 0x100:
                    symbols.addresses.add(label.upper())
                continue
            if label:
                symbols.values[label.upper()] = location
                symbols.addresses.add(label.upper())
            if op == "ORG":
                location = symbols.evaluate(operands, location)[0]
                continue
            if op in ("", "END"):
                continue
            if op == "RMB":
                location += symbols.evaluate(operands, location)[0]
                continue
            inside = LOAD <= location and location - LOAD < len(image)
            if op == "FCB":
                statement.size = len(operands.split(","))
                expected = bytes(symbols.evaluate(t, location)[0] & 0xFF for t in operands.split(","))
            elif op == "FDB":
                statement.size = 2 * len(operands.split(","))
                expected = b"".join(symbols.evaluate(t, location)[0].to_bytes(2, "big") for t in operands.split(","))
            elif op == "FCC":
                expected = operands[1:-1].encode("latin-1")
                statement.size = len(expected)
            else:
                if not inside:
                    raise SourceError("an instruction outside the image")
                raw_bytes = image[location - LOAD: location - LOAD + 5]
                insn = next(DECODER.disasm(raw_bytes, BASE, count=1), None)
                want = ALIASES.get(op.lower(), op.lower())
                if insn is None or ALIASES.get(mnemonic_of(insn), mnemonic_of(insn)) != want:
                    raise SourceError("the image holds %s here" % (insn.mnemonic if insn else "no instruction"))
                statement.insn, statement.size, expected = insn, insn.size, None
            if expected is not None and not symbols.first_pass and image[location - LOAD: location - LOAD + len(expected)] != expected:
                raise SourceError("the image holds other bytes")
        except SourceError as error:
            raise SourceError("buf34.asm line %d (%04X): %s: %s" % (number, location, error, raw.strip()))
        statements.append(statement)
        location += statement.size
    return statements


def written_lines(text):
    """{address: (op, operands)} of the statements of the written source (ADDRESSES form),
    and the set of the addresses written as text."""
    lines, text_bytes = {}, set()
    for raw in text.splitlines():
        fields = raw.split("\t")
        if len(fields) < 3 or not re.match(r"^[0-9A-F]{4}$", fields[0]) or fields[2].startswith(";"):
            continue
        address, op = int(fields[0], 16), fields[2]
        if not op or op.startswith(".section") or op in ("=",) or (len(fields) > 3 and fields[3] == "="):
            continue
        operands = fields[3] if len(fields) > 3 else ""
        if op == ".ascii":
            string = raw.split("\t", 3)[3]
            count = len(re.sub(r"\\(x[0-9A-Fa-f]{2}|[0-7]{1,3}|.)", "_", string[1:-1]))
            text_bytes.update(range(address, address + count))
        lines.setdefault(address, (op, operands))
    return lines, text_bytes


def is_named(token):
    token = token.strip().lstrip("#*")
    return bool(token) and not NUMBER_TOKEN.match(token)


class Tally:
    def __init__(self):
        self.counts = {}
        self.misses = {}

    def add(self, what, hit, where):
        total, hits = self.counts.get(what, (0, 0))
        self.counts[what] = (total + 1, hits + (1 if hit else 0))
        if not hit:
            self.misses.setdefault(what, []).append(where)

    def percent(self, what):
        total, hits = self.counts.get(what, (0, 0))
        return 100.0 * hits / total if total else 100.0


def operand_kinds(insn):
    """capstone's operands of an instruction, as the kinds the author's operand
    fields are in, in their order (registers of indexed operands left out)."""
    kinds = []
    for op in insn.operands:
        if op.type == m680x.M680X_OP_IMMEDIATE:
            kinds.append("immediate%d" % op.size)
        elif op.type == m680x.M680X_OP_DIRECT:
            kinds.append("direct")
        elif op.type == m680x.M680X_OP_EXTENDED:
            kinds.append("extended")
        elif op.type == m680x.M680X_OP_RELATIVE:
            kinds.append("relative")
        elif op.type == m680x.M680X_OP_INDEXED:
            kinds.append("offset")
    return kinds


def compare(statements, symbols, lines, text_bytes):
    tally, faults = Tally(), []
    for s in statements:
        where = "%04X %s %s" % (s.address, s.op, s.operands)
        if s.op == "FCC":
            if not all(a in text_bytes for a in range(s.address, s.address + s.size)):
                faults.append("FCC bytes not written as text: " + where)
            continue
        if any(a in text_bytes for a in range(s.address, s.address + s.size)) and s.op != "FCB":
            faults.append("bytes of an %s written as text: %s" % ("FDB" if s.op == "FDB" else "instruction", where))
        if s.op == "FDB":
            for i, item in enumerate(s.operands.split(",")):
                if symbols.names_address(symbols.evaluate(item, s.address)[1]):
                    op, operands = lines.get(s.address + 2 * i, ("", ""))
                    tally.add("FDB words named", op == ".word" and is_named(operands), where)
            continue
        if s.insn is None:
            continue
        kinds = operand_kinds(s.insn)
        if not kinds:
            continue             # inherent: what follows the mnemonic is a comment
        # A quoted comma is a character constant, not a separator.
        theirs = [t for t in s.operands.replace("','", "$2C").split(",") if t.upper() not in ("X", "Y")]
        written = lines.get(s.address)
        if written is None or written[0].startswith("."):
            # Not written as an instruction: none of its operands is named.
            where += " (not an instruction line)"
            written = ("", ",".join([""] * len(kinds)))
        ours = [t for t in written[1].split("\t")[0].split(",") if t.lower() not in ("x", "y")]
        if len(theirs) != len(kinds) or len(ours) != len(kinds):
            if s.operands.startswith(","):
                theirs = ["0"] + theirs
            if len(theirs) != len(kinds) or len(ours) != len(kinds):
                faults.append("operands not read alike: %s / %s" % (where, written[1]))
                continue
        for kind, mine, written_operand in zip(kinds, theirs, ours):
            names = symbols.evaluate(mine.lstrip("#"), s.address)[1] if mine.strip("#") else []
            named_address = symbols.names_address(names)
            hit = is_named(written_operand)
            if kind.startswith("immediate"):
                if not names and AUTOMATIC.match(written_operand.lstrip("#")):
                    faults.append("a number written as an automatic label: %s / %s" % (where, written[1]))
                if named_address:
                    tally.add("immediates named", hit, where + " / " + written[1])
                    tally.add("address operands named", hit, where + " / " + written[1])
            elif kind == "offset":
                if names:
                    tally.add("n,X offsets named", hit, where + " / " + written[1])
                    tally.add("address operands named", hit, where + " / " + written[1])
            else:
                tally.add("address operands named", hit, where + " / " + written[1])
    return tally, faults


def run_starter(tool, image_path, work):
    name = os.path.basename(image_path)
    shutil.copyfile(image_path, os.path.join(work, name))
    new = subprocess.run([tool, "--new", name], cwd=work, capture_output=True, timeout=120)
    if new.returncode != 0:
        raise SourceError("--new ended with exit status %d" % new.returncode)
    control = os.path.join(work, os.path.splitext(name)[0] + ".ctl")
    with open(control, encoding="latin-1") as f:
        starter = f.read()
    with open(control, "a", encoding="latin-1") as f:
        f.write("ADDRESSES\n")
    run = subprocess.run([tool, "-q", os.path.basename(control)], cwd=work, capture_output=True, timeout=120)
    if run.returncode != 0:
        raise SourceError("the starter's run ended with exit status %d" % run.returncode)
    output = re.search(r"^OUTPUT\s+(\S+)", starter, re.M).group(1)
    with open(os.path.join(work, output), encoding="latin-1") as f:
        return f.read()


def check_binary(tool, image_path, calibration):
    """The text lines of a mostly binary image's starter source: none short,
    none in its calibration tables."""
    first, last = (int(t, 16) for t in calibration.split("-"))
    work = tempfile.mkdtemp(prefix="korvaten-readable-")
    try:
        text = run_starter(os.path.abspath(tool), image_path, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    lines, text_bytes = written_lines(text)
    texts = [(a, operands) for a, (op, operands) in sorted(lines.items()) if op == ".ascii"]
    faults = []
    for address, operands in texts:
        count = len(re.sub(r"\\(x[0-9A-Fa-f]{2}|[0-7]{1,3}|.)", "_", operands[1:-1]))
        if count < 4:
            faults.append("a text line of %d characters at %04X: %s" % (count, address, operands))
    inside = sorted(a for a in text_bytes if first <= a <= last)
    if inside:
        faults.append("%d text bytes in the calibration tables %04X-%04X, the first at %04X" %
                      (len(inside), first, last, inside[0]))
    print("%s: %d text lines, %d text bytes, %d of them in %04X-%04X" % (
        os.path.basename(image_path), len(texts), len(text_bytes), len(inside), first, last))
    for address, operands in texts:
        print("    %04X %s" % (address, operands))
    for fault in faults:
        print("FAULT: " + fault)
    print("FAILED" if faults else "PASSED")
    return 1 if faults else 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--source")
    parser.add_argument("--binary", metavar="FROM-TO", help="a mostly binary image, and its calibration tables")
    parser.add_argument("--image", required=True)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--misses", action="store_true", help="list every operand not named")
    args = parser.parse_args(argv)
    if args.binary:
        return check_binary(args.tool, args.image, args.binary)
    if not args.source:
        parser.error("--source or --binary is needed")
    with open(args.image, "rb") as f:
        image = f.read()
    with open(args.source, encoding="latin-1") as f:
        statements, symbols = walk(f.read(), image)
    work = tempfile.mkdtemp(prefix="korvaten-readable-")
    try:
        text = run_starter(os.path.abspath(args.tool), args.image, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    lines, text_bytes = written_lines(text)
    tally, faults = compare(statements, symbols, lines, text_bytes)
    print("buf34.asm: %d statements in the image, each where the image has it" %
          sum(1 for s in statements if s.size))
    failed = bool(faults) and args.check
    for what in ("address operands named", "immediates named", "n,X offsets named", "FDB words named"):
        total, hits = tally.counts.get(what, (0, 0))
        low = tally.percent(what) < TARGETS[what]
        failed |= low and args.check
        print("%-24s %4d of %4d  %6.2f %%  (target %.0f %%)%s" % (
            what + ":", hits, total, tally.percent(what), TARGETS[what], "  LOW" if low else ""))
        if args.misses:
            for miss in tally.misses.get(what, []):
                print("    " + miss)
    print("faults: %d" % len(faults))
    for fault in faults[:40]:
        print("FAULT: " + fault)
    if len(faults) > 40:
        print("FAULT: ... %d more" % (len(faults) - 40))
    if args.check:
        print("FAILED" if failed else "PASSED")
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except SourceError as error:
        print("FAILED: %s" % error)
        sys.exit(1)
