#!/usr/bin/env python3
"""Every instruction of a CPU's opcode table, once each, through both forms.

The image holds one instruction of every record of the table, in table order
from 0xC000, each with a CODE line: direct and extended operands name 0x0040
(so every extended operand is in page 0), immediates 0x41 and 0x1234, indexed
offsets 5, masks 0x80, and each branch reaches the next instruction. The
round trip (roundtrip.py) holds both forms to the image, the ASxxxx form to
the rule of the CPU's own assembler: as6811 and as6800 take a page-0 operand
on a mnemonic without a direct form as extended, as6801 refuses it. So that
the rule is held from both sides, an as6811 or as6800 form must also keep such
lines as instructions (they read better than bytes), and an as6801 form must
have none.

usage: all_instructions.py --tool KORVATEN --opcodes KORVATEN.OP --cpu CPU [--bindir DIR] [--keep DIR]
Exit status: 0 passed, 1 failed, 77 a needed program is missing.
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asxxxx_rule  # noqa: E402
import roundtrip  # noqa: E402

LOAD = 0xC000
# The operand bytes of each operand form (asxxxx_rule.FORM_BYTES gives their number).
FORM_OPERANDS = {0: [], 1: [0x40], 2: [0x00, 0x40], 3: [0x00], 4: [0x00, 0x00], 5: [0x41],
                 6: [0x12, 0x34], 7: [0x40, 0x80], 8: [0x05, 0x80], 9: [0x05, 0x80], 10: [0x05],
                 11: [0x05], 12: [0x80, 0x40], 13: [0x80, 0x05]}


def image_of(table):
    """The image's bytes and the address of each instruction."""
    image, starts = bytearray(), []
    for opcode, mode, _flow, _mnemonic in table.records:
        starts.append(LOAD + len(image))
        image += bytes(opcode)
        for form in (mode >> 4 & 0xF, mode & 0xF):
            image += bytes(FORM_OPERANDS[form])
    return bytes(image), starts


def page_zero_lines_kept(text, table):
    """Instruction lines with a page-0 extended operand on a mnemonic without a direct form."""
    result = asxxxx_rule.check(text, table, "as6811")
    return [s for s in result.statements
            if s.forms == (0, asxxxx_rule.EXTENDED) and not table.has_form(s.op, asxxxx_rule.DIRECT)
            and result.values.get(s.operands, 0x100) < 0x100]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--opcodes", required=True, help="KORVATEN.OP; the other CPUs' tables beside it")
    parser.add_argument("--cpu", required=True, choices=("6811", "6800", "6801", "6301"))
    parser.add_argument("--bindir")
    parser.add_argument("--keep")
    args = parser.parse_args()
    try:
        env = roundtrip.environment(args.bindir)
    except roundtrip.Missing as missing:
        print("skipped: %s" % missing)
        return roundtrip.SKIPPED
    table_path = os.path.join(os.path.dirname(args.opcodes), roundtrip.CPU_TABLES[args.cpu])
    table = asxxxx_rule.OpcodeTable(table_path)
    image, starts = image_of(table)
    work = args.keep or tempfile.mkdtemp(prefix="korvaten-all-instructions-")
    try:
        os.makedirs(work, exist_ok=True)
        with open(os.path.join(work, "ALL.BIN"), "wb") as f:
            f.write(image)
        with open(os.path.join(work, "ALL.CTL"), "w") as f:
            f.write("CPU %s\nINPUT ALL.BIN\nOUTPUT ALL.ASM\nLOAD %04X\n" % (args.cpu, LOAD))
            f.writelines("CODE %04X\n" % start for start in starts)
        job = roundtrip.Job(os.path.join(work, "ALL.CTL"), os.path.join(work, "ALL.BIN"), args.opcodes)
        report = roundtrip.round_trip(os.path.abspath(args.tool), job, os.path.join(work, "runs"), env,
                                      asxxxx_rule.OpcodeTable(job.opcodes))
        print("\n".join(report.lines()))
        failed = bool(report.failures)
        if not failed:
            kept = page_zero_lines_kept(report.texts["asxxxx"], table)
            print("%d records; %d page-0 extended operands without a direct form kept as instructions (%s)"
                  % (len(starts), len(kept), job.assembler))
            if job.assembler == "as6801" and kept:
                print("FAILED: as6801 refuses them: %s" % kept[0].text.strip())
                failed = True
            elif job.assembler != "as6801" and not kept:
                print("FAILED: %s takes them as extended, yet none is an instruction" % job.assembler)
                failed = True
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
