#!/usr/bin/env python3
"""Generate the benchmark images and control files for korvaten.

Writes into OUTDIR, deterministically from the seed:

  dense4k.bin  dense16k.bin  dense32k.bin  dense64k.bin   (+ .ctl each)
  starter64k.bin   dense64k's image, with the commands of the starter that
                   korvaten --new writes for reading (STRINGS, POINTERS, XREF)
  random64k.bin                                             (+ .ctl)
  slots64k.bin  text64k.bin                                 (+ .ctl each)

A dense image is valid 68HC11 code that a code-following disassembler
reaches almost entirely from the reset entry and the vector table:
subroutines made of short blocks of loads, stores, ALU and bit operations
in every addressing mode, ended by conditional branches, calls and jumps
whose targets are always instruction starts.  Text strings and data tables
sit only after an rts, where no path falls into them.  The vector table
fills 0xFFD6-0xFFFF and is declared with INDIRECT lines.

The 64 KB image loads at 0x0000 and covers all of memory (its bottom 512
bytes and the register block at 0x1000 hold RAM and register contents as
data); the smaller ones load so that they end at 0xFFFF.

The random image is 64 KB of random bytes with 32 entry points.

The last two are worst cases of the search for unreached code (HINTS):
slots64k is 64 KB of jmp instructions, each a start right after one that
ends a path (some 21,800, more than the table of code targets holds), and
text64k is 64 KB of one short text over and over, whose bytes read as
thousands of words at one distance; its vectors, read from the text, lead
to code that the words point at.

Usage: gen_images.py [--seed N] [--verify] [--objdump] OUTDIR
  --verify   trace every dense image with the generator's own decoder and
             check that the code is reached and every target is an
             instruction start
  --objdump  also decode every dense image with m68hc11-objdump and check
             that it agrees with the generator's encodings
"""

import argparse
import bisect
import os
import random
import re
import subprocess
import sys
import tempfile

DEFAULT_SEED = 6811

# ---------------------------------------------------------------------------
# Instruction encodings
#
# Operand forms and their byte counts:
#   inh   no operand              imm8  #byte            imm16  #word
#   dir   direct address          ext   extended address
#   idx   offset,x                idy   offset,y
#   bdir  addr,mask               bidx  off,x,mask       bidy  off,y,mask
#   brdir addr,mask,rel           bridx off,x,mask,rel   bridy off,y,mask,rel
#   rel   8-bit relative
# ---------------------------------------------------------------------------

FORM_SIZE = {
    "inh": 0, "imm8": 1, "imm16": 2, "dir": 1, "ext": 2, "idx": 1, "idy": 1,
    "bdir": 2, "bidx": 2, "bidy": 2, "brdir": 3, "bridx": 3, "bridy": 3,
    "rel": 1,
}


class Op:
    """One opcode: mnemonic, opcode bytes, operand form."""
    __slots__ = ("mn", "code", "form", "size")

    def __init__(self, mn, code, form):
        self.mn = mn
        self.code = bytes(code)
        self.form = form
        self.size = len(self.code) + FORM_SIZE[form]

    def __repr__(self):
        return "%s/%s/%s" % (self.mn, self.code.hex(), self.form)


def _y(code):
    """Y-indexed form of an X-indexed opcode (prefix 0x18)."""
    return [0x18] + list(code)


# 8-bit accumulator operations: imm, dir, ext, idx opcodes (None: no form)
ACC8 = [
    ("ldaa", 0x86, 0x96, 0xB6, 0xA6), ("ldab", 0xC6, 0xD6, 0xF6, 0xE6),
    ("staa", None, 0x97, 0xB7, 0xA7), ("stab", None, 0xD7, 0xF7, 0xE7),
    ("adda", 0x8B, 0x9B, 0xBB, 0xAB), ("addb", 0xCB, 0xDB, 0xFB, 0xEB),
    ("adca", 0x89, 0x99, 0xB9, 0xA9), ("adcb", 0xC9, 0xD9, 0xF9, 0xE9),
    ("suba", 0x80, 0x90, 0xB0, 0xA0), ("subb", 0xC0, 0xD0, 0xF0, 0xE0),
    ("sbca", 0x82, 0x92, 0xB2, 0xA2), ("sbcb", 0xC2, 0xD2, 0xF2, 0xE2),
    ("anda", 0x84, 0x94, 0xB4, 0xA4), ("andb", 0xC4, 0xD4, 0xF4, 0xE4),
    ("oraa", 0x8A, 0x9A, 0xBA, 0xAA), ("orab", 0xCA, 0xDA, 0xFA, 0xEA),
    ("eora", 0x88, 0x98, 0xB8, 0xA8), ("eorb", 0xC8, 0xD8, 0xF8, 0xE8),
    ("cmpa", 0x81, 0x91, 0xB1, 0xA1), ("cmpb", 0xC1, 0xD1, 0xF1, 0xE1),
    ("bita", 0x85, 0x95, 0xB5, 0xA5), ("bitb", 0xC5, 0xD5, 0xF5, 0xE5),
]

# 16-bit operations: imm, dir, ext, idx, idy opcode byte lists
ACC16 = [
    ("ldd", [0xCC], [0xDC], [0xFC], [0xEC], [0x18, 0xEC]),
    ("std", None, [0xDD], [0xFD], [0xED], [0x18, 0xED]),
    ("addd", [0xC3], [0xD3], [0xF3], [0xE3], [0x18, 0xE3]),
    ("subd", [0x83], [0x93], [0xB3], [0xA3], [0x18, 0xA3]),
    ("ldx", [0xCE], [0xDE], [0xFE], [0xEE], [0xCD, 0xEE]),
    ("stx", None, [0xDF], [0xFF], [0xEF], [0xCD, 0xEF]),
    ("cpx", [0x8C], [0x9C], [0xBC], [0xAC], [0xCD, 0xAC]),
    ("ldy", [0x18, 0xCE], [0x18, 0xDE], [0x18, 0xFE], [0x1A, 0xEE], [0x18, 0xEE]),
    ("sty", None, [0x18, 0xDF], [0x18, 0xFF], [0x1A, 0xEF], [0x18, 0xEF]),
    ("cpy", [0x18, 0x8C], [0x18, 0x9C], [0x18, 0xBC], [0x1A, 0xAC], [0x18, 0xAC]),
    ("cpd", [0x1A, 0x83], [0x1A, 0x93], [0x1A, 0xB3], [0x1A, 0xA3], [0xCD, 0xA3]),
]

# read-modify-write memory operations: ext, idx opcodes
MEMOPS = [
    ("neg", 0x70, 0x60), ("com", 0x73, 0x63), ("lsr", 0x74, 0x64),
    ("ror", 0x76, 0x66), ("asr", 0x77, 0x67), ("asl", 0x78, 0x68),
    ("rol", 0x79, 0x69), ("dec", 0x7A, 0x6A), ("inc", 0x7C, 0x6C),
    ("tst", 0x7D, 0x6D), ("clr", 0x7F, 0x6F),
]

INHERENT = [
    ("nop", 0x01), ("idiv", 0x02), ("fdiv", 0x03), ("lsrd", 0x04),
    ("asld", 0x05), ("tap", 0x06), ("tpa", 0x07), ("inx", 0x08),
    ("dex", 0x09), ("clv", 0x0A), ("sev", 0x0B), ("clc", 0x0C),
    ("sec", 0x0D), ("cli", 0x0E), ("sei", 0x0F), ("sba", 0x10),
    ("cba", 0x11), ("tab", 0x16), ("tba", 0x17), ("daa", 0x19),
    ("aba", 0x1B), ("tsx", 0x30), ("ins", 0x31), ("pula", 0x32),
    ("pulb", 0x33), ("des", 0x34), ("txs", 0x35), ("psha", 0x36),
    ("pshb", 0x37), ("pulx", 0x38), ("abx", 0x3A), ("pshx", 0x3C),
    ("mul", 0x3D), ("nega", 0x40), ("coma", 0x43), ("lsra", 0x44),
    ("rora", 0x46), ("asra", 0x47), ("asla", 0x48), ("rola", 0x49),
    ("deca", 0x4A), ("inca", 0x4C), ("tsta", 0x4D), ("clra", 0x4F),
    ("negb", 0x50), ("comb", 0x53), ("lsrb", 0x54), ("rorb", 0x56),
    ("asrb", 0x57), ("aslb", 0x58), ("rolb", 0x59), ("decb", 0x5A),
    ("incb", 0x5C), ("tstb", 0x5D), ("clrb", 0x5F), ("xgdx", 0x8F),
]

INHERENT_Y = [
    ("iny", 0x08), ("dey", 0x09), ("tsy", 0x30), ("tys", 0x35),
    ("puly", 0x38), ("aby", 0x3A), ("pshy", 0x3C), ("xgdy", 0x8F),
]

CONDBR = [
    ("bhi", 0x22), ("bls", 0x23), ("bcc", 0x24), ("bcs", 0x25),
    ("bne", 0x26), ("beq", 0x27), ("bvc", 0x28), ("bvs", 0x29),
    ("bpl", 0x2A), ("bmi", 0x2B), ("bge", 0x2C), ("blt", 0x2D),
    ("bgt", 0x2E), ("ble", 0x2F),
]


def build_tables():
    t = {"imm": [], "dir": [], "ext": [], "idx": [], "idy": [],
         "store_dir": [], "store_ext": [], "store_idx": [], "store_idy": [],
         "mem_ext": [], "mem_idx": [], "mem_idy": [],
         "inh": [], "inh_y": [], "bit": [], "brbit": [], "condbr": []}
    for mn, imm, dr, ex, ix in ACC8:
        store = mn.startswith("st")
        if imm is not None:
            t["imm"].append(Op(mn, [imm], "imm8"))
        t["store_dir" if store else "dir"].append(Op(mn, [dr], "dir"))
        t["store_ext" if store else "ext"].append(Op(mn, [ex], "ext"))
        t["store_idx" if store else "idx"].append(Op(mn, [ix], "idx"))
        t["store_idy" if store else "idy"].append(Op(mn, _y([ix]), "idy"))
    for mn, imm, dr, ex, ix, iy in ACC16:
        store = mn.startswith("st")
        if imm is not None:
            t["imm"].append(Op(mn, imm, "imm16"))
        t["store_dir" if store else "dir"].append(Op(mn, dr, "dir"))
        t["store_ext" if store else "ext"].append(Op(mn, ex, "ext"))
        t["store_idx" if store else "idx"].append(Op(mn, ix, "idx"))
        t["store_idy" if store else "idy"].append(Op(mn, iy, "idy"))
    for mn, ex, ix in MEMOPS:
        t["mem_ext"].append(Op(mn, [ex], "ext"))
        t["mem_idx"].append(Op(mn, [ix], "idx"))
        t["mem_idy"].append(Op(mn, _y([ix]), "idy"))
    for mn, c in INHERENT:
        t["inh"].append(Op(mn, [c], "inh"))
    for mn, c in INHERENT_Y:
        t["inh_y"].append(Op(mn, [0x18, c], "inh"))
    t["bit"] = [Op("bset", [0x14], "bdir"), Op("bclr", [0x15], "bdir"),
                Op("bset", [0x1C], "bidx"), Op("bclr", [0x1D], "bidx"),
                Op("bset", [0x18, 0x1C], "bidy"), Op("bclr", [0x18, 0x1D], "bidy")]
    t["brbit"] = [Op("brset", [0x12], "brdir"), Op("brclr", [0x13], "brdir"),
                  Op("brset", [0x1E], "bridx"), Op("brclr", [0x1F], "bridx"),
                  Op("brset", [0x18, 0x1E], "bridy"), Op("brclr", [0x18, 0x1F], "bridy")]
    t["condbr"] = [Op(mn, [c], "rel") for mn, c in CONDBR]
    return t


T = build_tables()
OP_BRA = Op("bra", [0x20], "rel")
OP_BSR = Op("bsr", [0x8D], "rel")
OP_JMP = Op("jmp", [0x7E], "ext")
OP_JSR = Op("jsr", [0xBD], "ext")
OP_RTS = Op("rts", [0x39], "inh")
OP_RTI = Op("rti", [0x3B], "inh")
OP_LDS = Op("lds", [0x8E], "imm16")
OP_LDX = Op("ldx", [0xCE], "imm16")
OP_LDY = Op("ldy", [0x18, 0xCE], "imm16")
OP_STAA_EXT = Op("staa", [0xB7], "ext")
OP_LDAA_IMM = Op("ldaa", [0x86], "imm8")
OP_LDAB_EXT = Op("ldab", [0xF6], "ext")


def all_ops():
    ops = []
    for v in T.values():
        ops.extend(v)
    ops += [OP_BRA, OP_BSR, OP_JMP, OP_JSR, OP_RTS, OP_RTI, OP_LDS]
    return ops


# decoder for the verifier: opcode bytes -> Op
DECODE = {}
for _op in all_ops():
    DECODE[_op.code] = _op

# ---------------------------------------------------------------------------
# Memory map of the target
# ---------------------------------------------------------------------------

# 68HC11 registers at 0x1000 that the code refers to
REGISTERS = [0x00, 0x02, 0x03, 0x04, 0x05, 0x07, 0x08, 0x09, 0x0A, 0x0B,
             0x0E, 0x16, 0x18, 0x1A, 0x1C, 0x1E, 0x20, 0x21, 0x22, 0x23,
             0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2B, 0x2C, 0x2D, 0x2E,
             0x2F, 0x30, 0x31, 0x32, 0x39, 0x3A, 0x3C, 0x3F]

VECTORS = [  # address, name (at most 6 characters)
    (0xFFD6, "SCIINT"), (0xFFD8, "SPIINT"), (0xFFDA, "PAIINT"),
    (0xFFDC, "PAOINT"), (0xFFDE, "TOFINT"), (0xFFE0, "OC5INT"),
    (0xFFE2, "OC4INT"), (0xFFE4, "OC3INT"), (0xFFE6, "OC2INT"),
    (0xFFE8, "OC1INT"), (0xFFEA, "IC3INT"), (0xFFEC, "IC2INT"),
    (0xFFEE, "IC1INT"), (0xFFF0, "RTIINT"), (0xFFF2, "IRQINT"),
    (0xFFF4, "XIRQ"), (0xFFF6, "SWIINT"), (0xFFF8, "ILLOP"),
    (0xFFFA, "COPINT"), (0xFFFC, "CLKMON"), (0xFFFE, "RESET"),
]
VECTOR_BASE = 0xFFD6

USER_LABELS = [(0x1000, "PORTA"), (0x1004, "PORTB"), (0x1003, "PORTC"),
               (0x102E, "SCSR"), (0x102F, "SCDR")]

WORDS = ("READY ERROR OK BAD CHECKSUM MEMORY TEST PASS FAIL VOLTAGE SENSOR "
         "MOTOR SPEED TEMP LEVEL PUMP VALVE OPEN CLOSED TIMEOUT RETRY "
         "COMMAND UNKNOWN SYSTEM STATUS ALARM RESET CONFIG SAVED LOADING "
         "PRESS ANY KEY TO CONTINUE ENTER VALUE RANGE HIGH LOW NORMAL "
         "CHANNEL INPUT OUTPUT PORT BAUD RATE VERSION MONITOR").split()

# ---------------------------------------------------------------------------
# Program model
# ---------------------------------------------------------------------------


class Ins:
    """A placed instruction.  arg is the first operand value, or
       ('data', u) for the address of a data block (u in [0,1)), chosen
       when the layout is known.  target is the address that a transfer of
       control goes to, or while unresolved one of 'br' (a block of the
       same subroutine), 'call' (a subroutine) and 'main_loop'."""
    __slots__ = ("op", "arg", "bits", "addr", "target", "block", "sub")

    def __init__(self, op, arg=None, bits=None):
        self.op = op
        self.arg = arg      # first operand value, or symbolic
        self.bits = bits    # mask byte for bit operations, offset for indexed
        self.addr = None
        self.target = None  # resolved target address (transfers of control)
        self.block = None
        self.sub = None

    @property
    def size(self):
        return self.op.size


class Block:
    __slots__ = ("body", "term", "addr", "index")

    def __init__(self, body, term, index):
        self.body = body
        self.term = term
        self.index = index
        self.addr = None


class Sub:
    __slots__ = ("kind", "blocks", "addr", "index", "size")

    def __init__(self, kind, blocks, index):
        self.kind = kind  # 'main', 'sub', 'handler'
        self.blocks = blocks
        self.index = index
        self.addr = None
        self.size = sum(i.size for b in blocks for i in b.body + [b.term])


class DataBlock:
    __slots__ = ("data", "addr", "kind", "referenced")

    def __init__(self, data, kind):
        self.data = bytes(data)
        self.kind = kind
        self.addr = None
        self.referenced = False


class Generator:
    def __init__(self, rng, load, size, reserved, direct_vars, ram_vars):
        self.rng = rng
        self.load = load
        self.size = size
        self.reserved = reserved      # [(start, end)] data regions in the image
        self.direct_vars = direct_vars
        self.ram_vars = ram_vars
        self.subs = []
        self.datablocks = []
        self.placed = []              # (addr, Sub | DataBlock | bytes filler)
        self.nsub = 0

    # -- operands ---------------------------------------------------------

    def ext_operand(self, store):
        r = self.rng.random()
        if r < 0.35:
            return 0x1000 + self.rng.choice(REGISTERS)
        if r < 0.70 or store:
            return self.rng.choice(self.ram_vars)
        return ("data", self.rng.random())

    def body_ins(self):
        rng = self.rng
        r = rng.random()
        if r < 0.20:
            op = rng.choice(T["inh"])
            return Ins(op)
        if r < 0.25:
            return Ins(rng.choice(T["inh_y"]))
        if r < 0.37:
            op = rng.choice(T["imm"])
            if op.form == "imm8":
                return Ins(op, rng.randrange(256))
            if op.mn in ("ldx", "ldy") and rng.random() < 0.6:
                return Ins(op, ("data", rng.random()))
            return Ins(op, rng.randrange(65536))
        if r < 0.52:
            kind = "store_dir" if rng.random() < 0.3 else "dir"
            return Ins(rng.choice(T[kind]), rng.choice(self.direct_vars))
        if r < 0.66:
            store = rng.random() < 0.3
            op = rng.choice(T["store_ext" if store else "ext"])
            return Ins(op, self.ext_operand(store))
        if r < 0.76:
            kind = "store_idx" if rng.random() < 0.3 else "idx"
            return Ins(rng.choice(T[kind]), rng.randrange(64))
        if r < 0.84:
            kind = "store_idy" if rng.random() < 0.3 else "idy"
            return Ins(rng.choice(T[kind]), rng.randrange(64))
        if r < 0.90:
            m = rng.random()
            if m < 0.4:
                return Ins(rng.choice(T["mem_ext"]), self.ext_operand(True))
            if m < 0.7:
                return Ins(rng.choice(T["mem_idx"]), rng.randrange(64))
            return Ins(rng.choice(T["mem_idy"]), rng.randrange(64))
        op = rng.choice(T["bit"])
        mask = 1 << rng.randrange(8)
        if op.form == "bdir":
            return Ins(op, rng.choice(self.direct_vars), mask)
        return Ins(op, rng.randrange(64), mask)

    def terminator(self):
        rng = self.rng
        r = rng.random()
        if r < 0.46:
            return xfer(rng.choice(T["condbr"]), "br")
        if r < 0.58:
            op = rng.choice(T["brbit"])
            mask = 1 << rng.randrange(8)
            first = rng.choice(self.direct_vars) if op.form == "brdir" else rng.randrange(64)
            ins = Ins(op, first, mask)
            ins.target = "br"
            return ins
        if r < 0.70:
            return xfer(OP_JSR, "call")
        if r < 0.79:
            return xfer(OP_BSR, "call")
        if r < 0.88:
            return xfer(OP_BRA, "br")
        if r < 0.91:
            return xfer(OP_JMP, "br")
        # a block without transfer of control: one more plain instruction
        return self.body_ins()

    # -- subroutines ------------------------------------------------------

    def make_sub(self, kind):
        rng = self.rng
        nblocks = rng.randint(3, 12) if kind != "main" else 14
        blocks = []
        body_mean = self.body_mean
        for b in range(nblocks):
            nbody = max(1, min(8, int(rng.expovariate(1.0 / body_mean)) + 1))
            body = [self.body_ins() for _ in range(nbody)]
            if kind == "main" and b == 0:
                body = [Ins(OP_LDS, 0x01FF), Ins(OP_LDX, 0x1000),
                        Ins(OP_LDAA_IMM, 0x30), Ins(OP_STAA_EXT, 0x1039)] + body
            if b == nblocks - 1:
                if kind == "main":
                    term = xfer(OP_JMP, "main_loop")
                elif kind == "handler":
                    term = Ins(OP_RTI)
                else:
                    term = Ins(OP_RTS)
            elif kind == "main" and b >= 1:
                term = xfer(OP_JSR, "call")
            else:
                term = self.terminator()
            blocks.append(Block(body, term, b))
        if kind == "sub" and not any(bl.term.op is OP_JSR for bl in blocks):
            # every subroutine calls at least one other; this keeps the
            # pool of call sites that make each subroutine reachable full
            k = rng.randrange(len(blocks) - 1)
            blocks[k].term = xfer(OP_JSR, "call")
        sub = Sub(kind, blocks, self.nsub)
        self.nsub += 1
        return sub

    def make_data(self):
        rng = self.rng
        r = rng.random()
        if r < 0.5:
            words = [rng.choice(WORDS) for _ in range(rng.randint(2, 7))]
            text = " ".join(words)
            if rng.random() < 0.3:
                text += "!"
            data = text.encode("ascii") + bytes([rng.choice((0x00, 0x04, 0x0D))])
            return DataBlock(data, "text")
        if r < 0.8:
            n = rng.randint(8, 48)
            return DataBlock(bytes(rng.randrange(256) for _ in range(n)), "bytes")
        n = rng.randint(4, 16)
        data = bytearray()
        for _ in range(n):
            w = rng.randrange(65536)
            data += bytes([w >> 8, w & 0xFF])
        return DataBlock(data, "words")

    # -- layout -----------------------------------------------------------

    def layout(self):
        rng = self.rng
        start = self.load
        code_end = VECTOR_BASE
        regions = sorted(self.reserved)
        cur = start
        code_space = code_end - start - sum(e - s for s, e in regions)
        handler_marks = [start + code_space * (k + 1) // 9 for k in range(8)]
        handlers_left = 8
        first = True
        while True:
            for s, e in regions:
                if s <= cur < e:
                    self.placed.append((cur, bytes(rng.randrange(256) for _ in range(e - cur))))
                    cur = e
            if first:
                kind = "main"
            elif handlers_left and cur >= handler_marks[8 - handlers_left]:
                kind = "handler"
            else:
                kind = "sub"
            sub = self.make_sub(kind)
            limit = code_end
            for s, e in regions:
                if s >= cur:
                    limit = min(limit, s)
                    break
            if cur + sub.size > limit:
                if limit == code_end and (kind == "sub" or handlers_left == 0):
                    break
                if limit == code_end:
                    # a handler that does not fit: shrink to a lone rti
                    sub = Sub("handler", [Block([], Ins(OP_RTI), 0)], self.nsub)
                    self.nsub += 1
                    if cur + sub.size > limit:
                        break
                else:
                    if cur < limit:
                        self.placed.append((cur, bytes(rng.randrange(256) for _ in range(limit - cur))))
                    cur = limit
                    continue
            if kind == "handler":
                handlers_left -= 1
            first = False
            self.place_sub(sub, cur)
            cur += sub.size
            # data after the rts, where no path falls into it
            if kind != "main" and rng.random() < self.data_prob:
                db = self.make_data()
                lim = code_end
                for s, e in regions:
                    if s >= cur:
                        lim = min(lim, s)
                        break
                if cur + len(db.data) <= lim:
                    db.addr = cur
                    self.datablocks.append(db)
                    self.placed.append((cur, db))
                    cur += len(db.data)
        # default handler for the vectors that have no handler of their own
        while handlers_left:
            sub = Sub("handler", [Block([], Ins(OP_RTI), 0)], self.nsub)
            self.nsub += 1
            if cur + sub.size > code_end:
                raise SystemExit("no room for interrupt handlers")
            self.place_sub(sub, cur)
            cur += sub.size
            handlers_left -= 1
        if cur < code_end:
            self.placed.append((cur, bytes(rng.randrange(256) for _ in range(code_end - cur))))

    def place_sub(self, sub, addr):
        sub.addr = addr
        a = addr
        for bl in sub.blocks:
            bl.addr = a
            for ins in bl.body + [bl.term]:
                ins.addr = a
                ins.block = bl
                ins.sub = sub
                a += ins.size
        self.subs.append(sub)
        self.placed.append((addr, sub))

    # -- resolution -------------------------------------------------------

    def resolve(self):
        rng = self.rng
        normal = [s for s in self.subs if s.kind == "sub"]
        main = self.subs[0]
        handlers = [s for s in self.subs if s.kind == "handler"]
        self.main_loop = main.blocks[1].addr

        # branches inside each subroutine
        for sub in self.subs:
            self.resolve_branches(sub)

        # calls: first one reaching call for every subroutine, from a
        # subroutine placed before it; then the rest at random
        free_jsr = []
        bsr_sites = []
        for sub in self.subs:
            if sub.kind == "sub":
                if not free_jsr:
                    raise SystemExit("internal: no call site left for subroutine at %04X" % sub.addr)
                k = rng.randrange(len(free_jsr))
                site = free_jsr[k]
                free_jsr[k] = free_jsr[-1]
                free_jsr.pop()
                site.target = sub.addr
            for bl in sub.blocks:
                t = bl.term
                if t.op is OP_JSR and t.target == "call":
                    free_jsr.append(t)
                elif t.op is OP_BSR:
                    bsr_sites.append(t)
        for site in free_jsr:
            site.target = rng.choice(normal).addr if normal else main.blocks[1].addr
        starts = sorted(s.addr for s in normal)
        for site in bsr_sites:
            nxt = site.addr + 2
            lo = bisect.bisect_left(starts, nxt - 128)
            hi = bisect.bisect_right(starts, nxt + 127)
            cands = [a for a in starts[lo:hi] if a != site.sub.addr]
            if cands:
                site.target = rng.choice(cands)
            elif nxt - 128 <= site.sub.addr:
                site.target = site.sub.addr
            else:
                site.target = rng.choice([b.addr for b in site.sub.blocks
                                          if nxt - 128 <= b.addr <= nxt + 127])

        # data references
        blocks = self.datablocks
        for sub in self.subs:
            for bl in sub.blocks:
                for ins in bl.body + [bl.term]:
                    if isinstance(ins.arg, tuple) and ins.arg[0] == "data":
                        if blocks:
                            db = blocks[int(ins.arg[1] * len(blocks))]
                            ins.arg = db.addr
                            db.referenced = True
                        else:
                            ins.arg = self.ram_vars[0]
                    if ins.target == "main_loop":
                        ins.target = self.main_loop

        # vectors: 8 handler slots, the rest share the last one
        hs = handlers[:]
        rng.shuffle(hs)
        self.vectors = []
        for i, (va, name) in enumerate(VECTORS):
            if va == 0xFFFE:
                self.vectors.append((va, name, main.addr))
            elif i < len(hs) - 1:
                self.vectors.append((va, name, hs[i].addr))
            else:
                self.vectors.append((va, name, hs[-1].addr))

    def resolve_branches(self, sub):
        rng = self.rng
        bl_addrs = [b.addr for b in sub.blocks]
        branches = []  # (ins, block index)
        for bl in sub.blocks:
            for ins in bl.body + [bl.term]:
                if ins.target == "br":
                    branches.append(ins)

        def in_range(ins, a):
            if ins.op is OP_JMP:
                return True
            nxt = ins.addr + ins.size
            return nxt - 128 <= a <= nxt + 127

        # a block after an unconditional transfer is reached only through a
        # branch or jump from an earlier block of the same subroutine
        for bi in range(1, len(sub.blocks)):
            prev = sub.blocks[bi - 1].term
            if prev.op not in (OP_BRA, OP_JMP):
                continue
            a = sub.blocks[bi].addr
            cands = [ins for ins in branches
                     if ins.block.index < bi and not isinstance(ins.target, int)
                     and in_range(ins, a) and ins is not prev]
            if cands:
                rng.choice(cands).target = a
            else:
                # no branch can reach it: let the previous block fall through
                if prev.op is OP_BRA:
                    sub.blocks[bi - 1].term.op = rng.choice(T["condbr"])
                    sub.blocks[bi - 1].term.target = a  # branch to the next block
                else:
                    prev.target = a
        targeted = {ins.target for ins in branches if isinstance(ins.target, int)}
        for ins in branches:
            if isinstance(ins.target, int):
                continue
            cands = [a for a in bl_addrs if in_range(ins, a)]
            if ins.op is OP_BRA or ins.op is OP_JMP:
                # unconditional: rather a loop back or a skip forward than
                # a jump to the very next instruction
                c2 = [a for a in cands if a != ins.addr + ins.size]
                cands = c2 or cands
            if rng.random() < self.prefer_new:
                fresh = [a for a in cands if a not in targeted]
                cands = fresh or cands
            ins.target = rng.choice(cands)
            targeted.add(ins.target)

    # -- encoding ---------------------------------------------------------

    def encode(self):
        img = bytearray(self.size)
        base = self.load
        for addr, item in self.placed:
            if isinstance(item, Sub):
                for bl in item.blocks:
                    for ins in bl.body + [bl.term]:
                        enc = encode_ins(ins)
                        o = ins.addr - base
                        img[o:o + len(enc)] = enc
            elif isinstance(item, DataBlock):
                o = addr - base
                img[o:o + len(item.data)] = item.data
            else:
                o = addr - base
                img[o:o + len(item)] = item
        for va, name, target in self.vectors:
            o = va - base
            img[o] = target >> 8
            img[o + 1] = target & 0xFF
        return bytes(img)


def xfer(op, target):
    ins = Ins(op)
    ins.target = target
    return ins


def rel8(ins):
    nxt = ins.addr + ins.size
    off = ins.target - nxt
    if not -128 <= off <= 127:
        raise SystemExit("internal: branch at %04X out of range" % ins.addr)
    return off & 0xFF


def encode_ins(ins):
    op = ins.op
    out = bytearray(op.code)
    f = op.form
    if f == "inh":
        pass
    elif f == "imm8" or f == "dir" or f == "idx" or f == "idy":
        out.append(ins.arg & 0xFF)
    elif f == "imm16":
        out += bytes([(ins.arg >> 8) & 0xFF, ins.arg & 0xFF])
    elif f == "ext":
        v = ins.target if op in (OP_JMP, OP_JSR) else ins.arg
        out += bytes([(v >> 8) & 0xFF, v & 0xFF])
    elif f in ("bdir", "bidx", "bidy"):
        out += bytes([ins.arg & 0xFF, ins.bits])
    elif f in ("brdir", "bridx", "bridy"):
        out += bytes([ins.arg & 0xFF, ins.bits, rel8(ins)])
    elif f == "rel":
        out.append(rel8(ins))
    else:
        raise AssertionError(f)
    assert len(out) == op.size
    return bytes(out)


# ---------------------------------------------------------------------------
# Images
# ---------------------------------------------------------------------------

DENSE = [  # name, size in bytes
    ("dense4k", 0x1000),
    ("dense16k", 0x4000),
    ("dense32k", 0x8000),
    ("dense64k", 0x10000),
]

# mean number of plain instructions per block, the chance of a data block
# after a subroutine, and the chance that a branch picks a block that no
# branch targets yet (the first value that keeps the image within
# LABEL_LIMIT labels); chosen so that the 64 KB image has about 4,000
# distinct targets (code targets and data addresses together), which
# nearly fills a label table of 4,096 without overflowing it
BODY_MEAN = 2.5
DATA_PROB = 0.22
PREFER_NEW = (0.35, 0.3, 0.25, 0.2, 0.1, 0.0)
LABEL_LIMIT = 4040


def make_dense(seed, name, size):
    """Build one dense image.  If it would need more labels than LABEL_LIMIT,
    build it again from the same seed with fewer fresh branch targets."""
    for prefer_new in PREFER_NEW:
        g, img = build_dense(seed, name, size, prefer_new)
        if label_count(g) <= LABEL_LIMIT:
            break
    return g, img


def label_count(g):
    return len(code_targets(g) | data_refs(g) | {a for a, _ in USER_LABELS} | {g.main_loop})


def build_dense(seed, name, size, prefer_new):
    rng = random.Random("%s:%d" % (name, seed))
    load = (0x10000 - size) & 0xFFFF
    direct_vars = sorted(rng.sample(range(0x00, 0x100), 40))
    ram_vars = sorted(rng.sample(range(0x0100, 0x0200), 24))
    reserved = []
    if load == 0:
        # RAM contents at the bottom and the register block stay data
        reserved = [(0x0000, 0x0200), (0x1000, 0x1040)]
    g = Generator(rng, load, size, reserved, direct_vars, ram_vars)
    g.body_mean = BODY_MEAN
    g.data_prob = DATA_PROB
    g.prefer_new = prefer_new
    g.layout()
    g.resolve()
    img = g.encode()
    return g, img


def code_targets(g):
    t = set()
    for sub in g.subs:
        for bl in sub.blocks:
            for ins in bl.body + [bl.term]:
                if isinstance(ins.target, int):
                    t.add(ins.target)
    for va, name, target in g.vectors:
        t.add(target)
    t.add(g.subs[0].addr)
    return t


def data_refs(g):
    r = set()
    for sub in g.subs:
        for bl in sub.blocks:
            for ins in bl.body + [bl.term]:
                f = ins.op.form
                if f in ("dir", "bdir", "brdir") or (f == "ext" and ins.op not in (OP_JMP, OP_JSR)):
                    r.add(ins.arg)
    return r


def write_dense_ctl(path, name, g, more=()):
    main = g.subs[0]
    lines = [
        "; korvaten benchmark: %s, %d KB of dense 68HC11 code" % (name, g.size // 1024),
        "input    %s.bin" % name,
        "output   %s.asm" % name,
        "load     %04x" % g.load,
        "entry    %04x      ; reset" % main.addr,
        "label    %04x MAINLP" % g.main_loop,
    ]
    for a, n in USER_LABELS:
        lines.append("label    %04x %s" % (a, n))
    for va, n, target in g.vectors:
        lines.append("indirect %04x %s" % (va, n))
    lines += ["opcodes", "addresses", "ascii"] + list(more) + [""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def make_random(seed, outdir):
    rng = random.Random("random64k:%d" % seed)
    img = bytes(rng.randrange(256) for _ in range(0x10000))
    entries = sorted(rng.sample(range(0x10000), 32))
    with open(os.path.join(outdir, "random64k.bin"), "wb") as f:
        f.write(img)
    lines = ["; korvaten benchmark: 64 KB of random bytes, 32 entry points",
             "input    random64k.bin", "output   random64k.asm", "load     0000"]
    lines += ["entry    %04x" % e for e in entries]
    lines += ["opcodes", "addresses", "ascii", ""]
    with open(os.path.join(outdir, "random64k.ctl"), "w") as f:
        f.write("\n".join(lines))


def make_hints_worst_cases(outdir):
    slots = (bytes([0x7E, 0x00, 0x00]) * 0x5556)[:0x10000]
    text = (b"HELLO WORLD " * 0x1556)[:0x10000]
    for name, img, what in (("slots64k", slots, "64 KB of jmp 0x0000"),
                            ("text64k", text, "64 KB of one text over and over")):
        with open(os.path.join(outdir, name + ".bin"), "wb") as f:
            f.write(img)
        lines = ["; korvaten benchmark: %s, with the search for unreached code" % what,
                 "input    %s.bin" % name, "output   %s.asm" % name, "load     0000",
                 "entry    0000"]
        lines += ["indirect %04x" % v for v in range(0xFFD6, 0x10000, 2)]
        lines += ["hints    %s.hnt" % name, "ascii", ""]
        with open(os.path.join(outdir, name + ".ctl"), "w") as f:
            f.write("\n".join(lines))


# ---------------------------------------------------------------------------
# Checks
# ---------------------------------------------------------------------------


def decode_at(img, load, addr):
    """Decode with the generator's table; (Op, target or None) or None."""
    def byte(a):
        return img[(a - load) & 0xFFFF] if 0 <= ((a - load) & 0xFFFF) < len(img) else None
    b0 = byte(addr)
    op = DECODE.get(bytes([b0]))
    if op is None:
        b1 = byte((addr + 1) & 0xFFFF)
        if b1 is None:
            return None
        op = DECODE.get(bytes([b0, b1]))
        if op is None:
            return None
    n = op.size
    nxt = (addr + n) & 0xFFFF
    tgt = None
    if op.form in ("rel", "brdir", "bridx", "bridy"):
        off = byte((addr + n - 1) & 0xFFFF)
        tgt = (nxt + (off - 256 if off >= 128 else off)) & 0xFFFF
    elif op in (OP_JMP, OP_JSR):
        o = addr + len(op.code)
        tgt = (byte(o) << 8) | byte(o + 1)
    return op, tgt


def verify(g, img, name):
    """Trace from the reset entry and the vectors; check what is reached."""
    load = g.load
    size = len(img)
    starts = set()
    for sub in g.subs:
        for bl in sub.blocks:
            for ins in bl.body + [bl.term]:
                starts.add(ins.addr)
    code_bytes = sum(s.size for s in g.subs)
    reached = bytearray(0x10000)
    work = [g.subs[0].addr] + [t for _, _, t in g.vectors]
    seen = set()
    errors = 0
    while work:
        a = work.pop()
        if a in seen:
            continue
        seen.add(a)
        if a not in starts:
            print("  %s: target %04X is no instruction start" % (name, a))
            errors += 1
            continue
        while True:
            if reached[a]:
                break
            d = decode_at(img, load, a)
            if d is None:
                print("  %s: undecodable byte at %04X" % (name, a))
                errors += 1
                break
            op, tgt = d
            for k in range(op.size):
                reached[(a + k) & 0xFFFF] = 1
            if tgt is not None:
                work.append(tgt)
            a = (a + op.size) & 0xFFFF
            if op in (OP_BRA, OP_JMP, OP_RTS, OP_RTI):
                break
            if not 0 <= ((a - load) & 0xFFFF) < size:
                break
            if a not in starts:
                print("  %s: path runs off code at %04X" % (name, a))
                errors += 1
                break
    got = sum(reached)
    for db in g.datablocks:
        for k in range(len(db.data)):
            if reached[db.addr + k]:
                print("  %s: data block at %04X is reached" % (name, db.addr))
                errors += 1
                break
    return got, code_bytes, errors


OBJ_LINE = re.compile(r"^\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*\t(\S+)")


def objdump_check(path, g):
    """Compare every generated instruction with m68hc11-objdump's reading."""
    res = subprocess.run(["m68hc11-objdump", "-D", "-b", "binary", "-m", "m68hc11",
                          "--adjust-vma=0x%x" % g.load, path],
                         capture_output=True, text=True, check=True)
    found = {}
    order = []
    for line in res.stdout.splitlines():
        m = OBJ_LINE.match(line)
        if m:
            a = int(m.group(1), 16)
            found[a] = m.group(3)
            order.append(a)
    nxt = {}
    for i in range(len(order) - 1):
        nxt[order[i]] = order[i + 1]
    agree = mismatch = unsynced = 0
    shown = 0
    for sub in g.subs:
        for bl in sub.blocks:
            for ins in bl.body + [bl.term]:
                a = ins.addr
                if a not in found:
                    unsynced += 1
                    continue
                length = nxt.get(a, 0x10000) - a
                if found[a] == ins.op.mn and length == ins.size:
                    agree += 1
                else:
                    mismatch += 1
                    if shown < 10:
                        shown += 1
                        print("  objdump disagrees at %04X: %s (%d bytes) vs %s (%d bytes)"
                              % (a, found[a], length, ins.op.mn, ins.size))
    return agree, mismatch, unsynced


def check_encodings():
    """Every encoding of the table once, checked against objdump."""
    rng = random.Random(1)
    ops = all_ops()
    img = bytearray()
    expect = []
    for op in ops:
        ins = Ins(op, rng.randrange(256), 0x01)
        ins.addr = len(img)
        ins.target = ins.addr
        if op.form == "ext":
            ins.target = 0x1234
            ins.arg = 0x1234
        if op.form == "imm16":
            ins.arg = 0x1234
        expect.append((ins.addr, op))
        img += encode_ins(ins)
    with tempfile.NamedTemporaryFile(suffix=".bin", delete=False) as f:
        f.write(img)
        p = f.name
    try:
        res = subprocess.run(["m68hc11-objdump", "-D", "-b", "binary", "-m", "m68hc11", p],
                             capture_output=True, text=True, check=True)
    finally:
        os.unlink(p)
    found = {}
    for line in res.stdout.splitlines():
        m = OBJ_LINE.match(line)
        if m:
            found[int(m.group(1), 16)] = m.group(3)
    bad = 0
    for a, op in expect:
        if found.get(a) != op.mn:
            print("  encoding %s: objdump reads %s" % (op, found.get(a)))
            bad += 1
    print("encodings: %d checked against objdump, %d disagree" % (len(expect), bad))
    return bad


# ---------------------------------------------------------------------------


def main(argv):
    ap = argparse.ArgumentParser(description="Generate korvaten benchmark images.")
    ap.add_argument("outdir")
    ap.add_argument("--seed", type=int, default=DEFAULT_SEED)
    ap.add_argument("--verify", action="store_true")
    ap.add_argument("--objdump", action="store_true")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args(argv)
    os.makedirs(args.outdir, exist_ok=True)
    failed = 0
    if args.objdump:
        failed += check_encodings()
    for name, size in DENSE:
        g, img = make_dense(args.seed, name, size)
        path = os.path.join(args.outdir, name + ".bin")
        with open(path, "wb") as f:
            f.write(img)
        write_dense_ctl(os.path.join(args.outdir, name + ".ctl"), name, g)
        if name == "dense64k":
            # The same image with the commands korvaten --new writes for reading.
            with open(os.path.join(args.outdir, "starter64k.bin"), "wb") as f:
                f.write(img)
            write_dense_ctl(os.path.join(args.outdir, "starter64k.ctl"), "starter64k", g,
                            ["strings", "pointers", "xref"])
        ct = code_targets(g)
        dr = data_refs(g)
        ninstr = sum(len(b.body) + 1 for s in g.subs for b in s.blocks)
        code = sum(s.size for s in g.subs)
        labels = label_count(g)
        if not args.quiet:
            print("%-9s load %04X  %5d instructions  %5d code bytes (%4.1f%%)  "
                  "%4d subroutines  %4d code targets  %4d labels  %3d data blocks"
                  % (name, g.load, ninstr, code, 100.0 * code / size, len(g.subs),
                     len(ct), labels, len(g.datablocks)))
        if args.verify:
            got, want, errors = verify(g, img, name)
            print("  traced: %d of %d code bytes reached (%.2f%%), %d errors"
                  % (got, want, 100.0 * got / want, errors))
            failed += errors + (got != want)
        if args.objdump:
            agree, mismatch, unsynced = objdump_check(path, g)
            print("  objdump: %d instructions agree, %d disagree, %d not at an objdump "
                  "instruction start (after data)" % (agree, mismatch, unsynced))
            failed += mismatch
    make_random(args.seed, args.outdir)
    make_hints_worst_cases(args.outdir)
    if not args.quiet:
        print("random64k load 0000  65536 random bytes, 32 entry points")
        print("slots64k  load 0000  65536 bytes of jmp slots, HINTS")
        print("text64k   load 0000  65536 bytes of repeated text, HINTS")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
