#!/usr/bin/env python3
"""Draws the arrow strips of the spin control and of the scrolling pane's page buttons into
resources/gvxbmp32/ and writes resources/gvxbmp32/controls.rc, which names them. Run it again
after changing a picture: the output depends on nothing but this file and button_pictures.py.

Each strip holds six frames side by side: the normal image and its mask, the pressed image and
its mask, the disabled image and its mask. Images are black where the face shows through, masks
white where the image covers the face.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from button_pictures import GREY, K, WHITE, Picture, bmp_bytes  # noqa: E402


def triangle(height, up):
    """Rows of a centred triangle, as (row, first, last) columns; the tip at the top when up."""
    width = 2 * height - 1
    rows = []
    for i in range(height):
        y = i if up else height - 1 - i
        rows.append((y, height - 1 - i, height - 1 + i))
    return width, rows


def spin_arrow(up):
    width, rows = triangle(4, up)
    return width, 4, [(x, y) for (y, a, b) in rows for x in range(a, b + 1)]


def page_arrow(direction):
    """A bar and a triangle pointing at it: the bar marks the page's end."""
    width, rows = triangle(5, direction in ("up", "left"))
    cells = []
    for (y, a, b) in rows:
        for x in range(a, b + 1):
            cells.append((x, y + 2 if direction in ("up", "left") else y))
    bar = 0 if direction in ("up", "left") else 6
    cells += [(x, bar) for x in range(width)]
    if direction in ("left", "right"):
        cells = [(y, x) for (x, y) in cells]
        return 7, width, cells
    return width, 7, cells


def strip(size, cells):
    w, h = size
    p = Picture(6 * w, h, background=K)
    for frame, ink in ((0, K), (2, K), (4, GREY)):
        for (x, y) in cells:
            p.dot(frame * w + x, y, ink)
            p.dot((frame + 1) * w + x, y, WHITE)
    return p


def pictures():
    out = []
    for name, file_name, up in (("up", "spin_up.bmp", True), ("dn", "spin_down.bmp", False)):
        w, h, cells = spin_arrow(up)
        out.append((name, file_name, strip((w, h), cells)))
    for name, file_name, direction in (
            ("GVXBmpPageUp", "page_up.bmp", "up"), ("GVXBmpPageDown", "page_down.bmp", "down"),
            ("GVXBmpPageLeft", "page_left.bmp", "left"),
            ("GVXBmpPageRight", "page_right.bmp", "right")):
        w, h, cells = page_arrow(direction)
        out.append((name, file_name, strip((w, h), cells)))
    return out


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "gvxbmp32")
    os.makedirs(out, exist_ok=True)
    made = pictures()
    for _, file_name, picture in made:
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(bmp_bytes(picture))
    with open(os.path.join(out, "controls.rc"), "w") as f:
        f.write("// The arrow strips of the spin control and the scrolling pane's page buttons, drawn\n"
                "// by tools/control_pictures.py: run it again after changing a picture. Six frames\n"
                "// side by side: normal, pressed and disabled, each an image and its mask.\n")
        for name, file_name, _ in made:
            f.write(f'{name} BITMAP "{file_name}"\n')


if __name__ == "__main__":
    main()
