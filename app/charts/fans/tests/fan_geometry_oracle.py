"""The fan geometry worked out anew with Python's math module, one answer line per case line:
"ok", or what differs.

  bounds s t r R s t r R ... : left top right bottom
      sectors as start and end angle, inner and outer radius; the bounds as the shape stores them
      (smallest x, -(smallest upward y), largest x, -(largest upward y)), checked against the
      arcs sampled densely.
  polar a r x y a2 r2
      the point at angle a and radius r as (trunc(r cos a), trunc(-r sin a)), and the angle in
      [0, 2 pi) and radius of that point.
  centre n breadth gap sweep radius
      one ring of n equal boxes at the centre radius: its needed sweep, n (breadth + gap) / radius,
      lies within 0.001 of the sweep.
"""
import math
import sys

SAMPLES = 4000


def bounds(words):
    colon = words.index(":")
    values = [float(w) for w in words[:colon]]
    stored = [int(w) for w in words[colon + 1:]]
    xs, ys = [], []
    for i in range(0, len(values), 4):
        s, t, r, outer = values[i:i + 4]
        for k in range(SAMPLES + 1):
            a = s + (t - s) * k / SAMPLES
            for radius in (r, outer):
                xs.append(radius * math.cos(a))
                ys.append(radius * math.sin(a))
    want = [int(min(xs)), int(-min(ys)), int(max(xs)), int(-max(ys))]
    # Sampling can fall short of an extreme by R (1 - cos(step / 2)): well under a unit here.
    if all(abs(a - b) <= 1 for a, b in zip(want, stored)):
        return "ok"
    return "bounds %s, sampled %s" % (stored, want)


def polar(words):
    a, r, x, y, a2, r2 = (float(w) for w in words)
    px, py = int(r * math.cos(a)), int(-r * math.sin(a))
    if (px, py) != (int(x), int(y)):
        return "point %s %s, python %s %s" % (x, y, px, py)
    angle = math.atan2(-py, px)
    if angle < 0:
        angle += 2 * math.pi
    if abs(angle - a2) > 1e-12 or abs(math.hypot(px, py) - r2) > 1e-9:
        return "polar %s %s, python %s %s" % (a2, r2, angle, math.hypot(px, py))
    return "ok"


def centre(words):
    n, breadth, gap, sweep, radius = (float(w) for w in words)
    needed = n * (breadth + gap) / radius
    if abs(needed - sweep) <= 0.001:
        return "ok"
    return "needed %r for sweep %r at radius %r" % (needed, sweep, radius)


def main():
    kinds = {"bounds": bounds, "polar": polar, "centre": centre}
    with open(sys.argv[1]) as cases, open(sys.argv[2], "w") as out:
        for line in cases:
            words = line.split()
            if words:
                out.write(kinds[words[0]](words[1:]) + "\n")


main()
