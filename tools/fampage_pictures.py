#!/usr/bin/env python3
"""Draws the Family Page's pictures into resources/gvxbmp32/ and writes
resources/gvxbmp32/family_page.rc, which names them. Run it again after changing a picture: the
output depends on nothing but this file and button_pictures.py beside it.

The six tab-strip pictures are drawn from the same outline table the page hit-tests with
(app/familypage/fpage_tabs.cpp): each tab is the area between its outline's left and right x,
below the straight edge from (left, top at left) to (right, top at right) and above the edge from
(right, bottom at right) to (left, bottom at left), computed with the same integer arithmetic, so
that a click lands on the tab the user sees. A picture holds the drawing on its left half and its
mask on the right half: white where a tab is, black where the view shows through. Where two
outlines overlap the earlier tab is drawn on top, as the earlier one wins the hit test.

The star pictures are an image and its mask side by side as the bitmap control wants them; the
button pictures are single images whose top-left colour is the button face.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from button_pictures import Picture, bmp_bytes  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "gvxbmp32")

# Colours of the tab pictures' own palette.
TAB_PALETTE = [
    (0, 0, 0), (255, 255, 255), (64, 64, 96), (208, 224, 248), (248, 216, 224),
    (252, 244, 204), (236, 236, 236), (255, 0, 255),
]
T_BLACK, T_WHITE, T_EDGE, T_HUSBAND, T_WIFE, T_CHILD, T_SHADE, T_KEY = range(8)

# who, text rectangle (unused here), outline left, right, top at left, top at right, bottom at
# right, bottom at left. Keep in step with kTabLayouts in app/familypage/fpage_tabs.cpp.
LAYOUTS = {
    "GVXBmpTabs640S": (375, [
        (1, 2, 37, 1, 16, 90, 105), (2, 2, 37, 87, 105, 180, 194),
        (9, 2, 18, 185, 197, 276, 284), (10, 2, 18, 275, 286, 365, 373),
        (11, 20, 37, 182, 192, 264, 271), (12, 20, 37, 269, 275, 352, 361)]),
    "GVXBmpTabs640L": (345, [
        (1, 2, 37, 1, 16, 82, 97), (2, 2, 37, 79, 97, 164, 178),
        (9, 2, 18, 169, 181, 253, 261), (10, 2, 18, 252, 263, 335, 343),
        (11, 20, 37, 166, 176, 241, 248), (12, 20, 37, 246, 252, 322, 331)]),
    "GVXBmpTabs800S": (498, [
        (1, 2, 46, 1, 19, 119, 137), (2, 2, 46, 120, 139, 240, 258),
        (9, 2, 23, 250, 261, 367, 376), (10, 2, 23, 371, 379, 486, 496),
        (11, 25, 46, 239, 252, 356, 364), (12, 25, 46, 356, 366, 472, 481)]),
    "GVXBmpTabs800L": (468, [
        (1, 2, 46, 1, 19, 111, 129), (2, 2, 46, 112, 131, 224, 242),
        (9, 2, 23, 234, 245, 344, 353), (10, 2, 23, 348, 356, 456, 466),
        (11, 25, 46, 223, 236, 333, 341), (12, 25, 46, 333, 343, 442, 451)]),
    "GVXBmpTabs1024S": (666, [
        (1, 2, 57, 1, 22, 158, 181), (2, 2, 57, 159, 180, 319, 342),
        (9, 2, 28, 330, 343, 492, 502), (10, 2, 28, 488, 504, 652, 664),
        (11, 30, 57, 321, 333, 476, 486), (12, 30, 57, 475, 489, 637, 648)]),
    "GVXBmpTabs1024L": (636, [
        (1, 2, 57, 1, 22, 150, 173), (2, 2, 57, 151, 172, 303, 326),
        (9, 2, 28, 314, 327, 469, 479), (10, 2, 28, 465, 481, 622, 634),
        (11, 30, 57, 305, 317, 453, 463), (12, 30, 57, 452, 466, 607, 618)]),
}
FILES = {
    "GVXBmpTabs640S": "tabs_640s.bmp", "GVXBmpTabs640L": "tabs_640l.bmp",
    "GVXBmpTabs800S": "tabs_800s.bmp", "GVXBmpTabs800L": "tabs_800l.bmp",
    "GVXBmpTabs1024S": "tabs_1024s.bmp", "GVXBmpTabs1024L": "tabs_1024l.bmp",
}


def inside(tab, x, y):
    """The hit test of the page, in the same integer arithmetic (division towards zero)."""
    _, left, right, top_l, top_r, bot_r, bot_l = tab
    if x < left or x > right:
        return False
    span = right - left
    top = top_l + int((top_r - top_l) * (x - left) / span)
    bottom = bot_r + int((bot_l - bot_r) * (right - x) / span)
    return top <= y <= bottom


def tab_picture(height, tabs):
    width = max(t[2] for t in tabs) + 3
    pic = Picture(2 * width, height, background=T_KEY)
    fills = {1: T_HUSBAND, 2: T_WIFE}
    owner = [[-1] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            for i, tab in enumerate(tabs):
                if inside(tab, x, y):
                    owner[y][x] = i
                    break
    for y in range(height):
        for x in range(width):
            i = owner[y][x]
            if i < 0:
                pic.dot(x, y, T_BLACK)
                pic.dot(width + x, y, T_BLACK)
                continue
            edge = any(
                not (0 <= x + dx < width and 0 <= y + dy < height) or owner[y + dy][x + dx] != i
                for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)))
            colour = T_EDGE if edge else fills.get(tabs[i][0], T_CHILD)
            # A band of shade down the right side gives the tabs some depth.
            if not edge and x >= tabs[i][2] - 2:
                colour = T_SHADE
            pic.dot(x, y, colour)
            pic.dot(width + x, y, T_WHITE)
    return pic


# ---- Stars and buttons (standard 16-colour palette of button_pictures.py).
K, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, KEY, CYAN, WHITE = range(8, 16)


def star(fill):
    size = 16
    pic = Picture(2 * size, size, background=K)
    import math
    points = []
    for k in range(10):
        r = 7.5 if k % 2 == 0 else 3.2
        a = -math.pi / 2 + k * math.pi / 5
        points.append((7.5 + r * math.cos(a), 8 + r * math.sin(a)))

    def in_star(px, py):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    for y in range(size):
        for x in range(size):
            if in_star(x + 0.5, y + 0.5):
                pic.dot(x, y, fill)
                pic.dot(size + x, y, WHITE)
    return pic


def button(draw):
    pic = Picture(16, 16, background=KEY)
    draw(pic)
    return pic


def more_about(full):
    def draw(p):
        p.box(3, 1, 12, 14, fill=WHITE, edge=K)
        for y in (4, 7, 10):
            p.line(5, y, 10, y, NAVY if full else SILVER)
        if full:
            p.box(5, 12, 7, 12, fill=RED)
    return draw


def person(p, x, y, c):
    p.disc(x, y + 2, 2, fill=c, edge=K)
    p.box(x - 2, y + 5, x + 2, y + 11, fill=c, edge=K)


def spouses(main, other, full):
    def draw(p):
        if full:
            person(p, 5, 1, other)
            person(p, 11, 1, main)
        else:
            person(p, 8, 1, main)
    return draw


def scrapbook(full):
    def draw(p):
        p.box(2, 2, 13, 13, fill=OLIVE if full else SILVER, edge=K)
        p.box(4, 4, 11, 11, fill=WHITE, edge=K)
        if full:
            p.disc(7, 7, 2, fill=BLUE)
            p.line(5, 10, 10, 10, GREEN)
    return draw


BUTTONS = [
    ("GVXBmpMoreAboutEmpty", "fp_more_about_empty.bmp", more_about(False)),
    ("GVXBmpMoreAboutFull", "fp_more_about_full.bmp", more_about(True)),
    ("GVXBmpWifesEmpty", "fp_wifes_empty.bmp", spouses(RED, BLUE, False)),
    ("GVXBmpWifesFull", "fp_wifes_full.bmp", spouses(RED, RED, True)),
    ("GVXBmpHusbandsEmpty", "fp_husbands_empty.bmp", spouses(BLUE, RED, False)),
    ("GVXBmpHusbandsFull", "fp_husbands_full.bmp", spouses(BLUE, BLUE, True)),
    ("GVXBmpScrapbookEmpty", "fp_scrapbook_empty.bmp", scrapbook(False)),
    ("GVXBmpScrapbookFull", "fp_scrapbook_full.bmp", scrapbook(True)),
]


def main():
    rc = [
        "// The Family Page's pictures, drawn by tools/fampage_pictures.py: run it again after",
        "// changing a picture. The tab pictures hold the drawing and its mask side by side, as",
        "// do the stars; the buttons are single pictures whose top-left colour is the face.",
    ]
    for name, (height, tabs) in LAYOUTS.items():
        with open(os.path.join(OUT, FILES[name]), "wb") as f:
            f.write(bmp_bytes(tab_picture(height, tabs), bits=8, palette=TAB_PALETTE))
        rc.append(f'{name} BITMAP "{FILES[name]}"')
    for name, file_name, fill in (("FPBmpStarNew", "fp_star_new.bmp", YELLOW),
                                  ("FPBmpStarOld", "fp_star_old.bmp", SILVER)):
        with open(os.path.join(OUT, file_name), "wb") as f:
            f.write(bmp_bytes(star(fill)))
        rc.append(f'{name} BITMAP "{file_name}"')
    for name, file_name, draw in BUTTONS:
        with open(os.path.join(OUT, file_name), "wb") as f:
            f.write(bmp_bytes(button(draw)))
        rc.append(f'{name} BITMAP "{file_name}"')
    with open(os.path.join(OUT, "family_page.rc"), "w") as f:
        f.write("\n".join(rc) + "\n")


if __name__ == "__main__":
    main()
