"""Two paints whose outlines cross at a shallow angle: the slot or sliver they leave ends where the exact one
does, in the silhouette, in each paint's visible part and in each paint alone, both ways, within 0.6 T; and the
error reported stays at most 0.5 T. The exact outlines are built here: strokes as the union of the pen's
positions (round caps and joins), filled circles as the fan of their recorded cubics."""

import math

import pytest

core = pytest.importorskip("_pavrix_svg_core")
np = pytest.importorskip("numpy")

from stroke_reference import (Coverage, Pieces, boundary_distances, primitive_samples, ring_segments,  # noqa: E402
                              svg_path, sweep_pieces, turn_for, union_boundary)

SVG_NS = 'xmlns="http://www.w3.org/2000/svg"'
TARGETS = [(100, 0.05), (400, 0.01)]
COLOURS = ["#c00000", "#0000c0"]  # the first paint lies under the second
KAPPA = 4 * (math.sqrt(2) - 1) / 3  # a quarter circle's cubic handles


def stroke(subpaths, width):
    return ("stroke", subpaths, width)


def cap_dipping_into_a_side(degrees):
    """A vertical stroke whose round cap dips into a horizontal stroke's side, crossing it at `degrees`."""
    h = 1.5
    dip = h * (1 - math.cos(math.radians(degrees)))
    return [stroke([([("line", 2, 10, 28, 10)], False)], 2 * h),
            stroke([([("line", 15, 22, 15, 10 + 2 * h - dip)], False)], 2 * h)]


def arc_leaving_a_centre_line(degrees, radius=20.0):
    """An arc (as one cubic) starting on a straight stroke's centre line and leaving it at `degrees`: the crossed
    out icons' slash and circle."""
    start = math.radians(degrees) - math.pi / 2
    end = start + math.radians(40)
    cx, cy = 10 - radius * math.cos(start), 10 - radius * math.sin(start)
    k = 4 / 3 * math.tan((end - start) / 4) * radius
    p0 = (cx + radius * math.cos(start), cy + radius * math.sin(start))
    p3 = (cx + radius * math.cos(end), cy + radius * math.sin(end))
    p1 = (p0[0] - k * math.sin(start), p0[1] + k * math.cos(start))
    p2 = (p3[0] + k * math.sin(end), p3[1] - k * math.cos(end))
    return [stroke([([("line", 2, 10, 28, 10)], False)], 2),
            stroke([([("cubic", *p0, *p1, *p2, *p3)], False)], 2)]


def circle(cx, cy, r):
    k = KAPPA * r
    return ("fill", [[("cubic", cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r),
                      ("cubic", cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy),
                      ("cubic", cx - r, cy, cx - r, cy - k, cx - k, cy - r, cx, cy - r),
                      ("cubic", cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy)]])


def circles_overlapping(degrees, r=5.0):
    """Two filled circles overlapping by a hair: their outlines cross at `degrees`."""
    gap = 2 * r * math.cos(math.radians(degrees) / 2)
    return [circle(8, 15, r), circle(8 + gap, 15, r)]


ROWS = [
    ("round cap across a side at 1 degree", cap_dipping_into_a_side(1)),
    ("round cap across a side at 5 degrees", cap_dipping_into_a_side(5)),
    ("round cap across a side at 20 degrees", cap_dipping_into_a_side(20)),
    ("arc leaving a slash's centre line at 5 degrees", arc_leaving_a_centre_line(5)),
    ("two circles overlapping by a hair, crossing at 5 degrees", circles_overlapping(5)),
]
CASES = [pytest.param(n, target, id=f"{n}-{target[0]}") for n in range(len(ROWS)) for target in TARGETS]


def element(paint, colour):
    kind, geometry, *rest = paint
    if kind == "fill":
        d = " ".join(svg_path(path, True) for path in geometry)
        return f'<path d="{d}" fill="{colour}"/>'
    d = " ".join(svg_path(path, closed) for path, closed in geometry)
    return (f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{rest[0]}" stroke-linecap="round" '
            'stroke-linejoin="round"/>')


def exact_pieces(paint, turn):
    """(pieces, edges) whose union is the paint."""
    kind, geometry, *rest = paint
    if kind == "stroke":
        return sweep_pieces(geometry, rest[0], "round", "round", 4, turn=turn)
    # A quarter circle's chords of 1/500 of it stray from it by less than a hundredth of a tolerance.
    points = np.concatenate([primitive_samples(p, np.linspace(0, 1, 501))[0] for p in geometry[0]])
    pieces = Pieces()
    pieces.fan(points.mean(0), np.concatenate([points, points[:1]]))
    # Cut across, so that a grid cell meets few of the fan's long thin triangles.
    return pieces.strips(np.ptp(points, axis=0).max() / 64), np.concatenate(pieces.edges)


def exact_boundaries(paints, turn):
    """Exact boundaries of the silhouette, of each paint's visible part and of each paint alone."""
    made = [exact_pieces(paint, turn) for paint in paints]
    polygons = np.concatenate([p for p, _ in made])
    edges = np.concatenate([e for _, e in made])
    cell = np.ptp(polygons.reshape(-1, 2), axis=0).max() / 128
    alone = [Coverage(p, cell) for p, _ in made]
    lower, upper = alone
    return {"silhouette": union_boundary(polygons, edges),
            ("visible", 0): union_boundary(polygons, edges, inside=lambda q: lower(q) & ~upper(q)),
            ("visible", 1): union_boundary(*made[1]),
            ("raw", 0): union_boundary(*made[0]),
            ("raw", 1): union_boundary(*made[1])}


def printed_boundaries(result, origin):
    """The printed rings of the same outlines, by the paints' colours."""
    out = {"silhouette": ring_segments(result.silhouette, origin, result.grid_to_source_unit)[1]}
    for name in ("visible", "raw"):
        collection = getattr(result, name)
        for k, colour in enumerate(COLOURS):
            wanted = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
            rings = []
            for g in range(collection.geometry_count):
                if list(collection.rgba[g][:3]) != wanted:
                    continue
                first = collection.polygon_offsets[collection.geometry_offsets[g]]
                last = collection.polygon_offsets[collection.geometry_offsets[g + 1]]
                points = np.asarray(collection.coordinates, dtype=np.float64) * result.grid_to_source_unit + origin
                for r in range(first, last):
                    ring = points[collection.ring_offsets[r]:collection.ring_offsets[r + 1]]
                    rings.append(np.stack([ring[:-1], ring[1:]], 1))
            out[(name, k)] = np.concatenate(rings) if rings else np.zeros((0, 2, 2))
    return out


def measure(n, target):
    """Worst distances in tolerances, both ways, by outline; and the reported flattening error."""
    why, paints = ROWS[n]
    svg = (f'<svg {SVG_NS} viewBox="0 0 30 30">' + "".join(element(p, c) for p, c in zip(paints, COLOURS)) +
           "</svg>")
    result = core.analyze_svg_svg(svg, *target)
    assert result.status == "supported", why
    tolerance, unit = target[1], result.scale_factor
    exact = exact_boundaries(paints, turn_for(*target))
    printed = printed_boundaries(result, np.array(result.bbox[:2]))
    worst = {}
    for key, boundary in exact.items():
        there, back = boundary_distances(printed[key], boundary, tolerance / unit / 3)
        worst[key] = max(there, back) * unit / tolerance
    return worst, result.max_flattening_error_mm / tolerance


@pytest.mark.parametrize("n, target", CASES)
def test_slot_between_two_paints_ends_where_the_exact_one_does(n, target):
    worst, reported = measure(n, target)
    figures = ", ".join(f"{k}: {v:.2f}T" for k, v in worst.items())
    assert max(worst.values()) <= 0.6 and reported <= 0.5, f"{ROWS[n][0]}: {figures}, reported {reported:.2f}T"
