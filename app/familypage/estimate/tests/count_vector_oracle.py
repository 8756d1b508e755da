#!/usr/bin/python3
"""Expected results of count-vector operations, computed with numpy, for count_vector_test.

Input: one case a line, "op|args", vectors written as "first:c0,c1,...":
  conv|V|W                 convolution of V's and W's counts, divided back by V's total
  merge|T|V1|V2|...        average of vectors of equal total T
  central|P|V              central P percent range
  rescale|T|V              V scaled to total T
Output: one line a case: the expected vector "first:c0,..." (leading and trailing zeros
dropped) or the range "low,high" ("0" for none).
"""
import sys

import numpy as np


def parse(text):
    first, counts = text.split(":")
    return int(first), np.array([int(c) for c in counts.split(",") if c], dtype=np.int64)


def show(first, counts):
    nz = np.nonzero(counts)[0]
    if len(nz) == 0:
        return "empty"
    a, b = nz[0], nz[-1]
    return "%d:%s" % (first + a, ",".join(str(int(c)) for c in counts[a:b + 1]))


def carried(exact_sums, divisor):
    """Counts whose running sums are the running sums of the exact values, divided and floored:
    what dividing entry by entry with the remainder carried upwards gives."""
    prefix = np.floor_divide(np.cumsum(exact_sums), divisor)
    return np.diff(np.concatenate(([0], prefix)))


def central(first, counts, total, p):
    nz = np.nonzero(counts)[0]
    if len(nz) == 0:
        return "0"
    counts = counts[nz[0]:nz[-1] + 1]
    first += nz[0]
    b = total * (100 - p) // 200
    n = len(counts)
    # Upper: the highest index whose counts above it reach b (index 0 at the latest).
    above = np.concatenate((np.cumsum(counts[::-1])[::-1][1:], [0]))
    reach = np.nonzero(above >= b)[0]
    upper = int(reach[-1]) if len(reach) else 0
    # Lower: the lowest index whose counts below it reach b, at most upper.
    below = np.concatenate(([0], np.cumsum(counts)[:-1]))
    reach = np.nonzero(below >= b)[0]
    lower = int(reach[0]) if len(reach) else n
    lower = min(lower, upper)
    if lower == upper:
        return "0"
    return "%d,%d" % (first + lower, first + upper)


def main():
    out = []
    for line in open(sys.argv[1]):
        parts = line.strip().split("|")
        op = parts[0]
        if op == "conv":
            (vf, v), (wf, w) = parse(parts[1]), parse(parts[2])
            out.append(show(vf + wf, carried(np.convolve(v, w), int(v.sum()))))
        elif op == "merge":
            vectors = [parse(p) for p in parts[2:]]
            lo = min(f for f, _ in vectors)
            hi = max(f + len(c) for f, c in vectors)
            acc = np.zeros(hi - lo, dtype=np.int64)
            for f, c in vectors:
                acc[f - lo:f - lo + len(c)] += c
            out.append(show(lo, carried(acc, len(vectors))))
        elif op == "central":
            first, counts = parse(parts[2])
            out.append(central(first, counts, int(counts.sum()), int(parts[1])))
        elif op == "rescale":
            t = int(parts[1])
            first, counts = parse(parts[2])
            exact = counts.astype(np.float64) * t / counts.sum()
            prefix = np.floor(np.cumsum(exact) + 1e-9)
            out.append(show(first, np.diff(np.concatenate(([0], prefix))).astype(np.int64)))
    open(sys.argv[2], "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
