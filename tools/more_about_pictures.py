#!/usr/bin/env python3
"""Draws the page-button pictures of the More About pages into resources/gvxbmp32/ as 24-bit BMP
strips and writes resources/gvxbmp32/more_about.rc, which names them. Run it again after changing
a picture: the output depends on nothing but this file.

Each strip holds six 56 x 56 frames: the normal image and its mask, the pressed image and its
mask, the disabled image and its mask. Images are black where nothing is drawn; masks are white
where the image shows. The bottom 14 rows stay free for the caption the button writes in.
"""
import os
import struct

W = H = 56
BAND = 14
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
GREY, DARK = (128, 128, 128), (64, 64, 64)


class Frame:
    def __init__(self):
        self.px = [[None] * W for _ in range(H)]

    def dot(self, x, y, c):
        if 0 <= x < W and 0 <= y < H - BAND:
            self.px[y][x] = c

    def box(self, x0, y0, x1, y1, fill=None, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if (x in (x0, x1) or y in (y0, y1)) and edge is not None:
                    self.dot(x, y, edge)
                elif fill is not None:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)


def events():
    f = Frame()
    f.box(12, 8, 43, 39, fill=WHITE, edge=DARK)
    f.box(12, 8, 43, 14, fill=(192, 0, 0), edge=DARK)
    for row in range(3):
        for col in range(4):
            f.box(15 + col * 7, 18 + row * 7, 19 + col * 7, 22 + row * 7, fill=(0, 0, 128))
    return f


def notes():
    f = Frame()
    f.box(14, 5, 41, 40, fill=(255, 255, 192), edge=DARK)
    for y in range(11, 38, 5):
        f.line(18, y, 37, y, (0, 0, 160))
    return f


def address():
    f = Frame()
    for i in range(14):
        f.line(28 - i, 6 + i, 28 + i, 6 + i, (160, 32, 32))
    f.box(16, 20, 40, 40, fill=(224, 208, 160), edge=DARK)
    f.box(25, 28, 31, 40, fill=(96, 64, 32))
    f.box(33, 24, 37, 28, fill=(128, 192, 255), edge=DARK)
    return f


def medical():
    f = Frame()
    f.box(10, 6, 45, 41, fill=WHITE, edge=DARK)
    f.box(23, 11, 32, 36, fill=(200, 0, 0))
    f.box(15, 19, 40, 28, fill=(200, 0, 0))
    return f


def special():
    f = Frame()
    f.box(26, 28, 30, 41, fill=(96, 64, 32))
    for r, (cx, cy) in ((10, (28, 18)), (7, (19, 26)), (7, (37, 26))):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    f.dot(x, y, (0, 144, 0))
    return f


def strip(frame):
    rows = []
    for y in range(H):
        row = []
        for k in range(6):
            for x in range(W):
                c = frame.px[y][x]
                if k in (1, 3, 5):
                    row.append(WHITE if c is not None else BLACK)
                elif c is None:
                    row.append(BLACK)
                elif k == 4:
                    row.append(GREY if c != WHITE else WHITE)
                else:
                    row.append(c)
        rows.append(row)
    return rows


def bmp(rows):
    w, h = len(rows[0]), len(rows)
    stride = (w * 3 + 3) & ~3
    data = b""
    for row in reversed(rows):
        line = b"".join(struct.pack("BBB", b, g, r) for (r, g, b) in row)
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "resources", "gvxbmp32")
    pictures = [("Events", "ma_events.bmp", events), ("Notes", "ma_notes.bmp", notes),
                ("Address", "ma_address.bmp", address), ("Medical", "ma_medical.bmp", medical),
                ("Special", "ma_special.bmp", special)]
    lines = ["// The page buttons of the More About pages, drawn by tools/more_about_pictures.py: run",
             "// it again after changing a picture. Six-frame strips: image and mask for the normal,",
             "// pressed and disabled states; the button writes its caption into the bottom band.",
             ""]
    for name, file, draw in pictures:
        with open(os.path.join(out, file), "wb") as f:
            f.write(bmp(strip(draw())))
        lines.append(f'{name} BITMAP "{file}"')
    with open(os.path.join(out, "more_about.rc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
