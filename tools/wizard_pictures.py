#!/usr/bin/env python3
"""Draws the wizards' pictures into resources/gvxmfc/ as 256-colour BMP files and writes
resources/gvxmfc/wizard_pictures.rc, which numbers them: the backgrounds of the start-tree
wizard's four pages (540 x 395: names, births, deaths, search), the notice's icon (31 x 31) and
the picture along the left edge of the home-page wizards' pages (180 x 345). Plain family-tree
line art on light grounds, so that the texts the pages lay over them stay easy to read. Run it
again after changing a picture: the output depends on nothing but this file and the drawing
helpers it borrows.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from button_pictures import Picture, bmp_bytes, PALETTE  # noqa: E402

# The 16 standard colours, then the wizards' own: a parchment ramp, leaf greens, bark browns and
# a sky ramp for the side picture.
PARCHMENT = [(255, 251, 238), (250, 244, 224), (244, 236, 210), (236, 226, 196)]
LEAVES = [(214, 230, 200), (176, 204, 160), (120, 160, 104), (70, 110, 60)]
BARK = [(200, 180, 150), (150, 120, 90), (110, 82, 56)]
SKY = [(236, 242, 250), (214, 226, 242), (186, 204, 230), (150, 174, 214), (60, 90, 150)]
COLOURS = PALETTE + PARCHMENT + LEAVES + BARK + SKY
P0, P1, P2, P3 = range(16, 20)
L0, L1, L2, L3 = range(20, 24)
B0, B1, B2 = range(24, 27)
S0, S1, S2, S3, S4 = range(27, 32)
K, WHITE = 0, 15

PICTURES = []


def picture(number, file_name, width, height):
    def register(draw):
        PICTURES.append((number, file_name, width, height, draw))
        return draw
    return register


def ground(p, ramp):
    """Bands of a ramp from top to bottom."""
    for y in range(p.h):
        c = ramp[min(len(ramp) - 1, y * len(ramp) // p.h)]
        for x in range(p.w):
            p.px[y][x] = c


def thick_line(p, x0, y0, x1, y1, c, width):
    for k in range(-(width // 2), width - width // 2):
        if abs(x1 - x0) >= abs(y1 - y0):
            p.line(x0, y0 + k, x1, y1 + k, c)
        else:
            p.line(x0 + k, y0, x1 + k, y1, c)


def tree(p, x, y, height, spread, depth, trunk=B1, leaf=L1):
    """A plain drawn tree: a trunk that forks into two branches, `depth` times, with a ring of
    leaves at each tip."""
    top = y - height
    thick_line(p, x, y, x, top, trunk, max(1, depth))
    if depth == 0:
        p.disc(x, top, max(3, height // 3), edge=leaf)
        return
    for side in (-1, 1):
        tree(p, x + side * spread, top - height // 3, height * 2 // 3, spread // 2, depth - 1,
             trunk, leaf)
        p.line(x, top, x + side * spread, top - height // 3, trunk)


def frame(p, c):
    p.box(3, 3, p.w - 4, p.h - 4, edge=c)
    p.box(6, 6, p.w - 7, p.h - 7, edge=c)


def background(p, leaf, extra=None):
    ground(p, [P0, P1, P2, P3])
    # The tree stands low on the left, behind the column of yourself; its crown stays faint.
    tree(p, 70, p.h - 20, 70, 44, 3, trunk=B0, leaf=leaf)
    for x in range(20, p.w - 20, 6):
        p.dot(x, p.h - 20, B0)
    if extra:
        extra(p)
    frame(p, P3)


@picture(175, "wizard_names.bmp", 540, 395)
def _(p):
    background(p, L0)


@picture(178, "wizard_births.bmp", 540, 395)
def _(p):
    def cradle(q):
        q.disc(500, 335, 12, edge=L1)
        q.disc(500, 335, 4, fill=L0, edge=L1)
    background(p, L0, cradle)


@picture(180, "wizard_deaths.bmp", 540, 395)
def _(p):
    def leaves(q):
        for (x, y) in ((480, 330), (500, 346), (515, 324)):
            q.disc(x, y, 5, edge=B0)
    background(p, P3, leaves)


@picture(179, "wizard_search.bmp", 540, 395)
def _(p):
    def magnifier(q):
        q.disc(440, 300, 34, edge=L2)
        q.disc(440, 300, 31, edge=L1)
        for i in range(40):
            thick_line(q, 464 + i, 324 + i, 465 + i, 325 + i, B1, 5)
    background(p, L0, magnifier)


@picture(188, "wizard_notice.bmp", 31, 31)
def _(p):
    ground(p, [WHITE])
    tree(p, 12, 28, 9, 6, 2, trunk=B2, leaf=L3)
    p.disc(22, 20, 5, edge=K)
    p.line(26, 24, 29, 27, K)
    p.line(26, 25, 28, 27, K)


def person_box(p, x, y, w=34, h=14):
    p.box(x, y, x + w, y + h, fill=WHITE, edge=S4)
    p.line(x + 4, y + 5, x + w - 4, y + 5, S3)
    p.line(x + 4, y + 9, x + w - 10, y + 9, S2)


@picture(192, "wizard_side.bmp", 180, 345)
def _(p):
    ground(p, [S0, S1, S2, S3])
    # A pedigree of boxes: yourself at the foot, two parents, four grandparents, read upwards.
    rows = [[(73, 300)], [(33, 220), (113, 220)],
            [(13, 140), (53, 140), (93, 140), (133, 140)]]
    for g in range(len(rows) - 1):
        for i, (x, y) in enumerate(rows[g]):
            for (px, py) in rows[g + 1][i * 2:i * 2 + 2]:
                mid = (y + py + 14) // 2
                p.line(x + 17, y, x + 17, mid, S4)
                p.line(x + 17, mid, px + 17, mid, S4)
                p.line(px + 17, mid, px + 17, py + 14, S4)
    for row in rows:
        for (x, y) in row:
            person_box(p, x, y)
    tree(p, 90, 118, 30, 32, 2, trunk=S3, leaf=S3)
    frame(p, S4)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "gvxmfc")
    os.makedirs(out, exist_ok=True)
    for number, file_name, width, height, draw in PICTURES:
        p = Picture(width, height, background=WHITE)
        draw(p)
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(bmp_bytes(p, bits=8, palette=COLOURS))
    with open(os.path.join(out, "wizard_pictures.rc"), "w") as f:
        f.write("// The wizards' pictures, drawn by tools/wizard_pictures.py: run it again after\n"
                "// changing a picture.\n")
        for number, file_name, _, _, _ in sorted(PICTURES):
            f.write(f'{number} BITMAP "{file_name}"\n')


if __name__ == "__main__":
    main()
