#!/usr/bin/env python3
"""The starter on generated images whose code and data are known.

The benchmark's generator (bench/gen_images.py) writes dense 68HC11 images
that end in their vectors: subroutines that the vectors reach whole, with
text, byte tables and word tables after their returns, where no path falls
into them. For each seed and size below, this script writes the image,
runs korvaten --new on it as a new user would, and traces the starter it
wrote (the lines its search took included) with hints_probe:

  code        the generator's instruction bytes traced as code
  data        its text, tables and filler traced as code (by the lines the
              starter's search took, as nothing else reaches them)

With --check every image's code is held at 100 % and the data traced as
code, over all the images, at most MOST_DATA bytes: the search refuses
runs whose branches land inside traced instructions and tables whose
starts overlap, and a rule that takes more bytes of data for code fails
here. The exit status is 1 when one is missed.
"""

import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

SEEDS = (6811, 1, 2, 3, 4)
SIZES = (("dense16k", 0x4000), ("dense32k", 0x8000))
MOST_DATA = 254


def known_bytes(generator, g):
    """The generator's code bytes and the rest (data and filler)."""
    code, data = set(), set()
    for address, item in g.placed:
        if isinstance(item, generator.Sub):
            code |= set(range(item.addr, item.addr + item.size))
        elif isinstance(item, generator.DataBlock):
            data |= set(range(address, address + len(item.data)))
        else:
            data |= set(range(address, address + len(item)))
    return code, data


def traced_code(probe, opcodes, folder):
    subprocess.run([str(probe), "rom.ctl", "--table", str(opcodes), "--map-traced", "traced.map",
                    "--map-searched", "searched.map", "--hints", "hints.ctl"],
                   cwd=folder, check=True, capture_output=True, timeout=120)
    attributes = (folder / "traced.map").read_bytes()
    return {a for a, attr in enumerate(attributes) if attr != 0xFF and attr & 0x0F == 2}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True, type=pathlib.Path)
    parser.add_argument("--probe", required=True, type=pathlib.Path)
    parser.add_argument("--opcodes", required=True, type=pathlib.Path)
    parser.add_argument("--generator", required=True, type=pathlib.Path)
    parser.add_argument("--include-dir", required=True, type=pathlib.Path)
    parser.add_argument("--check", action="store_true", help="hold the targets")
    args = parser.parse_args()
    sys.path.insert(0, str(args.generator.resolve().parent))
    import gen_images as generator  # noqa: E402

    failures, data_total = [], 0
    with tempfile.TemporaryDirectory() as work:
        for seed in SEEDS:
            for name, size in SIZES:
                g, image = generator.make_dense(seed, name, size)
                code, data = known_bytes(generator, g)
                folder = pathlib.Path(work) / f"{name}-{seed}"
                folder.mkdir()
                (folder / "rom.bin").write_bytes(image)
                for include in args.include_dir.glob("hc11-*.ctl"):
                    shutil.copyfile(include, folder / include.name)
                subprocess.run([str(args.tool.resolve()), "--new", "rom.bin"], cwd=folder, check=True,
                               capture_output=True, timeout=120)
                found = traced_code(args.probe.resolve(), args.opcodes.resolve(), folder)
                taken = sum(1 for line in (folder / "rom.ctl").read_text().splitlines()
                            if line.startswith(("CODE ", "JUMPTABLE ")))
                data_total += len(found & data)
                print(f"{name} seed {seed:4}: code {len(found & code):5}/{len(code):5}   data as code "
                      f"{len(found & data):3}   lines taken {taken}")
                if found & code != code:
                    failures.append(f"{name} seed {seed}: {len(code - found)} code bytes not traced")
    print(f"data traced as code over all: {data_total} bytes (held: at most {MOST_DATA})")
    if data_total > MOST_DATA:
        failures.append(f"{data_total} bytes of data traced as code, more than {MOST_DATA}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if args.check and failures else 0


if __name__ == "__main__":
    sys.exit(main())
