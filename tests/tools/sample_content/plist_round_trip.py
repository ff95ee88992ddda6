#!/usr/bin/python3
"""The generator's property lists read back as the values it was given, bit for bit: the binary form stores equal
scalars once, and -0.0 equals 0.0 (a banner's mirrored matrix has both, and the game's state depends on the sign)."""

import math
import os
import plistlib
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "sample_content"))

from bqcontent import plist  # noqa: E402


def same(a, b):
    if type(a) is not type(b) and not (isinstance(a, float) and isinstance(b, float)):
        return False
    if isinstance(a, dict):
        return list(a) == list(b) and all(same(a[key], b[key]) for key in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, float):
        return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)
    return a == b


CASES = [
    ("zeros of both signs, either first", {"a": [0.0, -0.0, -0.0, 0.0], "b": [-0.0, 0.0]}),
    ("a signed zero alone", {"x": -0.0}),
    ("zeros as keys' values and in nested maps", {"m": {"p": -0.0, "q": 0.0}, "n": [{"r": 0.0}, {"r": -0.0}]}),
    ("booleans beside the integers they equal", {"v": [1, True, 0, False, 1.0, 0.0]}),
    ("negative and wide integers", {"v": [-1, -2 ** 31, 2 ** 31, 2 ** 40, -(2 ** 63)]}),
    ("text", {"v": ["", "a", "é", "a"]}),
]


def main():
    failures = []
    for name, value in CASES:
        data = plist.dumps(value)
        if not data.startswith(b"bplist00"):
            failures.append("%s: not written in binary form" % name)
        back = plistlib.loads(data)
        if not same(value, back):
            failures.append("%s: %r read back as %r" % (name, value, back))
    if failures:
        print("\n".join(failures))
        return 1
    print("%d cases read back unchanged" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
