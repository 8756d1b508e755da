#!/usr/bin/env python3
"""Draws the scrapbook's pictures into resources/gvxbmp32/ and writes
resources/gvxbmp32/scrapbook.rc, which names them. Run it again after changing a picture: the
output depends on nothing but this file and button_pictures.py beside it.

The page pictures (the cell frame, the top-right corner, the right side and the four leaves) hold
the picture on the left half and its mask on the right half, white where the picture shows. The
caption, page and layout buttons are single pictures whose top-left colour is the button face.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from button_pictures import Picture, bmp_bytes  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "gvxbmp32")

K, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, KEY, CYAN, WHITE = range(8, 16)


def masked(width, height, draw):
    """A picture and its mask side by side: draw(dot) paints the picture's pixels."""
    pic = Picture(2 * width, height, background=K)

    def dot(x, y, c):
        if 0 <= x < width and 0 <= y < height:
            pic.dot(x, y, c)
            pic.dot(width + x, y, WHITE)
    draw(dot)
    return pic


def border(dot):
    # The cell frame: a mat with a darker inner edge, 132 x 137, the middle left open.
    w, h = 132, 137
    for y in range(h):
        for x in range(w):
            edge = min(x, y, w - 1 - x, h - 1 - y)
            if edge < 2:
                dot(x, y, GREY)
            elif edge < 5:
                dot(x, y, SILVER)
            elif edge == 5:
                dot(x, y, GREY)


def corner(dot):
    for y in range(11):
        for x in range(14):
            if x >= y:
                dot(x, y, OLIVE if x - y < 3 else SILVER)


def side(dot):
    for y in range(597):
        for x in range(14):
            dot(x, y, OLIVE if x < 3 else SILVER if (y // 8) % 2 else WHITE)


def leaf(flip_x, flip_y):
    def draw(dot):
        for y in range(25):
            for x in range(25):
                xx = 24 - x if flip_x else x
                yy = 24 - y if flip_y else y
                # A leaf along the diagonal with its stem at the corner.
                d = abs(xx - yy)
                if d <= max(0, 6 - abs(xx + yy - 24) // 4) and xx + yy >= 6:
                    dot(x, y, GREEN if d > 1 else OLIVE)
                elif xx + yy < 6 and d <= 1:
                    dot(x, y, OLIVE)
    return draw


def caption(full):
    pic = Picture(17, 19, background=KEY)
    pic.box(3, 2, 13, 16, fill=WHITE if full else SILVER, edge=K)
    if full:
        for y in (5, 8, 11, 14):
            pic.line(5, y, 11, y, NAVY)
    return pic


def page(right):
    pic = Picture(20, 20, background=KEY)
    for i in range(7):
        x = 13 - i if right else 6 + i
        pic.line(x, 10 - i, x, 10 + i, NAVY)
    return pic


LAYOUT_SLOTS = [
    [(250, 333, 3250, 4833), (3500, 333, 6500, 4833), (6750, 333, 9750, 4833),
     (250, 5166, 3250, 9666), (3500, 5166, 6500, 9666), (6750, 5166, 9750, 9666)],
    [(333, 333, 4833, 4833), (5166, 333, 9666, 4833), (333, 5166, 4833, 9666),
     (5166, 5166, 9666, 9666)],
    [(333, 333, 4833, 4833), (5166, 333, 9666, 4833), (2750, 5166, 7250, 9666)],
    [(333, 250, 4833, 3250), (5166, 250, 9666, 3250), (333, 3500, 4833, 6500),
     (5166, 3500, 9666, 6500), (333, 6750, 4833, 9750), (5166, 6750, 9666, 9750)],
    [(250, 250, 3250, 3250), (3500, 250, 6500, 3250), (6750, 250, 9750, 3250),
     (250, 3500, 3250, 6500), (3500, 3500, 6500, 6500), (6750, 3500, 9750, 6500),
     (250, 6750, 3250, 9750), (3500, 6750, 6500, 9750), (6750, 6750, 9750, 9750)],
]


def layout(slots):
    """A page 40 x 52 pixels scaled into the button with its slots as grey boxes."""
    pic = Picture(52, 60, background=KEY)
    x0, y0, w, h = 8, 4, 36, 50
    pic.box(x0, y0, x0 + w, y0 + h, fill=WHITE, edge=K)
    for (left, top, right, bottom) in slots:
        pic.box(x0 + left * w // 10000, y0 + top * h // 10000, x0 + right * w // 10000,
                y0 + bottom * h // 10000, fill=SILVER, edge=GREY)
    return pic


def main():
    rc = [
        "// The scrapbook's pictures, drawn by tools/scrapbook_pictures.py: run it again after",
        "// changing a picture. The page pictures hold the picture and its mask side by side; the",
        "// buttons are single pictures whose top-left colour is the face.",
    ]
    pictures = [
        ("GVXBmpScrapBorder", "scrap_border.bmp", masked(132, 137, border)),
        ("GVXBmpScrapTRCorner", "scrap_corner.bmp", masked(14, 11, corner)),
        ("GVXBmpScrapRghtSide", "scrap_side.bmp", masked(14, 597, side)),
        ("GVXBmpScrapLeafTL", "scrap_leaf_tl.bmp", masked(25, 25, leaf(False, False))),
        ("GVXBmpScrapLeafTR", "scrap_leaf_tr.bmp", masked(25, 25, leaf(True, False))),
        ("GVXBmpScrapLeafBL", "scrap_leaf_bl.bmp", masked(25, 25, leaf(False, True))),
        ("GVXBmpScrapLeafBR", "scrap_leaf_br.bmp", masked(25, 25, leaf(True, True))),
        ("GVXBmpScrapCapFull", "scrap_cap_full.bmp", caption(True)),
        ("GVXBmpScrapCapEmpty", "scrap_cap_empty.bmp", caption(False)),
        ("GVXBmpScrapPageRght", "scrap_page_right.bmp", page(True)),
        ("GVXBmpScrapPageLeft", "scrap_page_left.bmp", page(False)),
    ]
    for k, slots in enumerate(LAYOUT_SLOTS):
        pictures.append((f"Layout{k + 1}", f"scrap_layout{k + 1}.bmp", layout(slots)))
    pictures.append(("Layout6", "scrap_layout6.bmp", layout([])))
    for name, file_name, pic in pictures:
        with open(os.path.join(OUT, file_name), "wb") as f:
            f.write(bmp_bytes(pic))
        rc.append(f'{name} BITMAP "{file_name}"')
    with open(os.path.join(OUT, "scrapbook.rc"), "w") as f:
        f.write("\n".join(rc) + "\n")


if __name__ == "__main__":
    main()
