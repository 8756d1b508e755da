#!/usr/bin/env python3
"""Draws the pictures of the Kithseek report's dialogs into resources/gvxbmp32/ and writes
resources/gvxbmp32/kithseek_report.rc, which names them: the star of the search-result dialog
(12 x 12), its Kithseek picture (32 x 32) and the Kithseek Center picture of the reminder's notice
(32 x 32), and the Family Page picture of the notice before the start wizard's search (32 x 32).
Each is a picture and its mask side by side, as the bitmap control paints them: black
outside the shape in the picture, white inside it in the mask. Run it again after changing a
picture: the output depends on nothing but this file and the drawing helpers it shares with
tools/viewer_pictures.py.
"""
import math
import os

from viewer_pictures import OUT, VGA, bmp

BLACK, OLIVE, NAVY, GREY, YELLOW, BLUE, WHITE = 0, 3, 4, 8, 11, 12, 15


def star_points(cx, cy, outer, inner):
    """The ten corners of a five-pointed star standing on two points."""
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = math.pi / 2 + k * math.pi / 5
        points.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return points


def inside(points, x, y):
    """Even-odd test of the pixel's centre against the polygon."""
    px, py = x + 0.5, y + 0.5
    hit = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def masked(size, colour):
    """A (2 size) x size strip: the picture (colour(x, y), None outside the shape) and its mask."""
    def pixel(x, y):
        c = colour(x % size, y)
        if x < size:
            return BLACK if c is None else c
        return BLACK if c is None else WHITE
    return pixel


STAR = star_points(6, 6.4, 6.2, 2.6)


def star(x, y):
    if not inside(STAR, x, y):
        return None
    edge = not all(inside(STAR, x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
    return OLIVE if edge else YELLOW


def glass(x, y):
    """A magnifying glass over a page: Kithseek looking through the records."""
    ring = (x - 13) ** 2 + (y - 13) ** 2
    if ring <= 64:
        return WHITE if ring <= 36 else NAVY
    if 18 <= x <= 29 and abs((x - 18) - (y - 18)) <= 2 and y <= 29:
        return BLACK
    if 2 <= x <= 24 and 4 <= y <= 27:
        return GREY if x in (2, 24) or y in (4, 27) else WHITE
    return None


def center(x, y):
    """The Kithseek Center: the glass over a small tree of three boxes."""
    ring = (x - 11) ** 2 + (y - 11) ** 2
    if ring <= 81:
        if ring > 56:
            return NAVY
        if (5 <= x <= 9 and 6 <= y <= 9) or (13 <= x <= 17 and 6 <= y <= 9):
            return BLUE
        if 9 <= x <= 13 and 13 <= y <= 16:
            return BLUE
        if (y == 11 and 7 <= x <= 15) or (x == 11 and 11 <= y <= 13):
            return BLACK
        return WHITE
    if 17 <= x <= 30 and abs((x - 17) - (y - 17)) <= 2 and y <= 30:
        return BLACK
    return None


def family_page(x, y):
    """The Family Page: a husband's and a wife's box joined over a child's box."""
    if (2 <= x <= 13 or 18 <= x <= 29) and 3 <= y <= 11:
        edge = x in (2, 13, 18, 29) or y in (3, 11)
        return NAVY if edge else (BLUE if x < 16 else WHITE)
    if (y == 7 and 14 <= x <= 17) or (x == 15 and 8 <= y <= 19):
        return BLACK
    if 9 <= x <= 22 and 20 <= y <= 28:
        return NAVY if x in (9, 22) or y in (20, 28) else YELLOW
    return None


PICTURES = [
    ("GVXBmpKSZStar", 12, star),
    ("GVXBmpKSZResults", 32, glass),
    ("GVXBmpKithscCenterMsk", 32, center),
    ("GVXBmpFamPageMsk", 32, family_page),
]


def main():
    rc = []
    for name, size, draw in PICTURES:
        with open(os.path.join(OUT, name.lower() + ".bmp"), "wb") as f:
            f.write(bmp(2 * size, size, 4, VGA, masked(size, draw)))
        rc.append('%s BITMAP "%s.bmp"' % (name, name.lower()))
    with open(os.path.join(OUT, "kithseek_report.rc"), "w") as f:
        f.write("// The Kithseek report dialogs' star, Kithseek picture and Kithseek Center picture, and\n"
                "// the Family Page picture of the start wizard's notice, drawn by\n"
                "// tools/kithseek_pictures.py: run it again after changing a picture.\n")
        f.write("\n".join(rc) + "\n")


if __name__ == "__main__":
    main()
