#!/usr/bin/env python3
"""Draws the citation dialog's and the master-source editor's navigation pictures (First, Prev,
Next, Final) into resources/gvxbmp32/ and writes resources/gvxbmp32/source_nav.rc, which names
them. Run it again after changing a picture: the output depends on nothing but this file and the
drawing helpers of button_pictures.py.

Each is a 24 x 24 tool-bar picture on the magenta key colour: a green arrow, with a bar at its
tip for First and Final.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from button_pictures import GREEN, K, Picture, bmp_bytes  # noqa: E402


def nav(right, bar):
    p = Picture(24, 24)
    p.arrow(right, GREEN)
    if bar:
        x = 21 if right else 2
        p.box(x, 4, x + 1, 20, fill=K)
    return p


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "gvxbmp32")
    made = (("GVXBmpSrcNavFirst", "src_nav_first.bmp", nav(False, True)),
            ("GVXBmpSrcNavPrev", "src_nav_prev.bmp", nav(False, False)),
            ("GVXBmpSrcNavNext", "src_nav_next.bmp", nav(True, False)),
            ("GVXBmpSrcNavFinal", "src_nav_final.bmp", nav(True, True)))
    for _, file_name, picture in made:
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(bmp_bytes(picture))
    with open(os.path.join(out, "source_nav.rc"), "w") as f:
        f.write("// The navigation pictures of the citation dialog and the master-source editor,\n"
                "// drawn by tools/source_nav_pictures.py: run it again after changing a picture.\n")
        for name, file_name, _ in made:
            f.write(f'{name} BITMAP "{file_name}"\n')


if __name__ == "__main__":
    main()
