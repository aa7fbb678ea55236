#!/usr/bin/env python3
"""The report page, as a real browser sees it.

Runs korvaten on a job with a REPORT line, loads the page in headless
Chromium and checks what it rendered:
  - the DOM (--dump-dom): every href="#..." has its anchor; the listing's
    text is the source file's text, and the address column has a line for
    each of its lines; the map has a cell of every kind its legend names,
    and of every kind the job is expected to produce, and its cells fill
    the map's width; the call graph has its nodes, each a link;
  - the figures: every figure of the summary and the legend equals the
    console's (its closing summary, the counts of the control file's lines,
    the hints found);
  - a screenshot (--screenshot): the colour of every kind in the legend is
    on the page in more pixels than its legend swatch holds, so the map
    was drawn.

  check_report.py --korvaten BIN --chromium BIN --work DIR --control NAME
                  --file PATH... [--line TEXT...] --kinds code,text,...
                  [--screenshot PNG]

The files are copied into DIR (a fresh directory); the lines are appended to
the control file NAME there. --screenshot keeps the screenshot at PNG.
"""
import argparse
import html.parser
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

KINDS = {
    "code": (0, (0x2E, 0x7D, 0x32)),
    "text": (1, (0xF9, 0xA8, 0x25)),
    "data": (2, (0x15, 0x65, 0xC0)),
    "table": (3, (0x8E, 0x24, 0xAA)),
    "hint": (4, (0xE5, 0x39, 0x35)),
    "fill": (5, (0x6D, 0x4C, 0x41)),
    "notloaded": (6, (0xCF, 0xCF, 0xCF)),
}
SWATCH_PIXELS = 12 * 12


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = set()
        self.hrefs = []
        self.listing = None  # text, once the listing starts
        self.depth = 0       # of elements open inside the listing
        self.column = None   # the address column's text
        self.svg = None      # the id of the svg being read
        self.svg_width = {}
        self.map_rects = []  # (x, y, width) of the scaled map's cells
        self.scaled_unloaded = 0  # its cells of addresses not loaded
        self.map_kinds = set()
        self.figure = None   # the data-f name being read
        self.figures = {}
        self.legend = None
        self.legend_text = {}
        self.entry_html = ""
        self.legend_kinds = set()
        self.graph_nodes = 0
        self.graph_layers = 0
        self.in_layer = False
        self.graph_links = 0
        self.in_graph_link = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            if a["id"] in self.ids:
                raise SystemExit(f"FAIL: id {a['id']} twice")
            self.ids.add(a["id"])
        if a.get("href", "").startswith("#"):
            self.hrefs.append(a["href"][1:])
        if self.listing is not None and self.depth >= 0:
            self.depth += 1
        if tag == "pre" and a.get("id") == "src":
            self.listing = ""
            self.depth = 0
        if tag == "pre" and a.get("class") == "adr":
            self.column = ""
        if "data-f" in a:
            self.figure = a["data-f"]
            self.figures[self.figure] = ""
        if tag == "svg":
            self.svg = a.get("id")
            self.svg_width[self.svg] = int(a["width"])
        if tag == "li" and "data-kind" in a:
            self.legend_kinds.add(int(a["data-kind"]))
            self.legend = int(a["data-kind"])
            self.legend_text[self.legend] = ""
        if self.svg in ("mapsvg", "map64svg") and tag == "rect":
            m = re.fullmatch(r"k(\d)", a.get("class", ""))
            if m:
                self.map_kinds.add(int(m.group(1)))
            if self.svg == "mapsvg":
                self.map_rects.append((int(a["x"]), int(a["y"]), int(a["width"])))
                if m and int(m.group(1)) == KINDS["notloaded"][0]:
                    self.scaled_unloaded += 1
        if self.svg == "graphsvg":
            if tag == "text" and a.get("class") == "layer":
                self.graph_layers += 1
            if tag == "a":
                self.in_graph_link = True
                self.graph_links += 1
            if tag == "rect" and self.in_graph_link:
                self.graph_nodes += 1

    def handle_endtag(self, tag):
        if self.listing is not None and self.depth >= 0:
            if tag == "pre" and self.depth == 0:
                self.depth = -1
            else:
                self.depth -= 1
        if tag == "svg":
            self.svg = None
        if tag == "a":
            self.in_graph_link = False
        if tag in ("td", "span", "p"):
            self.figure = None
        if tag == "li":
            self.legend = None
        if tag == "pre" and self.column is not None and not isinstance(self.column, list):
            self.column = self.column.split("\n")

    def handle_data(self, data):
        if self.listing is not None and self.depth >= 0:
            self.listing += data
        if isinstance(self.column, str):
            self.column += data
        if self.figure is not None:
            self.figures[self.figure] += data
        if self.legend is not None:
            self.legend_text[self.legend] += data


def png_pixels(path):
    """The RGB(A) rows of an 8-bit PNG, unfiltered: (width, height, channels, rows)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("FAIL: the screenshot is no PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise SystemExit(f"FAIL: a PNG form this check does not read ({depth}, {colour}, {interlace})")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + left) & 0xFF
            elif filt == 2:
                line[i] = (line[i] + up) & 0xFF
            elif filt == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif filt == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def colour_counts(path, colours):
    width, _, channels, rows = png_pixels(path)
    wanted = {bytes(c): 0 for c in colours}
    for row in rows:
        for x in range(width):
            px = row[x * channels:x * channels + 3]
            if px in wanted:
                wanted[px] += 1
    return {tuple(k): v for k, v in wanted.items()}


def chromium(binary, *arguments, timeout=60):
    import tempfile
    with tempfile.TemporaryDirectory() as profile:
        command = [binary, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                   "--hide-scrollbars", "--force-device-scale-factor=1", *arguments]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        return subprocess.run(command, capture_output=True, timeout=timeout, check=True).stdout


CONSOLE_COUNTS = {"given": "Entry Points", "defined": "Labels Defined", "jumptables": "Jump Tables",
                  "wordtables": "Word Tables", "dataranges": "Data Ranges", "codestarts": "Code Starts",
                  "comments": "Comments"}


def console_figures(console):
    """The figures the console gives, by the names the page's data-f gives them."""
    figures = {}
    closing = re.search(r"^(Code: (\d+) bytes \([\d.]+ %\), text: (\d+) bytes, data: (\d+) bytes, "
                        r"table words: (\d+); (\d+) labels?\.)$", console, re.M)
    if not closing:
        raise SystemExit("FAIL: no closing summary on the console")
    figures["closing"] = closing.group(1)
    for name, group in (("code", 2), ("text", 3), ("data", 4), ("tablewords", 5), ("labels", 6)):
        figures[name] = closing.group(group)
    for name, words in CONSOLE_COUNTS.items():
        m = re.search(r"^        (\d+) " + words + r":? ?$", console, re.M)
        figures[name] = m.group(1) if m else "0"
    hints = re.search(r"^(Hints found: .*)$", console, re.M)
    if hints:
        figures["hints"] = hints.group(1)
    return figures


def compare_figures(page, console, failures):
    expected = console_figures(console)
    for name, value in expected.items():
        if page.figures.get(name) != value:
            failures.append(f"figure {name}: the page says {page.figures.get(name)!r}, the console {value!r}")
    legend = {0: ("code", "bytes"), 1: ("text", "bytes"), 2: ("data", "bytes"), 3: ("tablewords", "words")}
    for kind, (name, unit) in legend.items():
        shown = page.legend_text.get(kind)
        want = f"{expected[name]} {unit}" if expected[name] != "0" else None
        if (shown and shown.split(": ")[-1]) != want:
            failures.append(f"legend {name}: {shown!r}, the console {want!r}")
    # An entry point shows its address, then its name where it has one.
    doubled = re.search(r">([0-9A-F]{4}) \1<", page.entry_html)
    if doubled:
        failures.append(f"an entry point shows its address for its name: {doubled.group(0)}")
    # The entry points include the code the vectors point to.
    indirect = len(re.findall(r"^   \[0x[0-9A-F]{4}\] -> ", console, re.M))
    entries = int(page.figures.get("entries", "0"))
    if entries < int(expected["given"]) or (indirect and entries == 0):
        failures.append(f"{entries} entry points on the page, {expected['given']} given, {indirect} INDIRECT words")


def check_map_width(page, failures):
    """The scaled map draws only what was loaded, and every band begins with a
    row that fills the map's width."""
    width = page.svg_width.get("mapsvg", 0)
    if page.scaled_unloaded:
        failures.append(f"the image's own map draws {page.scaled_unloaded} cells of addresses not loaded")
    rows = {}
    for x, y, w in page.map_rects:
        rows.setdefault(y, []).append((x, w))
    if not rows:
        failures.append("the map has no cells")
        return
    right = max(x + w for cells in rows.values() for x, w in cells)
    if right != width:
        failures.append(f"the map's cells end at {right}, its width is {width}")
    first = rows[min(rows)]
    if sum(w for _, w in first) != width - min(x for x, _ in first):
        failures.append(f"the map's first row does not fill its width: {sorted(first)}")


def prepare_job(args):
    """Copies the job's files into a new work directory and adds the extra
    control lines; the control file's path, or None when a file is missing
    and --skip-missing asks to skip."""
    for f in args.file:
        if not os.path.exists(f):
            if args.skip_missing:
                print(f"skipped: {f} is missing")
                return None
            raise SystemExit(f"FAIL: {f} is missing")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    for f in args.file:
        shutil.copy(f, args.work)
    control = os.path.join(args.work, args.control)
    with open(control, "a") as out:
        out.write("".join(line + "\n" for line in args.line))
    return control


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvaten", required=True)
    ap.add_argument("--chromium", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--control", required=True)
    ap.add_argument("--file", nargs="+", required=True)
    ap.add_argument("--line", nargs="*", default=[])
    ap.add_argument("--kinds", required=True)
    ap.add_argument("--screenshot")
    ap.add_argument("--skip-missing", action="store_true", help="exit 77 when a file is missing")
    args = ap.parse_args()

    control = prepare_job(args)
    if control is None:
        return 77
    run = subprocess.run([os.path.abspath(args.korvaten), args.control], cwd=args.work, capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise SystemExit(f"FAIL: korvaten exited {run.returncode}\n{run.stdout}")
    # The file names the control file gives, as written.
    output = report = None
    for path in [control] + [os.path.join(args.work, os.path.basename(f)) for f in args.file]:
        for line in open(path, errors="replace"):
            words = line.split(";")[0].split()
            if len(words) == 2 and words[0].upper() == "OUTPUT" and output is None:
                output = words[1]
            if len(words) == 2 and words[0].upper() == "REPORT":
                report = words[1]
    page_path = os.path.abspath(os.path.join(args.work, report))
    source = open(os.path.join(args.work, output), encoding="latin-1").read()

    size = os.path.getsize(page_path)
    if size >= 5 * 1024 * 1024:
        raise SystemExit(f"FAIL: the page is {size} bytes, not under 5 MB")

    dom = chromium(args.chromium, "--dump-dom", "file://" + page_path).decode("utf-8", "replace")
    page = Page()
    page.feed(dom)
    entries = re.search(r"<th>Entry points</th><td>(.*?)</td>", dom)
    page.entry_html = entries.group(1) if entries else ""
    failures = []
    missing = sorted({h for h in page.hrefs if h not in page.ids})
    if missing:
        failures.append(f"{len(missing)} links without their anchor, e.g. {missing[:5]}")
    # (With ADDRESSES the source has its own.)
    addresses = any(line.strip().upper() == "ADDRESSES" for line in args.line)
    if page.column is None and not addresses or page.column and len(page.column) != len(source.split("\n")):
        failures.append("the address column has not one line for each line of the listing")
    compare_figures(page, run.stdout, failures)
    check_map_width(page, failures)
    if page.listing is None:
        failures.append("no listing")
    elif page.listing != source:
        a, b = page.listing.splitlines(), source.splitlines()
        first = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
        failures.append(f"the listing differs from {output} at line {first + 1}: "
                        f"{a[first:first + 1]!r} against {b[first:first + 1]!r}")
    expected = {KINDS[k][0] for k in args.kinds.split(",")}
    if page.legend_kinds != expected:
        failures.append(f"legend kinds {sorted(page.legend_kinds)}, expected {sorted(expected)}")
    if not expected <= page.map_kinds:
        failures.append(f"the map lacks cells of kinds {sorted(expected - page.map_kinds)}")
    if page.graph_nodes == 0 or page.graph_nodes != page.graph_links:
        failures.append(f"call graph: {page.graph_nodes} nodes, {page.graph_links} links")
    # A program of more than a handful of routines calls some from others.
    if page.graph_nodes >= 10 and page.graph_layers < 3:
        failures.append(f"call graph: {page.graph_nodes} routines in {page.graph_layers} rows of layers")

    shot = args.screenshot or os.path.join(args.work, "page.png")
    chromium(args.chromium, "--window-size=1000,3000", "--screenshot=" + os.path.abspath(shot),
             "file://" + page_path)
    colours = [c for name, (kind, c) in KINDS.items() if kind in page.legend_kinds]
    counts = colour_counts(shot, colours)
    for name, (kind, c) in KINDS.items():
        if kind in page.legend_kinds and counts[c] <= SWATCH_PIXELS:
            failures.append(f"the screenshot shows {counts[c]} pixels of {name}, no more than its swatch")

    if failures:
        for f in failures:
            print("FAIL:", f)
        return 1
    print(f"ok: {len(page.hrefs)} links, {len(source.splitlines())} lines, map kinds {sorted(page.map_kinds)}, "
          f"{page.graph_nodes} routines drawn, {size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
