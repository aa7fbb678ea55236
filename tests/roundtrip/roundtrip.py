#!/usr/bin/env python3
"""Round trip: disassemble an image with korvaten, reassemble the source with
the GNU assembler for the 68HC11 and compare the result with the image.

korvaten writes source for the ASxxxx 6811 dialect. GNU as reads nearly all of
it; the few differences are bridged by a mechanical shim and by nothing else:

  * the ".area" line is dropped (GNU as has no areas; ".org" places the code);
  * ".ascii 'TEXT'" becomes ".ascii "TEXT"", with '"' and '\\' escaped;
  * user symbols that GNU as reads as register names (A, B, D, X, Y, SP, PC,
    CCR, IX, IY, R0-R7) get a trailing "_" wherever they stand.

The shimmed source is assembled with --short-branches (a relative branch keeps
its size; GNU as would otherwise turn a branch it cannot resolve into a jump)
and --strict-direct-mode, linked at address 0 (".org" sets every address),
converted to raw bytes, and the loaded range is compared byte for byte. An
image that wraps past 0xFFFF runs on at 0x10000 in the reassembled bytes, and
is compared there.

A byte counts as reproduced when the reassembled byte equals the image byte
and its line neither is rejected by GNU as nor names a label that the output
defines nowhere. GNU as rejects some lines of such output (a branch to an
undefined label, "???"); a stand-in of the same size takes the place of each,
so that the rest of the file can still be measured.

Each line that is not reproduced gets its cause. The kinds in DOCUMENTED_KINDS
follow from what the output can express (README, "Reassembly"); any other kind
fails the test. --exact demands every byte, and --expect-report a given report.
--asxxxx-rule also demands the rule of the output's own dialect for extended
operands (asxxxx_rule.py), which GNU as cannot show.

Subcommands:
  run      the whole round trip for one control file and image
  compare  reassemble an existing korvaten output file and compare it
  shim     write the GNU as form of a korvaten output file
  selftest the shim and the comparison on the hand-written files in shim/

Exit status: 0 passed, 1 failed, 77 a needed program is missing (skipped).
"""

import argparse
import bisect
import os
import re
import shutil
import subprocess
import sys
import tempfile

import asxxxx_rule

SKIPPED = 77

# Symbols that GNU as for the 68HC11 takes for registers, in any letter case.
REGISTER_NAMES = {"A", "B", "D", "X", "Y", "SP", "PC", "CCR", "IX", "IY"} | {
    "R%d" % i for i in range(8)}

RELATIVE_BRANCHES = {
    "bra", "brn", "bhi", "bls", "bcc", "bhs", "bcs", "blo", "bne", "beq",
    "bvc", "bvs", "bpl", "bmi", "bge", "blt", "bgt", "ble", "bsr",
    "brset", "brclr"}

# Kinds of difference that follow from what the output format can express.
# The one construct whose bytes may not come back: a difference of dialect,
# not a fault of the output. The other kinds name faults the output no longer
# has; they stay so that a regression is explained.
DOCUMENTED_KINDS = {
    "branch-to-constant",
}

KIND_TEXT = {
    "label-inside-instruction":
        "label at an address inside an instruction: named in operands, defined nowhere",
    "label-inside-table-word":
        "label at the second byte of a table word: named in operands, defined nowhere",
    "label-made-in-pass-2":
        "label outside the image first made while the body was written, after the equates",
    "label-behind-the-walk":
        "label made in pass 2 at an address where a line had already been written",
    "label-undefined":
        "label defined nowhere, for no known reason",
    "branch-to-constant":
        "relative branch to an equate (a target outside the image) or a number: GNU as "
        "takes a constant branch operand as the displacement itself",
    "no-opcode":
        "\"???\" line: pass 2 resumed inside an instruction and matched no opcode",
    "duplicate-label":
        "one name defined at two addresses",
    "assembler-error":
        "GNU as rejects the line",
    "encoding":
        "the line assembles to other bytes although every symbol in it is defined",
    "length":
        "the reassembled source is longer or shorter than the image",
}

SYMBOL_TOKEN = re.compile(r"[A-Za-z_.$?][A-Za-z0-9_.$?]*")
AUTO_LABEL = re.compile(r"^L([0-9A-F]{4})$")


class Missing(Exception):
    """A program that the round trip needs is not installed."""


# ---------------------------------------------------------------------------
# Source lines in korvaten's format

class Line:
    """One line of a korvaten output file, split into its fields."""

    def __init__(self, text):
        self.text = text
        self.kind = "statement"
        self.label = None       # name in the label field, or None
        self.name = None        # equate name
        self.op = ""            # mnemonic or directive
        self.operands = ""
        self.comment = ""
        stripped = text.strip()
        if stripped == "" or stripped.startswith(";"):
            self.kind = "comment"
            return
        m = re.match(r"^([^\s:;=]\S*)\t=\t(.*)$", text)
        if m:
            self.kind = "equate"
            self.name = m.group(1)
            self.operands = m.group(2)
            return
        fields = text.split("\t", 3)
        if fields[0].endswith(":"):
            self.label = fields[0][:-1]
        self.op = fields[1] if len(fields) > 1 else ""
        if self.op == ".ascii":
            rest = text.split("\t", 2)[2] if len(fields) > 2 else ""
            self.operands = rest
            return
        self.operands = fields[2] if len(fields) > 2 else ""
        self.comment = fields[3] if len(fields) > 3 else ""

    def symbols(self):
        """Symbol names that the operands use (not numbers, not registers)."""
        if self.kind == "comment" or self.op == ".ascii":
            return []
        names = []
        for m in SYMBOL_TOKEN.finditer(self.operands):
            start = m.start()
            if start > 0 and (self.operands[start - 1].isalnum()):
                continue        # the tail of a number such as 0x1A
            token = m.group(0)
            if token in ("x", "y", "."):
                continue        # index registers, always lower case; the location counter
            names.append(token)
        return names


def is_area(text):
    return re.match(r"^\s*\.area\b", text) is not None


def requote_ascii(operands):
    """'TEXT' -> "TEXT" with " and \\ escaped."""
    if len(operands) >= 2 and operands[0] == "'" and operands[-1] == "'":
        body = operands[1:-1]
    else:
        body = operands
    return '"' + body.replace("\\", "\\\\").replace('"', '\\"') + '"'


def register_renames(lines):
    """Map every user symbol that GNU as would read as a register to a new name."""
    used = set()
    clashing = set()
    for line in lines:
        for name in [line.label, line.name] + line.symbols():
            if name is None:
                continue
            used.add(name)
            if name in REGISTER_NAMES:
                clashing.add(name)
    renames = {}
    for name in sorted(clashing):
        new = name + "_"
        while new in used:
            new += "_"
        used.add(new)
        renames[name] = new
    return renames


def rename_tokens(operands, renames):
    def swap(m):
        start = m.start()
        if start > 0 and operands[start - 1].isalnum():
            return m.group(0)
        return renames.get(m.group(0), m.group(0))
    return SYMBOL_TOKEN.sub(swap, operands)


def shim(text):
    """Returns (GNU as source, {old name: new name})."""
    raw_lines = text.splitlines()
    lines = [Line(t) for t in raw_lines]
    renames = register_renames(lines)
    out = []
    for raw, line in zip(raw_lines, lines):
        if line.kind == "comment":
            out.append(raw)
            continue
        if is_area(raw):
            continue
        if line.kind == "equate":
            out.append("%s\t=\t%s" % (renames.get(line.name, line.name),
                                      rename_tokens(line.operands, renames)))
            continue
        fields = raw.split("\t", 3)
        if line.label is not None:
            fields[0] = renames.get(line.label, line.label) + ":"
        if line.op == ".ascii":
            out.append("\t".join(fields[:2]) + "\t" + requote_ascii(line.operands))
            continue
        if len(fields) > 2:
            fields[2] = rename_tokens(fields[2], renames)
        out.append("\t".join(fields))
    return "\n".join(out) + "\n", renames


# ---------------------------------------------------------------------------
# The assembler, the linker and objcopy

class Binutils:
    def __init__(self, args):
        self.tools = {}
        for key, default in (("as", "m68hc11-as"), ("ld", "m68hc11-ld"),
                             ("objcopy", "m68hc11-objcopy")):
            given = getattr(args, key) or default
            if os.sep in given:
                given = os.path.abspath(given)
                path = given if os.access(given, os.X_OK) else None
            else:
                path = shutil.which(given)
            if path is None:
                raise Missing("%s not found (install binutils-m68hc1x)" % given)
            self.tools[key] = path

    def run(self, key, arguments, cwd):
        return subprocess.run([self.tools[key]] + arguments, cwd=cwd,
                              capture_output=True, text=True)


def assemble(binutils, source_name, work):
    """Assembles work/source_name. Returns (ok, listing name, [(line, message)], warnings)."""
    base = os.path.splitext(source_name)[0]
    listing = base + ".lst"
    result = binutils.run("as", ["--short-branches", "--strict-direct-mode",
                                 "-aln=" + listing, "--listing-cont-lines=200",
                                 "-o", base + ".o", source_name], work)
    errors, warnings = [], []
    for m in re.finditer(r"^[^:\n]*:(\d+): (Error|Warning): (.*)$", result.stderr, re.M):
        (errors if m.group(2) == "Error" else warnings).append((int(m.group(1)), m.group(3)))
    return result.returncode == 0, listing, errors, warnings


def link_and_dump(binutils, source_name, work):
    """Links the object at address 0; undefined symbols are let through as 0.
    Returns the raw bytes from address 0 on."""
    base = os.path.splitext(source_name)[0]
    # a script of our own: the default one confines .text to the memory regions of
    # a particular board. An image that wraps past 0xFFFF runs on at 0x10000 in the
    # section; the bank window moved out of reach lets the linker take such an
    # address modulo 65,536 instead of mapping it into a memory bank.
    with open(os.path.join(work, "link.x"), "w") as f:
        f.write("SECTIONS\n{\n  .text 0x0000 : { *(.text) }\n}\n__bank_virtual = 0x20000;\n")
    ld = binutils.run("ld", ["--unresolved-symbols=ignore-all", "-e", "0", "-T", "link.x",
                             "-o", base + ".elf", base + ".o"], work)
    if ld.returncode != 0:
        raise RuntimeError("m68hc11-ld failed:\n" + ld.stderr)
    oc = binutils.run("objcopy", ["-O", "binary", "-j", ".text", base + ".elf", base + ".raw"],
                      work)
    if oc.returncode != 0:
        raise RuntimeError("m68hc11-objcopy failed:\n" + oc.stderr)
    with open(os.path.join(work, base + ".raw"), "rb") as f:
        return f.read()


def read_listing(path):
    """Source line number -> (address or None, bytes) from a GNU as listing."""
    result = {}
    with open(path, errors="replace") as f:
        for raw in f:
            left = raw.rstrip("\n").split("\t", 1)[0]
            m = re.match(r"^\s*(\d+) (?:([0-9a-f]{4,8}|\?{4}) )?\s*((?:[0-9A-F]{2} ?)*)\s*$", left)
            if not m:
                continue
            number = int(m.group(1))
            address = None
            if m.group(2) and m.group(2) != "????":
                address = int(m.group(2), 16)
            data = bytes.fromhex(m.group(3)) if m.group(3) else b""
            if number in result:
                old_address, old = result[number]
                result[number] = (old_address if old_address is not None else address, old + data)
            else:
                result[number] = (address, data)
    return result


# ---------------------------------------------------------------------------
# Comparison

class Placed:
    """A source line with the address range that it assembled to."""

    def __init__(self, number, line, start, size):
        self.number = number
        self.line = line
        self.start = start
        self.size = size


def place_lines(lines, listing):
    """Gives every line of the assembled source its address range, from the listing."""
    placed = []
    address = 0
    for number, line in enumerate(lines, start=1):
        entry_address, data = listing.get(number, (None, b""))
        if line.op == ".org":
            address = int(line.operands, 0)
            continue
        if entry_address is not None:
            address = entry_address
        placed.append(Placed(number, line, address, len(data)))
        address += len(data)
    return placed


def differing_addresses(image, load, rebuilt):
    bad = set()
    for i, value in enumerate(image):
        offset = load + i
        if offset >= len(rebuilt) or rebuilt[offset] != value:
            bad.add(offset)
    return bad


def merge(addresses):
    ranges = []
    for a in sorted(addresses):
        if ranges and ranges[-1][1] == a - 1:
            ranges[-1][1] = a
        else:
            ranges.append([a, a])
    return [tuple(r) for r in ranges]


def is_number(token):
    return re.match(r"^[0-9]", token) is not None


def describe(line):
    return " ".join(x for x in (line.op, line.operands) if x).strip()


class Source:
    """The names of the shimmed source: where they are defined and what they mean."""

    def __init__(self, lines, renames, settings, image, load):
        self.body_labels = {l.label for l in lines if l.label is not None}
        # an equate of a number is a constant; one of ".+K" stays relative to the
        # location counter, like a label field
        self.equates = {l.name for l in lines if l.kind == "equate" and
                        not l.operands.startswith(".")}
        self.relative = {l.name for l in lines if l.kind == "equate" and
                         l.operands.startswith(".")}
        self.original = {new: old for old, new in renames.items()}
        self.names = user_addresses(settings, image, load) if settings else {}

    def defined(self, name):
        return name in self.body_labels or name in self.equates or name in self.relative

    def address_of(self, name):
        name = self.original.get(name, name)
        m = AUTO_LABEL.match(name)
        if m:
            return int(m.group(1), 16)
        return self.names.get(name)

    def shown(self, name):
        return self.original.get(name, name)


class Classifier:
    def __init__(self, source, image, load, placed, rebuilt, rejected):
        self.source = source
        self.image = image
        self.load = load
        self.placed = placed
        self.rebuilt = rebuilt
        self.rejected = rejected      # line number -> GNU as message
        self.sized = sorted((p for p in placed if p.size), key=lambda p: p.start)
        self.starts = [p.start for p in self.sized]

    def loaded(self, address):
        """address: where GNU as placed a byte (past 0xFFFF in a wrapped image)."""
        return self.load <= address < self.load + len(self.image)

    def placed_at(self, address):
        """Where a 16-bit address of the image lies in the reassembled source: an
        image that wraps past 0xFFFF runs on at 0x10000 there."""
        if address < self.load and self.loaded(address + 0x10000):
            return address + 0x10000
        return address

    def line_at(self, address):
        i = bisect.bisect_right(self.starts, address) - 1
        while i >= 0:
            p = self.sized[i]
            if p.start <= address < p.start + p.size:
                return p
            if p.start + p.size <= address:
                return None
            i -= 1
        return None

    def undefined(self, name):
        """Why a label is defined nowhere: (kind, words)."""
        shown = self.source.shown(name)
        address = self.source.address_of(name)
        if address is None:
            return "label-undefined", "names %s, which is defined nowhere" % shown
        placed = self.placed_at(address)
        if not self.loaded(placed):
            return ("label-made-in-pass-2",
                    "names %s (0x%04X, outside the image), which has no equate" % (shown, address))
        holder = self.line_at(placed)
        if holder is not None and holder.start != placed and holder.line.op == ".word":
            return ("label-inside-table-word",
                    "names %s, which lies inside the table word at 0x%04X" % (
                        shown, holder.start & 0xFFFF))
        if holder is not None and holder.start != placed and \
                holder.line.op not in (".byte", ".ascii"):
            return ("label-inside-instruction",
                    "names %s, which lies inside the instruction at 0x%04X (%s)" % (
                        shown, holder.start & 0xFFFF, describe(holder.line)))
        if holder is not None and holder.start == placed:
            return ("label-behind-the-walk",
                    "names %s, where the line %s starts without it" % (shown, describe(holder.line)))
        return "label-undefined", "names %s (0x%04X), which is defined nowhere" % (shown, address)

    def branch_to_constant(self, line):
        if line.op not in RELATIVE_BRANCHES:
            return None
        target = line.operands.split(",")[-1].strip()
        if is_number(target) or target in self.source.equates:
            return target
        return None

    def reasons(self, p):
        """The causes of the differences within the line p: [(kind, words)]."""
        line = p.line
        if line.op == "???":
            return [("no-opcode", "no opcode matched here in pass 2")]
        target = self.branch_to_constant(line)
        if target is not None:
            address = int(target, 0) if is_number(target) else self.source.address_of(target)
            where = " (0x%04X)" % address if address is not None else ""
            return [("branch-to-constant", "branches to the constant %s%s" % (
                self.source.shown(target), where))]
        found = [self.undefined(n) for n in line.symbols() if not self.source.defined(n)]
        if found:
            return found
        if p.number in self.rejected:
            message = self.rejected[p.number]
            if "already defined" in message:
                return [("duplicate-label", "its label is defined twice: " + message)]
            return [("assembler-error", "rejected by GNU as: " + message)]
        return [("encoding", "assembles to %s, the image holds %s" % (
            self.hex(self.rebuilt, p.start, p.size), self.hex_image(p.start, p.size)))]

    def hex(self, data, start, size):
        return " ".join("%02X" % b for b in data[start:start + size])

    def hex_image(self, start, size):
        return " ".join("%02X" % self.image[a - self.load] if self.loaded(a) else "--"
                        for a in range(start, start + size))


# ---------------------------------------------------------------------------
# Lines that GNU as rejects

def stand_in(raw, line, drop_label):
    """A line that assembles to as many bytes as the rejected one, so that the
    rest of the file can still be measured; its bytes count as not reproduced."""
    label = "" if drop_label else raw.split("\t", 1)[0]
    if line.kind == "equate":
        return ";" + raw
    if line.op == "???":
        return label + "\t.byte\t0"
    operands = line.operands
    if line.op in RELATIVE_BRANCHES:
        parts = operands.split(",")
        parts[-1] = "."
        operands = ",".join(parts)

    def zero(m):
        token = m.group(0)
        if token in (".", "x", "y") or (m.start() > 0 and operands[m.start() - 1].isalnum()):
            return token
        return "0"
    return "%s\t%s\t%s" % (label, line.op, SYMBOL_TOKEN.sub(zero, operands))


# ---------------------------------------------------------------------------
# The round trip

def read_control(path, settings=None, top=None):
    """The settings of a control file that the round trip needs, with the
    lines of the files it includes (INCLUDED: their paths relative to the
    directory of the top control file)."""
    if settings is None:
        settings = {"INPUT": None, "OUTPUT": None, "LOAD": 0, "LABEL": {}, "INDIRECT": [],
                    "ADDRESSES": False, "INCLUDED": []}
        top = os.path.dirname(os.path.abspath(path))
    with open(path, errors="replace") as f:
        for raw in f:
            tokens = raw.split()
            if not tokens or tokens[0].startswith(";"):
                continue
            command = tokens[0].upper()
            if command == "INCLUDE" and len(tokens) > 1:
                included = os.path.join(os.path.dirname(os.path.abspath(path)), tokens[1])
                settings["INCLUDED"].append(os.path.relpath(included, top))
                read_control(included, settings, top)
            elif command in ("INPUT", "OUTPUT"):
                settings[command] = tokens[1] if len(tokens) > 1 else ""
            elif command == "ADDRESSES":
                settings["ADDRESSES"] = True
            elif command == "LOAD":
                settings["LOAD"] = parse_hex(tokens[1] if len(tokens) > 1 else "0")
            elif command == "LABEL" and len(tokens) > 2:
                settings["LABEL"].setdefault(tokens[2].upper()[:6], parse_hex(tokens[1]))
            elif command == "INDIRECT" and len(tokens) > 2:
                settings["INDIRECT"].append((parse_hex(tokens[1]), tokens[2].upper()[:6]))
    return settings


def parse_hex(token):
    value = 0
    for c in token.upper()[-4:]:
        value = value * 16 + ("0123456789ABCDEF".index(c) if c in "0123456789ABCDEF" else 0)
    return value


def user_addresses(settings, image, load):
    """Name -> address for the names a control file gives (LABEL and INDIRECT)."""
    names = dict(settings["LABEL"])
    for address, name in settings["INDIRECT"]:
        offset = (address - load) & 0xFFFF      # the image may wrap past 0xFFFF
        if offset < len(image) - 1:
            names.setdefault(name, image[offset] * 256 + image[offset + 1])
    return names


class Report:
    def __init__(self, title):
        self.title = title
        self.lines = []
        self.details = []       # one line per line of source that is not reproduced
        self.kinds = {}         # kind -> [lines, bytes]
        self.causes = []        # (Placed line, kind, words) for each line not reproduced
        self.rule = None        # the ASxxxx check's result, when it ran
        self.loaded = 0
        self.reproduced = 0
        self.failures = []

    def say(self, text):
        self.lines.append(text)

    def fail(self, text):
        self.failures.append(text)


def compare_source(binutils, output_text, image, load, work, settings, report, exact,
                   rule_table=None):
    shimmed, renames = shim(output_text)
    with open(os.path.join(work, "shimmed.s"), "w", encoding="latin-1") as f:
        f.write(shimmed)
    for old, new in sorted(renames.items()):
        report.say("shim: %s renamed to %s (GNU as reads %s as a register)" % (old, new, old))

    raw_lines = shimmed.splitlines()
    source_name = "shimmed.s"
    ok, listing_name, errors, warnings = assemble(binutils, source_name, work)
    rejected = {}
    if not ok:
        for number, message in errors:
            rejected.setdefault(number, message)
        report.say("GNU as rejects %d line(s) of the output as written; stand-ins of the "
                   "same size measure the rest, and their bytes count as not reproduced"
                   % len(rejected))
        if exact:
            report.fail("the output does not assemble as written")
        dropped = set()
        for attempt in range(2):
            measured = list(raw_lines)
            for number in rejected:
                raw = raw_lines[number - 1]
                measured[number - 1] = stand_in(raw, Line(raw), number in dropped)
            source_name = "measured.s"
            with open(os.path.join(work, source_name), "w", encoding="latin-1") as f:
                f.write("\n".join(measured) + "\n")
            ok, listing_name, errors, warnings = assemble(binutils, source_name, work)
            if ok:
                break
            dropped = {n for n, _ in errors}
        if not ok:
            report.fail("the stand-ins do not assemble either: " +
                        "; ".join("line %d: %s" % e for e in errors[:5]))
            return
        for number in sorted(dropped):
            report.say("line %d lost its label field in the stand-in: %s" % (
                number, rejected.get(number, "")))
    for number, message in warnings:
        report.say("GNU as warning, line %d: %s" % (number, message))

    rebuilt = link_and_dump(binutils, source_name, work)
    listing = read_listing(os.path.join(work, listing_name))
    with open(os.path.join(work, source_name), encoding="latin-1") as f:
        measured_lines = [Line(t) for t in f.read().splitlines()]
    placed = place_lines(measured_lines, listing)
    for p in placed:
        p.line = Line(raw_lines[p.number - 1])   # classify by the text as written
    source = Source([Line(t) for t in raw_lines], renames, settings, image, load)
    classifier = Classifier(source, image, load, placed, rebuilt, rejected)
    if rule_table is not None:
        check_asxxxx_rule(output_text, rule_table, placed, report)

    # the bytes of a line that GNU as rejects, or that names a label defined
    # nowhere, count as not reproduced even where they happen to agree
    bad = differing_addresses(image, load, rebuilt)
    for p in placed:
        replaced = p.number in rejected and "already defined" not in rejected[p.number]
        if replaced or any(not source.defined(n) for n in p.line.symbols()):
            bad.update(a for a in range(p.start, p.start + p.size) if classifier.loaded(a))
    report.loaded = len(image)
    report.reproduced = len(image) - len(bad)
    if len(rebuilt) != load + len(image):
        report.say("the reassembled source ends at 0x%04X, the image at 0x%04X" % (
            len(rebuilt), load + len(image)))
        if len(rebuilt) > load + len(image):
            report.kinds.setdefault("length", [0, 0])[0] += 1
    covered = set()
    for p in placed:
        mine = sorted(a for a in range(p.start, p.start + p.size) if a in bad)
        if not mine:
            continue
        covered.update(mine)
        span = "0x%04X-0x%04X" % (mine[0], mine[-1]) if len(mine) > 1 else "0x%04X" % mine[0]
        for kind, words in classifier.reasons(p):
            count = report.kinds.setdefault(kind, [0, 0])
            count[0] += 1
            count[1] += len(mine)
            report.details.append("  %-13s %-28s [%s] %s" % (span, describe(p.line), kind, words))
            report.causes.append((p, kind, words))
            span = ""
    stray = bad - covered
    if stray:
        count = report.kinds.setdefault("length", [0, 0])
        count[0] += 1
        count[1] += len(stray)
        for first, last in merge(stray):
            report.details.append("  0x%04X-0x%04X no line of the source assembled here"
                                  % (first, last))


def check_asxxxx_rule(output_text, table, placed, report):
    """The ASxxxx rule (asxxxx_rule.py) on the output as written. Its walk must place
    every line where GNU as placed it, or the values of its labels could be wrong."""
    try:
        result = asxxxx_rule.check(output_text, table)
    except ValueError as error:
        report.fail("the ASxxxx check cannot read the output: %s" % error)
        return
    report.rule = result
    walked = [(s.address, s.size) for s in result.statements]
    assembled = [(p.start, p.size) for p in placed if p.size]
    if walked != assembled:
        for i, (w, a) in enumerate(zip(walked + [None] * len(assembled),
                                       assembled + [None] * len(walked))):
            if w != a:
                s = result.statements[i] if i < len(result.statements) else None
                report.fail("the ASxxxx check places %s at %s, GNU as at %s" % (
                    "line %d (%s)" % (s.number, s.text.strip()) if s else "nothing",
                    "0x%04X, %d bytes" % w if w else "-", "0x%04X, %d bytes" % a if a else "-"))
                break
        return
    for violation in result.violations:
        report.say("ASxxxx rule: " + str(violation))
    if result.violations:
        report.fail("%d instruction line(s) with an extended operand below 0x100 on a mnemonic "
                    "with a direct form: as6811 would assemble them in direct mode, a byte "
                    "shorter" % len(result.violations))


def render(report):
    """The report's lines: notes, the figures, the causes, the lines not reproduced."""
    out = list(report.lines)
    if report.loaded:
        out.append("%s: %d of %d loaded bytes reproduced (%.2f%%)" % (
            report.title, report.reproduced, report.loaded,
            100.0 * report.reproduced / report.loaded))
    for kind in sorted(report.kinds):
        lines, count = report.kinds[kind]
        out.append("  %-24s %4d line%s %5d byte%s %s" % (
            kind, lines, ", " if lines == 1 else "s,", count, ": " if count == 1 else "s:",
            KIND_TEXT.get(kind, "")))
    if report.details:
        out.append("not reproduced:")
        out.extend(report.details)
    return out


def finish(report, exact, allowed, expected=None):
    if expected is not None:
        with open(expected) as f:
            want = f.read().splitlines()
        got = render(report)
        if got != want:
            import difflib
            report.fail("the report differs from %s:\n" % expected + "\n".join(
                difflib.unified_diff(want, got, "expected", "measured", lineterm="")))
    if exact and report.reproduced != report.loaded:
        report.fail("the image must be reproduced byte for byte")
    for kind in sorted(report.kinds):
        if kind not in allowed:
            report.fail("difference of a kind that is no documented limit of the output: " + kind)
    shown = render(report)
    if shown:
        print("\n".join(shown))
    for text in report.failures:
        print("FAILED: " + text)
    print("PASSED" if not report.failures else "FAILED")
    return 1 if report.failures else 0


def command_run(args):
    binutils = Binutils(args)
    if os.sep in args.tool:
        args.tool = os.path.abspath(args.tool)   # the tool runs in the work directory
    settings = read_control(args.control)
    with open(args.image, "rb") as f:
        image = f.read()
    title = os.path.splitext(os.path.basename(args.control))[0].upper()
    report = Report(title)
    if settings["ADDRESSES"]:
        report.fail("the control file asks for the address column (ADDRESSES), "
                    "which no assembler reads; reassemble output written without it")
        return finish(report, args.exact, set())
    work = args.keep or tempfile.mkdtemp(prefix="korvaten-roundtrip-")
    os.makedirs(work, exist_ok=True)
    try:
        control_name = os.path.basename(args.control)
        shutil.copyfile(args.control, os.path.join(work, control_name))
        for included in settings["INCLUDED"]:
            os.makedirs(os.path.dirname(os.path.join(work, included)), exist_ok=True)
            shutil.copyfile(os.path.join(os.path.dirname(os.path.abspath(args.control)), included),
                            os.path.join(work, included))
        shutil.copyfile(args.image, os.path.join(work, settings["INPUT"] or os.path.basename(args.image)))
        shutil.copyfile(args.opcodes, os.path.join(work, "KORVATEN.OP"))
        tool = subprocess.run([args.tool, control_name], cwd=work, capture_output=True,
                              timeout=args.timeout)
        console = tool.stdout.decode("latin-1")
        with open(os.path.join(work, "console.txt"), "w") as f:
            f.write(console)
        if tool.returncode != 0:
            report.fail("korvaten ended with exit status %d" % tool.returncode)
        if not console.rstrip().endswith("Disassembly Complete"):
            tail = "\n".join(console.rstrip().splitlines()[-5:])
            report.fail("the console does not end with \"Disassembly Complete\":\n" + tail)
            return finish(report, args.exact, set())
        output_path = None
        for name in (settings["OUTPUT"], (settings["OUTPUT"] or "").upper()):
            if name and os.path.isfile(os.path.join(work, name)):
                output_path = os.path.join(work, name)
                break
        if output_path is None:
            report.fail("no output file %s" % settings["OUTPUT"])
            return finish(report, args.exact, set())
        with open(output_path, encoding="latin-1") as f:
            output_text = f.read()
        compare_source(binutils, output_text, image, settings["LOAD"], work, settings,
                       report, args.exact, rule_table(args))
        return finish(report, args.exact, allowed_kinds(args), args.expect_report)
    finally:
        if args.keep:
            print("work files kept in " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def rule_table(args):
    """The opcode table for the ASxxxx check, when it is asked for."""
    if not args.asxxxx_rule:
        return None
    if not args.opcodes:
        raise RuntimeError("--asxxxx-rule needs --opcodes")
    return asxxxx_rule.OpcodeTable(args.opcodes)


def allowed_kinds(args):
    if args.exact:
        return set()
    return DOCUMENTED_KINDS


def command_compare(args):
    binutils = Binutils(args)
    with open(args.image, "rb") as f:
        image = f.read()
    with open(args.source, encoding="latin-1") as f:
        text = f.read()
    settings = read_control(args.control) if args.control else None
    load = parse_hex(args.load) if args.load else (settings["LOAD"] if settings else 0)
    report = Report(os.path.splitext(os.path.basename(args.source))[0].upper())
    work = args.keep or tempfile.mkdtemp(prefix="korvaten-roundtrip-")
    os.makedirs(work, exist_ok=True)
    try:
        compare_source(binutils, text, image, load, work, settings, report, args.exact,
                       rule_table(args))
        return finish(report, args.exact, allowed_kinds(args))
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def command_shim(args):
    with open(args.source, encoding="latin-1") as f:
        text, renames = shim(f.read())
    if args.output:
        with open(args.output, "w", encoding="latin-1") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


def command_selftest(args):
    """The shim and the comparison on a hand-written output file and its image."""
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "shim")
    failures = 0
    with open(os.path.join(here, "sample.asm"), encoding="latin-1") as f:
        got, _ = shim(f.read())
    with open(os.path.join(here, "sample.s"), encoding="latin-1") as f:
        want = f.read()
    if got != want:
        failures += 1
        print("shim output differs from shim/sample.s:")
        import difflib
        sys.stdout.writelines(difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                                   "sample.s", "shimmed"))
    binutils = Binutils(args)
    with open(os.path.join(here, "sample.hex")) as f:
        image = bytes.fromhex("".join(l.split(";")[0] for l in f))
    with open(os.path.join(here, "sample.asm"), encoding="latin-1") as f:
        text = f.read()
    settings = read_control(os.path.join(here, "sample.ctl"))
    report = Report("SAMPLE")
    work = tempfile.mkdtemp(prefix="korvaten-roundtrip-")
    try:
        compare_source(binutils, text, image, settings["LOAD"], work, settings, report, False)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish_lines = render(report)
    with open(os.path.join(here, "sample.report")) as f:
        want_report = f.read().splitlines()
    if finish_lines != want_report:
        failures += 1
        print("comparison report differs from shim/sample.report:")
        import difflib
        print("\n".join(difflib.unified_diff(want_report, finish_lines, "sample.report",
                                             "measured", lineterm="")))
    print("PASSED" if not failures else "FAILED")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)

    def binutils_options(p):
        p.add_argument("--as", dest="as", help="GNU as for the 68HC11 (m68hc11-as)")
        p.add_argument("--ld", help="m68hc11-ld")
        p.add_argument("--objcopy", help="m68hc11-objcopy")

    run = sub.add_parser("run", help="disassemble, reassemble and compare")
    run.add_argument("--tool", required=True, help="the korvaten executable")
    run.add_argument("--opcodes", required=True, help="KORVATEN.OP")
    run.add_argument("--control", required=True, help="control file")
    run.add_argument("--image", required=True, help="program image named by the control file")
    run.add_argument("--exact", action="store_true", help="demand byte-identity")
    run.add_argument("--expect-report", help="demand this report, line for line")
    run.add_argument("--keep", help="work in this directory and keep it")
    run.add_argument("--timeout", type=float, default=120)
    run.add_argument("--asxxxx-rule", action="store_true",
                     help="also demand the ASxxxx rule for extended operands (asxxxx_rule.py)")
    binutils_options(run)

    cmp_ = sub.add_parser("compare", help="reassemble an existing output file and compare")
    cmp_.add_argument("--source", required=True)
    cmp_.add_argument("--image", required=True)
    cmp_.add_argument("--control", help="control file (for the names it gives)")
    cmp_.add_argument("--load", help="load address in hexadecimal (default: from --control)")
    cmp_.add_argument("--exact", action="store_true")
    cmp_.add_argument("--opcodes", help="KORVATEN.OP (for --asxxxx-rule)")
    cmp_.add_argument("--asxxxx-rule", action="store_true")
    cmp_.add_argument("--keep")
    binutils_options(cmp_)

    sh = sub.add_parser("shim", help="write the GNU as form of an output file")
    sh.add_argument("source")
    sh.add_argument("output", nargs="?")

    st = sub.add_parser("selftest", help="check the shim and the comparison")
    binutils_options(st)

    args = parser.parse_args()
    try:
        return {"run": command_run, "compare": command_compare, "shim": command_shim,
                "selftest": command_selftest}[args.command](args)
    except Missing as missing:
        print("skipped: %s" % missing)
        return SKIPPED
    except (RuntimeError, subprocess.TimeoutExpired, OSError, asxxxx_rule.TableError) as error:
        print("FAILED: %s" % error)
        return 1


if __name__ == "__main__":
    sys.exit(main())
