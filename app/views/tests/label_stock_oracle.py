#!/usr/bin/python3
"""Checks the label stock table against the label templates of Debian's glabels-data.

Reads the table's dump (one row a line: name stock page_w page_h label_w label_h across down top
left pitch_x pitch_y, thousandths of an inch) and writes one line a row that failed, with the
reason. Rows whose product code has a template are compared field by field: exactly (to the
thousandth the template's inches round to) for the rows the table takes from the templates,
within a published layout's spread for the few rows the program has always carried with its own
measures. Rows without a template are left to the C++ checks.
"""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

TEMPLATES = Path("/usr/share/libglabels-3.0/templates")
UNITS = {"in": 1.0, "mm": 1 / 25.4, "cm": 1 / 2.54, "pt": 1 / 72}
# The rows carried with their own measures, and how far they may stand from the template.
OWN_MEASURES = {"4010", "4016", "5160", "5165", "5293", "5391", "5260", "L7160", "L7630", "R-4013"}
OWN_SIZE_SPREAD = 25
OWN_PLACE_SPREAD = 60


def thousandths(text):
    m = re.match(r"([0-9.]+)\s*(in|mm|pt|cm)?$", text.strip())
    return round(float(m.group(1)) * UNITS[m.group(2) or "pt"] * 1000)


def load():
    papers = {p.get("id"): (thousandths(p.get("width")), thousandths(p.get("height")))
              for p in ET.parse(TEMPLATES / "paper-sizes.xml").getroot()}
    parts = {}
    for f in sorted(TEMPLATES.glob("avery*-templates.xml")):
        for t in ET.parse(f).getroot().iter("Template"):
            parts[t.get("part")] = t
    return papers, parts


def geometry(template, papers, parts):
    for _ in range(5):  # a template may only name an equivalent part
        if template is None or not template.get("equiv"):
            break
        template = parts.get(template.get("equiv"))
    if template is None:
        return None
    size = template.get("size")
    page = ((thousandths(template.get("width")), thousandths(template.get("height")))
            if size == "Other" else papers[size])
    label = next(c for c in template if c.tag.startswith("Label-"))
    if label.tag == "Label-round":
        w = h = 2 * thousandths(label.get("radius"))
    elif label.tag == "Label-rectangle":
        w, h = thousandths(label.get("width")), thousandths(label.get("height"))
    else:
        return None
    lay = label.find("Layout")
    nx, ny = int(lay.get("nx")), int(lay.get("ny"))
    return {"page_w": page[0], "page_h": page[1], "label_w": w, "label_h": h, "across": nx,
            "down": ny, "top": thousandths(lay.get("y0")), "left": thousandths(lay.get("x0")),
            "pitch_x": thousandths(lay.get("dx")) if nx > 1 else None,
            "pitch_y": thousandths(lay.get("dy")) if ny > 1 else None}


def main(dump, out):
    papers, parts = load()
    fields = ["page_w", "page_h", "label_w", "label_h", "across", "down", "top", "left",
              "pitch_x", "pitch_y"]
    failures, compared = [], 0
    for line in Path(dump).read_text().splitlines():
        name, _stock, *values = line.split()
        row = dict(zip(fields, map(int, values)))
        g = geometry(parts.get(name), papers, parts)
        if g is None:
            continue
        compared += 1
        own = name in OWN_MEASURES
        for f in fields:
            if g[f] is None:
                continue
            if f in ("across", "down", "page_w", "page_h"):
                spread = 0
            elif own:
                spread = OWN_SIZE_SPREAD if f in ("label_w", "label_h") else OWN_PLACE_SPREAD
            else:
                spread = 1
            if abs(row[f] - g[f]) > spread:
                failures.append(f"{name} {f} {row[f]} template {g[f]}")
    Path(out).write_text(f"compared {compared}\n" + "".join(x + "\n" for x in failures))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
