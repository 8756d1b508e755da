#!/usr/bin/python3
"""The table generator refuses a table that would make one relationship read as another.

Runs the generator with one extra code for each guard and checks that it fails, says why, and
leaves no output behind for the build to compile.
usage: table_guards.py PYTHON GENERATOR
"""
import os
import subprocess
import sys
import tempfile

CASES = [
    # An existing code entered again: its id is taken.
    ("4000004", "both give id 44922"),
    # Code 0 hashes to id 0, among the fixed ids.
    ("0", "gives id 0, inside the direct range"),
]


def main(python, generator):
    faults = 0
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "table.cpp")
        listing = os.path.join(folder, "table.txt")
        base = [python, generator, "--source", source, "--listing", listing]
        run = subprocess.run(base, capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(source):
            print("the plain table fails: " + run.stderr)
            faults += 1
        for code, reason in CASES:
            for path in (source, listing):
                if os.path.exists(path):
                    os.remove(path)
            run = subprocess.run(base + ["--add-code", code], capture_output=True, text=True)
            if run.returncode == 0 or reason not in run.stderr:
                print("code %s: exit %d, stderr %r" % (code, run.returncode, run.stderr))
                faults += 1
            if os.path.exists(source) or os.path.exists(listing):
                print("code %s: output written despite the failure" % code)
                faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
