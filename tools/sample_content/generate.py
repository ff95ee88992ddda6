#!/usr/bin/python3
"""Writes the game's sample content, assets/BQ7, from nothing but this script and Debian packages.

    tools/sample_content/generate.py              regenerate assets/BQ7 (the committed tree)
    tools/sample_content/generate.py --out DIR    write the tree into DIR instead
    ... --reuse-png DIR                           take a PNG file from DIR's tree, at any path, whose pixels are those
                                                  generated, instead of compressing them again (the tree test's
                                                  shortcut: compressing is most of the time)

The output is deterministic: running it again gives the same bytes. Files it does not write are deleted
from the output folder.
"""

import argparse
import ctypes
import os
import sys

# No bytecode caches in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bqcontent import png  # noqa: E402
from bqcontent.content import Content  # noqa: E402
from bqcontent.parts import PARTS  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEFAULT_OUT = os.path.join(ROOT, "assets", "BQ7")


def keep_freed_memory():
    """Has glibc keep freed memory for reuse. The pictures are drawn large, by the thousand, and by default each
    large block goes back to the system when it is freed, so the next picture's pages are faulted in and zeroed
    again: that was most of the generator's time."""
    try:
        libc = ctypes.CDLL(None)
        libc.mallopt(-3, 32 << 20)  # M_MMAP_THRESHOLD: blocks up to 32 MiB come from the heap
        libc.mallopt(-1, 1 << 30)  # M_TRIM_THRESHOLD: and the heap is not trimmed after each one
    except (OSError, AttributeError):
        pass


def generate():
    content = Content()
    for part in PARTS:
        content.build_part(part)
    return content.write()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=DEFAULT_OUT, help="folder to write the tree into (default: assets/BQ7)")
    parser.add_argument("--reuse-png", metavar="DIR", help="a tree whose PNG files of the same pixels are reused")
    args = parser.parse_args()
    keep_freed_memory()
    if args.reuse_png:
        png.reuse_from(args.reuse_png)
    tree = generate()
    tree.write(args.out)
    size = sum(len(data) for data in tree.files.values())
    print("sample content: %d files, %.1f MB in %s" % (len(tree.files), size / 1e6, args.out))


if __name__ == "__main__":
    main()
