#!/usr/bin/env python3
"""Draws the Books window's pictures into resources/gvxbmp32/ and writes books_window.rc, which
names them. Run it again after changing a picture: the output depends on nothing but this file
and the picture helpers of button_pictures.py.

- GVXBmpBooksTemplate256: the 337 x 264 template, 256 colours, from which the window cuts its
  background: a parchment fill (6, 4, 239 x 239), the edges and the corners at the places the
  window reads them, and the 16-colour display's right-hand corners at x = 292.
- GVXBmpBooksListItems and GVXMskBooksListItems: the strip of 16 x 16 row pictures (picture n at
  x = 16n, one for every icon number of the item types, 0 to 23) on white, and its mask, white
  where the row shows through.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from button_pictures import Picture, bmp_bytes, PALETTE  # noqa: E402

K, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, KEY, CYAN, WHITE = range(8, 16)

# 256 colours: the 16 standard ones, then parchment tones from light to dark, then leather.
PARCHMENT = [(250 - k, 240 - k, 214 - 2 * k) for k in range(0, 48, 2)]
LEATHER = [(120 - k, 70 - k // 2, 40 - k // 3) for k in range(0, 96, 4)]
PALETTE256 = PALETTE + PARCHMENT + LEATHER
PALETTE256 += [(0, 0, 0)] * (256 - len(PALETTE256))
P0 = 16
L0 = 16 + len(PARCHMENT)


def template():
    p = Picture(337, 264, P0)
    # The fill: parchment with a faint grain that tiles without seams (period 239).
    for y in range(264):
        for x in range(337):
            grain = ((x * 7 + y * 13) % 239 + (x * y) % 17) % 6
            p.px[y][x] = P0 + grain
    leather = lambda x, y: L0 + ((x * 3 + y * 5) % 7)  # noqa: E731
    # Top edge (6, 0, 103 x 4) and top-left corner (0, 0, 6 x 4): a thin leather band.
    for y in range(0, 4):
        for x in range(0, 109):
            p.px[y][x] = leather(x, y)
    # Left edge (0, 4, 6 x 168).
    for y in range(4, 172):
        for x in range(0, 6):
            p.px[y][x] = leather(x, y)
    # Bottom edge (19, 244, 90 x 20) and bottom-left corner (0, 244, 18 x 20): the spine's foot.
    for y in range(244, 264):
        for x in range(0, 109):
            p.px[y][x] = leather(x, y) if y > 246 else L0 + 10
    # Right edge (271, 42, 21 x 93): the closed pages, a band of page edges.
    for y in range(42, 135):
        for x in range(271, 292):
            p.px[y][x] = WHITE if (x - 271) % 3 else P0 + 20
    # Right-hand corners, 256 colours (246, 0, 46 x 41) and (246, 219, 46 x 45); 16 colours at
    # x = 292 (45 wide).
    for x0, w, sixteen in ((246, 46, False), (292, 45, True)):
        for y in range(0, 41):
            for x in range(x0, x0 + w):
                edge = x - x0 >= w - 21
                p.px[y][x] = (SILVER if sixteen else P0 + 20) if edge else (
                    OLIVE if sixteen else leather(x, y)) if y < 4 else (
                    WHITE if sixteen else P0 + (x + y) % 4)
        for y in range(219, 264):
            for x in range(x0, x0 + w):
                edge = x - x0 >= w - 21
                foot = y - 219 >= 25
                p.px[y][x] = (OLIVE if sixteen else leather(x, y)) if foot else (
                    (SILVER if sixteen else P0 + 20) if edge else (
                        WHITE if sixteen else P0 + (x + y) % 4))
    return p


def strip_pictures():
    """Picture n of the strip drawn on white, with its mask."""
    strip = Picture(16 * 24, 16, WHITE)
    mask = Picture(16 * 24, 16, WHITE)

    def put(n, x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            strip.px[y][16 * n + x] = c
            mask.px[y][16 * n + x] = K

    def box(n, x0, y0, x1, y1, fill, edge):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                put(n, x, y, edge if x in (x0, x1) or y in (y0, y1) else fill)

    def page(n, colour=WHITE, lines=GREY):
        box(n, 2, 1, 13, 14, colour, K)
        for y in range(4, 13, 2):
            for x in range(4, 12):
                put(n, x, y, lines)

    def tree(n, colour, up=True):
        boxes = [(6, 1), (1, 7), (11, 7)] if not up else [(1, 1), (11, 1), (6, 7)]
        for x, y in boxes:
            box(n, x, y, x + 4, y + 3, colour, K)
        box(n, 6, 12, 10, 15, colour, K)

    page(1, WHITE, WHITE)                     # blank page
    tree(3, YELLOW)                           # ancestor tree
    tree(4, LIME, up=False)                   # descendant tree
    for y in range(2, 15, 3):                 # outline descendant tree
        box(5, 1 + (y // 3) % 3 * 2, y, 14, y + 1, CYAN, NAVY)
    page(7, WHITE, NAVY)                      # contents and index
    page(8, WHITE, MAROON)                    # genealogy reports
    page(9, WHITE, GREY)                      # text
    page(10, YELLOW, OLIVE)                   # title page
    box(11, 1, 2, 14, 14, WHITE, K)           # calendar
    for x in range(1, 15):
        put(11, x, 4, RED)
        put(11, x, 3, RED)
    page(12, WHITE, TEAL)                     # list reports
    page(13, WHITE, PURPLE)                   # kinship
    box(14, 1, 1, 14, 14, SILVER, K)          # family group sheet
    for k, c in enumerate((YELLOW, LIME, CYAN)):
        box(14, 3, 3 + 4 * k, 12, 5 + 4 * k, c, K)
    for n, c in ((15, YELLOW), (16, LIME), (17, CYAN)):   # fans
        for y in range(16):
            for x in range(16):
                d = (x - 8) ** 2 + (y - 14) ** 2
                if 36 <= d <= 169 and y <= 14:
                    put(n, x, y, c if d < 100 else K if d > 150 else c)
    box(18, 0, 7, 15, 8, BLUE, BLUE)          # timeline
    for x in (2, 6, 10, 14):
        box(18, x - 1, 4, x, 11, RED, K)
    tree(19, CYAN)                            # hourglass
    tree(20, YELLOW, up=False)                # vertical ancestor tree
    box(21, 2, 1, 13, 14, SILVER, GREY)       # place holder
    for k in range(4, 12):
        put(21, k, k, GREY)
        put(21, 15 - k, k, GREY)
    box(22, 1, 2, 14, 13, CYAN, NAVY)         # map
    for x in range(3, 13):
        put(22, x, 7 + (x % 4 == 0), GREEN)
    page(23, YELLOW, NAVY)                    # notes
    return strip, mask


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "gvxbmp32")
    os.makedirs(out, exist_ok=True)
    strip, mask = strip_pictures()
    files = [
        ("GVXBmpBooksTemplate256", "books_template256.bmp",
         bmp_bytes(template(), bits=8, palette=PALETTE256)),
        ("GVXBmpBooksListItems", "books_list_items.bmp", bmp_bytes(strip)),
        ("GVXMskBooksListItems", "books_list_items_mask.bmp", bmp_bytes(mask)),
    ]
    for _, file_name, data in files:
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(data)
    with open(os.path.join(out, "books_window.rc"), "w") as f:
        f.write("// The Books window's template and row pictures, drawn by tools/books_pictures.py:\n"
                "// run it again after changing a picture.\n")
        for name, file_name, _ in files:
            f.write(f'{name} BITMAP "{file_name}"\n')


if __name__ == "__main__":
    main()
