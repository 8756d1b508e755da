#!/usr/bin/python3
"""Rewrites the paths of moved files wherever the tree names them.

usage: tools/rewrite_paths.py MAP [FILE...]

MAP holds one move a line, "old/path -> new/path" (blank lines and lines starting with # are
skipped). Every named FILE (or, with none, every file git tracks or would add) has each old path
replaced by its new one where it stands as a whole path: in include lines ("app/views/x.h"), in
build lists and in prose. Files are read and written as bytes decoded as UTF-8; a file that is not
text is left alone. The moves themselves are for `git mv`: this only rewrites what names them.
"""
import re
import subprocess
import sys


def read_map(path):
    moves = {}
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        old, sep, new = line.partition(" -> ")
        if not sep:
            sys.exit("rewrite_paths: not a move: %r" % line)
        moves[old.strip()] = new.strip()
    return moves


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    moves = read_map(sys.argv[1])
    files = sys.argv[2:] or subprocess.check_output(
        ["git", "ls-files", "--cached", "--others", "--exclude-standard"], text=True).split()
    # A path is whole when no path character stands right before or after it.
    pattern = re.compile(r"(?<![\w./-])(" + "|".join(
        re.escape(old) for old in sorted(moves, key=len, reverse=True)) + r")(?![\w./-])")
    changed = 0
    for name in files:
        try:
            text = open(name, encoding="utf-8").read()
        except (UnicodeDecodeError, IsADirectoryError, FileNotFoundError):
            continue
        new = pattern.sub(lambda m: moves[m.group(1)], text)
        if new != text:
            open(name, "w", encoding="utf-8").write(new)
            changed += 1
    print("rewrite_paths: %d files rewritten" % changed)


if __name__ == "__main__":
    main()
