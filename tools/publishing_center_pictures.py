#!/usr/bin/python3
"""Draws the publishing center's pictures into resources/gvxbmp32/: the background tile
(pubcenter_tile.bmp, 128 x 128, four repeats of its pattern each way, so that a large window is
covered in few copies), the backdrop the spots' texts are drawn on (pubcenter_backdrop.bmp,
640 x 480, 8 bits a pixel with its own palette, from which the view makes its palette) and the
finger cursor over a hot spot (finger.cur, 32 x 32). Run it again after changing the drawing;
the spots' rectangles are strings 3158 to 3185 of the string pack and must stay inside the
backdrop's panels."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "gvxbmp32")

BACK_W, BACK_H = 640, 480
TILE = 128

# Palette: 0-63 a blue ramp for the backdrop's sky, then fixed colours.
RAMP = [(200 - i, 216 - i // 2, 240 - i // 4) for i in range(64)]
FIXED = {
    "white": (255, 255, 255),
    "panel": (250, 247, 236),
    "edge": (128, 104, 64),
    "shadow": (150, 150, 170),
    "gold": (224, 184, 96),
    "title": (236, 228, 204),
    "tile_a": (198, 206, 222),
    "tile_b": (186, 196, 214),
    "black": (0, 0, 0),
}
PALETTE = RAMP + list(FIXED.values())
INDEX = {name: 64 + i for i, name in enumerate(FIXED)}
PALETTE += [(0, 0, 0)] * (256 - len(PALETTE))

# Panels behind the spots, in backdrop pixels: the title band, the two columns of items and the
# description area (each a little larger than the spots' rectangles).
PANELS = [(12, 6, 628, 58, "title"), (36, 74, 312, 294, "panel"), (328, 74, 612, 294, "panel"),
          (36, 328, 604, 464, "panel")]


def backdrop_pixel(x, y):
    for left, top, right, bottom, fill in PANELS:
        if left <= x < right and top <= y < bottom:
            if x in (left, right - 1) or y in (top, bottom - 1):
                return INDEX["edge"]
            return INDEX[fill]
        if left + 4 <= x < right + 4 and top + 4 <= y < bottom + 4:
            return INDEX["shadow"]
    # A gold rule under the title band, the sky elsewhere.
    if 64 <= y < 67 and 36 <= x < 604:
        return INDEX["gold"]
    return y * 64 // BACK_H


def tile_pixel(x, y):
    return INDEX["tile_a"] if (x // 8 + y // 8) % 2 == 0 else INDEX["tile_b"]


def write_bmp(path, width, height, pixel):
    row_bytes = (width + 3) // 4 * 4
    bits = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytes(pixel(x, y) for x in range(width))
        bits += row + bytes(row_bytes - width)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(bits), 2835, 2835, 256, 0)
    with open(path, "wb") as out:
        out.write(header + info + palette + bytes(bits))


# The finger: a hand pointing up, its hot spot at the finger's tip.
FINGER = [
    "......XX........",
    ".....X..X.......",
    ".....X..X.......",
    ".....X..X.......",
    ".....X..XXX.....",
    ".....X..X..XXX..",
    "..XX.X..X..X..XX",
    ".X..XX........X.",
    ".X...X........X.",
    "..X...........X.",
    "...X..........X.",
    "...X.........X..",
    "....X........X..",
    "....X.......X...",
    ".....X......X...",
    ".....XXXXXXXX...",
]
HOT = (6, 0)


def write_cursor(path):
    size = 32
    inside = set()
    outline = set()
    for y, line in enumerate(FINGER):
        for x, c in enumerate(line):
            if c == "X":
                outline.add((x, y))
    # The inside of the hand: every point between two outline points of its row.
    for y, line in enumerate(FINGER):
        xs = [x for x, c in enumerate(line) if c == "X"]
        if xs:
            for x in range(min(xs), max(xs) + 1):
                if (x, y) not in outline:
                    inside.add((x, y))
    xor_rows, and_rows = [], []
    for y in range(size - 1, -1, -1):
        xor_bits = and_bits = 0
        for x in range(size):
            bit = 1 << (31 - x)
            if (x, y) in outline:
                pass  # black: AND 0, XOR 0
            elif (x, y) in inside:
                xor_bits |= bit  # white
            else:
                and_bits |= bit  # transparent
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    palette = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    image = info + palette + b"".join(xor_rows) + b"".join(and_rows)
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, HOT[0], HOT[1], len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(head + entry + image)


def main():
    write_bmp(os.path.join(OUT, "pubcenter_backdrop.bmp"), BACK_W, BACK_H, backdrop_pixel)
    write_bmp(os.path.join(OUT, "pubcenter_tile.bmp"), TILE, TILE, tile_pixel)
    write_cursor(os.path.join(OUT, "finger.cur"))


if __name__ == "__main__":
    main()
