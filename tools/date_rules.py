#!/usr/bin/env python3
"""Writes resources/gvx/date_rules.rc: the fourteen rule vectors of date estimation.

Each even vector is a smooth model shape over its window of year differences, peaking at the
most frequent value the estimator expects; each odd vector is the even one before it mirrored
(value x becomes -1 - x). Every vector is scaled to 65535 with at least 1 on every value of its
window, so that the window is exactly the one given. The shapes are chosen by hand for
plausibility; they are not drawn from any population.

Run from the repository root: tools/date_rules.py > resources/gvx/date_rules.rc
"""
import math
import sys

TOTAL = 65535


def gamma_like(first, last, mode, shape):
    """A right-skewed hump rising from just below `first` to `mode` and falling slowly after."""
    origin = first - 1
    scale = mode - origin
    out = []
    for x in range(first, last + 1):
        t = (x - origin) / scale
        out.append(t ** shape * math.exp(-shape * (t - 1)))
    return out


def lifespan(first, last, infant_share, adult_peak, adult_spread):
    """Deaths by age: many in the first years of life, then a broad hump of old age."""
    out = []
    for x in range(first, last + 1):
        infant = infant_share * math.exp(-x / 1.6)
        adult = math.exp(-0.5 * ((x - adult_peak) / adult_spread) ** 2) / (adult_spread * 2.5066)
        out.append(infant + adult + 0.0004)
    return out


def spouse_gap(first, last, older_husband_decay, older_wife_decay):
    """Wife's birth minus husband's birth: most couples close in age, husbands more often older."""
    out = []
    for x in range(first, last + 1):
        decay = older_husband_decay if x >= 0 else older_wife_decay
        out.append(math.exp(-abs(x) / decay))
    return out


def scale(weights):
    """Whole counts adding up to TOTAL, each at least 1, by largest remainders."""
    n = len(weights)
    free = TOTAL - n
    s = sum(weights)
    exact = [w * free / s for w in weights]
    counts = [1 + int(e) for e in exact]
    rest = TOTAL - sum(counts)
    order = sorted(range(n), key=lambda i: exact[i] - int(exact[i]), reverse=True)
    for i in order[:rest]:
        counts[i] += 1
    assert sum(counts) == TOTAL
    return counts


# (first, last, most frequent, weights)
EVEN = [
    (13, 86, 27, gamma_like(13, 86, 27, 3.2)),        # 0 child's birth - father's birth
    (11, 69, 25, gamma_like(11, 69, 25, 4.0)),        # 2 child's birth - mother's birth
    (11, 89, 22, gamma_like(11, 89, 22, 2.6)),        # 4 marriage - husband's birth
    (11, 95, 19, gamma_like(11, 95, 19, 1.9)),        # 6 marriage - wife's birth
    (0, 119, 0, lifespan(0, 119, 0.16, 68, 16)),      # 8 a man's death - birth
    (0, 118, 0, lifespan(0, 118, 0.15, 72, 15)),      # 10 a woman's death - birth
    (-54, 69, 0, spouse_gap(-54, 69, 6.5, 3.5)),      # 12 wife's birth - husband's birth
]


def main():
    vectors = []
    for first, last, mode, weights in EVEN:
        counts = scale(weights)
        peak = max(counts)
        assert counts[mode - first] == peak and counts.count(peak) == 1, (first, mode)
        vectors.append((first, counts))
        vectors.append((-first - len(counts), counts[::-1]))
    size = sum(10 + 4 * len(c) for _, c in vectors)
    assert size == 5420, size
    w = sys.stdout.write
    w("// Date estimation's rules (resource 1800): fourteen count vectors back to back in the\n")
    w("// binary count-vector format (u32 total, i32 first value, u16 count, then the u32 counts),\n")
    w("// %d bytes. Slot by slot: child's birth - father's birth, its mirror; child's birth -\n" % size)
    w("// mother's birth, its mirror; marriage - husband's birth, its mirror; marriage - wife's\n")
    w("// birth, its mirror; a man's age at death, its mirror; a woman's, its mirror; wife's birth -\n")
    w("// husband's birth, its mirror. Each odd vector is the even one before it mirrored.\n")
    w("//\n")
    w("// How they were made: tools/date_rules.py writes this file. The even vectors are smooth\n")
    w("// model shapes chosen by hand (right-skewed humps for ages at a child's birth and at\n")
    w("// marriage, a peak in infancy and a hump in old age for lifespans, a two-sided decay for\n")
    w("// the age gap of spouses), each peaking at the value the estimator expects, scaled to\n")
    w("// 65535 with at least 1 on every value of its window. They are not drawn from records of\n")
    w("// any population. Change them there, not here.\n")
    w("1800 RCDATA\nBEGIN\n")
    items = []
    for slot, (first, counts) in enumerate(vectors):
        line = ["%dL" % TOTAL, "0x%08XL" % (first & 0xFFFFFFFF), "%d" % len(counts)]
        items.append("  // slot %d: %d..%d\n  %s" % (slot, first, first + len(counts) - 1,
                                                    ", ".join(line)))
        for k in range(0, len(counts), 10):
            items.append("  " + ", ".join("%dL" % c for c in counts[k:k + 10]))
    w(",\n".join(items))
    w("\nEND\n")


if __name__ == "__main__":
    main()
