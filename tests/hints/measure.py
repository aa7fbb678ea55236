#!/usr/bin/env python3
"""How much of the real code the trace finds, before and after the code hints.

For every NAME.BIN with NAME.CTL in the image folder, hints_probe runs pass 1
and the search for hints. The CODE lines of the hints file are then read back
as the CODE command reads them, and pass 1 runs again. Where CODEMAP.md
holds the ground truth of an image, both runs are measured against it:

  recall      code bytes of the listing that were traced as code
  false hits  data bytes of the listing that were traced as code
  fill        bytes outside both (erased fill) that were traced as code
  misdecoded  instructions, as the source will show them, that begin inside
              the listing's code but not where one of its instructions does

For the images without a listing, the data areas that PROVENANCE.md states
stand in for the data: any start suggested there is reported.

With --check the targets are held: all the code of BUFFALO and KBUG found,
no data byte taken as code in any measured image, no fill byte traced as code
before the hints or after them (the trace ends a path before the erased fill
that UHR's path runs into after its swi), and no image given a start more once its CODE lines
are read back. The exit status is 1 when one is missed, 77 when there are no
images.
"""

import argparse
import pathlib
import re
import subprocess
import sys
import tempfile

ATTR_DATA, ATTR_ASCII, ATTR_CODE, ATTR_INDIRECT, NOT_LOADED = 0, 1, 2, 3, 0xFF
INSTRUCTION_START = 0x10

# The data areas that PROVENANCE.md states for the dumps without a listing.
STATED_DATA = {
    "SBEC9302": [(0x8000, 0x90DF), (0xB600, 0xB7FF)],
    "SBEC8078": [(0x0000, 0x1FFF), (0x2000, 0x3FFF), (0xB600, 0xB7FF)],
}


def parse_ranges(text):
    ranges = []
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        first, _, last = part.partition("-")
        ranges.append((int(first, 16), int(last or first, 16)))
    return ranges


def read_code_map(path):
    """{image: (code ranges, data ranges)} from the table of CODEMAP.md."""
    truth = {}
    for line in path.read_text().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 4 or not re.fullmatch(r"[A-Z0-9]+", cells[0]):
            continue
        # The data cell may carry a remark in parentheses.
        truth[cells[0]] = (parse_ranges(cells[2]), parse_ranges(re.sub(r"\(.*?\)", "", cells[3])))
    return truth


def addresses(ranges):
    return {a for first, last in ranges for a in range(first, last + 1)}


def code_set(attribute_map):
    return {a for a, m in enumerate(attribute_map) if m != NOT_LOADED and m & 0x0F == ATTR_CODE}


def instruction_starts(attribute_map):
    return {a for a, m in enumerate(attribute_map) if m != NOT_LOADED and m & INSTRUCTION_START}


def listed_starts(code_ranges, lengths):
    """The listing's instructions: its code ranges hold nothing else."""
    starts = set()
    for first, last in code_ranges:
        a = first
        while a <= last:
            starts.add(a)
            a += lengths[a] or 1
    return starts


def probe(tool, opcodes, control, work, code=None):
    """Runs the probe; returns (traced map, searched map, hints text)."""
    work.mkdir(parents=True, exist_ok=True)
    command = [str(tool), str(control), "--table", str(opcodes), "--hints", str(work / "hints.ctl"),
               "--map-traced", str(work / "traced.map"), "--map-searched", str(work / "searched.map"),
               "--lengths", str(work / "lengths.map")]
    if code is not None:
        command += ["--code", str(code)]
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
    return ((work / "traced.map").read_bytes(), (work / "searched.map").read_bytes(),
            (work / "hints.ctl").read_text())


def hint_lines(text, kind):
    pattern = {"code": r"^CODE ([0-9A-F]{4})", "weaker": r"^;\? CODE ([0-9A-F]{4})",
               "data": r"^; DATA ([0-9A-F]{4}) ([0-9A-F]+)"}[kind]
    return [m.groups() for m in re.finditer(pattern, text, re.MULTILINE)]


def percent(part, whole):
    return f"{100.0 * part / whole:6.2f} %" if whole else "     -  "


def measure(name, tool, opcodes, roms, work, truth, show_hints):
    control = roms / f"{name}.CTL"
    traced, searched, hints = probe(tool, opcodes, control, work / name / "first")
    lengths = (work / name / "first" / "lengths.map").read_bytes()
    hints_path = work / name / "hints.ctl"
    hints_path.write_text(hints)
    after, _, hints_again = probe(tool, opcodes, control, work / name / "again", code=hints_path)

    starts = hint_lines(hints, "code")
    weaker = hint_lines(hints, "weaker")
    fill = hint_lines(hints, "data")
    new_starts = hint_lines(hints_again, "code")
    before_code, after_code = code_set(traced), code_set(after)
    report = {"name": name, "starts": starts, "weaker": weaker, "fill": fill, "new_starts": new_starts,
              "differs": sorted(code_set(searched) ^ after_code)}
    if name in truth:
        code, data = (addresses(r) for r in truth[name])
        loaded = {a for a, attr in enumerate(traced) if attr != NOT_LOADED}
        outside = loaded - code - data
        listed = listed_starts(truth[name][0], lengths)
        for label, found, found_map in (("before", before_code, traced), ("after", after_code, after)):
            report[label] = {"recall": len(found & code), "false": len(found & data),
                             "fill": len(found & outside), "code": len(code),
                             "misdecoded": len((instruction_starts(found_map) & code) - listed)}
        report["missed"] = sorted(code - after_code)
    else:
        stated = addresses(STATED_DATA.get(name, []))
        report["stated_data"] = bool(stated)
        report["starts_in_data"] = [a for a, in [(int(s[0], 16),) for s in starts + weaker] if a in stated]
        report["code_in_data"] = (len(before_code & stated), len(after_code & stated))
        report["code_bytes"] = (len(before_code), len(after_code))
    print_report(report)
    if show_hints:
        print(hints)
    return report


def ranges_text(values):
    out, first = [], None
    for i, a in enumerate(values):
        if first is None:
            first = a
        if i + 1 == len(values) or values[i + 1] != a + 1:
            out.append(f"{first:04X}" if first == a else f"{first:04X}-{a:04X}")
            first = None
    return ", ".join(out)


def print_report(r):
    print(f"{r['name']}: {len(r['starts'])} starts, {len(r['weaker'])} weaker hints, "
          f"{len(r['fill'])} fill runs"
          + "".join(f" (DATA {a} {c})" for a, c in r["fill"]))
    if "before" in r:
        for label in ("before", "after"):
            m = r[label]
            print(f"  {label:6}  recall {m['recall']:5}/{m['code']:5} = {percent(m['recall'], m['code'])}"
                  f"   false hits {m['false']:4}   fill as code {m['fill']:4}"
                  f"   misdecoded {m['misdecoded']:3}")
        if r["missed"]:
            print(f"  missed: {ranges_text(r['missed'])}")
    else:
        before, after = r["code_bytes"]
        print(f"  code bytes {before} -> {after}")
        if r["stated_data"]:
            print(f"  in the stated data areas: {len(r['starts_in_data'])} starts"
                  + (f" ({', '.join(f'{a:04X}' for a in r['starts_in_data'])})" if r["starts_in_data"] else "")
                  + f", code bytes {r['code_in_data'][0]} -> {r['code_in_data'][1]}")
    if r["new_starts"]:
        print(f"  the run with the CODE lines suggests {len(r['new_starts'])} more")
    if r["differs"]:
        print(f"  the run with the CODE lines differs from the search's own trace at {ranges_text(r['differs'])}")


def check(reports):
    failures = []
    by_name = {r["name"]: r for r in reports}
    for name in ("BUFFALO", "KBUG"):
        r = by_name.get(name)
        if r and r["after"]["recall"] != r["after"]["code"]:
            failures.append(f"{name}: {r['after']['code'] - r['after']['recall']} code bytes not found")
    for r in reports:
        if "after" in r and r["after"]["false"]:
            failures.append(f"{r['name']}: {r['after']['false']} data bytes taken as code")
    for r in reports:
        if r["new_starts"]:
            failures.append(f"{r['name']}: the run with the CODE lines suggests {len(r['new_starts'])} more starts")
    for r in reports:
        for label in ("before", "after"):
            if label in r and r[label]["fill"]:
                failures.append(f"{r['name']}: {r[label]['fill']} fill bytes traced as code {label} the hints")
    for failure in failures:
        print("FAIL " + failure)
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--probe", required=True, type=pathlib.Path)
    parser.add_argument("--opcodes", required=True, type=pathlib.Path)
    parser.add_argument("--roms", required=True, type=pathlib.Path)
    parser.add_argument("--check", action="store_true", help="hold the targets")
    parser.add_argument("--show-hints", action="store_true", help="print each hints file")
    parser.add_argument("images", nargs="*", help="names of images (default: all)")
    args = parser.parse_args()

    names = args.images or sorted(p.stem for p in args.roms.glob("*.BIN") if (args.roms / f"{p.stem}.CTL").exists())
    if not names:
        print(f"skipped: no images in {args.roms}")
        return 77
    code_map = args.roms / "CODEMAP.md"
    truth = read_code_map(code_map) if code_map.exists() else {}
    with tempfile.TemporaryDirectory() as work:
        reports = [measure(n, args.probe, args.opcodes, args.roms, pathlib.Path(work), truth, args.show_hints)
                   for n in names]
    if args.check and not check(reports):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
