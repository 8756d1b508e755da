#!/usr/bin/env python3
"""Draws the continuation arrows of chart footnote boxes into resources/gvxbmp32/ and writes
resources/gvxbmp32/box_arrows.rc, which names them. Run it again after changing a picture.

Each arrow is a filled triangle on white, pointing left or right, 16 pixels wide and 16 high,
so that a footnote twice as tall as the picture shows an arrow twice as wide.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from button_pictures import K, WHITE, Picture, bmp_bytes  # noqa: E402

SIZE = 16


def arrow(left):
    p = Picture(SIZE, SIZE, background=WHITE)
    half = SIZE // 2
    for y in range(SIZE):
        reach = half - abs(y - half + 0.5) + 0.5
        span = int(reach * 2) - 1
        for i in range(max(0, span)):
            x = 2 + i if left else SIZE - 3 - i
            p.dot(SIZE - 1 - x if left else x, y, K)
    return p


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "gvxbmp32")
    made = (("GVXBmpLCBoxArrow", "box_arrow_left.bmp", arrow(True)),
            ("GVXBmpRCBoxArrow", "box_arrow_right.bmp", arrow(False)))
    for _, file_name, picture in made:
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(bmp_bytes(picture))
    with open(os.path.join(out, "box_arrows.rc"), "w") as f:
        f.write("// The continuation arrows of chart footnote boxes, drawn by\n"
                "// tools/box_arrow_pictures.py: run it again after changing a picture.\n")
        for name, file_name, _ in made:
            f.write(f'{name} BITMAP "{file_name}"\n')


if __name__ == "__main__":
    main()
