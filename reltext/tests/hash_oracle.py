#!/usr/bin/python3
"""Independent check of the relationship text table's ids.

Reads the generator's listing ("code id text" a line, code "-" for the fixed texts), recomputes
each code's id from the single-precision factor's bit pattern through struct, and checks that
every id agrees, that the ids are distinct and lie above the fixed range, and that the table has
the size, span and longest text the wording depends on.
"""
import math
import struct
import sys

FACTOR = struct.unpack(">f", bytes.fromhex("3F7FAADE"))[0]


def hashed(code):
    return int(math.fmod(code * FACTOR, 65535.0) + 0.5) & 0xFFFF


def main(path):
    faults = []
    seen = set()
    fixed = hashed_count = longest = 0
    with open(path) as listing:
        for line in listing:
            code, entry_id, text = line.rstrip("\n").split(" ", 2)
            entry_id = int(entry_id)
            if entry_id in seen:
                faults.append("id %d listed twice" % entry_id)
            seen.add(entry_id)
            longest = max(longest, len(text))
            if code == "-":
                fixed += 1
                if not 2 <= entry_id <= 54:
                    faults.append("fixed id %d outside 2 to 54" % entry_id)
                continue
            hashed_count += 1
            want = hashed(int(code, 16))
            if want != entry_id:
                faults.append("code %s: listed id %d, computed %d" % (code, entry_id, want))
            if entry_id <= 54:
                faults.append("code %s: id %d among the fixed ids" % (code, entry_id))
    figures = {
        "fixed texts": (fixed, 41),
        "hashed texts": (hashed_count, 2762),
        "highest id": (max(seen), 64176),
        "blocks of 16 ids": (len({i // 16 for i in seen}), 772),
        "longest text": (longest, 51),
    }
    for name, (got, want) in figures.items():
        if got != want:
            faults.append("%s: %d, expected %d" % (name, got, want))
    # Spot values any reader of the grammar can check by hand.
    for code, entry_id in ((0x4000004, 44922), (0x4000001, 44919), (0x8000100, 24557),
                           (0x10801200, 42435)):
        if hashed(code) != entry_id:
            faults.append("code 0x%X hashes to %d, expected %d" % (code, hashed(code), entry_id))
    for f in faults:
        print(f)
    print("%d entries checked, %d faults" % (len(seen), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
