#!/usr/bin/python3
"""Checks a printed label sheet against the label geometry of Debian's glabels-data.

Usage: label_cells_oracle.py PART portrait|landscape SHEET.pdf EXPECTED.txt

EXPECTED holds the first word of each label, one a line, in label order. The template of PART
gives the cells (x0, y0, dx, dy, width, height); in landscape the sheet is read turned a quarter,
its rows becoming columns. Each label's first word, as `pdftotext -bbox` places it, must lie
inside its own cell on its own page, and the page must have the template's paper size (turned
in landscape). Prints "ok", or one line a fault.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

TEMPLATES = Path("/usr/share/libglabels-3.0/templates")
POINTS = {"in": 72.0, "mm": 72 / 25.4, "cm": 72 / 2.54, "pt": 1.0}
SLACK = 1.0  # points: the words' boxes are rounded by poppler


def points(text):
    m = re.match(r"([0-9.]+)\s*(in|mm|pt|cm)?$", text.strip())
    return float(m.group(1)) * POINTS[m.group(2) or "pt"]


def template(part):
    for f in sorted(TEMPLATES.glob("avery*-templates.xml")):
        for t in ET.parse(f).getroot().iter("Template"):
            if t.get("part") == part:
                return t
    raise SystemExit(f"no template {part}")


def paper(size):
    for p in ET.parse(TEMPLATES / "paper-sizes.xml").getroot():
        if p.get("id") == size:
            return points(p.get("width")), points(p.get("height"))
    raise SystemExit(f"no paper {size}")


def main():
    part, orientation, pdf, expected = sys.argv[1:5]
    t = template(part)
    page_w, page_h = paper(t.get("size"))
    label = next(c for c in t if c.tag.startswith("Label-"))
    w, h = points(label.get("width")), points(label.get("height"))
    lay = label.find("Layout")
    nx, ny = int(lay.get("nx")), int(lay.get("ny"))
    x0, y0 = points(lay.get("x0")), points(lay.get("y0"))
    dx, dy = points(lay.get("dx")), points(lay.get("dy"))
    if orientation == "landscape":
        page_w, page_h, w, h, nx, ny, x0, y0, dx, dy = page_h, page_w, h, w, ny, nx, y0, x0, dy, dx
    words = [line.strip() for line in open(expected) if line.strip()]
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    pages = []
    for page in re.finditer(r'<page width="([0-9.]+)" height="([0-9.]+)">(.*?)</page>', html, re.S):
        found = {}
        for m in re.finditer(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" '
                             r'yMax="([0-9.]+)">([^<]*)</word>', page.group(3)):
            found.setdefault(m.group(5), tuple(float(m.group(i)) for i in range(1, 5)))
        pages.append(((float(page.group(1)), float(page.group(2))), found))
    faults = []
    per_page = nx * ny
    if len(pages) != (len(words) + per_page - 1) // per_page:
        faults.append(f"{len(pages)} pages for {len(words)} labels of {per_page} a sheet")
    for size, _ in pages:
        if abs(size[0] - page_w) > SLACK or abs(size[1] - page_h) > SLACK:
            faults.append(f"page {size} is not the template's {page_w} x {page_h}")
    for i, word in enumerate(words):
        p, j = divmod(i, per_page)
        if p >= len(pages):
            break
        box = pages[p][1].get(word)
        if box is None:
            faults.append(f"label {i} ({word}) is not on page {p + 1}")
            continue
        row, col = divmod(j, nx)
        left, top = x0 + col * dx, y0 + row * dy
        inside = (box[0] >= left - SLACK and box[2] <= left + w + SLACK and
                  box[1] >= top - SLACK and box[3] <= top + h + SLACK)
        if not inside:
            faults.append(f"label {i} ({word}) at {box} is outside its cell "
                          f"({left:.1f}, {top:.1f}, {left + w:.1f}, {top + h:.1f})")
    print("\n".join(faults) if faults else "ok")


main()
