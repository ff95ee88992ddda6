#!/usr/bin/python3
"""Runs the sample-content generator into a temporary folder and compares the result with the committed
assets/BQ7 byte for byte: every generated file must be committed unchanged and nothing else committed."""

import filecmp
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
GENERATOR = os.path.join(ROOT, "tools", "sample_content", "generate.py")
COMMITTED = os.path.join(ROOT, "assets", "BQ7")


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def main():
    with tempfile.TemporaryDirectory(prefix="bq7_content_") as out:
        # The committed pictures whose pixels come out the same are not compressed again; any other is, and then
        # differs from its committed file unless that is exactly what the generator writes.
        subprocess.run([GENERATOR, "--out", out, "--reuse-png", COMMITTED], check=True, stdout=subprocess.DEVNULL)
        generated = files_under(out)
        committed = files_under(COMMITTED)
        problems = ["not committed: " + path for path in sorted(generated - committed)]
        problems += ["committed but no longer generated: " + path for path in sorted(committed - generated)]
        problems += ["differs from the generator's output: " + path for path in sorted(generated & committed)
                     if not filecmp.cmp(os.path.join(out, path), os.path.join(COMMITTED, path), shallow=False)]
        if not generated:
            problems.append("the generator wrote nothing")
    if problems:
        print("assets/BQ7 does not match tools/sample_content/generate.py (run it and commit the result):")
        print("\n".join(problems))
        return 1
    print("assets/BQ7: %d generated files match" % len(generated))
    return 0


if __name__ == "__main__":
    sys.exit(main())
