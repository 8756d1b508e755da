#!/usr/bin/env python3
"""Writes the bytes of one RCDATA resource of an .rc file as a file of its own.

The production line reads some of the program's data from files of the program folder rather
than from the program's resources (the date estimation rules, the titles table of the name
checks); the build writes those files from the very resources the program carries, so that the
two never differ.

Items are read as the resource compiler reads them: a string literal gives its characters (""
is one double quote; \\r, \\n, \\t, \\\\ and \\" escape; no terminator is added), a number with
an L suffix four bytes, any other number two, all little-endian. // comments are skipped.

Usage: rcdata_bytes.py FILE.rc ID OUT
"""
import re
import struct
import sys

TOKEN = re.compile(r'\s*(?:(//[^\n]*)|("(?:[^"]|"")*")|(-?(?:0[xX][0-9A-Fa-f]+|\d+))([lL]?)|(,))')
ESCAPES = {"r": "\r", "n": "\n", "t": "\t", "\\": "\\", '"': '"', "0": "\0"}


def literal(text):
    body = text[1:-1].replace('""', '"')
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body) and body[i + 1] in ESCAPES:
            out.append(ESCAPES[body[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out).encode("cp1252")


def block(source, resource_id):
    head = re.search(r"^\s*%d\s+RCDATA\s*\n\s*BEGIN\s*\n" % resource_id, source, re.M)
    if head is None:
        raise SystemExit("no RCDATA %d" % resource_id)
    end = re.search(r"^\s*END\s*$", source[head.end():], re.M)
    return source[head.end():head.end() + end.start()]


def main():
    path, resource_id, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(path, encoding="cp1252") as f:
        text = block(f.read(), resource_id)
    data, at = bytearray(), 0
    while at < len(text):
        if text[at:].strip() == "":
            break
        m = TOKEN.match(text, at)
        if m is None:
            raise SystemExit("%s: cannot read %r" % (path, text[at:at + 40]))
        at = m.end()
        if m.group(2):
            data += literal(m.group(2))
        elif m.group(3):
            value = int(m.group(3), 0)
            data += struct.pack("<I", value & 0xFFFFFFFF) if m.group(4) else \
                struct.pack("<H", value & 0xFFFF)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
