#!/usr/bin/env python3
"""Checks the generated gazetteer against iso-codes' own JSON, reading both independently of the
generator: every ISO 3166-1 country and 3166-2 subdivision is in the table exactly once, with its
name, its parent, its level (2 a country, one more for each subdivision above it), the US states
with their two-letter codes, and the file's checksum and layout hold.

  gazetteer_oracle.py ISO_JSON_FOLDER GAZETTEER_FILE
"""
import json
import os
import struct
import sys


def main():
    iso, path = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    magic, version, count, pool_size, checksum = struct.unpack_from("<8sIIII", data, 0)
    assert magic == b"GVXGAZ1\0", magic
    assert len(data) == 32 + 24 * count + pool_size, "file size"
    h = 0x811C9DC5
    for b in data[32:]:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    assert h == checksum, "checksum"
    pool = data[32 + 24 * count:]

    def text(offset):
        return pool[offset:pool.index(b"\0", offset)].decode("utf-8")

    by_code, by_id = {}, {}
    last = 0
    for n in range(count):
        i, parent, kind, name, code, abbr = struct.unpack_from("<IIB3xIII", data, 32 + 24 * n)
        assert last < i < 1 << 24, f"id {i} after {last}"
        last = i
        row = {"id": i, "parent": parent, "kind": kind, "names": text(name).split("|"),
               "abbr": [a for a in text(abbr).split("|") if a]}
        by_code[text(code)] = row
        by_id[i] = text(code)
    assert len(by_code) == count, "a code twice"

    countries = json.load(open(os.path.join(iso, "iso_3166-1.json"), encoding="utf-8"))["3166-1"]
    subdivisions = json.load(open(os.path.join(iso, "iso_3166-2.json"), encoding="utf-8"))["3166-2"]
    assert count == len(countries) + len(subdivisions), (count, len(countries), len(subdivisions))
    for c in countries:
        row = by_code[c["alpha_2"]]
        assert row["kind"] == 2 and row["parent"] == 0, c
        assert c["name"] in row["names"], (c, row)
        assert c.get("common_name", c["name"]) in row["names"], (c, row)
        assert c["alpha_2"] in row["abbr"] and c["alpha_3"] in row["abbr"], (c, row)
    parents = {}
    for s in subdivisions:
        country = s["code"].split("-")[0]
        parent = s.get("parent")
        parents[s["code"]] = (country if parent is None
                              else parent if parent.startswith(country + "-")
                              else country + "-" + parent)
    for s in subdivisions:
        row = by_code[s["code"]]
        assert row["names"] == [s["name"]], (s, row)
        assert by_id[row["parent"]] == parents[s["code"]], (s, row)
        depth, up = 1, parents[s["code"]]
        while up in parents:
            depth, up = depth + 1, parents[up]
        assert row["kind"] == min(2 + depth, 6), (s, row)
        if s["code"].startswith("US-"):
            assert row["abbr"] == [s["code"][3:]], (s, row)
    states = [c for c in by_code if c.startswith("US-") and by_code[c]["abbr"]]
    assert "US-IL" in states and "US-DC" in states
    print(f"{count} entries agree with iso-codes")


if __name__ == "__main__":
    main()
