#!/usr/bin/env python3
"""A control file whose INDIRECT lines are rewritten as JUMPTABLE lines must
trace the same code.

The job runs twice: with its control file as it is, and with every INDIRECT
line left out and the lines of the --tables file added in their place (at
most --most lines that are not comments). Both ASxxxx forms are walked with
asxxxx_rule.py: the bytes of their instruction lines (those written as
".byte ... ; mnemonic" too) must be the same addresses, and so must their
".word" lines. Only the names may differ.

Usage: jumptable_check.py --tool KORVATEN --opcodes KORVATEN.OP --control CTL
                          --image BIN --tables LINES [--most N]
Exit status: 0 the same code, 1 otherwise.
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asxxxx_rule  # noqa: E402
import roundtrip  # noqa: E402


def traced(text, table):
    """The addresses of the instruction bytes and of the table words of a source."""
    code, words = set(), set()
    for s in asxxxx_rule.check(text, table).statements:
        if s.op == ".word":
            words.add(s.address & 0xFFFF)
        elif s.op not in (".byte", ".ascii", "???") or "\t\t; " in s.text:
            code.update((s.address + i) & 0xFFFF for i in range(s.size))
    return code, words


def ranges(addresses):
    out, run = [], None
    for a in sorted(addresses):
        if run and a == run[1] + 1:
            run[1] = a
        else:
            run = [a, a]
            out.append(run)
    return ", ".join("%04X-%04X" % tuple(r) if r[0] != r[1] else "%04X" % r[0] for r in out[:8])


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--opcodes", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--image", required=True)
    parser.add_argument("--tables", required=True, help="the lines that stand for the INDIRECT lines")
    parser.add_argument("--most", type=int, default=19, help="the most command lines --tables may hold")
    args = parser.parse_args(argv)
    table = asxxxx_rule.OpcodeTable(args.opcodes)
    with open(args.tables, encoding="latin-1") as f:
        tables = f.read().splitlines()
    commands = [line for line in tables if line.split() and not line.lstrip().startswith(";")]
    failures = []
    if len(commands) > args.most:
        failures.append("%s holds %d command lines, more than %d" % (args.tables, len(commands), args.most))
    if any(line.split()[0].upper() == "INDIRECT" for line in commands):
        failures.append("%s holds INDIRECT lines" % args.tables)
    original = roundtrip.Job(args.control, args.image, args.opcodes)
    rewritten = roundtrip.Job(args.control, args.image, args.opcodes)
    indirect = [line for line in rewritten.lines if line.split() and line.split()[0].upper() == "INDIRECT"]
    rewritten.lines = [line for line in rewritten.lines if line not in indirect] + tables
    tool = os.path.abspath(args.tool)
    work = tempfile.mkdtemp(prefix="korvaten-jumptable-")
    try:
        before = roundtrip.Run(tool, original, os.path.join(work, "indirect"))
        after = roundtrip.Run(tool, rewritten, os.path.join(work, "jumptable"))
        for name, run in (("INDIRECT", before), ("JUMPTABLE", after)):
            if not run.complete():
                failures.append("the run with its %s lines ended with exit status %d" % (name, run.status))
        if not failures:
            code_before, words_before = traced(before.text, table)
            code_after, words_after = traced(after.text, table)
            print("%s: %d INDIRECT lines -> %d lines; %d code bytes and %d table words with INDIRECT, "
                  "%d and %d with JUMPTABLE" % (original.title, len(indirect), len(commands), len(code_before),
                                                len(words_before), len(code_after), len(words_after)))
            if code_before != code_after:
                failures.append("code only with INDIRECT: %s; only with JUMPTABLE: %s" % (
                    ranges(code_before - code_after) or "none", ranges(code_after - code_before) or "none"))
            if words_before != words_after:
                failures.append("table words only with INDIRECT: %s; only with JUMPTABLE: %s" % (
                    ranges(words_before - words_after) or "none", ranges(words_after - words_before) or "none"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    print("PASSED" if not failures else "FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
