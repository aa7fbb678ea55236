#!/usr/bin/env python3
"""Round trip: disassemble an image with korvaten in both dialects and show
that each form of the source gives back the image.

GNU form (the control file with "SYNTAX GNU" after its last line): the file's
header lists the commands that rebuild the image. They must be the commands
that docs/reassembly.md gives for this file; they are run as they stand
(m68hc11-as, m68hc11-ld and m68hc11-objcopy, found through PATH), must print
nothing, and the file they write must be the image, byte for byte. Nothing
of the source is changed on the way.

ASxxxx form (the control file as it is): there is no as6811 here (nor its
linker, aslink: the ASxxxx assemblers are not packaged), so the form is held
to what its assembler would make of it:
  * the ASxxxx rule (asxxxx_rule.py) of the CPU's assembler: no instruction
    line has an extended operand that as6811 (as6800, as6801) would shrink to
    direct mode, nor for as6801 one below 0x100 that it refuses;
  * the walk of the file (asxxxx_rule.py sizes every line from the opcode
    table) starts at the load address and covers the image, and every line
    encodes (asxxxx_rule.encode) to the image's bytes where it falls; the one
    documented exception is a last line that runs past the end of the image,
    which the ASxxxx form writes whole (its bytes inside the image must match);
  * every label has the value that the linked GNU form gives it (m68hc11-nm),
    and the two forms define the same names but for the GNU form's renames;
  * the console of its run is the GNU run's but for the lines that announce
    the renames; each name that the ASxxxx form renames (as6811 reads fewer
    names as registers) gets the GNU form's new name.
  * its header gives the commands that docs/reassembly.md gives for this file
    (the ASxxxx assembler of the job's CPU, aslink, srec_cat); the Intel HEX
    file that aslink would write is made from the lines' bytes, each where
    the walk puts it (past 0xFFFF from 0x0000 on), and the last command, the
    conversion, is run as it stands (srec_cat, found through PATH): it must
    print nothing and write the image (a record file of the image's form
    that loads its bytes).

A CPU line selects the table the runs and the ASxxxx check read: --opcodes
names the 68HC11's (KORVATEN.OP), and another CPU's table is the one beside
it (6800.op, 6801.op, 6301.op), as the program finds them in its data
directory; such a run gets the 68HC11's table as well, which its GNU form
reads.

The control file's ADDRESSES line, if any, is left out: the address column is
for reading only, and neither assembler reads a file that has it. So is its
SYNTAX line: the round trip chooses the dialect of each run itself.

A record file (S-records or Intel HEX, told apart as korvaten tells them) is
compared by its loaded bytes (records.py): the GNU form's header must rebuild
a record file of the same form that loads the same bytes at the same
addresses, and the lines of the ASxxxx form, each placed by its .org, must
cover exactly the loaded addresses and encode to their bytes. A WINDOW line
is applied to the image before either comparison.

Options of "run" for the third-party images: --records takes a control file
written for the image's raw twin to the record file (its INPUT names the
record file and its LOAD line is left out); --ihex converts the S-record
image to Intel HEX first (m68hc11-objcopy -I srec -O ihex); --line appends
a line to the control file.

Subcommands:
  run       both forms for one control file and image (an image NAME.hex is
            read as the golden tests write them: hex bytes, BB*COUNT, # comments),
            with the --line lines added at the end of the control file
  selftest  the checks on the bundled example with a fault put into each form:
            every fault must be found; and the commands document
            (docs/reassembly.md) must give, each on an indented line of its
            own, the commands that the example's two forms give, and those of
            gnu_commands() and asxxxx_commands() for its wrapped image at
            0xF800

Exit status: 0 passed, 1 failed, 77 a needed program is missing (skipped).
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asxxxx_rule  # noqa: E402
import records  # noqa: E402

SKIPPED = 77
BINUTILS = ("m68hc11-as", "m68hc11-ld", "m68hc11-objcopy", "m68hc11-nm")
# The table that a CPU line selects, by the CPU's name.
CPU_TABLES = {"6811": "KORVATEN.OP", "6800": "6800.op", "6802": "6800.op", "6808": "6800.op",
              "6801": "6801.op", "6803": "6801.op", "6301": "6301.op", "6303": "6301.op"}
HC11_TABLE = "KORVATEN.OP"
# The ASxxxx assembler that the ASxxxx form of a CPU is for, whose rule holds it.
CPU_ASSEMBLERS = {"KORVATEN.OP": "as6811", "6800.op": "as6800", "6801.op": "as6801", "6301.op": "as6801"}
RENAMED = re.compile(r"^     Renamed label (\S+) to (\S+) for (GNU as|as6811|as6801|as6800)\.$")
# The closing summary counts what each source holds: where GNU as cannot
# write an instruction (across the wrap) that form holds bytes instead.
SUMMARY = re.compile(r"^Code: \d+ bytes \(")
COMMAND = re.compile(r"^;      (m68hc11-.*)$")
ASXXXX_COMMAND = re.compile(r"^;      ((?:as68\d\d|aslink|srec_cat) .*)$")
# The ASxxxx assembler of each CPU's table.
ASXXXX_ASSEMBLERS = {"KORVATEN.OP": "as6811", "6800.op": "as6800", "6801.op": "as6801", "6301.op": "as6801"}
CONTINUED = re.compile(r"^;        (\S.*)$")


class Missing(Exception):
    """A program that the round trip needs is not installed."""


def environment(bindir):
    """The environment the commands run in: PATH led by bindir, if given."""
    env = dict(os.environ)
    if bindir:
        env["PATH"] = os.path.abspath(bindir) + os.pathsep + env.get("PATH", "")
    for tool in BINUTILS:
        if shutil.which(tool, path=env.get("PATH")) is None:
            raise Missing("%s not found (install binutils-m68hc1x)" % tool)
    if shutil.which("srec_cat", path=env.get("PATH")) is None:
        raise Missing("srec_cat not found (install srecord)")
    return env


def read_image(path):
    with open(path, "rb") as f:
        data = f.read()
    if not path.endswith(".hex"):
        return data
    image = bytearray()
    for line in data.decode("latin-1").splitlines():
        for word in line.split("#")[0].split():
            value, _, count = word.partition("*")
            image += bytes([int(value, 16)]) * (int(count) if count else 1)
    return bytes(image)


def parse_hex(token):
    """A control-file address: hexadecimal, the last four digits, other characters 0."""
    value = 0
    for c in token.upper()[-4:]:
        value = value * 16 + ("0123456789ABCDEF".index(c) if c in "0123456789ABCDEF" else 0)
    return value


class Job:
    """A control file, its image and the opcode table, as the two runs need them."""

    def __init__(self, control_path, image_path, opcodes_path, include_dir=None, as_records=False, file_data=None,
                 file_name=None, extra_lines=()):
        self.control_name = os.path.basename(control_path)
        self.title = os.path.splitext(self.control_name)[0].upper()
        with open(control_path, encoding="latin-1") as f:
            lines = f.read().splitlines() + list(extra_lines)
        # The image file as the runs get it, and what it loads.
        self.file = file_data if file_data is not None else read_image(image_path)
        self.image = self.file
        self.loaded = None
        self.start = None
        self.window = None
        self.hc11_opcodes = opcodes_path
        self.table_name = HC11_TABLE
        self.load = 0
        self.input_name = self.output_name = None
        self.lines = []
        self.left_out = []
        # The files the control file includes, nested ones too: (path as
        # found, path relative to the control file's directory).
        self.included = list(included_files(control_path, include_dir=include_dir))
        for line in lines:
            tokens = line.split()
            command = tokens[0].upper() if tokens else ""
            if command in ("ADDRESSES", "SYNTAX") or (as_records and command == "LOAD"):
                self.left_out.append(command)
                continue
            if as_records and command == "INPUT":
                line = "INPUT %s" % (file_name or os.path.basename(image_path))
            self.lines.append(line)
        # LOAD, WINDOW, INPUT, OUTPUT and CPU as the job reads them, the
        # included files' lines in place of their INCLUDE lines.
        for line in list(job_lines(control_path)) + list(extra_lines):
            tokens = line.split()
            command = tokens[0].upper() if tokens else ""
            if as_records and command == "LOAD":
                continue
            if as_records and command == "INPUT":
                tokens = ["INPUT", file_name or os.path.basename(image_path)]
            if command == "LOAD":
                self.load = parse_hex(tokens[1] if len(tokens) > 1 else "0")
            elif command == "WINDOW" and len(tokens) > 2:
                self.window = (int(tokens[1], 16), int(tokens[2], 16))
            elif command in ("INPUT", "OUTPUT") and len(tokens) > 1:
                setattr(self, command.lower() + "_name", tokens[1])
            elif command == "CPU" and len(tokens) > 1 and tokens[1] in CPU_TABLES:
                self.table_name = CPU_TABLES[tokens[1]]
        # the table of the job's CPU, beside the 68HC11's unless it is that one
        self.opcodes = opcodes_path if self.table_name == HC11_TABLE else \
            os.path.join(os.path.dirname(opcodes_path), self.table_name)
        self.assembler = CPU_ASSEMBLERS[self.table_name]
        if not self.input_name or not self.output_name:
            raise RuntimeError("%s names no INPUT or no OUTPUT" % control_path)
        self.form = records.form(self.file)
        if self.form:
            self.place_records()
        elif self.window:
            offset, size = self.window
            self.image = self.file[offset:offset + size]

    def place_records(self):
        """The loaded bytes of the record file, as korvaten places them."""
        loaded, start = records.read(self.file)
        def place(address):
            if not self.window:
                return address if address <= 0xFFFF else None
            offset, size = self.window
            return (self.load + address - offset) & 0xFFFF if offset <= address < offset + size else None
        self.loaded = {}
        for address, value in loaded.items():
            if place(address) is None and not self.window:
                raise RuntimeError("the record file loads 0x%X, above 0xFFFF" % address)
            if place(address) is not None:
                self.loaded[place(address)] = value
        self.segments = records.segments(self.loaded)
        placed = place(start) if start is not None else None
        self.start = placed if placed in self.loaded else None
        if self.segments:
            self.load = self.segments[0][0]
        elif not self.window:
            self.load = 0

    def control(self, extra=()):
        return "\n".join(self.lines + list(extra)) + "\n"

    def place_tables(self, directory):
        """The tables a run of the job reads, in its directory."""
        shutil.copyfile(self.opcodes, os.path.join(directory, self.table_name))
        if self.table_name != HC11_TABLE:
            shutil.copyfile(self.hc11_opcodes, os.path.join(directory, HC11_TABLE))

    @property
    def wraps(self):
        return self.load + len(self.image) > 0x10000


def job_lines(control_path):
    """The lines of the control file, each INCLUDE line replaced by the lines
    of the file it names, beside the file that includes it."""
    with open(control_path, encoding="latin-1") as f:
        for line in f.read().splitlines():
            tokens = line.split()
            if len(tokens) > 1 and tokens[0].upper() == "INCLUDE":
                beside = os.path.join(os.path.dirname(os.path.abspath(control_path)), tokens[1])
                # One found among the installed files names no file of the job.
                if os.path.exists(beside):
                    yield from job_lines(beside)
            else:
                yield line


def included_files(control_path, top=None, include_dir=None):
    """The files that INCLUDE lines of the control file name, beside the file
    that includes them (else in include_dir, as the program looks in its data
    directory: placed beside the control file), and the files they include in
    turn."""
    top = top or os.path.dirname(os.path.abspath(control_path))
    with open(control_path, encoding="latin-1") as f:
        for line in f:
            tokens = line.split()
            if len(tokens) > 1 and tokens[0].upper() == "INCLUDE":
                found = os.path.join(os.path.dirname(os.path.abspath(control_path)), tokens[1])
                relative = os.path.relpath(found, top)
                if not os.path.exists(found) and include_dir and \
                        os.path.exists(os.path.join(include_dir, tokens[1])):
                    found = os.path.join(include_dir, tokens[1])
                    relative = tokens[1]
                yield found, relative
                yield from included_files(found, top, include_dir)


class Run:
    """One run of korvaten in a directory of its own."""

    def __init__(self, tool, job, directory, extra=(), timeout=120):
        os.makedirs(directory, exist_ok=True)
        self.directory = directory
        with open(os.path.join(directory, job.control_name), "w", encoding="latin-1") as f:
            f.write(job.control(extra))
        with open(os.path.join(directory, job.input_name), "wb") as f:
            f.write(job.file)
        job.place_tables(directory)
        for found, relative in job.included:
            os.makedirs(os.path.dirname(os.path.join(directory, relative)), exist_ok=True)
            shutil.copyfile(found, os.path.join(directory, relative))
        done = subprocess.run([tool, job.control_name], cwd=directory, capture_output=True,
                              timeout=timeout)
        self.status = done.returncode
        self.console = done.stdout.decode("latin-1")
        self.output_path = os.path.join(directory, job.output_name)
        self.text = None
        if os.path.isfile(self.output_path):
            with open(self.output_path, encoding="latin-1") as f:
                self.text = f.read()

    def complete(self):
        return self.status == 0 and self.console.rstrip().endswith("Disassembly Complete") and \
            self.text is not None


class Report:
    def __init__(self, title):
        self.title = title
        self.notes = []
        self.failures = []          # (kind, text)
        self.texts = {}             # "asxxxx", "gnu": the two source files as written
        self.gnu_bytes = None       # bytes the GNU form gave back, when all came back
        self.asxxxx_lines = None    # lines of the ASxxxx form that encode to the image
        self.labels = None          # labels whose values agree in both forms
        self.asxxxx_pieces = []     # (address, bytes) of each line of the ASxxxx form
        self.asxxxx_rebuilt = False  # its conversion command gave back the image

    def note(self, text):
        self.notes.append(text)

    def fail(self, kind, text):
        self.failures.append((kind, text))

    def lines(self):
        out = list(self.notes)
        if self.gnu_bytes is not None:
            out.append("%s: GNU form: %d of %d bytes back through GNU as" % (
                self.title, self.gnu_bytes, self.gnu_bytes))
        if self.asxxxx_lines is not None:
            out.append("%s: ASxxxx form: %d lines encode to the image, %d labels agree with "
                       "the GNU form" % (self.title, self.asxxxx_lines, self.labels or 0))
        if self.asxxxx_rebuilt:
            out.append("%s: ASxxxx form: its header's conversion of the lines' Intel HEX gives back "
                       "the image" % self.title)
        out += ["FAILED [%s]: %s" % f for f in self.failures]
        out.append("PASSED" if not self.failures else "FAILED")
        return out


# ---------------------------------------------------------------------------
# The GNU form

def gnu_commands(source, load, wraps):
    """The documented commands that rebuild the image from the GNU form `source`."""
    stem = os.path.splitext(source)[0]
    at = "0x%04X" % load
    wrap_link = " --section-start .wrap=0x0000" if wraps else ""
    wrap_copy = " --change-section-lma .wrap+0x10000" if wraps else ""
    return ["m68hc11-as -o %s.o %s" % (stem, source),
            "m68hc11-ld -e %s --section-start .image=%s%s -o %s.elf %s.o" % (
                at, at, wrap_link, stem, stem),
            "m68hc11-objcopy -O binary%s %s.elf %s.rebuilt.bin" % (wrap_copy, stem, stem)]


def gnu_record_commands(source, job):
    """The commands that rebuild a record file from the GNU form `source`."""
    stem = os.path.splitext(source)[0]
    entry = job.start if job.start is not None else job.load
    starts = ["--section-start %s=0x%04X" % (".image" if i == 0 else ".image%d" % (i + 1), first)
              for i, (first, _) in enumerate(job.segments)] or ["--section-start .image=0x%04X" % job.load]
    srec = job.form == "srec"
    return ["m68hc11-as -o %s.o %s" % (stem, source),
            "m68hc11-ld -e 0x%04X %s -o %s.elf %s.o" % (entry, " ".join(starts), stem, stem),
            "m68hc11-objcopy -O %s %s.elf %s.rebuilt.%s" % ("srec" if srec else "ihex", stem, stem,
                                                          "s19" if srec else "hex")]


def header_commands(text, pattern=COMMAND):
    """The header's commands, each continued over the lines that follow one
    ending in a backslash."""
    commands = []
    for line in text.splitlines():
        command, continued = pattern.match(line), CONTINUED.match(line)
        if command:
            commands.append(command.group(1))
        elif continued and commands and commands[-1].endswith(" \\"):
            commands[-1] = commands[-1][:-1] + continued.group(1)
    return commands


def first_differences(image, rebuilt, load, count=5):
    found = [i for i in range(min(len(image), len(rebuilt))) if image[i] != rebuilt[i]]
    return ", ".join("0x%04X (image %02X, rebuilt %02X)" % ((load + i) & 0xFFFF, image[i], rebuilt[i])
                     for i in found[:count])


def check_gnu(job, run, env, report):
    """Runs the header's commands; returns {symbol: value} of the linked form, or None."""
    source = os.path.basename(run.output_path)
    commands = header_commands(run.text)
    want = gnu_record_commands(source, job) if job.loaded is not None else \
        gnu_commands(source, job.load, job.wraps)
    if commands != want:
        report.fail("gnu-commands", "the GNU form's header gives the commands\n    %s\n"
                                    "  the documented ones are\n    %s" % (
            "\n    ".join(commands) or "(none)", "\n    ".join(want)))
        return None
    for command in commands:
        done = subprocess.run(shlex.split(command), cwd=run.directory, env=env,
                              capture_output=True, text=True)
        if done.returncode != 0 or done.stdout or done.stderr:
            report.fail("gnu-run", "%s: exit status %d\n%s" % (command, done.returncode,
                                                    (done.stdout + done.stderr).rstrip()))
            return None
    stem = os.path.splitext(source)[0]
    if job.loaded is not None:
        rebuilt_name = commands[-1].split()[-1]
        with open(os.path.join(run.directory, rebuilt_name), "rb") as f:
            rebuilt_file = f.read()
        if records.form(rebuilt_file) != job.form:
            report.fail("gnu-bytes", "%s is not a record file of the image's form" % rebuilt_name)
            return None
        rebuilt = records.read(rebuilt_file)[0]
        found = records.differences(job.loaded, rebuilt)
        if found:
            report.fail("gnu-bytes", "%s loads %d bytes, the image %d; they differ at %s (image, rebuilt)" % (
                rebuilt_name, len(rebuilt), len(job.loaded), found))
            return None
        report.gnu_bytes = len(rebuilt)
        return symbol_values(run.directory, stem, env)
    with open(os.path.join(run.directory, stem + ".rebuilt.bin"), "rb") as f:
        rebuilt = f.read()
    if rebuilt != job.image:
        report.fail("gnu-bytes", "the GNU form gives back %d bytes, the image has %d; they "
                                 "differ at %s" % (
            len(rebuilt), len(job.image), first_differences(job.image, rebuilt, job.load) or
            "no common address"))
        return None
    report.gnu_bytes = len(rebuilt)
    return symbol_values(run.directory, stem, env)


def symbol_values(directory, stem, env):
    """The names the object defines, with their values in the linked image."""
    def nm(name):
        done = subprocess.run(["m68hc11-nm", "--defined-only", name], cwd=directory, env=env,
                              capture_output=True, text=True, check=True)
        values = {}
        for line in done.stdout.splitlines():
            fields = line.split()
            if len(fields) == 3:
                values[fields[2]] = int(fields[0], 16) & 0xFFFF
        return values
    linked = nm(stem + ".elf")
    return {name: linked[name] for name in nm(stem + ".o")}


# ---------------------------------------------------------------------------
# The ASxxxx form

def asxxxx_commands(source, load, size, form=None, assembler="as6811"):
    """The documented commands that rebuild the image from the ASxxxx form
    `source`: a raw image of `size` bytes from `load` on, or a record file of
    the form `form` ("srec", "ihex")."""
    stem = os.path.splitext(source)[0]
    hex_file = "%s.ihx -Intel" % stem
    if form:
        convert = "srec_cat %s -o %s.rebuilt.%s" % (hex_file, stem, "s19 -Motorola" if form == "srec" else "hex -Intel")
    else:
        def at(value):
            return "0x10000" if value > 0xFFFF else "0x%04X" % value
        end = load + min(size, 0x10000)
        if end <= 0x10000:
            parts = " -crop 0x%04X %s%s" % (load, at(end), " -offset -0x%04X" % load if load else "")
        else:
            parts = " -crop 0x%04X 0x10000 -offset -0x%04X %s -crop 0x0000 %s -offset %s" % (
                load, load, hex_file, at(end - 0x10000), at(0x10000 - load))
        options = (" -disable-sequence-warnings" if end >= 0x10000 else "") + \
            (" -redundant-bytes=ignore" if size >= 0x10000 else "")
        convert = "srec_cat%s %s%s -o %s.rebuilt.bin -Binary" % (options, hex_file, parts, stem)
    return ["%s -o %s" % (assembler, source), "aslink -i %s.rel" % stem, convert]


def intel_hex(pieces):
    """The Intel HEX file of (address, bytes) pieces in the order given, each
    byte at its address modulo 64 KB, as the linker writes 16-bit addresses."""
    lines = []
    def record(address, data):
        fields = bytes([len(data), address >> 8, address & 0xFF, 0]) + bytes(data)
        lines.append(":%s%02X" % (fields.hex().upper(), -sum(fields) & 0xFF))
    run_start, run = None, []
    for address, data in pieces:
        for i, value in enumerate(data):
            where = (address + i) & 0xFFFF
            if run and (run_start + len(run) != where or len(run) == 16):
                record(run_start, run)
                run = []
            if not run:
                run_start = where
            run.append(value)
    if run:
        record(run_start, run)
    return "\n".join(lines + [":00000001FF"]) + "\n"


def check_asxxxx_rebuild(job, run, text, pieces, env, report):
    """The ASxxxx form's header gives the documented commands; the conversion
    of the Intel HEX that its lines make gives back the image."""
    source = os.path.basename(run.output_path)
    commands = header_commands(text, ASXXXX_COMMAND)
    want = asxxxx_commands(source, job.load, len(job.image), job.form if job.loaded is not None else None,
                           ASXXXX_ASSEMBLERS[job.table_name])
    if commands != want:
        report.fail("asxxxx-commands", "the ASxxxx form's header gives the commands\n    %s\n"
                                       "  the documented ones are\n    %s" % (
            "\n    ".join(commands) or "(none)", "\n    ".join(want)))
        return
    stem = os.path.splitext(source)[0]
    with open(os.path.join(run.directory, stem + ".ihx"), "w") as f:
        f.write(intel_hex(pieces))
    done = subprocess.run(shlex.split(commands[-1]), cwd=run.directory, env=env, capture_output=True, text=True)
    if done.returncode != 0 or done.stdout or done.stderr:
        report.fail("asxxxx-run", "%s: exit status %d\n%s" % (commands[-1], done.returncode,
                                                               (done.stdout + done.stderr).rstrip()))
        return
    rebuilt_name = shlex.split(commands[-1])[-2]
    with open(os.path.join(run.directory, rebuilt_name), "rb") as f:
        rebuilt = f.read()
    if job.loaded is not None:
        found = records.differences(job.loaded, records.read(rebuilt)[0]) if records.form(rebuilt) == job.form \
            else "not a record file of the image's form"
        if found:
            report.fail("asxxxx-bytes", "%s from the ASxxxx form: %s" % (rebuilt_name, found))
            return
    elif rebuilt != job.image[:0x10000]:
        report.fail("asxxxx-bytes", "%s from the ASxxxx form has %d bytes, the image %d; they differ at %s" % (
            rebuilt_name, len(rebuilt), len(job.image), first_differences(job.image, rebuilt, job.load) or
            "no common address"))
        return
    report.asxxxx_rebuilt = True


def check_asxxxx(job, text, table, report):
    """The ASxxxx form against the image; returns the walk's {name: value}, or None."""
    try:
        result = asxxxx_rule.check(text, table, job.assembler)
    except ValueError as error:
        report.fail("asxxxx-read", "the ASxxxx check cannot read the ASxxxx form: %s" % error)
        return None
    for violation in result.violations:
        report.fail("asxxxx-rule", "ASxxxx rule: %s" % violation)
    statements = result.statements
    if job.loaded is not None:
        return check_asxxxx_records(job, result, table, report)
    end = job.load + len(job.image)
    first = statements[0].address if statements else end
    last = statements[-1].address + statements[-1].size if statements else end
    if first != job.load or last < end or (last > end and statements[-1].address >= end):
        report.fail("asxxxx-cover", "the ASxxxx form's lines cover 0x%X to 0x%X, the image "
                                    "0x%X to 0x%X" % (
            first, last, job.load, end))
        return None
    if last > end:
        report.note("the ASxxxx form's last line runs %d byte(s) past the end of the image "
                    "(written whole)" % (last - end))
    wrong = 0
    for s in statements:
        try:
            made = asxxxx_rule.encode(s, result.values, table)
        except (ValueError, KeyError) as error:
            report.fail("asxxxx-bytes", "line %d: %s (%s)" % (s.number, error, s.text.strip()))
            wrong += 1
            continue
        report.asxxxx_pieces.append((s.address, made))
        offset = s.address - job.load
        inside = job.image[offset:offset + len(made)]
        if len(made) != s.size or made[:len(inside)] != inside:
            report.fail("asxxxx-bytes", "line %d at 0x%04X encodes to %s, the image holds %s: %s" % (
                s.number, s.address & 0xFFFF, made.hex(" ").upper(), inside.hex(" ").upper(),
                s.text.strip()))
            wrong += 1
        if wrong >= 10:
            report.fail("asxxxx-bytes", "... (the first ten lines that differ)")
            break
    if not wrong:
        report.asxxxx_lines = len(statements)
    return result.values


def check_asxxxx_records(job, result, table, report):
    """The ASxxxx form of a record file: its lines, each where its .org puts
    it, cover every loaded address once and no other, with its bytes."""
    covered = set()
    wrong = 0
    for s in result.statements:
        try:
            made = asxxxx_rule.encode(s, result.values, table)
        except (ValueError, KeyError) as error:
            report.fail("asxxxx-bytes", "line %d: %s (%s)" % (s.number, error, s.text.strip()))
            wrong += 1
            continue
        report.asxxxx_pieces.append((s.address, made))
        addresses = [(s.address + i) & 0xFFFF for i in range(len(made))]
        outside = [a for a in addresses if a not in job.loaded or a in covered]
        inside = bytes(job.loaded.get(a, 0) for a in addresses)
        if outside or len(made) != s.size or made != inside:
            report.fail("asxxxx-bytes", "line %d at 0x%04X encodes to %s, the records hold %s%s: %s" % (
                s.number, s.address & 0xFFFF, made.hex(" ").upper(), inside.hex(" ").upper(),
                " (0x%04X not loaded or written twice)" % outside[0] if outside else "", s.text.strip()))
            wrong += 1
        covered.update(addresses)
        if wrong >= 10:
            report.fail("asxxxx-bytes", "... (the first ten lines that differ)")
            break
    missing = sorted(set(job.loaded) - covered)
    if missing and wrong < 10:
        report.fail("asxxxx-cover", "the ASxxxx form has no line for %d loaded addresses, the first 0x%04X" % (
            len(missing), missing[0]))
    elif not wrong:
        report.asxxxx_lines = len(result.statements)
    return result.values


def compare_labels(asxxxx_values, gnu_values, renames, report):
    shown = {new: old for old, new in renames.items()}
    agree = 0
    for name, value in sorted(asxxxx_values.items()):
        gnu = renames.get(name, name)
        if gnu not in gnu_values:
            report.fail("labels", "%s is defined in the ASxxxx form only" % name)
        elif gnu_values[gnu] != value:
            report.fail("labels", "%s is 0x%04X in the ASxxxx form, %s 0x%04X in the GNU form" % (
                name, value, gnu, gnu_values[gnu]))
        else:
            agree += 1
    for gnu in sorted(set(gnu_values) - {renames.get(n, n) for n in asxxxx_values}):
        report.fail("labels", "%s is defined in the GNU form only" % shown.get(gnu, gnu))
    report.labels = agree


def renames_of(console):
    return dict(m.group(1, 2) for m in map(RENAMED.match, console.splitlines()) if m)


def without_renames(console):
    return "".join(line for line in console.splitlines(True)
                   if not RENAMED.match(line.rstrip("\n")) and not SUMMARY.match(line))


# ---------------------------------------------------------------------------
# Both forms

def round_trip(tool, job, work, env, table, timeout=120, asxxxx_text=None, gnu_text=None):
    """Both forms of the job. asxxxx_text and gnu_text stand in for what korvaten
    wrote, for the self-test."""
    report = Report(job.title)
    if "ADDRESSES" in job.left_out:
        report.note("the ADDRESSES line is left out: the address column is for reading only")
    if "SYNTAX" in job.left_out:
        report.note("the SYNTAX line is left out: the round trip writes both forms")
    asxxxx = Run(tool, job, os.path.join(work, "asxxxx"), timeout=timeout)
    gnu = Run(tool, job, os.path.join(work, "gnu"), ["SYNTAX GNU"], timeout=timeout)
    for name, run in (("ASxxxx", asxxxx), ("GNU", gnu)):
        if not run.complete():
            report.fail("korvaten", "the %s run ended with exit status %d, its console ends:\n%s" % (
                name, run.status, "\n".join(run.console.rstrip().splitlines()[-5:])))
    if report.failures:
        return report
    if gnu_text is not None:
        gnu.text = gnu_text
        with open(gnu.output_path, "w", encoding="latin-1") as f:
            f.write(gnu_text)
    if asxxxx_text is not None:
        asxxxx.text = asxxxx_text
    report.texts = {"asxxxx": asxxxx.text, "gnu": gnu.text}
    renames = renames_of(gnu.console)
    for old, new in sorted(renames.items()):
        report.note("GNU form: %s renamed to %s" % (old, new))
    # as6811 reads fewer names as registers; those it does get the GNU form's new names.
    for old, new in sorted(renames_of(asxxxx.console).items()):
        report.note("ASxxxx form: %s renamed to %s" % (old, new))
        if renames.get(old) != new:
            report.fail("console", "the ASxxxx form renames %s to %s, the GNU form to %s" % (
                old, new, renames.get(old)))
    if without_renames(gnu.console) != without_renames(asxxxx.console):
        report.fail("console", "the consoles of the two runs differ in more than the renames")
    gnu_values = check_gnu(job, gnu, env, report)
    asxxxx_values = check_asxxxx(job, asxxxx.text, table, report)
    if report.asxxxx_lines is not None:
        check_asxxxx_rebuild(job, asxxxx, asxxxx.text, report.asxxxx_pieces, env, report)
    if gnu_values is not None and asxxxx_values is not None:
        compare_labels(asxxxx_values, gnu_values, renames, report)
    return report


def command_run(args):
    env = environment(args.bindir)
    file_data = file_name = None
    if args.ihex:
        # The Intel HEX twin of the S-record image, made as a user would.
        file_name = os.path.splitext(os.path.basename(args.image))[0] + ".HEX"
        done = subprocess.run(["m68hc11-objcopy", "-I", "srec", "-O", "ihex", args.image, "/dev/stdout"],
                              env=env, capture_output=True, check=True)
        file_data = done.stdout
    job = Job(args.control, args.image, args.opcodes, args.include_dir, as_records=args.records,
              file_data=file_data, file_name=file_name, extra_lines=args.line)
    table = asxxxx_rule.OpcodeTable(job.opcodes)
    work = args.keep or tempfile.mkdtemp(prefix="korvaten-roundtrip-")
    try:
        report = round_trip(os.path.abspath(args.tool), job, work, env, table, args.timeout)
    finally:
        if args.keep:
            print("work files kept in " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("\n".join(report.lines()))
    return 1 if report.failures else 0


# ---------------------------------------------------------------------------
# The checks on faults put into the bundled example

def faults(asxxxx, gnu):
    """(what the fault is, ASxxxx text or None, GNU text or None): one fault each."""
    def once(text, old, new):
        if text.count(old) < 1:
            raise RuntimeError("the example's output has no %r any more" % old)
        return text.replace(old, new, 1)
    return [
        ("an immediate operand changed in the GNU form", None,
         once(gnu, "\tldaa\t#0x01\n", "\tldaa\t#0x02\n")),
        ("a command of the GNU form's header changed", None,
         once(gnu, "m68hc11-as -o", "m68hc11-as --short-branches -o")),
        ("a renamed label of the GNU form under its old name", None,
         once(gnu, "\tsts\t*SP_\n", "\tsts\t*SP\n")),
        ("a text of the GNU form quoted the ASxxxx way", None,
         once(gnu, '.ascii\t"DMFCGRTLH?"', ".ascii\t'DMFCGRTLH?'")),
        ("an immediate operand changed in the ASxxxx form",
         once(asxxxx, "\tldaa\t#0x01\n", "\tldaa\t#0x02\n"), None),
        ("a line of the ASxxxx form dropped",
         once(asxxxx, "\tbra\tSETUP\n", ""), None),
        ("a label of the ASxxxx form a line late",
         once(asxxxx, "SETUP:\tldaa\t#0x01\n\t", "\tldaa\t#0x01\nSETUP:\t"), None),
        ("a command of the ASxxxx form's header changed",
         once(asxxxx, "aslink -i monitor11.rel", "aslink -s monitor11.rel"), None),
        ("the ASxxxx form's conversion cropped short",
         once(asxxxx, "-crop 0xE000 0x10000", "-crop 0xE000 0xFFFF"), None),
        # ASxxxx takes any delimiter; "..." is as good as '...' there.
        ("a text of the ASxxxx form holding its own delimiter",
         once(asxxxx, ".ascii\t'DMFCGRTLH?'", ".ascii\t'DMFC'GRTLH?'"), None),
        ("a kept-bytes line of the ASxxxx form written as its instruction",
         once(asxxxx, "\t.byte\t0xFC,0x00,0x4C\t\t; ldd\tSP\n", "\tldd\tSP\n"), None),
    ]


def command_selftest(args):
    env = environment(args.bindir)
    job = Job(args.control, args.image, args.opcodes)
    table = asxxxx_rule.OpcodeTable(args.opcodes)
    tool = os.path.abspath(args.tool)
    failures = 0
    work = tempfile.mkdtemp(prefix="korvaten-roundtrip-")
    try:
        clean = round_trip(tool, job, os.path.join(work, "clean"), env, table)
        if clean.failures:
            print("\n".join(clean.lines()))
            return 1
        asxxxx = Run(tool, job, os.path.join(work, "texts", "asxxxx")).text
        gnu = Run(tool, job, os.path.join(work, "texts", "gnu"), ["SYNTAX GNU"]).text
        for number, (title, asxxxx_text, gnu_text) in enumerate(faults(asxxxx, gnu)):
            report = round_trip(tool, job, os.path.join(work, "fault-%d" % number), env, table,
                                asxxxx_text=asxxxx_text, gnu_text=gnu_text)
            found = "[%s] %s" % (report.failures[0][0], report.failures[0][1].splitlines()[0]) \
                if report.failures else None
            print("%s: %s" % (title, "found: " + found if found else "NOT FOUND"))
            failures += found is None
        with open(args.commands_doc, encoding="utf-8") as f:
            document = f.read()
        # the example's commands in both forms, and those of the document's
        # wrapped image at 0xF800 (4 KB)
        for command in header_commands(gnu) + gnu_commands("wrap.asm", 0xF800, True) + \
                header_commands(asxxxx, ASXXXX_COMMAND) + asxxxx_commands("wrap.asm", 0xF800, 0x1000):
            if "    " + command + "\n" not in document:
                print("%s does not give the command: %s" % (args.commands_doc, command))
                failures += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PASSED" if not failures else "FAILED")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    for name, text in (("run", "both forms for one control file and image"),
                       ("selftest", "the checks on faults put into the bundled example")):
        p = sub.add_parser(name, help=text)
        p.add_argument("--tool", required=True, help="the korvaten executable")
        p.add_argument("--opcodes", required=True,
                       help="KORVATEN.OP; the other CPUs' tables are read beside it")
        p.add_argument("--control", required=True, help="control file")
        p.add_argument("--image", required=True, help="the image it names (raw, or NAME.hex)")
        p.add_argument("--bindir", help="folder of the m68hc11 binutils, ahead of PATH")
        if name == "run":
            p.add_argument("--include-dir",
                           help="where included files not beside their includer are (the "
                                "snippets installed with the program)")
            p.add_argument("--keep", help="work in this folder and keep it")
            p.add_argument("--records", action="store_true",
                           help="the image is a record file: INPUT names it, LOAD is left out")
            p.add_argument("--ihex", action="store_true",
                           help="convert the S-record image to Intel HEX first")
            p.add_argument("--line", action="append", default=[],
                           help="a line to append to the control file")
            p.add_argument("--timeout", type=float, default=120)
        else:
            p.add_argument("--commands-doc", required=True,
                           help="the document that gives the rebuild commands (docs/reassembly.md)")
    args = parser.parse_args()
    try:
        return {"run": command_run, "selftest": command_selftest}[args.command](args)
    except Missing as missing:
        print("skipped: %s" % missing)
        return SKIPPED
    except (RuntimeError, subprocess.TimeoutExpired, subprocess.CalledProcessError, OSError,
            asxxxx_rule.TableError) as error:
        print("FAILED: %s" % error)
        return 1


if __name__ == "__main__":
    sys.exit(main())
