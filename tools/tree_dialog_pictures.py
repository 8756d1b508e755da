#!/usr/bin/env python3
"""Draws the pictures of the tree dialogs' radio buttons (box, border and line styles, ancestor
and descendant layouts, fan shapes and densities) into resources/gvxmfc/ as 16-colour BMP files
and writes resources/gvxmfc/tree_pictures.rc, which numbers them. Run it again after changing a
picture: the output depends on nothing but this file and the drawing helpers it borrows.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from button_pictures import (Picture, bmp_bytes, K, NAVY, GREY, SILVER, WHITE,  # noqa: E402
                             BLUE, TEAL)

PICTURES = []


def picture(number, file_name, width, height):
    def register(draw):
        PICTURES.append((number, file_name, width, height, draw))
        return draw
    return register


def name_lines(p, x0, y0, x1):
    """Two text lines standing for a name and its dates."""
    p.line(x0, y0, x1, y0, K)
    p.line(x0, y0 + 3, x1 - 6, y0 + 3, GREY)


def rounded(p, x0, y0, x1, y1, c, fill=None):
    p.box(x0, y0, x1, y1, fill=fill, edge=c)
    for (x, y) in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
        p.dot(x, y, WHITE if fill is None else WHITE)
    for (x, y, dx, dy) in ((x0, y0, 1, 1), (x1, y0, -1, 1), (x0, y1, 1, -1), (x1, y1, -1, -1)):
        p.dot(x + dx, y + dy, c)


# ---- Box styles: a name in a 40 x 22 picture ----
BW, BH = 40, 22


@picture(131, "box_plain.bmp", BW, BH)
def _(p):
    name_lines(p, 8, 9, 31)


@picture(132, "box_rect.bmp", BW, BH)
def _(p):
    p.box(4, 4, 35, 17, edge=K)
    name_lines(p, 8, 9, 31)


@picture(1013, "box_rounded.bmp", BW, BH)
def _(p):
    rounded(p, 4, 4, 35, 17, K)
    name_lines(p, 8, 9, 31)


@picture(135, "box_double.bmp", BW, BH)
def _(p):
    p.box(3, 3, 36, 18, edge=K)
    p.box(5, 5, 34, 16, edge=K)
    name_lines(p, 8, 9, 31)


@picture(134, "box_rounded_shadow.bmp", BW, BH)
def _(p):
    p.box(6, 6, 36, 19, fill=GREY)
    rounded(p, 3, 3, 33, 16, K, fill=WHITE)
    name_lines(p, 7, 8, 29)


@picture(133, "box_shadow.bmp", BW, BH)
def _(p):
    p.box(6, 6, 36, 19, fill=GREY)
    p.box(3, 3, 33, 16, fill=WHITE, edge=K)
    name_lines(p, 7, 8, 29)


# ---- Border styles: a page with its border, 32 x 40 ----
PW, PH = 32, 40


def page_boxes(p):
    for y in (14, 24):
        p.box(12, y, 19, y + 4, edge=GREY)


@picture(136, "border_none.bmp", PW, PH)
def _(p):
    page_boxes(p)


@picture(137, "border_thick.bmp", PW, PH)
def _(p):
    p.box(2, 2, 29, 37, edge=K)
    p.box(3, 3, 28, 36, edge=K)
    page_boxes(p)


@picture(138, "border_notched.bmp", PW, PH)
def _(p):
    p.box(3, 3, 28, 36, edge=K)
    for (x, y, dx, dy) in ((3, 3, 1, 1), (28, 3, -1, 1), (3, 36, 1, -1), (28, 36, -1, -1)):
        for k in range(3):
            p.dot(x + dx * k, y, WHITE)
            p.dot(x, y + dy * k, WHITE)
        p.line(x + dx * 3, y, x + dx * 3, y + dy * 3, K)
        p.line(x, y + dy * 3, x + dx * 3, y + dy * 3, K)
    page_boxes(p)


@picture(139, "border_double.bmp", PW, PH)
def _(p):
    p.box(2, 2, 29, 37, edge=GREY)
    p.box(4, 4, 27, 35, edge=K)
    page_boxes(p)


@picture(140, "border_ornament.bmp", PW, PH)
def _(p):
    p.box(2, 2, 29, 37, edge=K)
    p.box(4, 4, 27, 35, edge=K)
    for (x, y) in ((4, 4), (27, 4), (4, 35), (27, 35)):
        p.disc(x, y, 2, fill=WHITE, edge=K)
    p.box(10, 1, 21, 6, fill=WHITE, edge=K)
    p.line(12, 3, 19, 3, GREY)
    page_boxes(p)


@picture(141, "border_blocks.bmp", PW, PH)
def _(p):
    p.box(2, 2, 29, 37, edge=K)
    p.box(4, 4, 27, 35, edge=K)
    for (x, y) in ((1, 1), (26, 1), (1, 34), (26, 34)):
        p.box(x, y, x + 4, y + 4, fill=K)
    p.line(13, 1, 18, 1, K)
    p.line(14, 0, 17, 0, K)
    p.dot(15, 2, K)
    p.dot(16, 2, K)
    page_boxes(p)


# ---- Line styles: a parent joined to two children, 40 x 22 ----
def connectors(p, weight):
    for k in range(weight):
        p.line(19 + k, 4, 19 + k, 11, K)
        p.line(8, 11 + k, 31, 11 + k, K)
        p.line(8 + k, 11, 8 + k, 18, K)
        p.line(31 - k, 11, 31 - k, 18, K)


@picture(142, "line_thin.bmp", BW, BH)
def _(p):
    connectors(p, 1)


@picture(143, "line_medium.bmp", BW, BH)
def _(p):
    connectors(p, 2)


@picture(144, "line_thick.bmp", BW, BH)
def _(p):
    connectors(p, 3)


# ---- Ancestor layouts: a pedigree of small boxes, 48 x 40 ----
LW, LH = 48, 40


def pedigree(p, spread):
    """Generations left to right; `spread` 2 spaces them evenly, smaller values pack them."""
    rows = [[20], [10, 30], [5, 15, 25, 35]]
    if spread == 1:
        rows = [[20], [13, 27], [9, 17, 23, 31]]
    if spread == 0:
        rows = [[20], [16, 24], [12, 18, 22, 28]]
    xs = [2, 18, 34]
    for g, ys in enumerate(rows):
        for y in ys:
            p.box(xs[g], y - 1, xs[g] + 11, y + 1, fill=BLUE, edge=NAVY)
            if g + 1 < len(rows):
                up, down = rows[g + 1][ys.index(y) * 2], rows[g + 1][ys.index(y) * 2 + 1]
                p.line(xs[g] + 12, y, xs[g] + 14, y, K)
                p.line(xs[g] + 14, up, xs[g] + 14, down, K)
                p.line(xs[g] + 14, up, xs[g + 1] - 1, up, K)
                p.line(xs[g] + 14, down, xs[g + 1] - 1, down, K)


@picture(162, "anc_perfect.bmp", LW, LH)
def _(p):
    pedigree(p, 2)


@picture(161, "anc_condensed.bmp", LW, LH)
def _(p):
    pedigree(p, 1)


@picture(163, "anc_squished.bmp", LW, LH)
def _(p):
    pedigree(p, 0)


# ---- Descendant layouts ----
def small_box(p, x, y):
    p.box(x, y, x + 9, y + 4, fill=TEAL, edge=NAVY)


@picture(148, "dsc_automatic.bmp", LW, LH)
def _(p):
    small_box(p, 19, 2)
    p.line(23, 7, 23, 11, K)
    p.line(8, 11, 38, 11, K)
    for x in (4, 19, 34):
        p.line(x + 4, 11, x + 4, 14, K)
        small_box(p, x, 15)
    p.line(8, 20, 8, 27, K)
    small_box(p, 4, 28)
    p.line(38, 20, 38, 23, K)
    small_box(p, 34, 24)
    small_box(p, 34, 32)
    p.line(33, 26, 33, 34, K)


@picture(149, "dsc_horizontal.bmp", LW, LH)
def _(p):
    small_box(p, 19, 4)
    p.line(23, 9, 23, 14, K)
    p.line(4, 14, 43, 14, K)
    for x in (0, 13, 25, 38):
        p.line(x + 4, 14, x + 4, 18, K)
        small_box(p, x, 19)


@picture(150, "dsc_one_column.bmp", LW, LH)
def _(p):
    small_box(p, 8, 2)
    p.line(10, 7, 10, 34, K)
    for y in (10, 18, 26, 34):
        p.line(10, y + 2, 19, y + 2, K)
        small_box(p, 20, y)


# ---- Fan shapes: ancestor section above, descendant section below ----
FW, FH = 48, 44


def sector(p, cx, cy, r0, r1, start, end, c):
    """Fills the ring between radii r0 and r1 from angle start to end (degrees, 0 = right,
    counter-clockwise, y up), with spokes every 45 degrees."""
    for y in range(FH):
        for x in range(FW):
            dx, dy = x - cx, cy - y
            d = math.hypot(dx, dy)
            if d < r0 or d > r1:
                continue
            a = math.degrees(math.atan2(dy, dx)) % 360
            lo, hi = start % 360, end % 360
            inside = lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
            if end - start >= 360:
                inside = True
            if inside:
                edge = d > r1 - 1 or d < r0 + 1
                p.dot(x, y, K if edge else c)


def fan(p, anc, dsc):
    cx, cy = FW // 2, FH // 2
    sector(p, cx, cy, 4, 20, anc[0], anc[1], SILVER)
    sector(p, cx, cy, 4, 20, dsc[0], dsc[1], TEAL)
    p.disc(cx, cy, 2, fill=BLUE, edge=NAVY)


@picture(156, "fan_45_45.bmp", FW, FH)
def _(p):
    fan(p, (45, 135), (225, 315))


@picture(155, "fan_180_180.bmp", FW, FH)
def _(p):
    fan(p, (0, 180), (180, 360))


@picture(157, "fan_45_315.bmp", FW, FH)
def _(p):
    fan(p, (45, 135), (135, 405))


# ---- Densities: generations of a fan section, far apart or packed ----
DW, DH = 40, 28


def density(p, gap):
    for g in range(4):
        r = 4 + g * gap
        for a in range(0, 181, 3):
            x = 20 + round(r * math.cos(math.radians(a)))
            y = 25 - round(r * math.sin(math.radians(a)))
            p.dot(x, y, K if g % 2 == 0 else NAVY)
    p.disc(20, 25, 1, fill=BLUE, edge=NAVY)


@picture(159, "density_generous.bmp", DW, DH)
def _(p):
    density(p, 7)


@picture(158, "density_condensed.bmp", DW, DH)
def _(p):
    density(p, 5)


@picture(160, "density_squished.bmp", DW, DH)
def _(p):
    density(p, 3)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "gvxmfc")
    os.makedirs(out, exist_ok=True)
    for number, file_name, width, height, draw in PICTURES:
        p = Picture(width, height, background=WHITE)
        draw(p)
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(bmp_bytes(p))
    with open(os.path.join(out, "tree_pictures.rc"), "w") as f:
        f.write("// The pictures of the tree dialogs' radio buttons, drawn by\n"
                "// tools/tree_dialog_pictures.py: run it again after changing a picture.\n")
        for number, file_name, _, _, _ in sorted(PICTURES):
            f.write(f'{number} BITMAP "{file_name}"\n')


if __name__ == "__main__":
    main()
