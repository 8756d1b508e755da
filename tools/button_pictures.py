#!/usr/bin/env python3
"""Draws the program's own button pictures into resources/gvxbmp32/ as 16-colour BMP files and
writes resources/gvxbmp32/buttons.rc, which names them. Run it again after changing a picture:
the output depends on nothing but this file.

Tool-bar pictures are 24 x 24 on a magenta key colour: the button turns the top-left pixel's
colour into its face. Pictures drawn with a mask beside them (the vertical bar's title) hold the
image on the left half and its mask on the right, white where the image shows.
"""
import os
import struct
import sys

# The 16 colours of the standard palette, by name.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
K, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, KEY, CYAN, WHITE = range(8, 16)

# A 3 x 5 font for the few letters the pictures carry.
FONT = {
    "A": ["010", "101", "111", "101", "101"], "G": ["011", "100", "101", "101", "011"],
    "1": ["010", "110", "010", "010", "111"], "2": ["110", "001", "010", "100", "111"],
    "3": ["110", "001", "010", "001", "110"], "T": ["111", "010", "010", "010", "010"],
    "?": ["110", "001", "010", "000", "010"], "+": ["000", "010", "111", "010", "000"],
    "-": ["000", "000", "111", "000", "000"],
}


class Picture:
    def __init__(self, width=24, height=24, background=KEY):
        self.w, self.h = width, height
        self.px = [[background] * width for _ in range(height)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def box(self, x0, y0, x1, y1, fill=None, edge=None):
        """Rectangle with corners (x0, y0) and (x1, y1), both inside it."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                on_edge = x in (x0, x1) or y in (y0, y1)
                if on_edge and edge is not None:
                    self.dot(x, y, edge)
                elif fill is not None:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def disc(self, cx, cy, r, fill=None, edge=None):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if edge is not None and r - 0.5 <= d < r + 0.5:
                    self.dot(x, y, edge)
                elif fill is not None and d < r - 0.5:
                    self.dot(x, y, fill)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            rows = FONT[ch]
            for j, row in enumerate(rows):
                for i, bit in enumerate(row):
                    if bit == "1":
                        self.box(x + i * scale, y + j * scale, x + i * scale + scale - 1,
                                 y + j * scale + scale - 1, fill=c)
            x += 4 * scale

    def page(self, x0=5, y0=2, x1=18, y1=21, lines=True):
        self.box(x0, y0, x1, y1, fill=WHITE, edge=K)
        if lines:
            for y in range(y0 + 3, y1 - 1, 3):
                self.line(x0 + 2, y, x1 - 2, y, GREY)

    def person(self, x, y, c):
        """A small figure with its head at (x, y)."""
        self.disc(x, y, 2, fill=c, edge=K)
        self.box(x - 3, y + 4, x + 3, y + 10, fill=c, edge=K)

    def tree_boxes(self, rows):
        """Boxes joined by lines: rows of box centres, each box 5 x 3."""
        for row_index in range(len(rows) - 1):
            for (ax, ay) in rows[row_index]:
                for (bx, by) in rows[row_index + 1]:
                    if abs(ax - bx) <= 6:
                        self.line(ax, ay, ax, (ay + by) // 2, K)
                        self.line(ax, (ay + by) // 2, bx, (ay + by) // 2, K)
                        self.line(bx, (ay + by) // 2, bx, by, K)
        for row in rows:
            for (x, y) in row:
                self.box(x - 2, y - 1, x + 2, y + 1, fill=YELLOW, edge=NAVY)

    def magnifier(self, cx=9, cy=9, r=6, sign=None):
        self.disc(cx, cy, r, fill=CYAN, edge=K)
        for i in range(6):
            self.box(cx + r - 1 + i, cy + r - 1 + i, cx + r + i, cy + r + i, fill=MAROON)
        if sign:
            self.text(cx - 1, cy - 2, sign, K)

    def arrow(self, right, c):
        tip, back = (20, 4) if right else (3, 19)
        for i in range(8):
            x = tip - i if right else tip + i
            self.line(x, 12 - i, x, 12 + i, c)
        x0, x1 = (back, tip - 7) if right else (tip + 7, back)
        self.box(min(x0, x1), 9, max(x0, x1), 15, fill=c)


def bmp_bytes(pic, bits=4, palette=PALETTE):
    """The picture as a BMP file of 4 or 8 bits a pixel, bottom-up."""
    per_byte = 8 // bits
    row_bytes = ((pic.w * bits + 31) // 32) * 4
    rows = []
    for y in range(pic.h - 1, -1, -1):
        row = bytearray()
        for x in range(0, pic.w, per_byte):
            value = 0
            for k in range(per_byte):
                idx = pic.px[y][x + k] if x + k < pic.w else 0
                value = (value << bits) | idx
            row.append(value)
        row += b"\0" * (row_bytes - len(row))
        rows.append(bytes(row))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    table += b"\0\0\0\0" * ((1 << bits) - len(palette))
    bits_data = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, pic.w, pic.h, 1, bits, 0, len(bits_data), 2835,
                         2835, 1 << bits, 0)
    offset = 14 + len(header) + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(bits_data), 0, 0, offset)
    return file_header + header + table + bits_data


PICTURES = {}


def picture(name, file_name):
    def register(draw):
        PICTURES[name] = (file_name, draw)
        return draw
    return register


@picture("GVXBmpLtbIndex", "ltb_index.bmp")
def _(p):
    p.box(3, 2, 20, 21, fill=WHITE, edge=NAVY)
    for y in (5, 9, 13, 17):
        p.box(5, y, 7, y + 1, fill=BLUE)
        p.line(9, y, 18, y, K)
        p.line(9, y + 1, 15, y + 1, GREY)


@picture("GVXBmpLtbNavPrev", "ltb_nav_prev.bmp")
def _(p):
    p.arrow(False, GREEN)


@picture("GVXBmpLtbNavNext", "ltb_nav_next.bmp")
def _(p):
    p.arrow(True, GREEN)


@picture("GVXBmpLtbFP", "ltb_family_page.bmp")
def _(p):
    p.person(7, 4, BLUE)
    p.person(16, 4, RED)
    p.person(11, 13, GREEN)


@picture("GVXBmpLtbKSZ", "ltb_kithseek_report.bmp")
def _(p):
    p.page(3, 2, 16, 21)
    p.magnifier(15, 13, 5)


@picture("GVXBmpLtbSB", "ltb_scrapbook.bmp")
def _(p):
    p.box(2, 3, 21, 20, fill=MAROON, edge=K)
    p.box(5, 6, 18, 17, fill=CYAN, edge=WHITE)
    p.disc(9, 10, 2, fill=YELLOW)
    p.line(6, 16, 11, 11, GREEN)
    p.line(11, 11, 17, 16, GREEN)


@picture("GVXBmpLtbANC", "ltb_ancestor_tree.bmp")
def _(p):
    p.tree_boxes([[(12, 20)], [(6, 12), (18, 12)], [(3, 4), (9, 4), (15, 4), (21, 4)]])


@picture("GVXBmpLtbDES", "ltb_descendant_tree.bmp")
def _(p):
    p.tree_boxes([[(12, 3)], [(6, 11), (18, 11)], [(3, 19), (9, 19), (15, 19), (21, 19)]])


@picture("GVXBmpLtbHRG", "ltb_hourglass_tree.bmp")
def _(p):
    p.tree_boxes([[(6, 3), (18, 3)], [(12, 11)], [(6, 19), (18, 19)]])


@picture("GVXBmpLtbALL", "ltb_all_in_one.bmp")
def _(p):
    p.tree_boxes([[(5, 4), (12, 4), (19, 4)], [(5, 12), (12, 12), (19, 12)],
                  [(5, 20), (12, 20), (19, 20)]])


@picture("GVXBmpLtbODT", "ltb_outline.bmp")
def _(p):
    p.page(3, 2, 20, 21, lines=False)
    for i, (x, y) in enumerate([(5, 5), (8, 9), (11, 13), (8, 17)]):
        p.box(x, y, x + 1, y + 1, fill=BLUE)
        p.line(x + 3, y, 18, y, K)


@picture("GVXBmpLtbGENRPT", "ltb_genealogy_report.bmp")
def _(p):
    p.page()
    p.box(7, 4, 12, 10, fill=WHITE)
    p.text(8, 5, "G", RED)


@picture("GVXBmpLtbFGS", "ltb_family_group_sheet.bmp")
def _(p):
    p.page(4, 2, 19, 21, lines=False)
    for y in (6, 10, 14, 18):
        p.line(5, y, 18, y, GREY)
    p.line(11, 3, 11, 20, GREY)
    p.box(6, 3, 9, 5, fill=BLUE)


@picture("GVXBmpLtbREP", "ltb_report.bmp")
def _(p):
    p.page()


@picture("GVXBmpLtbBOOKS", "ltb_books.bmp")
def _(p):
    for i, c in enumerate([RED, BLUE, GREEN]):
        p.box(3 + 6 * i, 4 + i, 7 + 6 * i, 20, fill=c, edge=K)
        p.line(4 + 6 * i, 8 + i, 6 + 6 * i, 8 + i, YELLOW)


@picture("GVXBmpLtbTimeline", "ltb_timeline.bmp")
def _(p):
    p.line(2, 20, 21, 20, K)
    for i, (x0, x1, c) in enumerate([(3, 14, BLUE), (7, 19, RED), (5, 11, GREEN), (12, 20, TEAL)]):
        p.box(x0, 3 + 4 * i, x1, 5 + 4 * i, fill=c, edge=K)


@picture("GVXBmpLtbCAL", "ltb_calendar.bmp")
def _(p):
    p.box(3, 3, 20, 20, fill=WHITE, edge=K)
    p.box(3, 3, 20, 7, fill=RED, edge=K)
    for y in range(10, 20, 3):
        for x in range(5, 19, 3):
            p.dot(x, y, K)


@picture("GVXBmpLtbOnLine", "ltb_online.bmp")
def _(p):
    p.disc(12, 12, 9, fill=BLUE, edge=NAVY)
    p.box(7, 7, 12, 10, fill=GREEN)
    p.box(13, 13, 17, 17, fill=GREEN)
    p.line(3, 12, 21, 12, CYAN)
    p.line(12, 3, 12, 21, CYAN)


@picture("GVXBmpLtbKS", "ltb_kithseek.bmp")
def _(p):
    p.magnifier()


@picture("GVXBmpLtbMap", "ltb_map.bmp")
def _(p):
    p.box(2, 4, 21, 20, fill=LIME, edge=GREEN)
    p.line(2, 14, 21, 9, BLUE)
    p.disc(14, 9, 3, fill=RED, edge=K)
    p.line(14, 12, 14, 16, K)


@picture("GVXBmpLtbRC", "ltb_research_center.bmp")
def _(p):
    p.box(3, 3, 20, 6, fill=GREY, edge=K)
    for x in (5, 10, 15):
        p.box(x, 7, x + 3, 17, fill=WHITE, edge=K)
    p.box(2, 18, 21, 20, fill=GREY, edge=K)


@picture("GVXBmpLtbRJ", "ltb_research_journal.bmp")
def _(p):
    p.box(4, 2, 17, 21, fill=OLIVE, edge=K)
    p.box(6, 5, 15, 9, fill=WHITE)
    p.line(12, 21, 21, 8, NAVY)
    p.line(13, 21, 22, 8, NAVY)


@picture("GVXBmpLtbKithscTips", "ltb_kithseek_tips.bmp")
def _(p):
    p.disc(12, 9, 6, fill=YELLOW, edge=K)
    p.box(9, 16, 15, 20, fill=GREY, edge=K)


@picture("GVXBmpLtbPC", "ltb_publishing_center.bmp")
def _(p):
    p.page(3, 2, 14, 19)
    p.disc(16, 15, 6, fill=BLUE, edge=NAVY)
    p.line(10, 15, 22, 15, CYAN)


@picture("GVXBmpKithscOMSMode", "kithseek_cd_tree.bmp")
def _(p):
    p.disc(12, 12, 9, fill=SILVER, edge=K)
    p.disc(12, 12, 2, fill=KEY, edge=K)
    p.line(6, 6, 9, 9, WHITE)


@picture("GVXBmpLtbPrint", "ltb_print.bmp")
def _(p):
    p.box(6, 2, 17, 9, fill=WHITE, edge=K)
    p.box(2, 9, 21, 17, fill=SILVER, edge=K)
    p.box(6, 15, 17, 21, fill=WHITE, edge=K)
    p.dot(18, 11, LIME)


@picture("GVXBmpLtbPrintSetup", "ltb_print_setup.bmp")
def _(p):
    p.box(2, 9, 17, 17, fill=SILVER, edge=K)
    p.box(5, 3, 14, 9, fill=WHITE, edge=K)
    p.disc(18, 17, 4, fill=GREY, edge=K)
    p.disc(18, 17, 1, fill=WHITE)


@picture("GVXBmpLtbFormat", "ltb_format.bmp")
def _(p):
    p.disc(11, 12, 8, fill=WHITE, edge=K)
    for (x, y, c) in [(8, 8, RED), (13, 7, BLUE), (15, 12, GREEN), (8, 14, YELLOW)]:
        p.disc(x, y, 1, fill=c, edge=c)


@picture("GVXBmpLtbReportFormat", "ltb_report_format.bmp")
def _(p):
    p.page(3, 2, 16, 21)
    p.box(12, 10, 21, 21, fill=WHITE, edge=K)
    p.text(15, 13, "A", RED)


@picture("GVXBmpLtbMapFmt", "ltb_map_format.bmp")
def _(p):
    p.box(2, 4, 15, 18, fill=LIME, edge=GREEN)
    p.disc(16, 15, 5, fill=WHITE, edge=K)
    p.dot(15, 13, RED)
    p.dot(18, 15, BLUE)


@picture("GVXBmpLtbItemsInc", "ltb_items_to_include.bmp")
def _(p):
    for y in (4, 10, 16):
        p.box(3, y, 7, y + 4, fill=WHITE, edge=K)
        p.line(4, y + 2, 5, y + 3, GREEN)
        p.line(5, y + 3, 7, y, GREEN)
        p.line(10, y + 2, 20, y + 2, K)


@picture("GVXBmpLtbIndsInc", "ltb_individuals_to_include.bmp")
def _(p):
    p.person(7, 5, BLUE)
    p.person(15, 5, RED)
    p.line(12, 19, 15, 22, GREEN)
    p.line(15, 22, 21, 14, GREEN)


@picture("GVXBmpLtbNumGen", "ltb_generations.bmp")
def _(p):
    for i, c in enumerate([NAVY, BLUE, CYAN]):
        p.box(3 + 3 * i, 3 + 6 * i, 20 - 3 * i, 7 + 6 * i, fill=c, edge=K)


@picture("GVXBmpLtbTreeTemplate", "ltb_tree_template.bmp")
def _(p):
    p.box(1, 1, 22, 22, fill=WHITE, edge=GREY)
    p.tree_boxes([[(12, 18)], [(6, 11), (18, 11)], [(6, 4), (18, 4)]])


@picture("GVXBmpLtbBoxStyle", "ltb_box_style.bmp")
def _(p):
    p.box(3, 5, 20, 18, fill=YELLOW, edge=NAVY)
    p.box(4, 6, 19, 17, edge=NAVY)
    p.line(6, 10, 17, 10, K)
    p.line(6, 13, 14, 13, K)


@picture("GVXBmpLtbTextFont", "ltb_text_font.bmp")
def _(p):
    p.text(4, 3, "A", NAVY, scale=3)
    p.line(3, 21, 20, 21, K)


@picture("GVXBmpLtbOptions", "ltb_options.bmp")
def _(p):
    p.disc(12, 12, 8, fill=GREY, edge=K)
    for (x, y) in [(12, 2), (12, 21), (2, 12), (21, 12)]:
        p.box(x - 1, y - 1, x + 1, y + 1, fill=GREY, edge=K)
    p.disc(12, 12, 3, fill=WHITE, edge=K)


@picture("GVXBmpSaveView", "save_view.bmp")
def _(p):
    p.box(3, 3, 20, 20, fill=NAVY, edge=K)
    p.box(6, 3, 17, 10, fill=WHITE, edge=K)
    p.box(7, 14, 16, 20, fill=SILVER, edge=K)
    p.box(13, 4, 15, 8, fill=NAVY)


@picture("GVXBmpLtbZoomIn", "ltb_zoom_in.bmp")
def _(p):
    p.magnifier(sign="+")


@picture("GVXBmpLtbZoomOut", "ltb_zoom_out.bmp")
def _(p):
    p.magnifier(sign="-")


@picture("GVXBmpLtbMapSize", "ltb_map_size.bmp")
def _(p):
    p.box(5, 5, 18, 18, fill=LIME, edge=GREEN)
    for (x0, y0, x1, y1) in [(1, 1, 4, 4), (19, 19, 22, 22)]:
        p.line(x0, y0, x1, y1, K)


@picture("GVXBmpLtbMapChg", "ltb_change_map.bmp")
def _(p):
    p.box(2, 2, 13, 13, fill=LIME, edge=GREEN)
    p.box(10, 10, 21, 21, fill=CYAN, edge=TEAL)


@picture("GVXBmpLtbLocChk", "ltb_location_check.bmp")
def _(p):
    p.disc(10, 8, 5, fill=RED, edge=K)
    p.line(10, 13, 10, 20, K)
    p.line(13, 17, 16, 21, GREEN)
    p.line(16, 21, 22, 12, GREEN)


@picture("GVXBmpLtbMax", "ltb_max.bmp")
def _(p):
    for i in range(4):
        p.line(6 - i, 3 + i, 6 + i, 3 + i, K)


@picture("GVXBmpLtbMin", "ltb_min.bmp")
def _(p):
    for i in range(4):
        p.line(6 - i, 6 - i, 6 + i, 6 - i, K)


@picture("GVXBmpDateCalc", "date_calc.bmp")
def _(p):
    """The date-calculator button beside a date field: a calendar leaf with a plus and a minus."""
    p.box(1, 2, 12, 12, fill=WHITE, edge=K)
    p.box(1, 2, 12, 4, fill=RED, edge=K)
    p.dot(4, 1, K)
    p.dot(9, 1, K)
    p.text(2, 6, "+", NAVY)
    p.text(7, 6, "-", NAVY)


def trash_strip():
    """The trash button beside a completed field: a small bin in the six frames of a button
    strip (normal image and mask, down image and mask, disabled image and mask). Images are black
    where the face shows; masks are white where the picture shows."""
    size = 14
    bin_ = Picture(size, size)
    bin_.box(2, 2, 11, 3, fill=GREY, edge=K)
    bin_.box(5, 1, 8, 2, fill=GREY, edge=K)
    bin_.box(3, 4, 10, 12, fill=SILVER, edge=K)
    for x in (5, 7, 9):
        bin_.line(x, 6, x, 10, GREY)
    strip = Picture(6 * size, size, background=K)
    for y in range(size):
        for x in range(size):
            c = bin_.px[y][x]
            face = c == KEY
            for frame in (0, 2):
                strip.dot(frame * size + x, y, K if face else c)
            strip.dot(4 * size + x, y, K if face else (WHITE if c == WHITE else GREY))
            for frame in (1, 3, 5):
                strip.dot(frame * size + x, y, K if face else WHITE)
    return strip


def title_picture():
    """The vertical bar's title strip: "Tools" marks over a mask, image and mask side by side."""
    w, h = 24, 12
    p = Picture(2 * w, h, background=K)
    for x in range(w):
        for y in range(h):
            p.dot(w + x, y, WHITE)
    p.box(0, 0, w - 1, h - 1, fill=NAVY)
    p.text(2, 3, "T", WHITE)
    for i in range(3):
        p.box(8 + 5 * i, 5, 11 + 5 * i, 7, fill=YELLOW)
    return p


def checker(size, a, b):
    p = Picture(size, size)
    for y in range(size):
        for x in range(size):
            p.dot(x, y, a if (x + y) % 2 == 0 else b)
    return p


def collection_tile():
    """The tool bar's background while a tree from a data CD is shown: soft diagonal bands."""
    p = Picture(32, 32)
    for y in range(32):
        for x in range(32):
            p.dot(x, y, WHITE if ((x + y) // 4) % 2 == 0 else CYAN)
    return p


# The sky of the frame's background while a tree from a data CD is shown: 256 shades from a
# clear blue to white.
SKY = [(96 + (255 - 96) * i // 255, 150 + (255 - 150) * i // 255, 215 + (255 - 215) * i // 255)
       for i in range(256)]


def cloud_tile():
    """The frame's background while a tree from a data CD is shown (GVXBmpOMSClouds): soft
    clouds on a blue sky, 64 x 64, meeting itself at every edge so that it tiles without seams.
    Its pixels index SKY."""
    size = 64
    clouds = [(14, 16, 17), (42, 10, 13), (50, 44, 16), (20, 46, 12), (34, 29, 9)]
    p = Picture(size, size, background=0)
    for y in range(size):
        for x in range(size):
            light = 0.0
            for cx, cy, r in clouds:
                dx = min(abs(x - cx), size - abs(x - cx))
                dy = min(abs(y - cy), size - abs(y - cy)) * 2.2
                light += max(0.0, 1.0 - (dx * dx + dy * dy) / (r * r))
            p.dot(x, y, min(255, int(40 + 215 * min(1.0, light))))
    return p


def generic_button():
    """The plain button strip that captions are written into: all face, no marks."""
    return Picture(6 * 64, 22, background=K)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "gvxbmp32")
    os.makedirs(out, exist_ok=True)
    files = []
    for name, (file_name, draw) in PICTURES.items():
        size = {"GVXBmpLtbMax": 9, "GVXBmpLtbMin": 9, "GVXBmpDateCalc": 14}.get(name, 24)
        p = Picture(size, size)
        draw(p)
        files.append((name, file_name, bmp_bytes(p)))
    files.append(("GVXBmpLtbTitle", "ltb_title.bmp", bmp_bytes(title_picture())))
    files.append(("BMSelectedBrush", "selected_brush.bmp", bmp_bytes(checker(8, WHITE, SILVER))))
    files.append(("GVXBmpOMSToolbar16", "collection_toolbar16.bmp", bmp_bytes(collection_tile())))
    files.append(("GVXBmpOMSToolbar256", "collection_toolbar256.bmp",
                  bmp_bytes(collection_tile(), bits=8)))
    files.append(("GVXBmpOMSClouds", "collection_clouds256.bmp",
                  bmp_bytes(cloud_tile(), bits=8, palette=SKY)))
    files.append(("GVXBmpGenericButton", "generic_button.bmp", bmp_bytes(generic_button())))
    files.append(("GVXBmpTrash", "trash.bmp", bmp_bytes(trash_strip())))
    for _, file_name, data in files:
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(data)
    with open(os.path.join(out, "buttons.rc"), "w") as f:
        f.write("// The program's own button pictures, drawn by tools/button_pictures.py: run it\n"
                "// again after changing a picture. Tool-bar pictures are single 24 x 24 images\n"
                "// whose top-left colour is the button face.\n")
        for name, file_name, _ in files:
            f.write(f'{name} BITMAP "{file_name}"\n')


if __name__ == "__main__":
    main()
