#!/usr/bin/env python3
"""How far the code hints lead from a first control file.

A new user starts from INPUT, OUTPUT and LOAD alone, with the 21 interrupt
vectors as INDIRECT lines when the image reaches 0xFFFF (else the load
address is the entry). For every shared image with a control file, this
script writes that control file beside a link to the image, then runs rounds
of hints_probe: every suggestion of a round that is not marked weaker (CODE
and JUMPTABLE lines, and the fill runs as DATA) is read back in the next
round, until a round suggests nothing new. The trace of the last round is
measured against CODEMAP.md as measure.py measures it:

  recall      code bytes of the listing that were traced as code
  false hits  data bytes of the listing that were traced as code
  fill        bytes outside both (erased fill) that were traced as code

For SBEC9302 the table words of the jump tables its control file declares
(its INDIRECT lines below the vectors) are set against the table words of
the JUMPTABLE lines suggested: recall is the share of the declared words
suggested, precision the share of the suggested words declared. A suggested
word that overlaps a declared table or runs on from one is wrong; one away
from them all is listed, as a table the control file may not declare.

With --tool, the starter control file that korvaten --new writes for the
image is measured too (its first run, the lines it found included, traced
with the table of the CPU it names), where the starter places the image (it
ends in vectors at 0xFFFF, or its jumps and calls place it, as a guess); so
is DX97, which has no control file of its own. And for every image, the CPU
and LOAD lines of its starter are held against PROVENANCE.md's table: the
CPU (the part's: HD6303 is CPU 6301, the others 6811) must be the image's,
and LOAD the image's or left to choose (LOAD 0000 with "choose it"), never
another address, whether certain or marked as a guess.

DX97 (HD6303, no control file) starts from CPU 6301, LOAD C000 and its
vectors (FFEE-FFFE); it is measured once more with a CODE line at each
code range of its listing, the trace and the search's round.

With --check the targets are held: 95 % of the code of BUFFALO, KBUG,
MINIBOOT and UHR after the rounds and 98 % of DX97's, no data or fill byte
traced as code (for DX97 with a CODE line per range too), for SBEC9302 a
recall of 90 % with no wrong word; from the starter's first run (where its
LOAD is certain or a guess) 99 % of BUFFALO's code, all of KBUG's,
MINIBOOT's and UHR's, and 98 % of DX97's, with no data or fill byte traced
as code in any, and the same of the starter of each image's S-records
(NAME.S19) where there is one; for the engine controllers no code in the
data areas that PROVENANCE.md states; every starter's CPU and LOAD as above.
The exit status is 1 when one is missed, 77 when there are no images.
"""

import argparse
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from measure import NOT_LOADED, STATED_DATA, addresses, code_set, percent, probe, ranges_text, read_code_map  # noqa: E402

VECTORS = range(0xFFD6, 0x10000, 2)
MEASURED = ("BUFFALO", "KBUG", "MINIBOOT", "UHR", "DX97")
# The images of another CPU, without a control file: their CPU line, opcode
# table, load address and vectors (the HD6301's, with its TRAP at FFEE).
OTHER_CPU = {"DX97": {"cpu": "6301", "table": "6301.op", "load": 0xC000, "vectors": range(0xFFEE, 0x10000, 2)}}
MAXIMUM_ROUNDS = 30
# Images whose rounds are held to more of their code than the others: the
# share.
RECALL_HELD = {"DX97": 0.98}
# The share of the code the first run of each image's starter finds: the
# goal, and what is held (the goal, once reached; a run that finds less than
# the goal but as much as is held is printed as a note). Every starter holds
# no data or fill byte traced as code.
STARTER_GOALS = {"BUFFALO": (0.99, 0.99), "KBUG": (1.0, 1.0), "MINIBOOT": (1.0, 1.0), "UHR": (1.0, 1.0),
                 "DX97": (0.98, 0.98)}

SUGGESTION = re.compile(r"^(CODE [0-9A-F]{4}|JUMPTABLE [0-9A-F]{4} [0-9A-F]+(?: [0-9A-F]+)?)\b")
FILL = re.compile(r"^; DATA ([0-9A-F]{4}) ([0-9A-F]+)")
WEAKER_TABLE = re.compile(r"^;\? JUMPTABLE ([0-9A-F]{4}) ([0-9A-F]+)(?: ([0-9A-F]+))?")
TABLE = re.compile(r"^JUMPTABLE ([0-9A-F]{4}) ([0-9A-F]+)(?: ([0-9A-F]+))?", re.MULTILINE)


def first_control(name, roms, work):
    """The cold-start control file of the image, in a folder of its own."""
    folder = work / name
    folder.mkdir(parents=True, exist_ok=True)
    image = roms / f"{name}.BIN"
    (folder / image.name).symlink_to(image.resolve())
    load, vectors, lines = 0, VECTORS, []
    if name in OTHER_CPU:
        load, vectors = OTHER_CPU[name]["load"], OTHER_CPU[name]["vectors"]
        lines.append(f"CPU    {OTHER_CPU[name]['cpu']}")
    else:
        for line in (roms / f"{name}.CTL").read_text().splitlines():
            words = line.split(";")[0].split()
            if len(words) >= 2 and words[0].upper() == "LOAD":
                load = int(words[1], 16)
    lines += [f"INPUT  {image.name}", f"OUTPUT {name}.ASM", f"LOAD   {load:04X}"]
    if load + image.stat().st_size >= 0x10000:
        lines += [f"INDIRECT {v:04X} V{v:04X}" for v in vectors]
    control = folder / f"{name}.CTL"
    control.write_text("\n".join(lines) + "\n")
    return control


CPU_TABLES = {"6811": "KORVATEN.OP", "6800": "6800.op", "6801": "6801.op", "6301": "6301.op"}


def starter_control(name, tool, roms, work, include_dir, suffix=".BIN"):
    """The starter that --new writes beside the image, with the files it
    includes beside it for the probe; none when it does not place the image."""
    control = new_starter(name, tool, roms, work / f"{name}-starter{suffix}", suffix)
    # An image it does not place gets LOAD 0000 with a comment to choose it.
    if re.search(r"^LOAD\s+0000\s.*choose it", control.read_text(), re.MULTILINE):
        return None
    for include in include_dir.glob("*.ctl"):
        if re.match(r"(hc11|6800|6801)-", include.name):
            shutil.copyfile(include, control.parent / include.name)
    return control


def new_starter(name, tool, roms, folder, suffix=".BIN"):
    """Runs korvaten --new on the image in a folder of its own."""
    folder.mkdir(parents=True, exist_ok=True)
    image = roms / f"{name}{suffix}"
    (folder / image.name).symlink_to(image.resolve())
    subprocess.run([str(tool), "--new", image.name], cwd=folder, check=True, capture_output=True, timeout=60)
    return folder / f"{name}.ctl"


def starter_line(text, keyword):
    """The value of a starter's line and whether its comment calls it a guess
    or leaves it to choose."""
    m = re.search(rf"^{keyword}\s+(\S+)\s*;\s*(.*)$", text, re.MULTILINE)
    if not m:
        return None, ""
    comment = m.group(2)
    return m.group(1), "guess" if comment.startswith("a guess") else "choose" if "choose it" in comment else ""


def provenance(roms):
    """Of each image in PROVENANCE.md's table: its LOAD and its CPU."""
    known = {}
    path = roms / "PROVENANCE.md"
    if not path.exists():
        return known
    for line in path.read_text().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 5 and re.fullmatch(r"[0-9A-F]{4}", cells[2]):
            known[cells[0]] = (cells[2], "6301" if "HD630" in cells[4] else "6811")
    return known


def starter_places(tool, roms, work):
    """The CPU and LOAD of every image's starter, against PROVENANCE.md."""
    reports = []
    for name, (load, cpu) in sorted(provenance(roms).items()):
        if not (roms / f"{name}.BIN").exists():
            continue
        text = new_starter(name, tool, roms, work / f"{name}-place").read_text()
        (got_cpu, cpu_mark), (got_load, load_mark) = starter_line(text, "CPU"), starter_line(text, "LOAD")
        cpu_right = got_cpu == cpu
        load_right = got_load == load or (got_load == "0000" and load_mark == "choose")
        reports.append({"name": name, "cpu": (got_cpu, cpu_mark, cpu), "load": (got_load, load_mark, load),
                        "right": cpu_right and load_right})
        print(f"{name:9} starter CPU {got_cpu} {cpu_mark or 'certain':7} (is {cpu})   LOAD {got_load} "
              f"{load_mark or 'certain':7} (is {load})   {'right' if cpu_right and load_right else 'WRONG'}")
    return reports


def suggestions(hints):
    """The lines of a hints file that the user would take without a look."""
    taken = []
    for line in hints.splitlines():
        m = SUGGESTION.match(line)
        if m:
            taken.append(m.group(1))
            continue
        m = FILL.match(line)
        if m:
            taken.append(f"DATA {m.group(1)} {m.group(2)}")
    return taken


def table_words(lines, pattern):
    words = set()
    for line in lines:
        m = pattern.match(line)
        if m:
            address, count, stride = int(m.group(1), 16), int(m.group(2), 16), int(m.group(3) or "2", 16)
            words |= {address + stride * i for i in range(count)}
    return words


def overruns(word, declared):
    """A word that overlaps a declared table or runs on from one: wrong."""
    return any(word + d in declared for d in (-2, -1, 1, 2))


def declared_table_words(control):
    words = set()
    for line in control.read_text().splitlines():
        parts = line.split(";")[0].split()
        if len(parts) >= 2 and parts[0].upper() == "INDIRECT" and int(parts[1], 16) not in VECTORS:
            words.add(int(parts[1], 16))
    return words


def declared_run(name, tool, opcodes, roms, work, truth):
    """The trace with a CODE line at each code range of the listing, and the
    same after the search has traced what it takes: data bytes traced as code."""
    control = first_control(name, roms, work / "declared")
    with control.open("a") as f:
        f.write("".join(f"CODE {first:04X}\n" for first, _ in truth[name][0]))
    traced, searched, _ = probe(tool, opcodes, control, control.parent / "probe")
    code, data = (addresses(r) for r in truth[name])
    result = {}
    for label, found_map in (("trace", traced), ("hints", searched)):
        found = code_set(found_map)
        result[label] = {"recall": len(found & code), "code": len(code), "false_at": sorted(found & data)}
    return result


def measure(name, tool, opcodes, roms, work, truth, starter=None):
    if name in OTHER_CPU:
        opcodes = opcodes.parent / OTHER_CPU[name]["table"]
    elif not (roms / f"{name}.CTL").exists():
        return measure_starter_only(name, tool, opcodes, roms, work, truth, starter)
    control = first_control(name, roms, work)
    taken, rounds, hints = [], 0, ""
    code_file = control.parent / "taken.ctl"
    first_map = None
    while rounds < MAXIMUM_ROUNDS:
        code_file.write_text("".join(line + "\n" for line in taken))
        traced, _, hints = probe(tool, opcodes, control, control.parent / f"round{rounds}", code=code_file)
        if first_map is None:
            first_map = traced
        new = [line for line in suggestions(hints) if line not in taken]
        if not new:
            break
        taken += new
        rounds += 1
    report = {"name": name, "rounds": rounds, "taken": taken, "hints": hints, "with_tool": starter is not None}
    if name in truth:
        code, data = (addresses(r) for r in truth[name])
        loaded = {a for a, attr in enumerate(traced) if attr != NOT_LOADED}
        outside = loaded - code - data
        for label, found_map in (("first", first_map), ("after", traced)):
            found = code_set(found_map)
            report[label] = {"recall": len(found & code), "false": len(found & data),
                             "fill": len(found & outside), "code": len(code)}
        report["missed"] = sorted(code - code_set(traced))
        report["false_at"] = sorted(code_set(traced) & (data | outside))

    if name in OTHER_CPU and name in truth:
        report["declared"] = declared_run(name, tool, opcodes, roms, work, truth)
    starter_file = starter_control(name, starter[0], roms, work, starter[1]) if starter else None
    if starter_file and name in OTHER_CPU and not re.search(
            rf"^CPU\s+{OTHER_CPU[name]['cpu']}\b", starter_file.read_text(), re.MULTILINE):
        # The starter takes it for another CPU: the rounds above, from the
        # image with its CPU given, stand for its first run.
        report["starter_cpu"] = False
        starter_file = None
    if starter_file:
        cpu = starter_line(starter_file.read_text(), "CPU")[0] or "6811"
        table = opcodes.parent / CPU_TABLES.get(cpu, "KORVATEN.OP")
        found = code_set(probe(tool, table, starter_file, starter_file.parent / "probe")[0])
        if name in truth:
            report["starter"] = {"recall": len(found & code), "false": len(found & data),
                                 "fill": len(found & outside), "code": len(code)}
        records = starter_control(name, starter[0], roms, work, starter[1], ".S19") \
            if name in truth and (roms / f"{name}.S19").exists() else None
        if records:
            cpu = starter_line(records.read_text(), "CPU")[0] or "6811"
            got = code_set(probe(tool, opcodes.parent / CPU_TABLES.get(cpu, "KORVATEN.OP"), records,
                                 records.parent / "probe")[0])
            report["starter_records"] = {"recall": len(got & code), "false": len(got & data),
                                         "fill": len(got & outside), "code": len(code)}
        if name in STATED_DATA:
            report["starter_in_stated_data"] = sorted(found & addresses(STATED_DATA[name]))
    if name == "SBEC9302":
        declared = declared_table_words(roms / f"{name}.CTL")
        suggested = table_words(taken, TABLE)
        weaker = table_words(hints.splitlines(), WEAKER_TABLE)
        report["tables"] = {"declared": len(declared), "suggested": len(suggested),
                            "right": len(suggested & declared), "weaker": len(weaker - suggested),
                            "wrong": sorted(a for a in suggested - declared if overruns(a, declared)),
                            "outside": sorted(a for a in suggested - declared if not overruns(a, declared))}
    print_report(report)
    return report


def measure_starter_only(name, tool, opcodes, roms, work, truth, starter):
    """An image without a control file of its own: its starter alone."""
    # Measured, not held: the targets below were set on the 68HC11 images.
    report = {"name": name, "rounds": 0, "taken": [], "hints": "", "measured_only": True}
    starter_file = starter_control(name, starter[0], roms, work, starter[1]) if starter else None
    if starter_file and name in truth:
        cpu = starter_line(starter_file.read_text(), "CPU")[0] or "6811"
        table = opcodes.parent / CPU_TABLES.get(cpu, "KORVATEN.OP")
        traced = probe(tool, table, starter_file, starter_file.parent / "probe")[0]
        code, data = (addresses(r) for r in truth[name])
        loaded = {a for a, attr in enumerate(traced) if attr != NOT_LOADED}
        found = code_set(traced)
        report["starter"] = {"recall": len(found & code), "false": len(found & data),
                             "fill": len(found & (loaded - code - data)), "code": len(code)}
    print_report(report)
    return report


def print_report(r):
    kinds = {}
    for line in r["taken"]:
        kinds[line.split()[0]] = kinds.get(line.split()[0], 0) + 1
    print(f"{r['name']}: {r['rounds']} rounds, taken " + (", ".join(f"{n} {k}" for k, n in sorted(kinds.items()))
                                                         or "nothing"))
    for label in ("first", "after", "starter", "starter_records"):
        if label in r:
            m = r[label]
            shown = {"starter_records": "records"}.get(label, label)
            print(f"  {shown:7}  recall {m['recall']:5}/{m['code']:5} = {percent(m['recall'], m['code'])}"
                  f"   false hits {m['false']:4}   fill as code {m['fill']:4}")
    if "starter_in_stated_data" in r:
        print(f"  starter  code bytes in the stated data areas: {len(r['starter_in_stated_data'])}"
              + (f" ({ranges_text(r['starter_in_stated_data'])})" if r["starter_in_stated_data"] else ""))
    if r.get("starter_cpu") is False:
        print("  starter  takes the image for another CPU: not measured")
    for label in ("trace", "hints"):
        if label in r.get("declared", {}):
            m = r["declared"][label]
            print(f"  declared {label:5} (a CODE line at each code range): recall {m['recall']:5}/{m['code']:5} = "
                  f"{percent(m['recall'], m['code'])}   false hits {len(m['false_at']):4}"
                  + (f" ({ranges_text(m['false_at'])})" if m["false_at"] else ""))
    if r.get("missed"):
        print(f"  missed: {ranges_text(r['missed'])}")
    if r.get("false_at"):
        print(f"  data or fill traced as code: {ranges_text(r['false_at'])}")
    if "tables" in r:
        t = r["tables"]
        print(f"  table words: {t['right']} of {t['declared']} declared suggested = "
              f"{percent(t['right'], t['declared'])} recall, {t['right']} of {t['suggested']} suggested declared = "
              f"{percent(t['right'], t['suggested'])} precision, {t['weaker']} more in weaker lines")
        if t["wrong"]:
            print(f"  wrong: overlapping or running on from a declared table: {ranges_text(t['wrong'])}")
        if t["outside"]:
            print(f"  suggested away from the declared tables: {ranges_text(t['outside'])}")


def starter_failures(name, goals, m):
    """What a starter's first run misses of its goal and what it holds."""
    goal, held = goals
    failures = []
    found = percent(m["recall"], m["code"]).strip()
    if m["recall"] < held * m["code"]:
        failures.append(f"{name}: the starter finds {found} of the code (held: {100 * held:g} %)")
    elif m["recall"] < goal * m["code"]:
        print(f"NOTE {name}: the starter finds {found} of the code, short of the goal of {100 * goal:g} %")
    if m["false"] or m["fill"]:
        failures.append(f"{name}: the starter traces {m['false']} data and {m['fill']} fill bytes as code")
    return failures


def check(reports):
    failures = []
    for r in reports:
        if r["name"] in MEASURED and "after" in r:
            m = r["after"]
            if m["recall"] < RECALL_HELD.get(r["name"], 0.95) * m["code"]:
                failures.append(f"{r['name']}: {percent(m['recall'], m['code']).strip()} of the code found")
            if m["false"] or m["fill"]:
                failures.append(f"{r['name']}: {m['false']} data and {m['fill']} fill bytes traced as code")
        for label, m in r.get("declared", {}).items():
            if m["false_at"]:
                failures.append(f"{r['name']}: with a CODE line per range, the {label} traces "
                                f"{len(m['false_at'])} data bytes as code")
        for label in ("starter", "starter_records"):
            if label in r and not r.get("measured_only"):
                failures += starter_failures(r["name"] + (" (from its S-records)" if label != "starter" else ""),
                                             STARTER_GOALS.get(r["name"], (0.9, 0.9)), r[label])
        if "starter" not in r and r["name"] in STARTER_GOALS and r.get("with_tool"):
            failures.append(f"{r['name']}: no figures from its starter")
        if r.get("starter_in_stated_data"):
            failures.append(f"{r['name']}: the starter traces {len(r['starter_in_stated_data'])} bytes of the stated "
                            "data as code")
        if r.get("right") is False:
            failures.append(f"{r['name']}: the starter's CPU {r['cpu'][0]} ({r['cpu'][2]}) or LOAD {r['load'][0]} "
                            f"({r['load'][2]}) is wrong")
        if "tables" in r:
            t = r["tables"]
            if t["right"] < 0.9 * t["declared"]:
                failures.append(f"{r['name']}: {t['right']} of {t['declared']} table words suggested")
            if t["wrong"]:
                failures.append(f"{r['name']}: table words suggested that are not declared: {ranges_text(t['wrong'])}")
    for failure in failures:
        print("FAIL " + failure)
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--probe", required=True, type=pathlib.Path)
    parser.add_argument("--opcodes", required=True, type=pathlib.Path)
    parser.add_argument("--roms", required=True, type=pathlib.Path)
    parser.add_argument("--tool", type=pathlib.Path, help="korvaten, to measure the starter --new writes")
    parser.add_argument("--include-dir", type=pathlib.Path, help="where hc11-vectors.ctl and the like are")
    parser.add_argument("--check", action="store_true", help="hold the targets")
    parser.add_argument("--show-hints", action="store_true", help="print the last hints file and what was taken")
    parser.add_argument("images", nargs="*", help="names of images (default: all)")
    args = parser.parse_args()

    code_map_names = read_code_map(args.roms / "CODEMAP.md") if (args.roms / "CODEMAP.md").exists() else {}
    names = args.images or sorted(p.stem for p in args.roms.glob("*.BIN")
                                  if (args.roms / f"{p.stem}.CTL").exists() or p.stem in OTHER_CPU
                                  or (args.tool and p.stem in code_map_names))
    if not names:
        print(f"skipped: no images in {args.roms}")
        return 77
    code_map = args.roms / "CODEMAP.md"
    truth = read_code_map(code_map) if code_map.exists() else {}
    reports = []
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            starter = (args.tool.resolve(), args.include_dir.resolve()) if args.tool else None
            reports.append(measure(name, args.probe, args.opcodes.resolve(), args.roms, pathlib.Path(work), truth,
                                   starter))
            if args.show_hints:
                print("\n".join(reports[-1]["taken"]))
                print(reports[-1]["hints"])
        if args.tool:
            reports += starter_places(args.tool.resolve(), args.roms, pathlib.Path(work))
    if args.check and not check(reports):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
