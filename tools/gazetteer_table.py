#!/usr/bin/env python3
"""Writes the program's gazetteer (gazetteer.dat of the data folder) from Debian's iso-codes.

The gazetteer holds the countries of ISO 3166-1 at level 2 and the subdivisions of ISO 3166-2
below them (level 3, and 4 or more for a subdivision inside another), each with its parent. The
US states carry their two-letter codes, and every country its two- and three-letter codes, as
abbreviations the place lookup matches.

Entry ids are 24-bit and are stored in results (Kithseek hits keep a place by id), so an id must
mean the same place in every build. The ids come from tools/gazetteer_ids.txt, a sorted table
under version control: an entry iso-codes gains later gets the next free id there (run with
--assign to append it), and an id whose entry iso-codes drops is never given to another.

  tools/gazetteer_table.py --iso DIR --ids FILE --out FILE [--listing FILE]
  tools/gazetteer_table.py --iso DIR --ids FILE --assign

--iso      iso-codes' JSON folder (/usr/share/iso-codes/json)
--ids      the id table, "id code" per line, and a "version N" line
--out      the binary table the program reads (layout below)
--listing  one line per entry, "id<TAB>parent<TAB>kind<TAB>code<TAB>name<TAB>abbreviations",
           for the tests
--assign   append ids for entries the table lacks, raise its version, and write nothing else

An entry without an id in the table still gets one at build time (the next free ids, in code
order) with a warning, so that a newer iso-codes never stops the build; --assign makes them
permanent.

Layout, little-endian:
  header (32 bytes): magic "GVXGAZ1\\0", u32 version of the id table, u32 entry count,
    u32 size of the text pool, u32 FNV-1a hash of everything after the header, 8 zero bytes
  entries (24 bytes each, ids strictly rising): u32 id, u32 parent id (0 for a country),
    u8 kind, 3 zero bytes, u32 name offset, u32 code offset, u32 abbreviations offset
  text pool: UTF-8 texts, each ended by a NUL; abbreviations are separated by '|'. The pool
    starts with a NUL, so offset 0 is the empty text.
"""
import argparse
import json
import os
import struct
import sys

MAGIC = b"GVXGAZ1\0"
MAX_ID = (1 << 24) - 1
MAX_ENTRIES = 65535  # the index table is 16-bit, index 0 standing for no place


def load_ids(path):
    version = 0
    ids = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            first, second = line.split()
            if first == "version":
                version = int(second)
                continue
            entry_id = int(first)
            if not 0 < entry_id <= MAX_ID or entry_id in ids.values() or second in ids:
                sys.exit(f"{path}:{number}: id {entry_id} of {second} is out of range or repeated")
            ids[second] = entry_id
    return version, ids


def read_iso(folder):
    with open(os.path.join(folder, "iso_3166-1.json"), encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    with open(os.path.join(folder, "iso_3166-2.json"), encoding="utf-8") as f:
        subdivisions = json.load(f)["3166-2"]
    entries = {}
    for c in countries:
        names = [c["name"]]
        for key in ("common_name", "official_name"):
            if key in c and c[key] not in names:
                names.append(c[key])
        entries[c["alpha_2"]] = {
            "parent": "",
            "names": names,
            "abbreviations": [c["alpha_2"], c["alpha_3"]],
        }
    for s in subdivisions:
        country = s["code"].split("-", 1)[0]
        parent = country
        if "parent" in s:
            parent = s["parent"] if "-" in s["parent"] else f"{country}-{s['parent']}"
        abbreviations = []
        if country == "US":
            abbreviations.append(s["code"].split("-", 1)[1])
        entries[s["code"]] = {"parent": parent, "names": [s["name"]],
                              "abbreviations": abbreviations}
    for code, e in entries.items():
        if e["parent"] and e["parent"] not in entries:
            sys.exit(f"iso-codes: the parent {e['parent']} of {code} is missing")
    return entries


def kind_of(entries, code):
    depth = 0
    while entries[code]["parent"]:
        code = entries[code]["parent"]
        depth += 1
        if depth > 8:
            sys.exit(f"iso-codes: the parents of {code} form a loop")
    return min(2 + depth, 6)


def code_order(code):
    # Countries first, then subdivisions, each in code order.
    return ("-" in code, code)


def assign(ids, entries):
    missing = sorted((c for c in entries if c not in ids), key=code_order)
    next_id = max(ids.values(), default=0) + 1
    added = {}
    for code in missing:
        added[code] = next_id
        next_id += 1
    if next_id - 1 > MAX_ID:
        sys.exit("the gazetteer ids are exhausted")
    return added


def write_table(path, version, ids, entries):
    order = sorted(entries, key=lambda c: ids[c])
    if len(order) > MAX_ENTRIES:
        sys.exit(f"{len(order)} entries do not fit the 16-bit index table")
    pool = bytearray(b"\0")
    offsets = {}

    def text(t):
        if not t:
            return 0
        if t not in offsets:
            offsets[t] = len(pool)
            pool.extend(t.encode("utf-8") + b"\0")
        return offsets[t]

    body = bytearray()
    for code in order:
        e = entries[code]
        parent = ids[e["parent"]] if e["parent"] else 0
        body += struct.pack("<IIB3xIII", ids[code], parent, kind_of(entries, code),
                            text("|".join(e["names"])), text(code),
                            text("|".join(e["abbreviations"])))
    body += pool
    h = 0x811C9DC5
    for b in body:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    header = MAGIC + struct.pack("<IIII8x", version, len(order), len(pool), h)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(header + body)
    os.replace(tmp, path)
    return order


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--iso", default="/usr/share/iso-codes/json")
    p.add_argument("--ids", required=True)
    p.add_argument("--out")
    p.add_argument("--listing")
    p.add_argument("--assign", action="store_true")
    a = p.parse_args()
    version, ids = load_ids(a.ids)
    entries = read_iso(a.iso)
    added = assign(ids, entries)
    if a.assign:
        if added:
            with open(a.ids, "a", encoding="utf-8") as f:
                f.write(f"version {version + 1}\n")
                for code, entry_id in added.items():
                    f.write(f"{entry_id} {code}\n")
        print(f"{len(added)} ids added")
        return
    if added:
        print(f"warning: {len(added)} gazetteer entries have no id in {a.ids} "
              f"(first {next(iter(added))}); run tools/gazetteer_table.py --assign",
              file=sys.stderr)
    ids.update(added)
    # An id the table keeps for an entry iso-codes no longer has stays unused.
    ids = {c: i for c, i in ids.items() if c in entries}
    order = write_table(a.out, version, ids, entries)
    if a.listing:
        with open(a.listing, "w", encoding="utf-8") as f:
            for code in order:
                e = entries[code]
                parent = ids[e["parent"]] if e["parent"] else 0
                f.write(f"{ids[code]}\t{parent}\t{kind_of(entries, code)}\t{code}\t"
                        f"{'|'.join(e['names'])}\t{'|'.join(e['abbreviations'])}\n")


if __name__ == "__main__":
    main()
