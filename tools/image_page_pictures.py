#!/usr/bin/env python3
"""Draws the pictures of the archive-CD viewer's record image page into resources/gvxbmp32/ and
writes resources/gvxbmp32/archcd_image_page.rc, which names them: the previous-page, next-page
and full-screen buttons (24 x 20, as the viewer's other tool buttons) and the mark of a page
selected for printing (a printer, 12 x 12, with its mask beside it). It draws with the viewer's
picture helpers (viewer_pictures.py); run it again after changing a picture.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_pictures as vp  # noqa: E402


def page_arrow(point_right):
    """A page with a triangle pointing to the page before or after."""
    def inner(x, y):
        page = (x in (3, 9) and 3 <= y <= 16) or (y in (3, 16) and 3 <= x <= 9)
        d = abs(y - 10)
        tip = x - 12 if point_right else 21 - x
        arrow = 0 <= tip <= 8 and d <= 6 - tip * 6 // 8
        return page or arrow
    return inner


def full_screen(x, y):
    """A frame with its four corners drawn out."""
    frame = (x in (5, 18) and 5 <= y <= 14) or (y in (5, 14) and 5 <= x <= 18)
    corners = ((x <= 6 or x >= 17) and (y <= 3 or y >= 16)) or \
              ((y <= 3 or y >= 16) and (x in (2, 3, 20, 21)))
    return frame or (corners and 1 <= x <= 22 and 1 <= y <= 18)


def printer(x, y):
    paper = 3 <= x <= 8 and 0 <= y <= 4
    body = 1 <= x <= 10 and 4 <= y <= 8
    out = 3 <= x <= 8 and 8 <= y <= 11
    if paper or out:
        return 15
    if body:
        return 0 if y in (4, 8) or x in (1, 10) else 8
    return None


def main():
    rc = []
    vp.write("GVXBmpKithscPrev", vp.bmp(24, 20, 4, vp.VGA, vp.framed(page_arrow(False))), rc)
    vp.write("GVXBmpKithscNext", vp.bmp(24, 20, 4, vp.VGA, vp.framed(page_arrow(True))), rc)
    vp.write("GVXBmpKithscView", vp.bmp(24, 20, 4, vp.VGA, vp.framed(full_screen)), rc)
    vp.write("GVXBmpKithscPrintImg", vp.bmp(24, 12, 4, vp.VGA, vp.masked(printer)), rc)
    with open(os.path.join(vp.OUT, "archcd_image_page.rc"), "w") as f:
        f.write("// The pictures of the archive-CD viewer's record image page, drawn by\n"
                "// tools/image_page_pictures.py.\n")
        f.write("\n".join(rc) + "\n")


if __name__ == "__main__":
    main()
