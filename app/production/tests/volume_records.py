#!/usr/bin/python3
"""Reads a volume's record files and text lists on its own, apart from the program.

Usage: volume_records.py KIND INPUT OUTPUT
  contents  contents record file: one line per record, fields as name=value separated by ";"
  index     index record file: the same
  tabbed    a tab-separated text (contents text, book list, index text): "n|col1|col2|..."
            with n the number of columns, one line per row
  quoted    the placement list (comma-separated, quoted): the same

Record fields are read with struct at the offsets of the stored layouts; the texts with csv.
"""
import csv
import struct
import sys

CONTENTS_SIZE = 2056
INDEX_SIZE = 136


def text(raw):
    return raw.split(b"\0", 1)[0].decode("cp1252")


def top_values(raw):
    keys_word, counts_word, count, capacity, kind = struct.unpack_from("<IIIIH", raw, 0)
    (cached,) = struct.unpack_from("<h", raw, 530)
    keys = []
    for i in range(max(cached, 0)):
        key = raw[18 + 64 * i: 18 + 64 * (i + 1)]
        keys.append(text(key) if kind == 0 else str(key[0]) if kind == 1
                    else str(struct.unpack_from("<I", key)[0]))
    return "%d,%d,%d,%d,%d,%d,[%s]" % (keys_word, counts_word, count, capacity, kind, cached,
                                       ",".join(keys))


def contents(data):
    if len(data) % CONTENTS_SIZE:
        raise SystemExit("size %d is no multiple of %d" % (len(data), CONTENTS_SIZE))
    for at in range(0, len(data), CONTENTS_SIZE):
        r = data[at: at + CONTENTS_SIZE]
        volume, tree, submission = struct.unpack_from("<HHi", r, 0)
        date_low, date_high, individuals = struct.unpack_from("<III", r, 136)
        early = struct.unpack_from("<5H", r, 1404)
        late, more, notes, scrap, books, masters, matcher = struct.unpack_from("<H6I", r, 1414)
        regions = r[1340:1404].split(b"\0", 1)[0]
        fields = [
            ("volume", volume), ("tree", tree), ("submission", submission),
            ("title", text(r[8:72])), ("submitter", text(r[72:136])),
            ("date", "%08x:%08x" % (date_low, date_high)), ("individuals", individuals),
            ("surnames", top_values(r[148:680])),
            ("reserved_zero", int(not any(r[680:808]))),
            ("regions", top_values(r[808:1340])),
            ("region_list", ",".join(str(b) for b in regions)),
            ("early", ",".join(str(y) for y in early)), ("late", late),
            ("more_about", more), ("notes", notes), ("scrapbook", scrap), ("books", books),
            ("master_sources", masters), ("matcher", matcher),
            ("tail_zero", int(not any(r[1440:]))),
        ]
        yield ";".join("%s=%s" % f for f in fields)


def index(data):
    if len(data) % INDEX_SIZE:
        raise SystemExit("size %d is no multiple of %d" % (len(data), INDEX_SIZE))
    for at in range(0, len(data), INDEX_SIZE):
        r = data[at: at + INDEX_SIZE]
        first, individual = struct.unpack_from("<II", r, 0)
        birth = struct.unpack_from("<II", r, 106)
        death = struct.unpack_from("<II", r, 114)
        birth_code, death_code, region, flags, reserved = struct.unpack_from("<BBBHH", r, 122)
        fields = [
            ("first", first), ("individual", individual), ("name1", text(r[8:57])),
            ("name2", text(r[57:106])), ("birth", "%08x:%08x" % birth),
            ("death", "%08x:%08x" % death), ("birth_code", birth_code),
            ("death_code", death_code), ("region", region), ("flags", flags),
            ("reserved", reserved), ("tail_zero", int(not any(r[129:])))
        ]
        yield ";".join("%s=%s" % f for f in fields)


def rows(path, **dialect):
    with open(path, newline="", encoding="cp1252") as f:
        for row in csv.reader(f, **dialect):
            yield "%d|%s" % (len(row), "|".join(row))


def main():
    kind, source, target = sys.argv[1:4]
    if kind == "contents":
        lines = contents(open(source, "rb").read())
    elif kind == "index":
        lines = index(open(source, "rb").read())
    elif kind == "tabbed":
        lines = rows(source, delimiter="\t", quoting=csv.QUOTE_NONE)
    elif kind == "quoted":
        lines = rows(source)
    else:
        raise SystemExit("unknown kind " + kind)
    with open(target, "w", encoding="utf-8") as out:
        for line in lines:
            out.write(line + "\n")


main()
