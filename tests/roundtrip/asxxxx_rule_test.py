#!/usr/bin/env python3
"""The ASxxxx check (asxxxx_rule.py) on small hand-written output files: which
lines it flags, the label values its walk finds, and the bytes it makes of
the lines; and the same for the ASxxxx assemblers of the other CPUs, each
held to its CPU's table.

usage: asxxxx_rule_test.py KORVATEN.OP 6800.op 6801.op 6301.op
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asxxxx_rule  # noqa: E402

# (what the case shows, body lines after ".org ORG", ORG, the operands of the
# flagged lines in order, names left unjudged)
CASES = [
    ("a page-0 equate on a mnemonic with a direct form",
     ["L00B2\t=\t0x00B2", "\tsts\tL00B2", "\tldaa\tL00B2", "\tldy\tL00B2", "\tcpd\tL00B2"],
     0xC000, ["L00B2", "L00B2", "L00B2", "L00B2"], []),
    ("no direct form: jmp, clr and the other read-modify-write instructions keep extended",
     ["L0040\t=\t0x0040", "\tjmp\tL0040", "\tclr\tL0040", "\tinc\tL0040", "\ttst\t0x0050"],
     0xC000, [], []),
    ("numbers: 0x00FF is page 0, 0x0100 is not",
     ["\tldx\t0x00FF", "\tldx\t0x0100", "\tjsr\t0x0010"], 0xC000, ["0x00FF", "0x0010"], []),
    ("an equate of 0x0100 or more, and other forms of page-0 operands",
     ["L1000\t=\t0x1000", "L0040\t=\t0x0040", "\tstaa\tL1000", "\tldaa\t*L0040",
      "\tldaa\t0x40,x", "\tbset\t*L0040,#0x01", "\tbrset\t*L0040,#0x80,LC000",
      "LC000:\trts\t"], 0xC000, [], []),
    ("the data form of such an instruction passes",
     ["L00B2\t=\t0x00B2", "\t.byte\t0xBF,0x00,0xB2\t\t; sts\tL00B2"], 0xC000, [], []),
    ("a label field in page 0, defined after its use: its address comes from the walk "
     "(sizes from the table, the data directives, and the ??? byte)",
     ["\tjsr\tL0016", "\tbrset\t0x01,y,#0x02,L0016", "\tldy\t#0x1234", "\t.word\tL0016",
      "\t.ascii\t'AB'", "\t.byte\t0x01,0x02", "\t???\t", "\tcpd\t0x05,y",
      "L0016:\tldx\tL0016", "\tldx\tLC000", "LC000:\trts\t"],
     0x0000, ["L0016", "L0016", "LC000"], []),
    ("equates relative to the location counter take the address of the next line",
     ["\tnop\t", "LX\t=\t.+1", "LY\t=\t.+4", "\tldaa\t#0x01", "\tldaa\tLX", "\tldab\tLY",
      "\tldd\tLFAR", "LFAR\t=\t.-0x0100", "\trts\t"], 0x00FC, ["LX", "LFAR"], []),
    ("an image that wraps past 0xFFFF: labels after the wrap are in page 0",
     ["LFFFE:\tnop\t", "\tnop\t", "L0000:\tldx\tL0000", "\tldx\tLFFFE"], 0xFFFE,
     ["L0000"], []),
    ("a name the file defines nowhere is not judged",
     ["\tsts\tL00B2"], 0xC000, [], ["L00B2"]),
]


# (what the case shows, body lines after ".org ORG", ORG, the bytes of each line
# that places any, as encode() makes them)
ENCODED = [
    ("every operand form, a branch back and one ahead",
     ["L0040\t=\t0x0040", "LC000:\tldaa\t#0x41", "\tldx\t#0x1234", "\tldaa\t*L0040",
      "\tbrset\t*L0040,#0x80,LC000", "\tbset\t0x2E,y,#0x20", "\tbrclr\t0x05,x,#0x01,LC01B",
      "\tldaa\t0x05,y", "\tjmp\tLC000", "\tbra\tLC000", "LC01B:\trts\t"], 0xC000,
     ["86 41", "CE 12 34", "96 40", "12 40 80 F5", "18 1C 2E 20", "1F 05 01 08", "18 A6 05",
      "7E C0 00", "20 E5", "39"]),
    ("data: bytes, words, text, the bytes of an instruction with it in a comment",
     ["\t.byte\t0x01,0xFF", "\t.word\tLC00B,0x1234", "\t.ascii\t'A \"b\"'",
      "LC00B:\t.byte\t0xBF,0x00,0xB2\t\t; sts\tL00B2"], 0xC000,
     ["01 FF", "C0 0B 12 34", "41 20 22 62 22", "BF 00 B2"]),
    ("texts between other delimiters: the first character is the delimiter",
     ["\t.ascii\t\"CAN'T\"", "\t.ascii\t/A'\"B/", "\t.ascii\t'OK'"], 0xC000,
     ["43 41 4E 27 54", "41 27 22 42", "4F 4B"]),
    ("branches across 0xFFFF, in both directions, and an inner label",
     ["LFFFE:\tbra\tL0003", "L0001\t=\t.+1", "L0000:\tldx\t#0x1234", "L0003:\tbra\tLFFFE",
      "\tldx\t#L0001"], 0xFFFE, ["20 03", "CE 12 34", "20 F9", "CE 00 01"]),
]

# The other CPUs, each with its own table: (table, what the case shows, body
# lines after ".org ORG" (and the CPU's directive), ORG, the operands of the
# flagged lines, the bytes of each line that places any)
CPU_CASES = [
    ("6800.op", "the 6800 has no direct jsr: a jsr to page 0 keeps extended, an ldaa does not",
     ["L0040\t=\t0x0040", "\tjsr\tL0040", "\tldaa\tL0040", "\tldx\t0x0010"], 0xC000,
     ["L0040", "0x0010"], ["BD 00 40", "B6 00 40", "FE 00 10"]),
    ("6801.op", "the 6801's direct jsr, ldd and std shrink a page-0 operand",
     ["L0040\t=\t0x0040", "\tjsr\tL0040", "\tldd\tL0040", "\tstd\t*L0040", "\tmul\t",
      "\tlsrd\t"], 0xC000, ["L0040", "L0040"], ["BD 00 40", "FC 00 40", "DD 40", "3D", "04"]),
    ("6800.op", "as6800 takes a page-0 operand on a mnemonic without a direct form as extended",
     ["L0010\t=\t0x0010", "\tinc\tL0010", "\tjmp\t0x0040", "\tclr\tL0010"], 0xC000,
     [], ["7C 00 10", "7E 00 40", "7F 00 10"]),
    ("6801.op", "as6801 refuses a page-0 operand on a mnemonic without a direct form, a name or "
     "a number; 0x0100 passes",
     ["L0010\t=\t0x0010", "\tinc\tL0010", "\tjmp\t0x0040", "\tclr\t0x0100", "\tldd\t0x00FF"],
     0xC000, ["L0010", "0x0040", "0x00FF"], ["7C 00 10", "7E 00 40", "7F 01 00", "FC 00 FF"]),
    ("6301.op", "as6801 with .hd6303 refuses them too: a name defined after its use",
     ["\ttst\tL0000", "\tjmp\tLC000", "L0000\t=\t0x0000", "LC000:\trts\t"], 0xC000,
     ["L0000"], ["7D 00 00", "7E C0 06", "39"]),
    ("6301.op", "the HD6301's bit instructions, mask first, and its one-byte xgdx and slp",
     ["L0040\t=\t0x0040", "\taim\t#0xFE,*L0040", "\ttim\t#0x80,0x05,x", "\teim\t#0x01,*0x33",
      "\toim\t#0x10,0x00,x", "\txgdx\t", "\tslp\t", "\tjsr\tL0040"], 0xC000,
     ["L0040"], ["71 FE 40", "6B 80 05", "75 01 33", "62 10 00", "18", "1A", "BD 00 40"]),
]

# Texts that check() must refuse: the delimiter inside, two delimiters, a
# blank or none.
UNREADABLE_TEXTS = ["\t.ascii\t'CAN'T'", "\t.ascii\t'AB\"", "\t.ascii\t'", "\t.ascii\t"]

# Lines that encode() must refuse: (line, org)
UNENCODABLE = [
    "\tjmp\tLNONE",              # a name the file defines nowhere
    "\tldaa\t*0x0100",           # a direct operand past page 0
    "\tbra\tLFAR\nLFAR\t=\t0xD000",   # a branch out of reach
]


def source(body, org):
    head = [";", ";  header", ";", "", "\t.area\tCODE1\t(ABS)", "\t.org\t0x%04X" % org, ""]
    return "\n".join(head + body + [";\t.end"]) + "\n"


def main(argv):
    table = asxxxx_rule.OpcodeTable(argv[1])
    cpu_tables = {os.path.basename(path): asxxxx_rule.OpcodeTable(path) for path in argv[2:]}
    failures = 0
    for name, title, body, org, flagged, want in CPU_CASES:
        if name not in cpu_tables:
            failures += 1
            print("FAIL: %s: no table %s given" % (title, name))
            continue
        directive = {"6801.op": ["\t.6801"], "6301.op": ["\t.hd6303"]}.get(name, [])
        result = asxxxx_rule.check(source(directive + body, org), cpu_tables[name])
        got = [v.statement.operands for v in result.violations]
        encoded = [asxxxx_rule.encode(st, result.values, cpu_tables[name]).hex(" ").upper()
                   for st in result.statements]
        if got != flagged or encoded != want:
            failures += 1
            print("FAIL: %s\n  flagged %s, want %s\n  encoded %s\n  want    %s"
                  % (title, got, flagged, encoded, want))
    for title, body, org, flagged, unjudged in CASES:
        result = asxxxx_rule.check(source(body, org), table)
        got = [v.statement.operands for v in result.violations]
        got_unjudged = [name for _, name in result.unresolved]
        if got != flagged or got_unjudged != unjudged:
            failures += 1
            print("FAIL: %s\n  flagged %s, want %s; unjudged %s, want %s"
                  % (title, got, flagged, got_unjudged, unjudged))
    # the sizes the walk gives, against the bytes the lines stand for
    sized = asxxxx_rule.check(source(
        ["\tbrset\t0x01,y,#0x02,LC000", "\tldy\t#0x1234", "\tcpd\t0x05,y", "\tbset\t*0x40,#0x01",
         "\tjmp\t0x00,x\t\t; Undetermined Branch Address", "\t???\t", "LC000:\trts\t"],
        0xC000), table)
    sizes = [s.size for s in sized.statements]
    if sizes != [5, 4, 3, 3, 2, 1, 1]:
        failures += 1
        print("FAIL: line sizes %s, want [5, 4, 3, 3, 2, 1, 1]" % sizes)
    try:
        asxxxx_rule.check(source(["\ttest\t"], 0xC000), table)
        failures += 1
        print("FAIL: a mnemonic that the table lacks was sized")
    except ValueError:
        pass
    for line in UNREADABLE_TEXTS:
        try:
            asxxxx_rule.check(source([line], 0xC000), table)
            failures += 1
            print("FAIL: a text read: %r" % line)
        except ValueError:
            pass
    for title, body, org, want in ENCODED:
        result = asxxxx_rule.check(source(body, org), table)
        got = [asxxxx_rule.encode(st, result.values, table).hex(" ").upper()
               for st in result.statements]
        if got != want:
            failures += 1
            print("FAIL: %s\n  encoded %s\n  want    %s" % (title, got, want))
    for line in UNENCODABLE:
        result = asxxxx_rule.check(source(line.split("\n"), 0xC000), table)
        try:
            asxxxx_rule.encode(result.statements[0], result.values, table)
            failures += 1
            print("FAIL: encoded %r" % line)
        except ValueError:
            pass
    print("PASSED" if not failures else "FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
