#!/usr/bin/python3
"""Reference texts of numbers: reads one integer a line, writes "n roman commas".

Roman numerals by repeated subtraction of the values with their subtractive pairs ("-" for the
empty text of 0 and of values above 3000); commas by Python's own format(n, ',').
usage: number_oracle.py NUMBERS OUT
"""
import sys

PAIRS = [(1000, "M"), (900, "CM"), (500, "D"), (400, "CD"), (100, "C"), (90, "XC"),
         (50, "L"), (40, "XL"), (10, "X"), (9, "IX"), (5, "V"), (4, "IV"), (1, "I")]


def roman(n):
    if n <= 0 or n > 3000:
        return "-"
    out = ""
    for value, letters in PAIRS:
        while n >= value:
            out += letters
            n -= value
    return out


with open(sys.argv[1]) as numbers, open(sys.argv[2], "w") as out:
    for line in numbers:
        n = int(line)
        out.write("%d %s %s\n" % (n, roman(n), format(n, ",")))
