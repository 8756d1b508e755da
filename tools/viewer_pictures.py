#!/usr/bin/env python3
"""Draws the archive-CD viewer's pictures into resources/gvxbmp32/ and writes
resources/gvxbmp32/archcd_viewer.rc, which names them: the nine pieces of the window frame for
16-colour displays and for 256-colour displays in the viewer's two looks, the tab pictures, the
tab mask and the hit icon. Run it again after changing a picture: the output depends on nothing
but this file.

The 256-colour pictures are 8-bit DIBs whose colour table the viewer builds its palette from;
the 16-colour ones are 4-bit bitmaps. Corners are 16 x 16, edges and the centre 16 x 16 too. Tabs
stand on end, 40 x 120: a trapezoid, full height at the left and 10 pixels shorter at each end of
its right side, whose last 2 columns lie outside it (the 16-colour tab holds picture and mask side
by side). Also the viewer's buttons: Search, Find out, Open book and Copy (24 x 20) and the four
hit buttons (16 x 16); the hit icon and the index list's check marks (each a 12 x 12 picture with
its mask beside it).
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "gvxbmp32")

VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def ramp(base):
    """A 256-entry table: black to the base colour and on to white."""
    table = []
    for i in range(256):
        if i < 128:
            table.append(tuple(c * i // 127 for c in base))
        else:
            table.append(tuple(c + (255 - c) * (i - 128) // 127 for c in base))
    return table


def bmp(width, height, bits, table, pixel):
    """A bottom-up BMP; pixel(x, y) gives the colour index, y counted from the top."""
    row = ((width * bits + 31) // 32) * 4
    data = bytearray()
    for y in reversed(range(height)):
        line = bytearray(row)
        for x in range(width):
            v = pixel(x, y)
            if bits == 8:
                line[x] = v
            else:
                line[x // 2] |= (v & 15) << (4 if x % 2 == 0 else 0)
        data += line
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in table)
    offset = 14 + 40 + len(colours)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       len(table), 0)
    return head + info + colours + data


def frame_piece(k, shade):
    """Piece k of the frame: corners darker at the outer edge, edges banded, the centre plain."""
    col, line = k % 3, k // 3

    def pixel(x, y):
        edge = 0
        if col == 0:
            edge = max(edge, 16 - x)
        if col == 2:
            edge = max(edge, x + 1)
        if line == 0:
            edge = max(edge, 16 - y)
        if line == 2:
            edge = max(edge, y + 1)
        return shade(edge)
    return pixel


TAB_W, TAB_H, TAB_MARGIN, TAB_BEVEL = 40, 120, 2, 10


def in_tab(x, y):
    """Inside the tab's trapezoid: full height at the left, shorter by the bevel at the right."""
    right = TAB_W - 1 - TAB_MARGIN
    if x < 0 or x > right:
        return False
    cut = TAB_BEVEL * x // right
    return cut <= y <= TAB_H - 1 - cut


def tab_pixel(x, y, edge, fill, outside):
    """A tab's colour: its outline in edge, its inside in fill, outside the shape outside."""
    if not in_tab(x, y):
        return outside
    if not (in_tab(x - 1, y) and in_tab(x + 1, y) and in_tab(x, y - 1) and in_tab(x, y + 1)):
        return edge
    return fill


def framed(inner):
    """A 24 x 20 button picture: grey face, the drawing in black where inner(x, y) holds."""
    def pixel(x, y):
        return 0 if inner(x, y) else 7
    return pixel


BUTTONS = [
    # A magnifying glass: a ring and its handle.
    ("GVXBmpKithscSearch", framed(lambda x, y: 16 <= (x - 10) ** 2 + (y - 8) ** 2 <= 30
                                  or (14 <= x <= 20 and abs((x - 14) - (y - 12)) <= 1))),
    # A question mark: find out more.
    ("GVXBmpKithscFindOut", framed(lambda x, y: (6 <= y <= 7 and 9 <= x <= 14)
                                   or (x in (8, 9) and 7 <= y <= 9)
                                   or (x in (14, 15) and 7 <= y <= 10)
                                   or (11 <= x <= 13 and 10 <= y <= 13)
                                   or (11 <= x <= 13 and 15 <= y <= 16))),
    # An open book: two pages and the spine.
    ("GVXBmpKithscOpenBook", framed(lambda x, y: (4 <= y <= 15 and x in (3, 11, 12, 20))
                                    or (y in (4, 15) and 3 <= x <= 20))),
    # Two sheets: copy.
    ("GVXBmpKithscCopy", framed(lambda x, y: (x in (4, 13) and 3 <= y <= 13)
                                or (y in (3, 13) and 4 <= x <= 13)
                                or (x in (9, 18) and 7 <= y <= 17)
                                or (y in (7, 17) and 9 <= x <= 18))),
]


def arrow(point_right, bar):
    """A 16 x 16 triangle pointing left or right, with a bar at its point for first and final."""
    def pixel(x, y):
        d = abs(y - 7)
        tip = x - 4 if point_right else 11 - x
        inside = 0 <= tip <= 7 and d <= 7 - tip
        stop = bar and (x == (12 if point_right else 3)) and 1 <= y <= 13
        return 0 if inside or stop else 7
    return pixel


HIT_BUTTONS = [
    ("GVXBmpKithscSearchNext", arrow(True, False)),
    ("GVXBmpKithscSearchPrev", arrow(False, False)),
    ("GVXBmpKithscSearchFirst", arrow(False, True)),
    ("GVXBmpKithscSearchFinal", arrow(True, True)),
]


def hit_dot(x, y):
    return (x - 6) ** 2 + (y - 6) ** 2 < 25


def tick(x, y):
    """A check mark two pixels thick: down from (1, 5) to (4, 9), then up to (10, 2)."""
    for t in range(2):
        if 1 <= x <= 4 and y in (x + 4 + t, x + 5 - t + 1):
            return True
        if 4 <= x <= 10 and y == 9 - (x - 4) * 7 // 6 - t:
            return True
    return False


def masked(colour):
    """A 24 x 12 strip: the picture (colour(x, y), black where None) and its mask."""
    def pixel(x, y):
        c = colour(x % 12, y)
        if x < 12:
            return 0 if c is None else c
        return 0 if c is None else 15
    return pixel


def write(name, data, rc):
    with open(os.path.join(OUT, name.lower() + ".bmp"), "wb") as f:
        f.write(data)
    rc.append('%s BITMAP "%s.bmp"' % (name, name.lower()))


def main():
    rc = []
    looks = {"GVXBmpKSQ256": (40, 80, 160), "GVXBmpVU256": (120, 60, 20)}
    for prefix, base in looks.items():
        table = ramp(base)
        for k in range(9):
            write(prefix + str(k + 1),
                  bmp(16, 16, 8, table, frame_piece(k, lambda e: 200 - e * 6)), rc)
    for k in range(9):
        write("GVXBmpVU16" + str(k + 1),
              bmp(16, 16, 4, VGA, frame_piece(k, lambda e: 8 if e > 8 else 7)), rc)
    for name, base in (("GVXBmpKSQTopTab", (40, 80, 160)), ("GVXBmpKSQTab", (40, 80, 160)),
                       ("GVXBmpVUTopTab", (120, 60, 20)), ("GVXBmpVUTab", (120, 60, 20))):
        front = "Top" in name
        write(name, bmp(TAB_W, TAB_H, 8, ramp(base),
                        lambda x, y, f=front: tab_pixel(x, y, 30, 235 if f else 185, 0)), rc)
    write("GVXBmpKSQMask", bmp(TAB_W, TAB_H, 4, VGA,
                               lambda x, y: 15 if in_tab(x, y) else 0), rc)
    for name, fill in (("GVXBmpKSTopTab", 15), ("GVXBmpKSTab", 7)):
        write(name, bmp(2 * TAB_W, TAB_H, 4, VGA,
                        lambda x, y, f=fill: (tab_pixel(x, y, 0, f, 0) if x < TAB_W
                                              else (15 if in_tab(x - TAB_W, y) else 0))), rc)
    for name, draw in BUTTONS:
        write(name, bmp(24, 20, 4, VGA, draw), rc)
    for name, draw in HIT_BUTTONS:
        write(name, bmp(16, 16, 4, VGA, draw), rc)
    # The hit icon and the check marks are a picture and its mask side by side (12 x 12 each):
    # black outside the shape in the picture, white inside it in the mask.
    write("GVXBmpKSHitIcon", bmp(24, 12, 4, VGA, masked(lambda x, y: 9 if hit_dot(x, y) else None)),
          rc)
    # The registered-CD mark of the owner list: a green disc with its hole.
    write("GVXBmpKithscCDOwner", bmp(24, 12, 4, VGA, masked(
        lambda x, y: 10 if 4 <= (x - 6) ** 2 + (y - 6) ** 2 < 30 else None)), rc)
    write("GVXBmpKSCheck", bmp(24, 12, 4, VGA, masked(lambda x, y: 0 if tick(x, y) else None)),
          rc)
    write("GVXBmpKSCheckSel", bmp(24, 12, 4, VGA,
                                  masked(lambda x, y: 15 if tick(x, y) else None)), rc)
    with open(os.path.join(OUT, "archcd_viewer.rc"), "w") as f:
        f.write("// The archive-CD viewer's frame pieces, tab pictures, hit icon and buttons, drawn by\n"
                "// tools/viewer_pictures.py: run it again after changing a picture.\n")
        f.write("\n".join(rc) + "\n")


if __name__ == "__main__":
    main()
