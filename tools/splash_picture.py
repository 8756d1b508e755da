#!/usr/bin/env python3
"""Draws the picture of the splash screen and the About box into resources/gvxbmp32/: a family
tree over a couple, 64 by 64 pixels, as a 256-colour bitmap (splash256.bmp) and a 16-colour one
(splash16.bmp). Each holds the picture and its mask side by side, as the bitmap control draws
them: the picture black and the mask black where the dialog shows through, the mask white where
the picture covers it. Run it again after changing the drawing.
"""
import math
import os
import struct

W = H = 64
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "gvxbmp32")


def pixel(x, y):
    def box(x0, y0, x1, y1):
        return x0 <= x <= x1 and y0 <= y <= y1

    def border(x0, y0, x1, y1):
        return box(x0, y0, x1, y1) and not box(x0 + 1, y0 + 1, x1 - 1, y1 - 1)

    if border(6, 44, 24, 56) or border(40, 44, 58, 56) or (y == 50 and 25 <= x <= 39):
        return "line"
    if box(7, 45, 23, 55) or box(41, 45, 57, 55):
        return "box"
    if box(29, 30, 35, 50):
        return "trunk"
    d = math.hypot(x - 32, y - 24)
    if d <= 19:
        if d >= 17:
            return "rim"
        return "leaf" if (x + y) % 7 else "light"
    return "clear"


COLOURS_256 = {"clear": (0, 0, 0), "line": (0, 0, 128), "box": (255, 255, 255),
               "trunk": (128, 64, 0), "rim": (0, 96, 0), "leaf": (0, 160, 0),
               "light": (96, 208, 96)}
COLOURS_16 = {"clear": (0, 0, 0), "line": (0, 0, 128), "box": (255, 255, 255),
              "trunk": (128, 128, 0), "rim": (0, 128, 0), "leaf": (0, 128, 0),
              "light": (0, 255, 0)}


def write(name, bits, colours):
    palette = list(dict.fromkeys(list(colours.values()) + [(0, 0, 0), (255, 255, 255)]))
    entries = 256 if bits == 8 else 16
    palette += [(0, 0, 0)] * (entries - len(palette))
    width = 2 * W
    row_bytes = ((width * bits + 31) // 32) * 4
    data = bytearray()
    for y in range(H - 1, -1, -1):
        ids = [palette.index(colours[pixel(x, y)]) for x in range(W)]
        ids += [palette.index((0, 0, 0) if pixel(x, y) == "clear" else (255, 255, 255))
                for x in range(W)]
        row = bytearray(ids) if bits == 8 else bytearray(
            (ids[x] << 4) | ids[x + 1] for x in range(0, width, 2))
        data += row + b"\0" * (row_bytes - len(row))
    colours_bytes = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(colours_bytes)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, H, 1, bits, 0, len(data), 2835, 2835,
                       entries, 0)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(header + info + colours_bytes + data)


write("splash256.bmp", 8, COLOURS_256)
write("splash16.bmp", 4, COLOURS_16)
