#!/usr/bin/env python3
"""The dense 64 KB benchmark job gives the same console and the same source
file as before the speed work: the whole console text is compared, and the
whole source file (about 1 MB) by its SHA-256.

usage: bench_unchanged.py KORVATEN GENERATOR OPCODE_TABLE EXPECTED_DIR
"""
import hashlib
import pathlib
import shutil
import subprocess
import sys
import tempfile


def main():
    korvaten, generator, table, expected = (pathlib.Path(a) for a in sys.argv[1:5])
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        subprocess.run([sys.executable, str(generator), "--quiet", str(work)], check=True)
        shutil.copy(table, work / "KORVATEN.OP")
        run = subprocess.run([str(korvaten), "dense64k.ctl"], cwd=work, capture_output=True)
        failures = []
        if run.returncode != 0:
            failures.append(f"exit status {run.returncode}")
        if run.stdout != (expected / "expected.console").read_bytes():
            failures.append("console differs from expected.console")
        digest = hashlib.sha256((work / "dense64k.asm").read_bytes()).hexdigest()
        want = (expected / "expected.asm.sha256").read_text().split()[0]
        if digest != want:
            failures.append(f"dense64k.asm has SHA-256 {digest}, expected {want}")
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("dense64k: console and source file unchanged")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
