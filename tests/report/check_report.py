#!/usr/bin/env python3
"""The report page, as a real browser sees it.

Runs korvaten on a job with a REPORT line, loads the page in headless
Chromium and checks what it rendered:
  - the DOM (--dump-dom): every href="#..." has its anchor; the listing's
    text is the source file's text; the map has a cell of every kind its
    legend names, and of every kind the job is expected to produce; the
    call graph has its nodes, each a link;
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
        self.svg = None      # the id of the svg being read
        self.map_kinds = set()
        self.legend_kinds = set()
        self.graph_nodes = 0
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
        if tag == "pre" and a.get("id") == "listing":
            self.listing = ""
            self.depth = 0
        if tag == "svg":
            self.svg = a.get("id")
        if tag == "li" and "data-kind" in a:
            self.legend_kinds.add(int(a["data-kind"]))
        if self.svg == "mapsvg" and tag == "rect":
            m = re.fullmatch(r"k(\d)", a.get("class", ""))
            if m:
                self.map_kinds.add(int(m.group(1)))
        if self.svg == "graphsvg":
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

    def handle_data(self, data):
        if self.listing is not None and self.depth >= 0:
            self.listing += data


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
    command = [binary, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
               "--force-device-scale-factor=1", *arguments]
    return subprocess.run(command, capture_output=True, timeout=timeout, check=True).stdout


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

    for f in args.file:
        if not os.path.exists(f):
            if args.skip_missing:
                print(f"skipped: {f} is missing")
                return 77
            raise SystemExit(f"FAIL: {f} is missing")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    for f in args.file:
        shutil.copy(f, args.work)
    control = os.path.join(args.work, args.control)
    with open(control, "a") as out:
        for line in args.line:
            out.write(line + "\n")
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
    failures = []
    missing = sorted({h for h in page.hrefs if h not in page.ids})
    if missing:
        failures.append(f"{len(missing)} links without their anchor, e.g. {missing[:5]}")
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
