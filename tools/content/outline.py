"""Outlines of bitmap glyphs: the union of ink cells traced as closed polygons.

trace_cells turns a set of ink cells into contours whose edges follow the cell borders, merged so
that no edge is shared by two cells and consecutive collinear edges are one edge. Contours run
counter-clockwise around ink (y up), clockwise around holes, which is the PostScript (CFF) rule;
reverse them for TrueType. chamfer cuts the convex corners of such contours at 45 degrees.

Not a module to run: make_fonts.py imports it.
Needs: python3 (Debian package python3, standard library only).
"""


def trace_cells(cells):
    """Contours around `cells`, a set of (column, row) with y growing upward, in cell units."""
    edges = {}
    for (i, j) in cells:
        corners = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
        for k in range(4):
            a, b = corners[k], corners[(k + 1) % 4]
            if (b, a) in edges:
                del edges[(b, a)]  # shared by two ink cells: inside the union
            else:
                edges[(a, b)] = True
    outgoing = {}
    for (a, b) in edges:
        outgoing.setdefault(a, []).append(b)

    contours = []
    while outgoing:
        start = next(iter(outgoing))
        contour = [start]
        prev, cur = None, start
        while True:
            choices = outgoing[cur]
            if len(choices) == 1 or prev is None:
                nxt = choices[0]
            else:
                # Two cells meeting only at this corner: turn left, so each keeps its own contour
                # and no contour crosses itself.
                d_in = (cur[0] - prev[0], cur[1] - prev[1])
                nxt = max(choices, key=lambda p: _turn(d_in, (p[0] - cur[0], p[1] - cur[1])))
            choices.remove(nxt)
            if not choices:
                del outgoing[cur]
            prev, cur = cur, nxt
            if cur == start:
                break
            contour.append(cur)
        contours.append(_merge_collinear(contour))
    return contours


def _turn(d_in, d_out):
    """Positive for a left turn, zero straight on, negative for a right turn."""
    return d_in[0] * d_out[1] - d_in[1] * d_out[0]


def _merge_collinear(points):
    n = len(points)
    kept = []
    for k in range(n):
        p0, p1, p2 = points[k - 1], points[k], points[(k + 1) % n]
        cross = (p1[0] - p0[0]) * (p2[1] - p1[1]) - (p1[1] - p0[1]) * (p2[0] - p1[0])
        if cross != 0:
            kept.append(p1)
    return kept


def chamfer(points, amount):
    """Cuts every convex corner of a counter-clockwise contour by `amount` along both edges,
    never by more than a third of either edge, so neighbouring cuts cannot meet."""
    n = len(points)
    out = []
    for k in range(n):
        p0, p1, p2 = points[k - 1], points[k], points[(k + 1) % n]
        d_in = (p1[0] - p0[0], p1[1] - p0[1])
        d_out = (p2[0] - p1[0], p2[1] - p1[1])
        cross = d_in[0] * d_out[1] - d_in[1] * d_out[0]
        if cross <= 0:
            out.append(p1)  # concave (or a hole's corner seen from the ink): keep it sharp
            continue
        len_in = abs(d_in[0]) + abs(d_in[1])
        len_out = abs(d_out[0]) + abs(d_out[1])
        c = min(amount, len_in / 3.0, len_out / 3.0)
        out.append((p1[0] - d_in[0] / len_in * c, p1[1] - d_in[1] / len_in * c))
        out.append((p1[0] + d_out[0] / len_out * c, p1[1] + d_out[1] / len_out * c))
    return out
