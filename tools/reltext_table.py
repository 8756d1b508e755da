#!/usr/bin/env python3
"""Writes the string table of libreltext.so from the relationship grammar.

The relationship wording library names a relationship by a 32-bit code and asks this library for
the text under the 16-bit id the code hashes to, so the table holds every code the grammar yields
under its hashed id, beside the fixed texts addressed directly by small ids. Typing 2,762 phrases
and their ids by hand would be neither checkable nor maintainable; they are built here from the
same rules the wording library composes codes by.

  tools/reltext_table.py --source OUT.cpp --listing OUT.txt [--add-code HEX]...

--source   the C++ table compiled into the library (sorted ids, one text blob, offsets: read-only
           data without relocations, so loading the library costs no work)
--listing  one line per entry, "code id text" (code "-" for the direct texts), read by the
           independent checks of the tests
--add-code an extra code to enter, so the tests can show that the guards below stop the build

The script fails, writing nothing, when two entries share an id or a hashed id falls into the
direct range: either would make one relationship read as another.
"""
import argparse
import math
import sys

# Ids 2 to 54 are addressed directly; a hashed id must lie above them.
DIRECT_LAST = 54

DIRECT = [
    (2, "Parents"),
    (3, "Grandparents"),
    (4, "Great-Grandparents"),
    (5, "%s1 Great-Grandparents"),
    (7, "Parents"),
    (8, "Grandparents"),
    (9, "Gr-Grandparents"),
    (10, "%s1 Gr-Grandparents"),
    (12, "Parents"),
    (13, "Grndprnts"),
    (14, "Gr-Grndprnts"),
    (15, "%s1 Gr-Grndprnts"),
    (17, "Children"),
    (18, "Grandchildren"),
    (19, "Great-Grandchildren"),
    (20, "%s1 Great-Grandchildren"),
    (21, "%s1st"),
    (22, "%s1nd"),
    (23, "%s1rd"),
    (24, "%s1th"),
    (30, "Parents"),
    (31, "Individual"),
    (32, "Individual and Parents"),
    (33, "Individual through Grandparents"),
    (34, "Individual through Great-Grandparents"),
    (35, "Individual through %s1 Great-Grandparents"),
    (36, "Children"),
    (37, "Individual"),
    (38, "Individual and Children"),
    (39, "Individual through Grandchildren"),
    (40, "Individual through Great-Grandchildren"),
    (41, "Individual through %s1 Great-Grandchildren"),
    (42, "Cousins"),
    (43, "Individual"),
    (44, "Individual and siblings"),
    (45, "Individual through %s1 Cousins"),
    (50, "0"),
    (51, "0"),
    (52, "0"),
    (53, "0"),
    (54, "0"),
]

# Bits of a relationship code.
BLOOD = 0x4000000
OF_PARTNER = 0x8000000  # a relative of the partner, or the partner
PARTNER_OF = 0x10000000  # the partner of a relative, or the partner
THROUGH_PARTNER = 0x800000
IN_LAW = 0x400000
HALF = 0x1000000
GREAT = 0x100000
GREATS = 0x2000000  # two or more greats; always with GREAT
COUSIN_SEXES = {0x1000: "male", 0x2000: "female", 0x3000: "unknown"}
REMOVED = {
    0: "",
    0x10000: " once removed",
    0x20000: " twice removed",
    0x30000: " 3 times removed",
    0x40000: " %s2 times removed",
}

PARTNER_WORDS = {
    0x100: "husband",
    0x200: "wife",
    0x300: "spouse",
    0x400: "friend",
    0x500: "partner",
    0x600: "ex-husband",
    0x700: "ex-wife",
    0x800: "ex-spouse",
    0x900: "ex-friend",
    0xA00: "ex-partner",
}

SELF = {1: "self", 2: "self", 3: "self"}
BASE = {
    4: "son", 5: "daughter", 6: "child",
    7: "father", 8: "mother", 9: "parent",
    0x0A: "brother", 0x0B: "sister", 0x0C: "sibling",
    0x14: "uncle", 0x15: "aunt", 0x16: "aunt/uncle",
    0x17: "nephew", 0x18: "niece", 0x19: "niece/nephew",
}
# The relations that take "great" levels (0x11 is not used).
GRAND = {
    0x0D: "grandfather", 0x0E: "grandmother", 0x0F: "grandparent",
    0x10: "grandson", 0x12: "granddaughter", 0x13: "grandchild",
    0x1A: "granduncle", 0x1B: "grandaunt", 0x1C: "grandaunt/uncle",
    0x1D: "grandnephew", 0x1E: "grandniece", 0x1F: "grandniece/nephew",
}

IN_LAW_OF_PARTNER = [7, 8, 9, 0x0A, 0x0B, 0x0C]  # father-in-law ... sibling-in-law
IN_LAW_OF_RELATIVE = [4, 5, 6, 0x0A, 0x0B, 0x0C]  # son-in-law ... sibling-in-law


def relations():
    """R: every relation a code can name, as (bits, phrase P), self first."""
    out = [(value, word) for value, word in SELF.items()]
    out += [(value, word) for value, word in BASE.items()]
    for value, word in GRAND.items():
        out.append((value, word))
        out.append((value | GREAT, "great-" + word))
        out.append((value | GREAT | GREATS, "%s1 great-" + word))
    for sex in COUSIN_SEXES:
        for removed, suffix in REMOVED.items():
            out.append((sex | removed, "%s1 cousin" + suffix))
    return out


def is_cousin(bits):
    return bits & 0x3000 != 0


def cousin_fits_partner(word_bits, rel_bits):
    """The partner of a cousin has the cousin's opposite sex where the partner word has a sex."""
    if not is_cousin(rel_bits):
        return True
    sex = rel_bits & 0x3000
    if word_bits in (0x100, 0x600):  # husband, ex-husband
        return sex == 0x1000
    if word_bits in (0x200, 0x700):  # wife, ex-wife
        return sex == 0x2000
    return True


def capitalised(text):
    if text.startswith("%s1"):
        return text
    return text[0].upper() + text[1:]


def codes():
    """Every code with an entry and its text, in the grammar's order."""
    rel = relations()
    plain = []  # (code, function of h giving the text)
    for bits, p in rel:
        plain.append((BLOOD | bits, lambda h, p=p: h + p))
    for w, word in PARTNER_WORDS.items():
        plain.append((OF_PARTNER | w, lambda h, word=word: h + word))
        plain.append((PARTNER_OF | w, lambda h, word=word: word))
    words = dict(rel)
    for bits in IN_LAW_OF_PARTNER:
        plain.append((OF_PARTNER | IN_LAW | bits, lambda h, p=words[bits]: h + p + "-in-law"))
    for bits in IN_LAW_OF_RELATIVE:
        plain.append((PARTNER_OF | IN_LAW | bits, lambda h, p=words[bits]: h + p + "-in-law"))
    for w, word in PARTNER_WORDS.items():
        for bits, p in rel[len(SELF):]:
            plain.append((OF_PARTNER | THROUGH_PARTNER | w | bits,
                          lambda h, p=p, word=word: h + p + " of the " + word))
    for w, word in PARTNER_WORDS.items():
        for bits, p in rel[len(SELF):]:
            if cousin_fits_partner(w, bits):
                plain.append((PARTNER_OF | THROUGH_PARTNER | w | bits,
                              lambda h, p=p, word=word: word + " of the " + h + p))
    out = []
    for code, text in plain:
        out.append((code, capitalised(text(""))))
        out.append((code | HALF, capitalised(text("half "))))
    return out


def float_from_bits(bits):
    """The value of a normal single-precision bit pattern, exactly (a float converts to double
    without loss)."""
    sign = -1.0 if bits >> 31 else 1.0
    exponent = (bits >> 23) & 0xFF
    mantissa = (bits & 0x7FFFFF) | 0x800000
    return sign * math.ldexp(mantissa, exponent - 127 - 23)


# 0.99870098 as the single-precision constant the wording library multiplies by.
FACTOR = float_from_bits(0x3F7FAADE)


def text_id(code):
    """The id of a code: one double product, fmod by 65535, +0.5, truncated, low 16 bits."""
    return int(math.fmod(float(code) * FACTOR, 65535.0) + 0.5) & 0xFFFF


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--listing", required=True)
    parser.add_argument("--add-code", action="append", default=[])
    args = parser.parse_args()

    entries = {}  # id -> (code or None, text)
    errors = []
    for entry_id, text in DIRECT:
        entries[entry_id] = (None, text)
    table = codes() + [(int(c, 16), "Extra") for c in args.add_code]
    for code, text in table:
        entry_id = text_id(code)
        if entry_id <= DIRECT_LAST:
            errors.append("code 0x%X gives id %d, inside the direct range 2 to %d"
                          % (code, entry_id, DIRECT_LAST))
        elif entry_id in entries:
            errors.append("codes 0x%X and 0x%X both give id %d"
                          % (entries[entry_id][0], code, entry_id))
        else:
            entries[entry_id] = (code, text)
    if errors:
        for e in errors:
            print("reltext_table.py: " + e, file=sys.stderr)
        return 1

    ids = sorted(entries)
    with open(args.listing, "w") as listing:
        for entry_id in ids:
            code, text = entries[entry_id]
            listing.write("%s %d %s\n" % ("-" if code is None else "0x%X" % code, entry_id, text))

    lines = [
        "// Written by tools/reltext_table.py at build time; do not edit.",
        "#include <cstdint>",
        "",
        "#include \"reltext/reltext_table.h\"",
        "",
        "namespace reltext {",
        "",
        "const std::uint16_t kTextCount = %d;" % len(ids),
        "const std::uint16_t kTextIds[%d] = {" % len(ids),
    ]
    for i in range(0, len(ids), 12):
        lines.append("    " + ", ".join(str(x) for x in ids[i:i + 12]) + ",")
    lines.append("};")
    starts = [0]
    for entry_id in ids:
        starts.append(starts[-1] + len(entries[entry_id][1]))
    lines.append("const std::uint32_t kTextStarts[%d] = {" % len(starts))
    for i in range(0, len(starts), 12):
        lines.append("    " + ", ".join(str(x) for x in starts[i:i + 12]) + ",")
    lines.append("};")
    lines.append("// The texts one after another, without terminators: kTextStarts bounds each.")
    lines.append("const char kTextChars[%d] =" % (starts[-1] + 1))
    for entry_id in ids:
        lines.append("    " + c_string(entries[entry_id][1]))
    lines.append("    ;")
    lines.append("")
    lines.append("}  // namespace reltext")
    with open(args.source, "w") as source:
        source.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
