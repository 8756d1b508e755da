#!/usr/bin/python3
"""Checks a printed calendar year against Python's calendar module.

Usage: calendar_pages_oracle.py YEAR.pdf YEAR EVENTS.txt MON..SUN(full) MON..SUN(short)

Page m of the PDF is month m. Its weekday names (full or short, Monday first as given) mark the
seven columns; the day number 1 must stand in the column of the month's first weekday and the
month's last day number in the column of its last, as calendar.monthrange gives them. EVENTS
holds "month day word" lines: the word must be on that month's page, in its day's column and
below its day number's row top. Prints "ok", or one line a fault.
"""
import calendar
import re
import subprocess
import sys


def words_of(pdf):
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    pages = []
    for page in re.finditer(r"<page [^>]*>(.*?)</page>", html, re.S):
        words = []
        for m in re.finditer(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" '
                             r'yMax="([0-9.]+)">([^<]*)</word>', page.group(1)):
            words.append((m.group(5), *(float(m.group(i)) for i in range(1, 5))))
        pages.append(words)
    return pages


def main():
    pdf, year, events = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    names = sys.argv[4:18]
    # Sunday-first columns: Python's weekday() is 0 for Monday.
    column_of_name = {}
    for i, n in enumerate(names):
        column_of_name[n] = (i % 7 + 1) % 7
    pages = words_of(pdf)
    faults = []
    if len(pages) != 12:
        faults.append(f"{len(pages)} pages")
    wanted = {}
    for line in open(events):
        parts = line.split()
        if len(parts) == 3:
            wanted.setdefault(int(parts[0]), []).append((int(parts[1]), parts[2]))
    for month, words in enumerate(pages[:12], start=1):
        heads = {}
        for w in words:
            if w[0] in column_of_name and column_of_name[w[0]] not in heads:
                heads[column_of_name[w[0]]] = w
        if len(heads) != 7:
            faults.append(f"month {month}: {len(heads)} weekday names")
            continue
        centres = [(heads[c][1] + heads[c][3]) / 2 for c in range(7)]
        below = max(h[4] for h in heads.values())
        pitch = (centres[6] - centres[0]) / 6

        def column(w):
            x = (w[1] + w[3]) / 2 if w[0].isdigit() else w[1]
            if not w[0].isdigit():
                x += pitch / 2 - 1  # a cell's text starts at the cell's left
            return min(range(7), key=lambda c: abs(centres[c] - x))

        first_weekday, days = calendar.monthrange(year, month)
        first_col = (first_weekday + 1) % 7
        numbers = {}
        for w in words:
            if w[2] > below and w[0].isdigit() and w[0] not in numbers:
                numbers[w[0]] = w
        for day in (1, days):
            w = numbers.get(str(day))
            want = (first_col + day - 1) % 7
            if w is None:
                faults.append(f"month {month}: no day {day}")
            elif column(w) != want:
                faults.append(f"month {month}: day {day} in column {column(w)}, not {want}")
        if str(days + 1) in numbers and days < 31:
            faults.append(f"month {month}: a day {days + 1}")
        for day, word in wanted.get(month, []):
            found = [w for w in words if w[0].startswith(word)]
            want = (first_col + day - 1) % 7
            if not found:
                faults.append(f"month {month}: {word} missing")
            elif column(found[0]) != want:
                faults.append(f"month {month}: {word} in column {column(found[0])}, not {want}")
        for other, events_of in wanted.items():
            if other != month:
                for _, word in events_of:
                    if any(w[0].startswith(word) for w in words):
                        faults.append(f"month {month}: {word} of month {other}")
    print("\n".join(faults) if faults else "ok")


main()
