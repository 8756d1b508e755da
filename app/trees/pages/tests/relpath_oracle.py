"""Checks the relationship marks of laid-out box charts against networkx.

Input: cases, each a line "case NAME FIRST SECOND" followed by one line per box in chart order:
  anc CHART SLOT INDIVIDUAL MARKED UPPER LOWER TARGET
  desc CHART NODE MARKED KIND WORD1 WORD2 TARGET
An ancestor box is linked to its upper and lower parent boxes. A descendant individual box (KIND
1) shows WORD1 and is linked to the box it hangs from or stands beside (WORD2); a continuation
box (KIND 0) shows nobody and is linked to the box it belongs to (WORD1). A box whose TARGET chart is lower than its own chart is the
other end of the box of that chart whose TARGET is this chart. The ends are found by one scan in
chart order: a box of FIRST is the start, else a box of SECOND the end, a later one replacing an
earlier one, until both have been seen.

Output: per case "ok NAME LENGTH" (LENGTH -1: no chain, nothing may be marked) or
"FAIL NAME reason".
"""
import sys

import networkx as nx


def check(name, first, second, boxes):
    graph = nx.MultiGraph()
    for b in boxes:
        graph.add_node(b["id"])
    by_chart = {}
    for b in boxes:
        by_chart.setdefault(b["chart"], []).append(b)
    for b in boxes:
        for other in b["links"]:
            if other != 0:
                graph.add_edge(b["id"], (b["chart"], other))
    paired = set()
    for b in boxes:
        t = b["target"]
        if t == 0 or t >= b["chart"] or b["id"] in paired:
            continue
        for o in by_chart.get(t, []):
            if o["target"] == b["chart"] and o["id"] not in paired:
                graph.add_edge(b["id"], o["id"])
                paired.update({b["id"], o["id"]})
                break
    start = end = None
    if first != 0 and second != 0:
        for b in boxes:
            ind = b["individual"]
            if ind == 0:
                continue
            if ind == first:
                start = b["id"]
            elif ind == second:
                end = b["id"]
            if start is not None and end is not None:
                break
    marked = {b["id"] for b in boxes if b["marked"]}
    if start is None or end is None or not nx.has_path(graph, start, end):
        if marked:
            return "FAIL %s %d boxes marked without a chain" % (name, len(marked))
        return "ok %s -1" % name
    length = nx.shortest_path_length(graph, start, end)
    if len(marked) != length + 1:
        return "FAIL %s %d boxes marked, shortest chain %d links" % (name, len(marked), length)
    if start not in marked or end not in marked:
        return "FAIL %s an end is not marked" % name
    # length + 1 boxes that hold a chain between the ends hold exactly a shortest chain.
    if not nx.has_path(graph.subgraph(marked), start, end):
        return "FAIL %s the marked boxes do not join the ends" % name
    return "ok %s %d" % (name, length)


def main():
    results = []
    case = None
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "case":
                if case:
                    results.append(check(*case))
                case = (w[1], int(w[2]), int(w[3]), [])
                continue
            v = [int(x) for x in w[1:]]
            box = {"id": (v[0], v[1]), "chart": v[0]}
            if w[0] == "anc":
                box.update(individual=v[2], marked=v[3] != 0, links=[v[4], v[5]], target=v[6])
            else:
                kind, word1, word2 = v[3], v[4], v[5]
                box.update(individual=word1 if kind == 1 else 0, marked=v[2] != 0,
                           links=[word2 if kind == 1 else word1], target=v[6])
            case[3].append(box)
    if case:
        results.append(check(*case))
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(results) + "\n")


main()
