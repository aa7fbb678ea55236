#!/usr/bin/env python3
"""A first run from the starter control file of an image: korvaten --new
writes it beside a copy of the image, the run it names completes and finds
code, and both forms of its source come back as the image (roundtrip.py).

usage: starter.py --tool KORVATEN --opcodes KORVATEN.OP --include-dir DIR --image IMAGE [--records] [--bindir DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import roundtrip  # noqa: E402

SUMMARY = re.compile(r"^Code: (\d+) bytes \(([\d.]+) %\)", re.M)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--opcodes", required=True)
    parser.add_argument("--include-dir", required=True)
    parser.add_argument("--image", required=True)
    parser.add_argument("--records", action="store_true")
    parser.add_argument("--bindir")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    name = os.path.basename(args.image)
    control = os.path.splitext(name)[0] + ".ctl"
    with tempfile.TemporaryDirectory(prefix="korvaten-starter-") as work:
        shutil.copyfile(args.image, os.path.join(work, name))
        new = subprocess.run([tool, "--new", name], cwd=work, capture_output=True, timeout=60)
        shown = new.stdout.decode("latin-1")
        if new.returncode != 0 or "Run it with: korvaten %s\n" % control not in shown:
            print("FAILED: --new %s: exit status %d\n%s" % (name, new.returncode, shown))
            return 1
        run = subprocess.run([tool, "-q", control], cwd=work, capture_output=True, timeout=120)
        console = run.stdout.decode("latin-1")
        found = SUMMARY.search(console)
        if run.returncode != 0 or not console.endswith("\nDisassembly Complete\n") or not found:
            print("FAILED: %s: exit status %d\n%s" % (control, run.returncode, console))
            return 1
        if int(found.group(1)) == 0:
            print("FAILED: %s: no code found\n%s" % (control, console))
            return 1
        print("%s: %s" % (control, console.splitlines()[-2]))
        with open(os.path.join(work, control), encoding="latin-1") as f:
            print("".join("    " + line for line in f if not line.startswith(";")))
        forwarded = ["--records"] if args.records else []
        if args.bindir:
            forwarded += ["--bindir", args.bindir]
        trip = subprocess.run([sys.executable, roundtrip.__file__, "run", "--tool", tool, "--opcodes", args.opcodes,
                               "--include-dir", args.include_dir, "--control", os.path.join(work, control),
                               "--image", os.path.join(work, name)] + forwarded, timeout=300)
        return trip.returncode


if __name__ == "__main__":
    sys.exit(main())
