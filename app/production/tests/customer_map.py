#!/usr/bin/python3
"""Reads a customer map file on its own, apart from the program.

Usage: customer_map.py INPUT OUTPUT
Writes "signature=..;version=..;last_mailing=..;first=..;count=..;size=.." and then one line
"number=key" for every key the header counts (the key's 8 bytes in Latin-1), read with struct
at the layout's offsets: signature 4 bytes, u32 version, u32 last mailing, u32 first customer
number, u32 count, then 8 bytes a key at 20 + 8 * i.
"""
import struct
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    signature = raw[0:4].hex()
    version, last_mailing, first, count = struct.unpack_from("<IIII", raw, 4)
    lines = ["signature=%s;version=%d;last_mailing=%d;first=%d;count=%d;size=%d"
             % (signature, version, last_mailing, first, count, len(raw))]
    for i in range(count):
        (key,) = struct.unpack_from("<8s", raw, 20 + 8 * i)
        lines.append("%d=%s" % (first + i, key.decode("latin-1")))
    with open(sys.argv[2], "w", encoding="latin-1", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
