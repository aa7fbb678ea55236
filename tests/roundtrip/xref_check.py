#!/usr/bin/env python3
"""The XREF lists of a korvaten source, recomputed without korvaten.

The job runs with the control file's lines and those given with --line
(XREF, POINTERS, ...); the ASxxxx form it writes is read back: every label
with its value (asxxxx_rule.py's walk of the file), the "; <- ..." comment
line before the line that defines a label, and the "; <- ..." comment after
an equate. The lists are then made again from the image with capstone's
M680X decoder (68HC11 mode), from what the source says is code:

  * every instruction line, and every ".byte ...  ; mnemonic" line (an
    instruction written as its bytes), decoded at its address;
  * every instruction on a path that begins inside one of those lines or
    inside a ".word" line: at
    a target of a decoded jump, call or branch, at an ENTRY or CODE address,
    or at the target of an INDIRECT or JUMPTABLE word, followed until it
    stops (bra, jmp, rts, rti) or reaches the first byte of a line or of an
    instruction decoded before;
  * every ".word" line.

A place refers to a label when an operand names the label's address: a
direct, extended or relative operand; a 16-bit immediate of ldx, ldy, lds,
cpx, cpy, ldd, addd, subd or cpd under POINTERS where the source writes it
as a name (for an instruction that has no line, where its value lies in the
image), of any instruction starting in an ADDRESS range, of none starting in
a CONSTANT range; an indexed operand's offset written NAME-BASE (the
register it reaches, by POINTERS's tracking of X and Y): NAME; a table word. Each list must be, entry
for entry, "<- ADDR mnemonic, ..." in address order, each address once, the
first eight and then ", +N more"; a label that nothing refers to must have
no list.

Usage: xref_check.py --tool KORVATEN --opcodes KORVATEN.OP --control CTL
                     --image BIN [--line LINE]...
Exit status: 0 every list is right, 1 otherwise, 77 capstone is missing.
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asxxxx_rule  # noqa: E402
import roundtrip  # noqa: E402

try:
    import capstone
    import capstone.m680x as m680x
except ImportError as missing:
    print("skipped: capstone not found (%s); run with /usr/bin/python3 and python3-capstone" % missing)
    sys.exit(77)

SHOWN = 8
BASE = 0x4000
POINTER_MNEMONICS = {"ldx", "ldy", "lds", "cpx", "cpy"}
WORD_ARITHMETIC = {"ldd", "addd", "subd", "cpd"}
IMMEDIATE = re.compile(r"#([^,\s]+)")
NAMED_OFFSET = re.compile(r"(?:^|,)([^,#\s-]+)-[^,\s]+,[xy]\b")
STOPS = {"bra", "jmp", "rts", "rti"}
# capstone's spelling -> the opcode table's, for the same opcode
SPELLING = {"asld": "lsld", "asla": "lsla", "aslb": "lslb", "asl": "lsl"}
LIST = re.compile(r"^; <- (.*)$")
EQUATE_LIST = re.compile(r"^([^\s:;=]+)\t=\t\S+\t; <- (.*)$")
RELATIVE_EQUATE = re.compile(r"^([^\s:;=]+)\t=\t\.")
KEPT_BYTES = re.compile(r"^[^\t]*\t\.byte\t[^\t]+\t\t; ([a-z]+)\b")
DECODER = capstone.Cs(capstone.CS_ARCH_M680X, capstone.CS_MODE_M680X_6811)
DECODER.detail = True


class Instruction:
    def __init__(self, address, insn):
        self.address = address
        self.size = insn.size
        self.mnemonic = SPELLING.get(insn.mnemonic, insn.mnemonic)
        self.addresses = []      # what direct, extended and relative operands name
        self.immediate16 = None
        self.flow_targets = []   # jump, call and branch targets
        for op in insn.operands:
            if op.type == m680x.M680X_OP_DIRECT:
                self.addresses.append(op.direct_addr & 0xFF)
            elif op.type == m680x.M680X_OP_EXTENDED:
                self.addresses.append(op.ext.address & 0xFFFF)
            elif op.type == m680x.M680X_OP_RELATIVE:
                self.addresses.append((op.rel.address - BASE + address) & 0xFFFF)
            elif op.type == m680x.M680X_OP_IMMEDIATE and op.size == 2:
                self.immediate16 = op.imm & 0xFFFF
        if self.mnemonic in ("jmp", "jsr") and any(
                op.type in (m680x.M680X_OP_DIRECT, m680x.M680X_OP_EXTENDED) for op in insn.operands):
            self.flow_targets = self.addresses[-1:]
        elif self.mnemonic != "brn" and any(op.type == m680x.M680X_OP_RELATIVE for op in insn.operands):
            self.flow_targets = self.addresses[-1:]


class Image:
    def __init__(self, data, load):
        self.data = data
        self.load = load

    def inside(self, address):
        return (address - self.load) & 0xFFFF < len(self.data)

    def byte(self, address):
        """The byte at the address; past the end of the image target memory
        holds zeros, and the last line of the ASxxxx form may run on into them."""
        return self.data[(address - self.load) & 0xFFFF] if self.inside(address) else 0

    def decode(self, address):
        if not self.inside(address):
            return None
        raw = bytes(self.byte((address + i) & 0xFFFF) for i in range(5))
        # capstone decodes no instruction that runs past 0xFFFF: the bytes are
        # decoded at BASE, and relative targets moved to the address.
        insn = next(DECODER.disasm(raw, BASE, count=1), None)
        if insn is None or insn.id in (m680x.M680X_INS_ILLGL, m680x.M680X_INS_INVLD):
            return None
        return Instruction(address, insn)


class Commands:
    """What the checker needs of the control file."""

    def __init__(self, lines):
        self.pointers = False
        self.address_ranges, self.constant_ranges = set(), set()
        self.starts, self.code_tables = [], []     # addresses; table word addresses
        for line in lines:
            tokens = line.split(";")[0].split()
            if not tokens:
                continue
            word = tokens[0].upper()
            args = [roundtrip.parse_hex(t) for t in tokens[1:4]]
            if word == "POINTERS":
                self.pointers = True
            elif word in ("ADDRESS", "CONSTANT") and args:
                count = args[1] if len(args) > 1 and args[1] else 1
                (self.address_ranges if word == "ADDRESS" else self.constant_ranges).update(
                    a for a in range(args[0], args[0] + count) if a < 0x10000)
            elif word in ("ENTRY", "CODE") and args:
                self.starts.append(args[0])
            elif word == "INDIRECT" and args:
                self.code_tables.append(args[0])
            elif word == "JUMPTABLE" and args:
                count = args[1] if len(args) > 1 and args[1] else 1
                stride = args[2] if len(args) > 2 and args[2] else 2
                self.code_tables += [args[0] + i * stride for i in range(count)
                                     if args[0] + i * stride + 1 <= 0xFFFF]

    def immediate_is_address(self, instruction, written, image, names):
        """`written`: the immediate as the source writes it, None for an
        instruction that has no line of its own. Which immediates POINTERS
        takes for addresses is the program's judgement (the golden jobs and
        readable.buffalo hold it); the lists must follow what the source
        writes, and for an instruction without a line what lies in the image."""
        if instruction.immediate16 is None or instruction.address in self.constant_ranges:
            return False
        if instruction.address in self.address_ranges:
            return True
        if not self.pointers or instruction.mnemonic not in POINTER_MNEMONICS | WORD_ARITHMETIC:
            return False
        if written is not None:
            return not asxxxx_rule.NUMBER.match(written)
        value = instruction.immediate16
        return image.inside(value) and (instruction.mnemonic in POINTER_MNEMONICS or value in names)


def listed(text):
    """{label: list text} from the source's XREF lines, and the problems found."""
    lists, problems, pending = {}, [], None
    for number, raw in enumerate(text.splitlines(), start=1):
        m = LIST.match(raw)
        if m:
            if pending:
                problems.append("line %d: a second list before a label's line" % number)
            pending = m.group(1)
            continue
        if raw.startswith(";") or not raw.strip():
            continue
        name = None
        m = EQUATE_LIST.match(raw) or RELATIVE_EQUATE.match(raw)
        if m:
            name = m.group(1)
            if m.re is EQUATE_LIST:
                lists[name] = m.group(2)
        elif raw.split("\t")[0].endswith(":"):
            name = raw.split("\t")[0][:-1]
        if pending is not None:
            if name is None or name in lists:
                problems.append("line %d: a list stands before a line that defines no label: %s" % (number, raw))
            else:
                lists[name] = pending
            pending = None
    return lists, problems


def recompute(text, table, image, commands):
    """{label: list text} made again from the image."""
    result = asxxxx_rule.check(text, table)
    values = result.values
    names = {}
    for name, value in values.items():
        names.setdefault(value, name)
    instructions, words, line_starts, covered, immediates, offsets = {}, [], set(), {}, {}, {}
    for s in result.statements:
        address = s.address & 0xFFFF
        line_starts.add(address)
        if s.op == ".word":
            words.append(address)
            covered[(address + 1) & 0xFFFF] = address
            continue
        if s.op in (".byte", ".ascii", "???") and not (s.op == ".byte" and KEPT_BYTES.match(s.text)):
            continue
        decoded = image.decode(address)
        if decoded is None:
            raise ValueError("line %d: capstone decodes nothing at 0x%04X" % (s.number, address))
        instructions[address] = decoded
        # the immediate as written: in the operands, or in the comment of a line of bytes
        shown = s.operands if s.op not in (".byte", ".ascii", "???") else s.text.split("; ", 1)[-1]
        written = IMMEDIATE.search(shown)
        immediates[address] = written.group(1) if written else None
        offsets[address] = [m.group(1) for m in NAMED_OFFSET.finditer(shown)]
        for i in range(1, decoded.size):
            covered[(address + i) & 0xFFFF] = address
    # paths inside instruction lines, which the source shows no line of
    starts = list(commands.starts)
    starts += [image.byte(a) << 8 | image.byte((a + 1) & 0xFFFF) for a in commands.code_tables
               if image.inside(a) and image.inside((a + 1) & 0xFFFF)]
    for decoded in list(instructions.values()):
        starts += decoded.flow_targets
    while starts:
        address = starts.pop()
        while address in covered and address not in instructions and image.inside(address):
            decoded = image.decode(address)
            if decoded is None:
                break
            instructions[address] = decoded
            starts += decoded.flow_targets
            if decoded.mnemonic in STOPS:
                break
            address = (address + decoded.size) & 0xFFFF
            if address in line_starts:
                break
    places = {}
    for address, decoded in instructions.items():
        targets = list(decoded.addresses)
        if commands.immediate_is_address(decoded, immediates.get(address), image, names):
            targets.append(decoded.immediate16)
        # an offset written NAME-BASE,x: the register it reaches refers to NAME
        targets += [values[name] for name in offsets.get(address, []) if name in values]
        for target in targets:
            if target in names:
                places.setdefault(names[target], {}).setdefault(address, decoded.mnemonic)
    for address in words:
        target = image.byte(address) << 8 | image.byte((address + 1) & 0xFFFF)
        if target in names:
            places.setdefault(names[target], {}).setdefault(address, ".word")
    lists = {}
    count = sum(len(referrers) for referrers in places.values())
    for name, referrers in places.items():
        entries = ["%04X %s" % (a, referrers[a]) for a in sorted(referrers)]
        shown = ", ".join(entries[:SHOWN])
        if len(entries) > SHOWN:
            shown += ", +%d more" % (len(entries) - SHOWN)
        lists[name] = shown
    return lists, set(values), len(instructions), len(words), count


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--opcodes", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--image", required=True)
    parser.add_argument("--line", action="append", default=[], help="a line to add to the control file")
    args = parser.parse_args(argv)
    job = roundtrip.Job(args.control, args.image, args.opcodes)
    table = asxxxx_rule.OpcodeTable(args.opcodes)
    commands = Commands(list(roundtrip.job_lines(args.control)) + args.line)
    work = tempfile.mkdtemp(prefix="korvaten-xref-")
    try:
        run = roundtrip.Run(os.path.abspath(args.tool), job, work, args.line)
        if not run.complete():
            print("FAILED: korvaten ended with exit status %d" % run.status)
            return 1
        written, problems = listed(run.text)
        wanted, labels, decoded, words, entries = recompute(run.text, table, Image(job.image, job.load), commands)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for name in sorted(labels):
        if written.get(name) != wanted.get(name):
            problems.append("%s: the source lists %s, the image gives %s" % (
                name, written.get(name, "(nothing)"), wanted.get(name, "(nothing)")))
    for name in sorted(set(written) - labels):
        problems.append("%s: a list for a name the source does not define" % name)
    print("%s: %d labels, %d of them with a list; %d instructions and %d table words decoded, "
          "%d places in the lists" % (job.title, len(labels), len(wanted), decoded, words, entries))
    for problem in problems:
        print("FAILED: " + problem)
    print("PASSED" if not problems else "FAILED")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
