#!/usr/bin/python3
"""Independent hash of relationship codes: reads hexadecimal codes a line, writes "code id".

The factor is taken from its single-precision bit pattern through struct; Python's float is the
double the product is rounded to, and math.fmod is the C library's.
usage: hash_oracle.py CODES OUT
"""
import math
import struct
import sys

FACTOR = struct.unpack(">f", bytes.fromhex("3F7FAADE"))[0]

with open(sys.argv[1]) as codes, open(sys.argv[2], "w") as out:
    for line in codes:
        code = int(line, 16)
        out.write("%X %d\n" % (code, int(math.fmod(code * FACTOR, 65535.0) + 0.5) & 0xFFFF))
