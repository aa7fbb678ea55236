#!/usr/bin/env python3
"""The control-file mistakes that a newcomer makes first, each run as a whole
job on a small image: the whole console must be the one given here, and
where the run writes a source, both forms must come back as the image
(roundtrip.py's checks).

usage: mistakes.py --tool KORVATEN --opcodes KORVATEN.OP [--bindir DIR] [--case NAME] [--show]

--show prints each case's console instead of checking it.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import asxxxx_rule  # noqa: E402
import roundtrip  # noqa: E402

# E000 ldaa #0x41; jsr E008; jmp E000; E008 rts; "AB"; three zeros; the
# reset vector at E00E -> E000.
IMAGE = bytes([0x86, 0x41, 0xBD, 0xE0, 0x08, 0x7E, 0xE0, 0x00,
               0x39, 0x41, 0x42, 0x00, 0x00, 0x00, 0xE0, 0x00])

HEAD = "INPUT prog.bin\nOUTPUT prog.asm\n"

# A UTF-8 byte-order mark, as the control file (read as Latin-1) holds it.
BOM = "\ufeff".encode("utf-8").decode("latin-1")

BANNER = ("Veltrana V1.0\nCode-seeking disassembler for 68HC11 programs\n\n"
          "Initializing...\nReading Control File...")


def summary(load="E000", entries=("E000",), labels=()):
    text = "\n        Load Address: 0x%s\n        %d Entry Points: \n" % (load, len(entries))
    text += "".join("                0x%s\n" % e for e in entries)
    text += "        Source File: PROG.BIN\n        Destination File: PROG.ASM\n"
    text += "        %d Labels Defined:\n" % len(labels)
    return text + "".join("                0x%s=%s:\n" % l for l in labels)


def where(line, text):
    return "        in JOB.CTL, line %d: %s\n" % (line, text)


def warning(text, line, written):
    return "\n\n*** Warning: %s\n%s" % (text, where(line, written))


LOADED = "Reading Opcodes File...307 opcodes read.\nReading Source File...File Size: 0x0010\n"
COMPILING = "Compiling Indirect Branch Table as specified in Control File...\n"
PASS1 = "\nPass 1 - Finding Code, Data, and Labels...\n"
PASS2 = "Pass 2 - Disassembling to Output File...\n"


def closing(labels, data=7, words=0, code=9):
    """The summary line and the last line; the image is 16 bytes."""
    tenths = (code * 1000 + 8) // 16
    return "\nCode: %d bytes (%d.%d %%), text: 0 bytes, data: %d bytes, table words: %d; %d label%s.\n" \
        "Disassembly Complete\n" % (code, tenths // 10, tenths % 10, data, words, labels, "" if labels == 1 else "s")


def end(labels, data=7, words=0, code=9):
    return PASS2 + closing(labels, data, words, code)

# (name, control file, whole console, whether a source is written)
CASES = [
    # Naming the reset address must not stop it being traced.
    ("named-reset",
     HEAD + "LOAD E000\nLABEL E000 START\nINDIRECT E00E RESET\n",
     BANNER + summary(entries=(), labels=[("E000", "START")]) + LOADED + COMPILING +
     "   [0xE00E] -> 0xE000 = START\n" + PASS1 + "LE008  \n" + end(2, 5, 1), True),
    # A wrong LOAD: the vector points outside the image, no code is found.
    ("wrong-load",
     HEAD + "LOAD C000\nINDIRECT C00E RESET\n",
     BANNER + summary("C000", ()) + LOADED + COMPILING + "   [0xC00E] -> 0xE000 = RESET\n"
     "\n     *** Warning:  Branch Ref: 0xE000 is outside of Loaded Source File.\n" +
     where(4, "INDIRECT C00E RESET") + PASS1 +
     "\n\n*** Warning: No code found: no entry point or table word leads into the loaded image "
     "(check LOAD, ENTRY and INDIRECT).\n\n" + end(1, 14, 1, 0), True),
    # Two names that are one after the cut to six characters.
    ("names-equal-when-cut",
     HEAD + "LOAD E000\nLABEL E008 PRINTSTRING\nLABEL E009 PRINTSTAR\n",
     BANNER + warning("Label name PRINTS cannot be used (already names 0xE008); 0xE009 is named LE009.",
                      5, "LABEL E009 PRINTSTAR") +
     summary(labels=[("E008", "PRINTS"), ("E009", "LE009")]) + LOADED + COMPILING + PASS1 + "LE000  \n" + end(3),
     True),
    ("one-name-for-two-addresses",
     HEAD + "LOAD E000\nLABEL E008 FOO\nLABEL E009 FOO\n",
     BANNER + warning("Label name FOO cannot be used (already names 0xE008); 0xE009 is named LE009.",
                      5, "LABEL E009 FOO") +
     summary(labels=[("E008", "FOO"), ("E009", "LE009")]) + LOADED + COMPILING + PASS1 + "LE000  \n" + end(3), True),
    # Names that neither assembler reads; the INDIRECT name is checked once
    # its target is known.
    ("unreadable-names",
     HEAD + "LOAD E000\nINDIRECT E00E C~\nLABEL E008 3GET\n",
     BANNER + warning("Label name 3GET cannot be used (an assembler cannot read it); 0xE008 is named LE008.",
                      5, "LABEL E008 3GET") +
     summary(entries=(), labels=[("E008", "LE008")]) + LOADED + COMPILING +
     "\n\n*** Warning: Label name C~ cannot be used (an assembler cannot read it); 0xE000 is named LE000.\n" +
     where(4, "INDIRECT E00E C~") + "   [0xE00E] -> 0xE000 = LE000\n" + PASS1 + "\n" + end(2, 5, 1), True),
    # No name asks for the automatic one.
    ("indirect-without-name",
     HEAD + "LOAD E000\nINDIRECT E00E\n",
     BANNER + summary(entries=()) + LOADED + COMPILING + "   [0xE00E] -> 0xE000 = LE000\n" + PASS1 +
     "LE008  \n" + end(2, 5, 1), True),
    ("not-addresses",
     HEAD + "LOAD E000\nLABEL E00Z FOO\nLABEL 12345 BAR\nENTRY E0000\nENTRY\nENTRY $E000\n",
     BANNER + warning("Not an address (1 to 4 hexadecimal digits): E00Z", 4, "LABEL E00Z FOO") +
     warning("Not an address (1 to 4 hexadecimal digits): 12345", 5, "LABEL 12345 BAR") +
     warning("Not an address (1 to 4 hexadecimal digits): E0000", 6, "ENTRY E0000") +
     warning("Not an address (1 to 4 hexadecimal digits): ", 7, "ENTRY") +
     summary() + LOADED + COMPILING + PASS1 + "LE008  LE000  \n" + end(2), True),
    # A count or stride that is not hexadecimal drops its line: a letter O
    # for a zero, a stray letter.
    ("not-counts",
     HEAD + "LOAD E000\nDATA E009 1O\nWORD E00E 1 Z\n",
     BANNER + warning("Not a count (1 to 4 hexadecimal digits, or 10000): 1O", 4, "DATA E009 1O") +
     warning("Not a count (1 to 4 hexadecimal digits, or 10000): Z", 5, "WORD E00E 1 Z") +
     summary() + LOADED + COMPILING + PASS1 + "LE008  LE000  \n" + end(2), True),
    # A ";" starts a comment wherever it stands.
    ("glued-comments",
     HEAD + "LOAD E000\nENTRY E000;reset\nLABEL E009 ; table\nLABEL 0040 COUNT;x\n",
     BANNER + warning("Label name  cannot be used (empty); 0xE009 is named LE009.", 5, "LABEL E009 ; table") +
     summary(labels=[("E009", "LE009"), ("0040", "COUNT")]) + LOADED + COMPILING + PASS1 + "LE008  LE000  \n" +
     end(4),
     True),
    # as6811 reads A, B, D, X and Y as registers; so does GNU as, and more.
    ("register-names",
     HEAD + "LOAD E000\nLABEL E008 A\nLABEL E009 x\n",
     BANNER + summary(labels=[("E008", "A"), ("E009", "X")]) + LOADED + COMPILING + PASS1 + "LE000  \n" +
     PASS2 +
     "     Renamed label A to A_ for as6811.\n     Renamed label X to X_ for as6811.\n" + closing(3),
     True),
    # All five, in either case; a new name that is taken gets another "_".
    ("register-names-all-five",
     HEAD + "LOAD E000\nLABEL E008 b\nLABEL E009 D\nLABEL E00A y\nLABEL E00B X\nLABEL E00C A\n"
     "LABEL E00D Y_\n",
     BANNER + summary(labels=[("E008", "B"), ("E009", "D"), ("E00A", "Y"), ("E00B", "X"), ("E00C", "A"),
                              ("E00D", "Y_")]) + LOADED + COMPILING + PASS1 + "LE000  \n" + PASS2 +
     "     Renamed label B to B_ for as6811.\n     Renamed label D to D_ for as6811.\n"
     "     Renamed label Y to Y__ for as6811.\n     Renamed label X to X_ for as6811.\n"
     "     Renamed label A to A_ for as6811.\n" + closing(7),
     True),
    # The automatic name gives way to a user name of another address: E008
    # is LE008_, and the console shows the whole name.
    ("automatic-name-taken",
     HEAD + "LOAD E000\nLABEL E009 LE008\n",
     BANNER + summary(labels=[("E009", "LE008")]) + LOADED + COMPILING + PASS1 + "LE008_  LE000  \n" + end(3),
     True),
    # One name on two table words: the second word's target is refused it
    # and gets its automatic name (the first word, 00 00, points outside).
    ("indirect-name-taken",
     HEAD + "LOAD E000\nINDIRECT E00C RESET\nINDIRECT E00E RESET\n",
     BANNER + summary(entries=()) + LOADED + COMPILING + "   [0xE00C] -> 0x0000 = RESET\n"
     "\n     *** Warning:  Branch Ref: 0x0000 is outside of Loaded Source File.\n" +
     where(4, "INDIRECT E00C RESET") +
     warning("Label name RESET cannot be used (already names 0x0000); 0xE000 is named LE000.",
             5, "INDIRECT E00E RESET") +
     "   [0xE00E] -> 0xE000 = LE000\n" + PASS1 + "LE008  \n" + end(3, 3, 2), True),
    # The automatic name that stands in for a refused one gives way to a
    # user name too.
    ("refused-name-becomes-a-taken-one",
     HEAD + "LOAD E000\nLABEL E009 LE000\nLABEL E000 3GET\n",
     BANNER + warning("Label name 3GET cannot be used (an assembler cannot read it); 0xE000 is named LE000_.",
                      5, "LABEL E000 3GET") +
     summary(labels=[("E009", "LE000"), ("E000", "LE000_")]) + LOADED + COMPILING + PASS1 + "LE008  \n" + end(3),
     True),
    ("byte-order-mark",
     BOM + HEAD + "LOAD E000\n",
     BANNER + "\n\n*** Warning: The control file begins with a UTF-8 byte-order mark; it is ignored.\n" +
     where(1, "INPUT prog.bin") + summary() + LOADED + COMPILING + PASS1 + "LE008  LE000  \n" + end(2), True),
    ("refused-indirect-name-becomes-a-taken-one",
     HEAD + "LOAD E000\nLABEL E009 LE000\nINDIRECT E00E C~\n",
     BANNER + summary(entries=(), labels=[("E009", "LE000")]) + LOADED + COMPILING +
     warning("Label name C~ cannot be used (an assembler cannot read it); 0xE000 is named LE000_.",
             5, "INDIRECT E00E C~") +
     "   [0xE00E] -> 0xE000 = LE000_\n" + PASS1 + "LE008  \n" + end(3, 5, 1), True),
    # Only the file's first line may begin with the mark: on a later line
    # it is part of the keyword.
    ("byte-order-mark-on-a-later-line",
     HEAD + "LOAD E000\n" + BOM + "ENTRY E008\n",
     BANNER + warning("Unrecognized command in control file.", 4, BOM + "ENTRY E008") + summary() + LOADED +
     COMPILING + PASS1 + "LE008  LE000  \n" + end(2), True),
    # The image named as the control file: one error says how to start from
    # it, in place of a warning for each of its "lines".
    ("image-as-control-file",
     IMAGE.decode("latin-1"),
     BANNER + "\n\n*** Error: Control File JOB.CTL looks like an image, not a control file (it holds NUL "
     "bytes); to start from an image, run: korvaten --new JOB.CTL\n", False),
]


def run_case(name, control, tool, opcodes, work):
    """The exit status and console of the case's run, and its directory."""
    directory = os.path.join(work, name)
    os.makedirs(directory)
    with open(os.path.join(directory, "JOB.CTL"), "w", encoding="latin-1") as f:
        f.write(control)
    with open(os.path.join(directory, "prog.bin"), "wb") as f:
        f.write(IMAGE)
    shutil.copyfile(opcodes, os.path.join(directory, "KORVATEN.OP"))
    done = subprocess.run([tool, "JOB.CTL"], cwd=directory, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode("latin-1"), directory


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--opcodes", required=True)
    parser.add_argument("--bindir")
    parser.add_argument("--case")
    parser.add_argument("--show", action="store_true")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    try:
        env = roundtrip.environment(args.bindir)
    except roundtrip.Missing as missing:
        print("skipped: %s" % missing)
        return roundtrip.SKIPPED
    table = asxxxx_rule.OpcodeTable(args.opcodes)
    failed = []
    with tempfile.TemporaryDirectory(prefix="korvaten-mistakes-") as work:
        for name, control, console, writes in CASES:
            if args.case and name != args.case:
                continue
            status, shown, directory = run_case(name, control, tool, args.opcodes, work)
            if args.show:
                print("== %s (exit status %d)\n%s" % (name, status, shown))
                continue
            problems = []
            if shown != console:
                problems.append("console differs:\n--- expected\n%s--- actual\n%s" % (console, shown))
            if status != (0 if writes else 1):
                problems.append("exit status %d" % status)
            if writes and not problems:
                # The round trip reads the control file without its mark: the
                # mark changes only how the file is read.
                plain = os.path.join(directory, "plain.ctl")
                with open(plain, "w", encoding="latin-1") as f:
                    f.write(control.lstrip("\xef\xbb\xbf"))
                job = roundtrip.Job(plain, os.path.join(directory, "prog.bin"), args.opcodes)
                report = roundtrip.round_trip(tool, job, os.path.join(directory, "rt"), env, table)
                problems += ["%s: %s" % f for f in report.failures]
            print("%s: %s" % (name, "passed" if not problems else "FAILED"))
            for problem in problems:
                print("    " + problem.replace("\n", "\n    "))
            if problems:
                failed.append(name)
    if failed:
        print("FAILED: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
