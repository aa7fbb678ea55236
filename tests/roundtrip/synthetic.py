#!/usr/bin/env python3
"""Generated round trip: a seeded series of small synthetic images for one CPU
(the 68HC11 by default; --cpu 6800, 6801 or 6301 adds a CPU line and draws
from that CPU's table, beside KORVATEN.OP), each disassembled with korvaten
in both dialects and held to roundtrip.py's checks:
the GNU form rebuilt with its header's commands must be the image byte for
byte, and the ASxxxx form must encode to the image line by line, keep the
ASxxxx rule for page-0 operands and give every label the GNU form's value.

The images are built from pieces that carry the constructs where a disassembly
is easily wrong:

  skip      a skip byte, 0x8C (cpx #) or 0x21 (brn), in front of an instruction
            that is also branched to (jsr, bsr, bne, ENTRY or a table word), so
            that a label falls inside the cpx or brn
  overlap   two paths traced so that pass 1 decodes pb..pb+n and pa..pa+1, and
            the path from pa, going on inside the instruction at pb, and pass 2,
            going on where the line at pa ends, decode bytes that the path from
            pb did not: a byte that matches no opcode, a direct operand that
            makes a label (outside the image, behind the walk, at the line's own
            address), an extended operand
  table     INDIRECT words whose second byte an instruction names, sometimes a
            word that overlaps the next one
  extended  extended operands, most of them to page 0, on mnemonics with a
            direct form (sts BF 00 B2) and without one (jmp 7E, clr 7F, ...)
  code      straight-line code drawn from the opcode table, with branches
            inside the piece; for another CPU a quarter of it from the
            instructions that the 68HC11's table does not have (the HD6301's
            bit instructions, xgdx and slp), which the GNU form writes as bytes
  data      bytes no path reaches: text, zeros, anything
  texts     in half the cases, texts of words ended as programs end them, words
            side by side that point at them, records of a count, a name and a
            word that points at code (what STRINGS reads)

and the image is loaded high, in page 0, or across 0xFFFF (it wraps: then
direct operands also name its part past 0xFFFF, which is page 0), with LABEL
lines here and there (some with names that cannot stand as written: taken,
empty, unreadable, a register's, an automatic one), in half the cases info-file lines (COMMENT with quotes
and backslashes, WORD, DATA, CODE) at random places, in half the cases the
commands of a readable source (XREF, POINTERS, LONGNAMES with long names,
ADDRESS, CONSTANT, JUMPTABLE and WORD with a stride) drawn apart from the rest,
in half the cases STRINGS (with another count in some), and one of the eight
combinations of ADDRESSES, OPCODES and ASCII. With ADDRESSES the output of each dialect must be its output
without it plus the address column, but for the header, which says the source
is for reading where the other gives the commands that rebuild the image; in
the ASxxxx form that column must give every body line its address; the round
trip reads the output written without it.

The file the image comes in is drawn last (the wrapped images stay raw files
with LOAD, since records cannot wrap): of the others, three cases in five, a
third are S-record files (S1 and S9, S2 and S8 or S3 and S7, sometimes with an
S0 header and an S5 count), a sixth Intel HEX files (type 00 records, a 05 or
03 start, the 01 end), each without LOAD, with one or two gaps in some (image
bytes that no record loads: anywhere, in an instruction or a table word too),
in half a start record naming an address where traced code starts (in half of
those with no ENTRY line, so that the start record is the entry point),
records of one length per file (1 to 64 bytes) or of lengths drawn one by one,
in address order or shuffled, lines ending in LF or CR LF; another sixth are a
raw file larger than the image (a 64 KB dump with the image at its address, or
a smaller file with it anywhere, around it random bytes, 0xFF or copies of the
image) read with WINDOW at the image's offset and size and LOAD at its address
(so about a fifth, a tenth and a tenth of all cases). The round trip compares
the sources with what the records or the window load, never with the bytes of
a gap or outside the window.

Each case also makes the SYMBOLS round trip in both dialects: the run writes
its symbols file, every name the run made is renamed there, and a run that
INCLUDEs the renamed file must write the same source but for the names (as
the run that INCLUDEs the file as written, which in half the cases also
writes the hints file and the report: they must not change the source).

A case passes when korvaten completes and both forms pass every check.

A case is a function of the seed and its number alone: "--seed S --case N
--keep DIR" replays it and keeps its files. --list prints every failing case
with its report.

usage: synthetic.py --tool KORVATEN --opcodes KORVATEN.OP [--cpu CPU] [--seed S]
                    [--cases N] [--case N] [--keep DIR] [--list] [-j N] [--bindir DIR]
Exit status: 0 every case passed, 1 a case failed, 77 GNU binutils missing.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asxxxx_rule  # noqa: E402
import roundtrip  # noqa: E402

OPTIONS = ("ADDRESSES", "OPCODES", "ASCII")
FORM_BYTES = asxxxx_rule.FORM_BYTES

# Instructions used by name; their encodings are checked against the table.
RTS, NOP, JSR_EXT, BSR, BNE, JMP_EXT, BRA = 0x39, 0x01, 0xBD, 0x8D, 0x26, 0x7E, 0x20
IMM8 = (0x86, 0xC6, 0x8B, 0x81, 0x84, 0xC1, 0x88, 0xCB)          # ldaa # .. addb #
IMM16 = (0xCE, 0xCC, 0x8E, 0x8C, 0x83, 0xC3)                     # ldx # .. addd #
INHERENT = (0x4C, 0x5C, 0x4F, 0x5F, 0x08, 0x09, 0x01, 0x0C, 0x4A, 0x5A)
# A prefixed four-byte instruction whose last three bytes are an instruction
# of their own: (prefix, opcode); pass 2 reads the latter from the second byte.
# Those of them that the CPU's table has are used.
PREFIXED_OVER = ((0x18, 0xBC), (0x18, 0xFE), (0x18, 0xFF), (0x1A, 0xB3),
                 (0x18, 0xCE), (0x18, 0x8C), (0x1A, 0x83))
# Bytes that skip the next bytes as their operand: cpx # and brn.
SKIP_BYTES = (0x8C, 0x21)
STOP_FLOW = 1


class Instructions:
    """The opcode table, sorted for the generator."""

    def __init__(self, table, hc11_table=None):
        self.table = table
        self.by_opcode = {r[0]: r for r in table.records}
        singles = {r[0][0] for r in table.records if len(r[0]) == 1}
        prefixes = {r[0][0] for r in table.records if len(r[0]) == 2}
        self.no_opcode = [b for b in range(256) if b not in singles and b not in prefixes]
        self.imm16 = [op for op in IMM16 if (op,) in self.by_opcode]
        self.skip_bytes = [b for b in SKIP_BYTES if (b,) in self.by_opcode]
        self.prefixed_over = [p for p in PREFIXED_OVER if p in self.by_opcode and (p[1],) in self.by_opcode]
        # extended data references (flow 2), with and without a direct form
        ext = [r for r in table.records if r[1] == 0x02 and r[2] == 0x02]
        self.ext_direct = [r for r in ext if table.has_form(r[3], asxxxx_rule.DIRECT)]
        self.ext_only = [r for r in ext if not table.has_form(r[3], asxxxx_rule.DIRECT)]
        self.direct_data = [r for r in table.records
                            if len(r[0]) == 1 and r[1] == 0x01 and r[2] == 0x02]
        # straight-line code: nothing that stops, nothing that branches but what
        # the piece aims itself (relative branches, bsr, jsr), and no brn, whose
        # target carries no label
        self.plain = [r for r in table.records
                      if not (r[2] & 0x11) and r[3] != "brn" and
                      (r[1] >> 4) != 4 and (r[1] & 0xF) != 4]
        # the CPU's own: what GNU as, which knows the 68HC11's, lacks
        hc11 = set(hc11_table.records) if hc11_table and hc11_table is not table else None
        self.own = [r for r in self.plain if hc11 is not None and r not in hc11]
        for opcode in (RTS, NOP, JSR_EXT, BSR, BNE, JMP_EXT, BRA) + IMM8 + INHERENT:
            if (opcode,) not in self.by_opcode:
                raise RuntimeError("the opcode table lacks opcode 0x%02X" % opcode)
        if not self.imm16 or not self.skip_bytes:
            raise RuntimeError("the opcode table has no 16-bit immediate or no skip byte")


def size_of(record):
    return len(record[0]) + FORM_BYTES[record[1] >> 4] + FORM_BYTES[record[1] & 0xF]


def word(value):
    return [(value >> 8) & 0xFF, value & 0xFF]


def rel(target, after):
    """The 8-bit displacement from the address after a branch to its target."""
    d = target - after
    if not -128 <= d <= 127:
        raise AssertionError("branch out of range")
    return d & 0xFF


class Case:
    """One generated image with its control file."""

    def __init__(self, seed, number, ins, cpu="6811"):
        self.seed = seed
        self.cpu = cpu
        self.number = number
        self.rng = random.Random("%d/%d" % (seed, number))
        self.ins = ins
        self.options = tuple(o for i, o in enumerate(OPTIONS) if number >> i & 1)
        self.constructs = []
        self.entries = []        # groups of addresses, each traced in its order
        self.indirect = []       # (address, name)
        self.labels = []         # (address, name)
        self.code_targets = []   # addresses that may be called: traced code starts
        self.names = 0
        self.build()

    # -- addresses -----------------------------------------------------------

    def inside(self, address):
        return (address - self.load) & 0xFFFF < self.size

    def name(self, prefix):
        self.names += 1
        return "%s%d" % (prefix, self.names)

    def page0_outside(self):
        free = [a for a in range(0x100) if not self.inside(a)]
        return self.rng.choice(free)

    def page0_inside(self):
        """A page-0 address of the image (in a wrapped image, of its part past
        0xFFFF), or None."""
        taken = [a for a in range(0x100) if self.inside(a)]
        return self.rng.choice(taken) if taken else None

    def somewhere_inside(self):
        return (self.load + self.rng.randrange(self.size)) & 0xFFFF

    def high_outside(self):
        while True:
            a = self.rng.randrange(0x100, 0x10000)
            if not self.inside(a):
                return a

    def direct_address(self):
        inside = self.page0_inside() if self.rng.random() < 0.4 else None
        return inside if inside is not None else self.page0_outside()

    def data_address(self, page0=0.6):
        r = self.rng.random()
        if r < page0:
            inside = self.page0_inside() if self.rng.random() < 0.3 else None
            return inside if inside is not None else self.page0_outside()
        if r < page0 + (1 - page0) / 2:
            return self.somewhere_inside()
        return self.high_outside()

    def code_target(self, page0=False):
        """A traced code start, or an address outside the image."""
        if page0:
            near = [a for a in self.code_targets if a < 0x100]
            if near and self.rng.random() < 0.5:
                return self.rng.choice(near)
            return self.page0_outside()
        if self.code_targets and self.rng.random() < 0.7:
            return self.rng.choice(self.code_targets)
        return self.high_outside()

    # -- building --------------------------------------------------------------

    def build(self):
        rng = self.rng
        kinds = ["skip", "overlap", "table", "extended", "code"]
        chosen = [rng.choice(kinds) for _ in range(rng.randint(2, 5))]
        pieces = []
        for kind in chosen:
            if rng.random() < 0.4:
                pieces.append(DataPiece(self, rng.randint(1, 10)))
            pieces.append(PIECES[kind](self))
        # Text as a program holds it, from a stream of its own so that the
        # other pieces stay what the seed made them: what STRINGS reads.
        texts = random.Random("%d/%d/texts" % (self.seed, self.number))
        if texts.random() < 0.5:
            pieces.insert(texts.randint(0, len(pieces)), TextPiece(self, texts))
        pieces.append(DataPiece(self, rng.randint(5, 10)))   # nothing runs past the end
        self.pieces = pieces
        self.size = sum(p.size for p in pieces)
        where = rng.choice(["high", "high", "page0", "wrap", "wrap"])
        if where == "page0" and self.size < 0xC0:
            self.load = rng.randrange(0, 0x21)
        elif where == "wrap":
            self.load = 0x10000 - rng.randrange(1, self.size)
        else:
            where = "high"
            self.load = rng.randrange(0x100, 0x10000 - self.size)
        self.wraps = self.load + self.size > 0x10000
        self.where = where
        address = self.load
        for p in pieces:
            p.address = address
            address += p.size
        for p in pieces:
            self.code_targets.extend(a & 0xFFFF for a in p.targets())
        image = []
        for p in pieces:
            data = p.emit()
            if len(data) != p.size:
                raise AssertionError("%s: %d bytes, sized %d" % (type(p).__name__, len(data), p.size))
            image.extend(data)
        self.image = bytes(image)
        for _ in range(rng.randint(0, 3)):
            spot = rng.choice([self.page0_outside, self.somewhere_inside, self.high_outside])()
            if spot not in [a for a, _ in self.labels]:
                self.labels.append((spot, self.name("U")))
        if self.labels:
            self.constructs.append("label")
        if self.wraps:
            self.constructs.append("wrap")
        rng.shuffle(self.entries)
        # Info-file lines, drawn last so that the image stays what the seed
        # made it: comments anywhere (inside instructions and data, outside
        # the image), pointers to data, bytes kept as data, code starts.
        self.info = []
        if rng.random() < 0.5:
            for _ in range(rng.randint(1, 4)):
                kind = rng.choice(["COMMENT", "COMMENT", "WORD", "DATA", "CODE"])
                where = rng.choice([self.somewhere_inside, self.somewhere_inside, self.page0_outside])()
                if kind == "COMMENT":
                    self.info.append('COMMENT  %04X a note, "quoted" \\ and \'so\'' % where)
                elif kind == "CODE":
                    self.info.append("CODE     %04X" % self.somewhere_inside())
                else:
                    self.info.append("%s     %04X %X" % (kind, where, rng.randint(1, 4)))
            self.constructs.append("info")
        # User names that cannot stand as written, drawn after everything
        # else: one that names another address already (after the cut to six
        # characters, too), none, one that no assembler reads, a register
        # name, another address's automatic name. The run gives such an
        # address its automatic name, renames a register name, or lets the
        # automatic name give way.
        if rng.random() < 0.4:
            given = [n for _, n in self.labels + self.indirect]
            kind = rng.choice(["taken", "cut", "empty", "unreadable", "register", "automatic"])
            if kind == "taken" and given:
                name = rng.choice(given)
            elif kind == "cut":
                name = "PRINTSTRING"
                self.labels.append((self.high_outside(), "PRINTSTAR"))
            elif kind == "unreadable":
                name = rng.choice(["3GET", "C~", "A-B", "$FF", ".", "X:Y"])
            elif kind == "register":
                name = rng.choice(["A", "b", "D", "x", "Y", "sp"])
            elif kind == "automatic":
                name = "L%04X" % rng.choice(self.code_targets or [self.somewhere_inside()])
            else:
                name = ""
            spot = rng.choice([self.page0_outside, self.somewhere_inside, self.high_outside])()
            if self.indirect and rng.random() < 0.3:
                at = rng.randrange(len(self.indirect))
                self.indirect[at] = (self.indirect[at][0], name)
            elif spot not in [a for a, _ in self.labels]:
                self.labels.append((spot, name))
            self.constructs.append("name-" + kind)

        # The commands of a readable source, drawn from a stream of their
        # own, so that the image and the lines above stay what the seed made
        # them: XREF, POINTERS, LONGNAMES (the names then longer than 31
        # characters), ADDRESS and CONSTANT ranges, JUMPTABLE and WORD with a
        # stride, anywhere in the image.
        extra = random.Random("%d/%d/readable" % (self.seed, self.number))
        self.readable = []
        if extra.random() < 0.5:
            def anywhere():
                return (self.load + extra.randrange(self.size)) & 0xFFFF
            self.readable = [c for c in ("XREF", "POINTERS", "LONGNAMES") if extra.random() < 0.5]
            for _ in range(extra.randint(0, 3)):
                kind = extra.choice(["ADDRESS", "CONSTANT", "JUMPTABLE", "WORD"])
                if kind in ("ADDRESS", "CONSTANT"):
                    self.readable.append("%s %04X %X" % (kind, anywhere(), extra.randint(1, 8)))
                else:
                    self.readable.append("%s %04X %X %X" % (kind, anywhere(), extra.randint(1, 4),
                                                            extra.randint(2, 5)))
            self.constructs.append("readable")
        # STRINGS (text only where it reads as text, pointer words), in half
        # the cases, from a stream of its own too.
        strings = random.Random("%d/%d/strings" % (self.seed, self.number))
        if strings.random() < 0.5:
            self.readable.append(strings.choice(["STRINGS", "STRINGS", "STRINGS 2", "STRINGS 6"]))
            self.constructs.append("strings")
        self.draw_input()

    # -- the file the image comes in -------------------------------------------

    def draw_input(self):
        """How the image is given, drawn last from the case's stream, so that
        the image and the lines above stay what the seed made them: a third of
        the images that do not wrap as S-records, a sixth each as Intel HEX and
        as a window of a larger raw file, the rest (the wrapped ones all) raw."""
        rng = self.rng
        self.gaps = []           # (first offset, count) of image bytes no record loads
        self.start = None        # the start record's address
        self.entry_lines = True
        self.window = None       # (file offset, size)
        self.record_kind = None
        r = rng.random()
        self.form = "raw" if self.wraps or r >= 2 / 3 else \
            "srec" if r < 1 / 3 else "ihex" if r < 1 / 2 else "window"
        if self.form == "raw":
            self.input_name, self.file = "CASE.BIN", self.image
            return
        self.constructs.append(self.form)
        if self.form == "window":
            self.draw_window()
            return
        # gaps: inside the image, apart from each other, anywhere (inside an
        # instruction, a table word, a skipped instruction)
        for _ in range(rng.choice([0, 0, 1, 1, 2])):
            count = rng.randint(1, 8)
            first = rng.randint(1, max(1, self.size - 1 - count))
            if first + count < self.size and all(first + count < f - 1 or first > f + c + 1
                                                 for f, c in self.gaps):
                self.gaps.append((first, count))
        self.gaps.sort()
        if self.gaps:
            self.constructs.append("gap")
        loaded = self.loaded()
        if rng.random() < 0.5:
            code = [a & 0xFFFF for group in self.entries for a in group if a & 0xFFFF in loaded]
            if code:
                self.start = rng.choice(code)
                # without ENTRY lines the start record is the entry point
                self.entry_lines = rng.random() < 0.5
                self.constructs.append("start" if self.entry_lines else "start-alone")
        chunks = self.record_chunks(loaded)
        if rng.random() < 0.3:
            rng.shuffle(chunks)
            self.constructs.append("shuffled")
        end = rng.choice(["\n", "\r\n"])
        if self.form == "srec":
            self.input_name, lines = "CASE.S19", self.srecords(chunks)
        else:
            self.input_name, lines = "CASE.HEX", self.intel_hex(chunks)
        self.file = "".join(line + end for line in lines).encode("ascii")

    def loaded(self):
        """{address: byte} of what the case's file loads."""
        out = {}
        for offset, value in enumerate(self.image):
            if not any(f <= offset < f + c for f, c in self.gaps):
                out[self.load + offset] = value
        return out

    def record_chunks(self, loaded):
        """The data records, [(address, bytes)] in address order: every run of
        loaded addresses cut into records of one length per file, or of lengths
        drawn record by record."""
        rng = self.rng
        fixed = rng.choice([None, None, 1, 3, 8, 16, 16, 32, 64])
        self.record_length = fixed or "1-40"
        chunks, run = [], []
        for address in sorted(loaded):
            if run and run[-1] + 1 != address:
                chunks += self.cut(run, fixed, loaded)
                run = []
            run.append(address)
        return chunks + self.cut(run, fixed, loaded)

    def cut(self, run, fixed, loaded):
        out = []
        while run:
            n = fixed or self.rng.randint(1, 40)
            out.append((run[0], bytes(loaded[a] for a in run[:n])))
            run = run[n:]
        return out

    def srecords(self, chunks):
        rng = self.rng
        kind = rng.choice(["1", "1", "1", "2", "3"])
        self.record_kind = "S" + kind

        def record(kind, address, data=b""):
            size = {"1": 2, "2": 3, "3": 4, "7": 4, "8": 3}.get(kind, 2)
            raw = bytes([size + len(data) + 1]) + address.to_bytes(size, "big") + data
            return "S%s%s%02X" % (kind, raw.hex().upper(), ~sum(raw) & 0xFF)
        lines = [record("0", 0, b"CASE")] if rng.random() < 0.5 else []
        lines += [record(kind, address, data) for address, data in chunks]
        if rng.random() < 0.3:
            lines.append(record("5", len(chunks)))
        if self.start is not None:
            lines.append(record({"1": "9", "2": "8", "3": "7"}[kind], self.start))
        return lines

    def intel_hex(self, chunks):
        rng = self.rng
        def record(kind, address, data=b""):
            raw = bytes([len(data)]) + address.to_bytes(2, "big") + bytes([kind]) + data
            return ":%s%02X" % (raw.hex().upper(), -sum(raw) & 0xFF)
        lines = [record(0, address, data) for address, data in chunks]
        if self.start is not None:
            if rng.random() < 0.5:
                lines.append(record(5, 0, self.start.to_bytes(4, "big")))
                self.record_kind = "start 05"
            else:
                # a segment and an offset that add up to the address
                segment = rng.randint(0, self.start >> 4)
                lines.append(record(3, 0, segment.to_bytes(2, "big") +
                                    (self.start - (segment << 4)).to_bytes(2, "big")))
                self.record_kind = "start 03"
        return lines + [record(1, 0)]

    def draw_window(self):
        """The image inside a raw file of other bytes: a 64 KB dump with the
        image at its address, or a smaller file with the image anywhere; WINDOW
        selects exactly the image, LOAD places it."""
        rng = self.rng
        if rng.random() < 0.5:
            total, offset = 0x10000, self.load
        else:
            total = rng.randint(self.size + 1, min(0x10000, self.size + 0x600))
            offset = rng.randint(0, total - self.size)
        fill = rng.choice(["any", "ff", "image"])
        if fill == "ff":
            other = bytes([0xFF]) * total
        elif fill == "image":
            # copies of the image around it: a window one byte off shows
            other = (self.image * (total // self.size + 1))[:total]
        else:
            other = bytes(rng.randrange(256) for _ in range(total))
        self.file = other[:offset] + self.image + other[offset + self.size:]
        self.window = (offset, self.size)
        self.input_name = "CASE.BIN"
        self.record_kind = "%d-byte file, %s around" % (total, fill)

    def write_input(self, directory):
        with open(os.path.join(directory, self.input_name), "wb") as f:
            f.write(self.file)

    def control(self, addresses=True):
        lines = ["; synthetic case %d of seed %d" % (self.number, self.seed),
                 "INPUT    " + self.input_name, "OUTPUT   CASE.ASM"]
        if self.form in ("raw", "window"):
            lines.append("LOAD     %04X" % self.load)
        if self.window:
            lines.append("WINDOW   %X %X" % self.window)
        if self.cpu != "6811":
            lines.append("CPU      %s" % self.cpu)
        if self.entry_lines:
            lines += ["ENTRY    %04X" % (a & 0xFFFF) for group in self.entries for a in group]
        long = "_A_NAME_LONGER_THAN_THIRTY_ONE_CHARACTERS" if "LONGNAMES" in self.readable else ""
        # LONGNAMES holds for the names after it.
        if long:
            lines.append("LONGNAMES")
        lines += ["LABEL    %04X %s" % (a, n + long) for a, n in self.labels]
        lines += ["INDIRECT %04X %s" % (a & 0xFFFF, n + long) for a, n in self.indirect]
        lines += self.info + [c for c in self.readable if c != "LONGNAMES"]
        lines += [o for o in self.options if addresses or o != "ADDRESSES"]
        return "\n".join(lines) + "\n"

    def describe(self):
        given = ""
        if self.form != "raw":
            parts = [self.record_kind] if self.record_kind else []
            if self.form != "window":
                parts.append("records of %s bytes" % self.record_length)
            parts += ["gap 0x%04X-0x%04X" % (self.load + f, self.load + f + c - 1) for f, c in self.gaps]
            if self.start is not None:
                parts.append("start 0x%04X%s" % (self.start, "" if self.entry_lines else " without ENTRY lines"))
            given = " as %s (%s)" % (self.form, ", ".join(parts))
        return "load 0x%04X (%s), %d bytes%s, options %s; %s" % (
            self.load, self.where, self.size, given, " ".join(self.options) or "none",
            ", ".join(self.constructs))


class Piece:
    def __init__(self, case):
        self.case = case
        self.rng = case.rng
        self.address = None

    def targets(self):
        return []


class DataPiece(Piece):
    """Bytes no path reaches."""

    def __init__(self, case, size):
        super().__init__(case)
        self.size = size

    def emit(self):
        rng = self.rng
        kind = rng.choice(["text", "zeros", "any"])
        if kind == "text":
            return [ord(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:'\"\\"))
                    for _ in range(self.size)]
        if kind == "zeros":
            return [0] * self.size
        return [rng.randrange(256) for _ in range(self.size)]


class TextPiece(Piece):
    """Texts of words ended as programs end them (0x00, 0x04, CR, LF, a last
    character with bit 7 set, or nothing), with quotes, backslashes,
    semicolons and apostrophes among them; three or more words side by side
    that point at the texts' starts (or at an address inside one); and
    records of a count byte, a name and a word that points at a traced
    code start (a command table). No path reaches them."""

    WORDS = ("READY", "Error", "tape", "load", "can't", 'say "go"', "a\\b", "x;y", "PASS", "done",
             "Memory", "test", "OK", "to", "  ", "ABORTED", "it's")
    ENDS = (b"\x00", b"\x04", b"\r", b"\n", b"\r\n\x00", "bit7", b"")

    def __init__(self, case, rng):
        super().__init__(case)
        self.rng = rng
        self.texts = []
        for _ in range(rng.randint(2, 4)):
            text = " ".join(rng.choice(self.WORDS) for _ in range(rng.randint(1, 4))).encode("latin-1")
            end = rng.choice(self.ENDS)
            self.texts.append(text[:-1] + bytes([text[-1] | 0x80]) if end == "bit7" else text + end)
        self.pointers = rng.choice([0, 3, 4])
        self.inside_pointer = self.pointers and rng.random() < 0.3
        self.records = [("".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(rng.randint(1, 6))))
                        for _ in range(rng.choice([0, 0, 3, 4, 5]))]
        self.pointers_first = rng.random() < 0.5
        case.constructs.append("texts-%d-pointers-%d-records-%d" % (len(self.texts), self.pointers,
                                                                     len(self.records)))
        self.size = (sum(len(t) for t in self.texts) + 2 * self.pointers +
                     sum(len(name) + 3 for name in self.records))

    def emit(self):
        rng, case = self.rng, self.case
        at = self.address + (2 * self.pointers if self.pointers_first else 0)
        starts, texts = [], []
        for text in self.texts:
            starts.append(at & 0xFFFF)
            texts += list(text)
            at += len(text)
        pointers = []
        for i in range(self.pointers):
            target = starts[i % len(starts)]
            if self.inside_pointer and i == self.pointers - 1:
                target = (target + 1) & 0xFFFF
            pointers += word(target)
        records = []
        for name in self.records:
            target = rng.choice(case.code_targets) if case.code_targets else starts[0]
            records += [len(name)] + [ord(c) for c in name] + word(target)
        return (pointers + texts if self.pointers_first else texts + pointers) + records


class SkipPiece(Piece):
    """[caller: call two; call one; rts]  one: ldaa #i; SKIP; two: hidden [bne two]; rts
    [word: .word two]. The skip byte's instruction covers the hidden one."""

    def __init__(self, case):
        super().__init__(case)
        rng = self.rng
        self.skip = rng.choice(case.ins.skip_bytes)
        self.how = rng.choice(["jsr", "bsr", "entry", "bne", "table"])
        case.constructs.append("skip-%02X-%s" % (self.skip, self.how))
        self.caller = self.how in ("jsr", "bsr")
        call = 3 if self.how == "jsr" else 2
        self.hidden = self.make_hidden()
        self.one = 2 * call + 1 if self.caller else 0
        self.two = self.one + 3
        tail = (2 if self.how == "bne" else 0) + 1
        self.size = self.two + len(self.hidden) + tail + (2 if self.how == "table" else 0)

    def make_hidden(self):
        rng, case = self.rng, self.case
        if self.skip == 0x21:
            return [rng.choice(INHERENT)]
        r = rng.random()
        if r < 0.4:
            return [rng.choice(IMM8), rng.randrange(256)]
        if r < 0.7:
            op = rng.choice(case.ins.direct_data)[0][0]
            return [op, None]            # the direct address, once the image is placed
        return [rng.choice(INHERENT), rng.choice(INHERENT)]

    def targets(self):
        out = [self.address + self.one, self.address + self.two]
        if self.caller:
            out.append(self.address)
        return out

    def emit(self):
        case, a = self.case, self.address
        one, two = a + self.one, a + self.two
        data = []
        if self.caller:
            for target in (two, one):
                if self.how == "jsr":
                    data += [JSR_EXT] + word(target & 0xFFFF)
                else:
                    data += [BSR, rel(target, a + len(data) + 2)]
            data.append(RTS)
            case.entries.append([a])
        else:
            case.entries.append([one])
            if self.how == "entry":
                case.entries.append([two])
        data += [0x86, self.rng.randrange(256), self.skip]
        hidden = [case.direct_address() if b is None else b for b in self.hidden]
        data += hidden
        if self.how == "bne":
            data += [BNE, rel(two, a + len(data) + 2)]
        data.append(RTS)
        if self.how == "table":
            case.indirect.append((a + len(data), case.name("T")))
            data += word(two & 0xFFFF)
        return data


class OverlapPiece(Piece):
    """pa: 86 | pb: I1 | rts, traced from pb first: the path from pa and pass 2
    after ldaa #I1[0] at pa decode I1[1:] as an instruction of its own."""

    def __init__(self, case):
        super().__init__(case)
        # the extended variant needs a prefixed opcode of the CPU
        self.variant = self.rng.choice(["no-opcode", "direct", "extended"] if case.ins.prefixed_over
                                       else ["no-opcode", "direct"])
        case.constructs.append("overlap-" + self.variant)
        self.length = {"no-opcode": self.rng.choice([2, 3]), "direct": 3, "extended": 4}[self.variant]
        self.size = 1 + self.length + 1

    def emit(self):
        rng, case = self.rng, self.case
        pa, pb = self.address, self.address + 1
        case.entries.append([pb, pa])
        if self.variant == "no-opcode":
            byte = rng.choice(case.ins.no_opcode)
            if self.length == 2:
                i1 = [rng.choice(IMM8), byte]
            else:
                i1 = [rng.choice(case.ins.imm16), byte, rng.choice(INHERENT)]
        elif self.variant == "direct":
            op = rng.choice(case.ins.direct_data)[0][0]
            where = rng.random()
            own, behind, ahead = (pb + 1) & 0xFFFF, pa & 0xFFFF, (pb + 3) & 0xFFFF
            dd = case.direct_address()
            if where < 0.5:
                # the label falls at the line's own first address, behind the walk,
                # or ahead of it, where it can be defined: when that is in page 0
                pick = rng.choice([own, behind, ahead])
                if pick < 0x100:
                    dd = pick
            i1 = [rng.choice(case.ins.imm16), op, dd]
        else:
            prefix, op = rng.choice(case.ins.prefixed_over)
            i1 = [prefix, op] + word(case.data_address())
        return [0x86] + i1 + [RTS]


class TablePiece(Piece):
    """code: OP tbl+1 [OP tbl+3]; rts  tgt: nop; rts  tbl: .word tgt [.word X]
    with INDIRECT lines for the words; sometimes one for tbl+1 as well."""

    def __init__(self, case):
        super().__init__(case)
        rng = self.rng
        self.words = rng.choice([1, 2])
        self.refs = rng.randint(1, self.words)
        self.overlapping = self.words == 2 and rng.random() < 0.4
        case.constructs.append("table-%d-words%s" % (self.words, "-overlapping" if self.overlapping else ""))
        self.records = [rng.choice(case.ins.ext_direct + case.ins.ext_only) for _ in range(self.refs)]
        self.code = sum(size_of(r) for r in self.records) + 1
        self.size = self.code + 2 + 2 * self.words

    def targets(self):
        return [self.address, self.address + self.code]

    def emit(self):
        rng, case, a = self.rng, self.case, self.address
        tgt, tbl = a + self.code, a + self.code + 2
        case.entries.append([a])
        data = []
        for i, r in enumerate(self.records):
            named = (tbl + 1 + 2 * i) & 0xFFFF
            if named < 0x100 and rng.random() < 0.5:
                # in page 0 the direct form names it too; nops keep the size
                data += [rng.choice(case.ins.direct_data)[0][0], named] + [NOP] * (size_of(r) - 2)
            else:
                data += list(r[0]) + word(named)
        data.append(RTS)
        data += [NOP, RTS]
        words = [tgt & 0xFFFF]
        if self.words == 2:
            words.append(rng.choice(case.code_targets) if case.code_targets else tgt & 0xFFFF)
        for i, w in enumerate(words):
            case.indirect.append((tbl + 2 * i, case.name("T")))
            data += word(w)
        if self.overlapping:
            # the word at tbl+1 is the low byte of the first and the high byte of
            # the second: named only when it points outside the image, so that
            # pass 1 traces nothing it did not mean to
            target = (words[0] & 0xFF) << 8 | words[1] >> 8
            if not case.inside(target):
                case.indirect.append((tbl + 1, case.name("T")))
        return data


class ExtendedPiece(Piece):
    """One to four extended operands, most to page 0, on mnemonics with and
    without a direct form; then rts or jmp."""

    def __init__(self, case):
        super().__init__(case)
        rng, ins = self.rng, case.ins
        self.records = []
        for _ in range(rng.randint(1, 4)):
            r = rng.random()
            if r < 0.45:
                self.records.append(rng.choice(ins.ext_direct))
            elif r < 0.85:
                self.records.append(rng.choice(ins.ext_only))
            else:
                self.records.append(ins.by_opcode[(JSR_EXT,)])
        self.jump = rng.random() < 0.4
        case.constructs.append("extended")
        self.size = sum(size_of(r) for r in self.records) + (3 if self.jump else 1)

    def targets(self):
        return [self.address]

    def emit(self):
        rng, case = self.rng, self.case
        case.entries.append([self.address])
        data = []
        for r in self.records:
            if r[0] == (JSR_EXT,):
                value = case.code_target(page0=rng.random() < 0.6)
            else:
                value = case.data_address(page0=0.7)
            data += list(r[0]) + word(value)
        if self.jump:
            data += [JMP_EXT] + word(case.code_target(page0=rng.random() < 0.6))
        else:
            data.append(RTS)
        return data


class CodePiece(Piece):
    """Straight-line code from the opcode table; its branches stay inside it."""

    def __init__(self, case):
        super().__init__(case)
        rng, ins = self.rng, case.ins
        self.records = [rng.choice(ins.own) if ins.own and rng.random() < 0.25 else rng.choice(ins.plain)
                        for _ in range(rng.randint(2, 7))]
        self.end = rng.choice(["rts", "rti", "jmp", "jmp,x", "bra"])
        end = {"rts": 1, "rti": 1, "jmp": 3, "jmp,x": 2, "bra": 2}[self.end]
        case.constructs.append("code")
        self.size = sum(size_of(r) for r in self.records) + end

    def targets(self):
        return [self.address]

    def emit(self):
        rng, case = self.rng, self.case
        case.entries.append([self.address])
        starts, address = [], self.address
        for r in self.records:
            starts.append(address)
            address += size_of(r)
        last = address
        data = []
        for r, start in zip(self.records, starts):
            after = start + size_of(r)
            operands = []
            for form, flow in ((r[1] >> 4, r[2] >> 4), (r[1] & 0xF, r[2] & 0xF)):
                operands += self.operand(form, flow, starts + [last], after)
            data += list(r[0]) + operands
        if self.end == "rts":
            data.append(RTS)
        elif self.end == "rti":
            data.append(0x3B)
        elif self.end == "jmp":
            data += [JMP_EXT] + word(case.code_target())
        elif self.end == "jmp,x":
            data += [0x6E, rng.randrange(256)]
        else:
            data += [BRA, rel(rng.choice(starts + [last]), last + 2)]
        return data

    def operand(self, form, flow, boundaries, after):
        rng, case = self.rng, self.case
        if form == 0:
            return []
        if form == 1:
            if flow == 6:        # jsr direct
                return [case.code_target(page0=True)]
            return [case.direct_address()]
        if form == 2:
            if flow == 6:
                return word(case.code_target())
            return word(case.data_address(page0=0.3))
        if form == 3:
            return [rel(rng.choice(boundaries), after)]
        if form in (5, 10, 11):
            return [rng.randrange(256)]
        if form == 6:
            return word(rng.randrange(0x10000))
        if form == 7:
            return [case.direct_address(), rng.randrange(256)]
        if form in (8, 9):
            return [rng.randrange(256), rng.randrange(256)]
        if form == 12:           # mask, then direct address
            return [rng.randrange(256), case.direct_address()]
        if form == 13:           # mask, then offset from X
            return [rng.randrange(256), rng.randrange(256)]
        raise AssertionError("operand form %d" % form)


PIECES = {"skip": SkipPiece, "overlap": OverlapPiece, "table": TablePiece,
          "extended": ExtendedPiece, "code": CodePiece}


# ---------------------------------------------------------------------------
# Running a case

class Outcome:
    def __init__(self, number, case, rule_table=None):
        self.number = number
        self.case = case         # None when the generator itself failed
        self.rule_table = rule_table
        self.problems = []       # (category, text)
        self.report = None

    def add(self, category, text):
        self.problems.append((category, text))


def run_korvaten(tool, work, control, timeout):
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "CASE.CTL"), "w") as f:
        f.write(control)
    done = subprocess.run([tool, "CASE.CTL"], cwd=work, capture_output=True, timeout=timeout)
    console = done.stdout.decode("latin-1")
    path = os.path.join(work, "CASE.ASM")
    text = None
    if os.path.isfile(path):
        with open(path, encoding="latin-1") as f:
            text = f.read()
    return done.returncode, console, text


FOR_READING = ";  For reading: no assembler reads the address column that ADDRESSES writes."


def same_but_header(with_column, plain):
    """Whether the source with ADDRESSES, its column taken off, is the plain
    one but for the header, which says it is for reading where the plain one
    gives the commands that rebuild the image."""
    header, _, body = with_column.partition("\n\n")
    plain_header, _, plain_body = plain.partition("\n\n")
    return body == plain_body and FOR_READING in header.splitlines() and \
        "It comes back with" in plain_header and "It comes back with" not in header


def check_address_column(with_column, plain, outcome):
    """The ADDRESSES output is the plain one with a column, and the column gives
    every line of the body (the first .org line to the last line that places
    bytes) the address of the line: a line that places nothing (a dump, a label
    line, a blank line) the address where the walk stands, which is that of the
    next line that does, or in a record file the end of the segment before the
    next .org; an .org line the address it sets."""
    stripped, columns = asxxxx_rule.strip_address_column(with_column)
    if not columns:
        outcome.add("addresses", "the ADDRESSES output has lines without an address column")
        return
    if not same_but_header(stripped, plain):
        outcome.add("addresses", "the ADDRESSES output without its column differs from the "
                                 "output written without ADDRESSES")
        return
    # Its own lines: the headers differ in length.
    lines = stripped.splitlines()
    try:
        result = asxxxx_rule.check(stripped, outcome.rule_table)
    except ValueError:
        return                   # reported by the round trip
    first = next((i for i, l in enumerate(lines) if l.split("\t")[1:2] == [".org"]), None)
    if first is None or not result.statements:
        return
    placing = {s.number - 1: s for s in result.statements}
    where = None
    for i in range(first, result.statements[-1].number):
        fields = lines[i].split("\t")
        if fields[1:2] == [".org"]:
            where = want = asxxxx_rule.parse_number(fields[2])
        elif i in placing:
            want = placing[i].address
            where = want + placing[i].size
        else:
            want = where
        if columns[i] != want & 0xFFFF:
            outcome.add("addresses", "line %d has 0x%04X in its address column, its address "
                                     "is 0x%04X: %s" % (i + 1, columns[i], want & 0xFFFF, lines[i]))
            return


def run_case(case, args, env, table, work):
    outcome = Outcome(case.number, case, table)
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "CASE.CTL"), "w") as f:
        f.write(case.control(False))
    case.write_input(work)
    job = roundtrip.Job(os.path.join(work, "CASE.CTL"), os.path.join(work, case.input_name), args.opcodes,
                        file_data=case.file)
    # The round trip compares the sources with what the file loads as the
    # round trip reads it: that must be the case's image, less its gaps.
    if (job.loaded if job.loaded is not None else job.image) != (case.loaded() if job.loaded is not None
                                                                else case.image) or job.start != case.start:
        outcome.add("generator", "%s with %s does not load the case's image" % (
            case.input_name, "WINDOW %X %X" % case.window if case.window else "its records"))
        return outcome
    report = roundtrip.round_trip(args.tool, job, os.path.join(work, "plain"), env, table,
                                  args.timeout)
    outcome.report = report
    for kind, text in report.failures:
        outcome.add(kind, text.splitlines()[0])
    if "ADDRESSES" in case.options and report.texts:
        for dialect, extra in (("asxxxx", ""), ("gnu", "SYNTAX GNU\n")):
            directory = os.path.join(work, "addresses-" + dialect)
            os.makedirs(directory, exist_ok=True)
            job.place_tables(directory)
            case.write_input(directory)
            status, _, with_column = run_korvaten(args.tool, directory, case.control(True) + extra,
                                                  args.timeout)
            if status != 0 or with_column is None:
                outcome.add("korvaten", "with ADDRESSES (%s): exit status %d" % (dialect, status))
            elif dialect == "asxxxx":
                check_address_column(with_column, report.texts[dialect], outcome)
            elif not same_but_header(asxxxx_rule.strip_address_column(with_column)[0], report.texts[dialect]):
                outcome.add("addresses", "the GNU form with ADDRESSES without its column differs "
                                         "from the GNU form written without ADDRESSES")
    if report.texts:
        check_symbols_round_trip(case, job, args, work, outcome)
    return outcome


# The run's own names, renamed by the SYMBOLS round trip: "Q_" and the four
# hex digits of the address, a name no case gives.
AUTOMATIC_LINE = re.compile(r"^LABEL ([0-9A-F]{4}) (L[0-9A-F]{4})$")
RENAMED = re.compile(r"\bQ_([0-9A-F]{4})\b")


def check_symbols_round_trip(case, job, args, work, outcome):
    """Write the symbols file, rename every name the run made, INCLUDE it and
    run again: the source must be the same but for the names as with the
    symbols file INCLUDEd as written (where the control file names a value,
    POINTERS may name an immediate that the first run kept a number). In
    half the cases that last run also writes the hints file and the report,
    which search and draw on copies: its source must not change for them."""
    watched = random.Random("%d/%d/hints" % (case.seed, case.number)).random() < 0.5
    besides = "HINTS CASE.HNT\nREPORT CASE.HTM\n" if watched else ""
    for dialect, extra in (("asxxxx", ""), ("gnu", "SYNTAX GNU\n")):
        first = os.path.join(work, "symbols-" + dialect)
        second = os.path.join(work, "renamed-" + dialect)
        third = os.path.join(work, "included-" + dialect)
        for directory in (first, second, third):
            os.makedirs(directory, exist_ok=True)
            job.place_tables(directory)
            case.write_input(directory)
        status, _, written = run_korvaten(args.tool, first, case.control(False) + extra + "SYMBOLS CASE.SYM\n",
                                          args.timeout)
        if status != 0 or written is None:
            outcome.add("symbols", "%s: the run with SYMBOLS ended with exit status %d" % (dialect, status))
            continue
        with open(os.path.join(first, "CASE.SYM"), encoding="latin-1") as f:
            symbols = f.read().splitlines()
        renamed = []
        for line in symbols:
            match = AUTOMATIC_LINE.match(line)
            renamed.append("LABEL %s Q_%s" % (match.group(1), match.group(1)) if match else line)
        with open(os.path.join(second, "RENAMED.SYM"), "w", encoding="latin-1") as f:
            f.write("\n".join(renamed) + "\n")
        status, _, again = run_korvaten(args.tool, second, case.control(False) + extra + "INCLUDE RENAMED.SYM\n",
                                        args.timeout)
        if status != 0 or again is None:
            outcome.add("symbols", "%s: the run with the renamed symbols ended with exit status %d" %
                        (dialect, status))
            continue
        with open(os.path.join(third, "CASE.SYM"), "w", encoding="latin-1") as f:
            f.write("\n".join(symbols) + "\n")
        status, _, written = run_korvaten(args.tool, third,
                                          case.control(False) + extra + "INCLUDE CASE.SYM\n" + besides, args.timeout)
        if status != 0 or written is None:
            outcome.add("symbols", "%s: the run with the symbols file ended with exit status %d" % (dialect, status))
            continue
        back = RENAMED.sub(lambda m: "L" + m.group(1), again)
        if back != written:
            wanted, got = written.splitlines(), back.splitlines()
            at = next((i for i, (a, b) in enumerate(zip(wanted, got)) if a != b), min(len(wanted), len(got)))
            outcome.add("symbols", "%s: with the renamed symbols file the source differs at line %d: %r, "
                                   "not %r" % (dialect, at + 1, got[at] if at < len(got) else None,
                                               wanted[at] if at < len(wanted) else None))


def replay_command(args, seed, number):
    parts = [sys.executable, os.path.abspath(__file__), "--tool", args.tool,
             "--opcodes", args.opcodes, "--cpu", args.cpu, "--seed", str(seed), "--case", str(number),
             "--keep", "synthetic-%d-%d" % (seed, number)]
    if args.bindir:
        parts += ["--bindir", args.bindir]
    return " ".join(parts)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True, help="the korvaten executable")
    parser.add_argument("--opcodes", required=True,
                        help="KORVATEN.OP; the other CPUs' tables are read beside it")
    parser.add_argument("--cpu", default="6811", choices=("6811", "6800", "6801", "6301"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", type=int, default=300, help="cases 0 to N-1")
    parser.add_argument("--case", type=int, action="append",
                        help="run only this case (may be given more than once)")
    parser.add_argument("--keep", help="work in this directory and keep it")
    parser.add_argument("--list", action="store_true", help="print every failing case in full")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--bindir", help="folder of the m68hc11 binutils, ahead of PATH")
    args = parser.parse_args(argv)
    args.tool = os.path.abspath(args.tool)
    args.opcodes = os.path.abspath(args.opcodes)
    try:
        env = roundtrip.environment(args.bindir)
    except roundtrip.Missing as missing:
        print("skipped: %s" % missing)
        return roundtrip.SKIPPED
    try:
        cpu_table = os.path.join(os.path.dirname(args.opcodes), roundtrip.CPU_TABLES[args.cpu])
        hc11_table = asxxxx_rule.OpcodeTable(args.opcodes)
        table = hc11_table if args.cpu == "6811" else asxxxx_rule.OpcodeTable(cpu_table)
        ins = Instructions(table, hc11_table)
    except (asxxxx_rule.TableError, RuntimeError, OSError) as error:
        print("FAILED: %s" % error)
        return 1
    numbers = args.case if args.case else range(args.cases)
    top = args.keep or tempfile.mkdtemp(prefix="korvaten-synthetic-")
    os.makedirs(top, exist_ok=True)

    def one(number):
        try:
            case = Case(args.seed, number, ins, args.cpu)
        except Exception as error:   # a fault of the generator: a failing case all the same
            outcome = Outcome(number, None)
            outcome.add("generator", repr(error))
            return outcome
        work = os.path.join(top, "case-%d" % number)
        os.makedirs(work, exist_ok=True)
        try:
            return run_case(case, args, env, table, work)
        except subprocess.TimeoutExpired as error:
            outcome = Outcome(number, case)
            outcome.add("timeout", str(error))
            return outcome
        except (RuntimeError, OSError, subprocess.CalledProcessError) as error:
            outcome = Outcome(number, case)
            outcome.add("tooling", str(error).splitlines()[0])
            return outcome
        finally:
            if not args.keep:
                shutil.rmtree(work, ignore_errors=True)

    try:
        with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
            outcomes = list(pool.map(one, numbers))
    finally:
        if args.keep:
            print("work files kept in %s" % top)
        else:
            shutil.rmtree(top, ignore_errors=True)

    failing = [o for o in outcomes if o.problems]
    categories = {}
    for o in failing:
        for category in sorted({c for c, _ in o.problems}):
            categories.setdefault(category, []).append(o.number)
    constructs = {}
    for o in failing:
        for c in set(x.split("-")[0] for x in (o.case.constructs if o.case else [])):
            constructs[c] = constructs.get(c, 0) + 1
    shown = failing if (args.list or args.case) else failing[:5]
    for o in shown:
        print("case %d FAILED: %s" % (o.number, o.case.describe() if o.case else "not generated"))
        for category, text in o.problems:
            print("  [%s] %s" % (category, text))
        if args.case and o.report is not None:
            print("\n".join("  | " + line for line in o.report.lines()))
        print("  replay: " + replay_command(args, args.seed, o.number))
    if len(shown) < len(failing):
        print("... %d more failing cases (--list shows them all)" % (len(failing) - len(shown)))
    print("seed %d: %d cases, %d passed, %d failed" % (
        args.seed, len(outcomes), len(outcomes) - len(failing), len(failing)))
    if categories:
        print("failing cases by cause (a case may have several):")
        for category in sorted(categories, key=lambda c: (-len(categories[c]), c)):
            cases = categories[category]
            print("  %-26s %4d  e.g. case %s" % (category, len(cases),
                                                ", ".join(str(n) for n in cases[:5])))
        print("failing cases by piece they hold:")
        for c in sorted(constructs, key=lambda c: (-constructs[c], c)):
            print("  %-26s %4d" % (c, constructs[c]))
    print("PASSED" if not failing else "FAILED")
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
