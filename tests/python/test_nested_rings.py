"""Many rings nested in one another, through the analysis and the hole compensation, against ring counts,
nesting and areas worked out by hand: concentric squares and circles under both fill rules, rings in
equal and alternating directions, rings touching at a point, a strip crossing all the others, and line
art (concentric stroked squares and circles, a stroked spiral).
bench/nested_rings_bench.py runs the same documents at up to 20,000 rings and times them."""

import math
from fractions import Fraction

import numpy as np
import pytest

core = pytest.importorskip("_pavrix_svg_core")
compensation = pytest.importorskip("_pavrix_svg_compensation")

NS = 'xmlns="http://www.w3.org/2000/svg"'
ALL = ("raw", "visible", "silhouette")
# Radial deviation of a quarter-circle cubic from its circle, relative to the radius (about 2.7e-4).
QUARTER_CUBIC_DEVIATION = 2.8e-4
N = 400  # squares per document; even, so the centre square is a hole under evenodd
STRIP_LOW, STRIP_HIGH = Fraction(1, 4), Fraction(3, 4)  # off the squares' integer edges


def square(s, reverse=False):
    return f"M{-s} {-s} V{s} H{s} V{-s} Z" if reverse else f"M{-s} {-s} H{s} V{s} H{-s} Z"


def circle(r):
    return f"M{-r} 0 A{r} {r} 0 1 0 {r} 0 A{r} {r} 0 1 0 {-r} 0 Z"


def path(rule, rings):
    return f'<path fill-rule="{rule}" d="{" ".join(rings)}"/>'


def strip(n):
    return f"M{-(n + 1)} {float(STRIP_LOW)} H{n + 1} V{float(STRIP_HIGH)} H{-(n + 1)} Z"


def annuli(sizes, area):
    """Every ring of `sizes` (largest first) covering the ring inside it, as (exterior, [hole]) pairs."""
    return [(area(s), [area(s - 1)] if s > 1 else []) for s in sizes]


def above(s, y):  # area of the square of half-size s above the line y
    return 2 * s * (s - y)


def below(s, y):
    return 2 * s * (s + y)


def square_area(s):
    return 4 * s * s


def disc_area(r):
    return math.pi * r * r


EVEN_ANNULI = annuli(range(N, 0, -2), square_area)
TRIANGLES = 200
# Triangle k has its apex at the origin, its far side at x = L and half-height w; inner ones are narrower
# and shorter, so they touch the outer ones only at the apex. Its area is L·w.
FAN = [(2 * TRIANGLES + 1 - k, TRIANGLES + 1 - k) for k in range(1, TRIANGLES + 1)]
CIRCLES = 60
TARGET = "".join(f'<circle r="{k}" fill="{"#000" if k % 2 else "#fff"}"/>' for k in range(CIRCLES, 0, -1))


def same(expected):
    return dict.fromkeys(ALL, expected)


# Line art: stroked bands half a unit wide, one unit apart, so that no two touch.
BANDS, PEN = 200, 0.5
SPIRAL_TURNS, SPIRAL_STEPS = 12, 60  # a polyline of 60 points a turn, moving out one unit a turn


def stroked(d):
    return f'<path fill="none" stroke="#000" stroke-width="{PEN}" d="{d}"/>'


def spiral_points():
    return [((1 + k / SPIRAL_STEPS) * math.cos(2 * math.pi * k / SPIRAL_STEPS),
             (1 + k / SPIRAL_STEPS) * math.sin(2 * math.pi * k / SPIRAL_STEPS))
            for k in range(SPIRAL_TURNS * SPIRAL_STEPS + 1)]


def spiral_band_area():
    """Mitred joins add as much outside each turn as the segments overlap inside it: length times width."""
    points = spiral_points()
    return PEN * sum(math.dist(p, q) for p, q in zip(points, points[1:]))


BAND_BOX = (-BANDS - PEN / 2, -BANDS - PEN / 2, 2 * BANDS + PEN, 2 * BANDS + PEN)  # the outer pen's edge
SPIRAL_BOX = SPIRAL_TURNS + 3  # unit squares in two corners mark the painted box
SPIRAL_MARKS = (f'<path d="M{-SPIRAL_BOX} {-SPIRAL_BOX} h1 v1 h-1 Z"/>'
                f'<path d="M{SPIRAL_BOX - 1} {SPIRAL_BOX - 1} h1 v1 h-1 Z"/>')
SQUARE_BANDS = [((2 * s + PEN) ** 2, [(2 * s - PEN) ** 2]) for s in range(1, BANDS + 1)]
CIRCLE_BANDS = [(disc_area(r + PEN / 2), [disc_area(r - PEN / 2)]) for r in range(1, BANDS + 1)]


# (why, body, painted box (x, y, width, height) in source units, curved, expected faces per collection)
CASES = [
    ("evenodd, one direction: every other gap is a hole", path("evenodd", [square(s) for s in range(1, N + 1)]),
     (-N, -N, 2 * N, 2 * N), False, same(EVEN_ANNULI)),
    ("evenodd, alternating, odd count: the centre square is covered",
     path("evenodd", [square(s, reverse=s % 2 == 1) for s in range(1, N + 2)]), (-N - 1, -N - 1, 2 * N + 2, 2 * N + 2),
     False, same(annuli(range(N + 1, 0, -2), square_area))),
    ("nonzero, one direction: the outer square only", path("nonzero", [square(s) for s in range(1, N + 1)]),
     (-N, -N, 2 * N, 2 * N), False, same([(4 * N * N, [])])),
    ("nonzero, all reversed: winding -1 still covers",
     path("nonzero", [square(s, reverse=True) for s in range(1, N + 1)]), (-N, -N, 2 * N, 2 * N), False,
     same([(4 * N * N, [])])),
    ("nonzero, alternating: windings 1, 0, 1, ... give the evenodd annuli",
     path("nonzero", [square(s, reverse=s % 2 == 1) for s in range(1, N + 1)]), (-N, -N, 2 * N, 2 * N), False,
     same(EVEN_ANNULI)),
    ("evenodd, triangles all touching at their apex: each hole touches its exterior at one point",
     path("evenodd", [f"M0 0 L{x} {-w} L{x} {w} Z" for x, w in FAN]), (0, -TRIANGLES, 2 * TRIANGLES, 2 * TRIANGLES),
     False, same([(x * w, [x2 * w2]) for (x, w), (x2, w2) in zip(FAN[::2], FAN[1::2])])),
    ("evenodd, a diamond touching its square at four points: four triangles, not one ring with a hole",
     path("evenodd", [square(10), "M0 -10 L10 0 L0 10 L-10 0 Z"]), (-10, -10, 20, 20), False,
     same([(50, [])] * 4)),
    # Inside the strip the parity flips: covered legs go, gaps come; the pieces meet only at corners.
    ("evenodd, a strip crossing every square", path("evenodd", [square(s) for s in range(1, N + 1)] + [strip(N)]),
     (-N - 1, -N, 2 * N + 2, 2 * N), False,
     same([(above(s, STRIP_HIGH) - above(s - 1, STRIP_HIGH), []) for s in range(2, N + 1, 2)]
          + [(below(s, STRIP_LOW) - below(s - 1, STRIP_LOW), []) for s in range(2, N + 1, 2)]
          + [(STRIP_HIGH - STRIP_LOW, [])] * N + [(2 * (STRIP_HIGH - STRIP_LOW), [])])),
    # The strip has winding 1 where the gaps had 0: one polygon, each gap cut into two holes.
    ("nonzero, a strip crossing alternating squares",
     path("nonzero", [square(s, reverse=s % 2 == 1) for s in range(1, N + 1)] + [strip(N)]),
     (-N - 1, -N, 2 * N + 2, 2 * N), False,
     same([(4 * N * N + 2 * (STRIP_HIGH - STRIP_LOW),
            [above(s, STRIP_HIGH) - above(s - 1, STRIP_HIGH) for s in range(1, N, 2)]
            + [below(s, STRIP_LOW) - below(s - 1, STRIP_LOW) for s in range(1, N, 2)])])),
    ("evenodd circles", path("evenodd", [circle(k) for k in range(1, CIRCLES + 1)]),
     (-CIRCLES, -CIRCLES, 2 * CIRCLES, 2 * CIRCLES), True, same(annuli(range(CIRCLES, 0, -2), disc_area))),
    ("nonzero circles, one direction", path("nonzero", [circle(k) for k in range(1, CIRCLES + 1)]),
     (-CIRCLES, -CIRCLES, 2 * CIRCLES, 2 * CIRCLES), True, same([(disc_area(CIRCLES), [])])),
    ("line art: concentric stroked squares, one element each",
     "".join(stroked(square(s)) for s in range(1, BANDS + 1)), BAND_BOX, False, same(SQUARE_BANDS)),
    ("line art: concentric stroked squares in one path", stroked(" ".join(square(s) for s in range(1, BANDS + 1))),
     BAND_BOX, False, same(SQUARE_BANDS)),
    ("line art: concentric stroked circles, one element each",
     "".join(stroked(circle(r)) for r in range(1, BANDS + 1)), BAND_BOX, True, same(CIRCLE_BANDS)),
    ("line art: a stroked spiral, one band winding round its own turns",
     stroked("M" + " L".join(f"{x!r} {y!r}" for x, y in spiral_points())) + SPIRAL_MARKS,
     (-SPIRAL_BOX, -SPIRAL_BOX, 2 * SPIRAL_BOX, 2 * SPIRAL_BOX), False, same([(spiral_band_area(), []), (1, []), (1, [])])),
    ("opaque discs each painted inside the one before: a target of annuli",
     TARGET, (-CIRCLES, -CIRCLES, 2 * CIRCLES, 2 * CIRCLES), True,
     {"raw": [(disc_area(k), []) for k in range(1, CIRCLES + 1)],
      "visible": annuli(range(CIRCLES, 0, -1), disc_area), "silhouette": [(disc_area(CIRCLES), [])]}),
]


def faces(result, name):
    """Per polygon ((area, perimeter) of the exterior, sorted (area, perimeter) of its holes) in mm, after
    checking that each polygon is its exterior followed by holes pointing back at it."""
    collection = getattr(result, name)
    mm = result.grid_to_source_unit * result.scale_factor
    points = collection.coordinates.tolist()  # Python ints: exact products
    rings, polygons = collection.ring_offsets.tolist(), collection.polygon_offsets.tolist()
    parents = collection.hole_parent.tolist()
    found = []
    for first, end in zip(polygons, polygons[1:]):
        assert parents[first:end] == [-1] + [first] * (end - first - 1)
        measured = []
        for r in range(first, end):
            ring = points[rings[r]:rings[r + 1]]
            assert ring[0] == ring[-1]
            doubled = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(ring, ring[1:]))
            assert (doubled > 0) == (r == first)  # exteriors counter-clockwise, holes clockwise
            length = sum(math.hypot(x1 - x0, y1 - y0) for (x0, y0), (x1, y1) in zip(ring, ring[1:]))
            measured.append((abs(doubled) / 2 * mm * mm, length * mm))
        found.append((measured[0], sorted(measured[1:])))
    return sorted(found)


@pytest.mark.parametrize("why, body, box, curved, expected", CASES, ids=[case[0] for case in CASES])
def test_nested_rings(why, body, box, curved, expected):
    x, y, width, height = box
    document = f'<svg {NS} viewBox="{x - 1} {y - 1} {width + 2} {height + 2}">{body}</svg>'
    result = core.analyze_svg_svg(document, float(width), 0.05)  # one millimetre per source unit
    assert (result.status, result.reason_code) == ("supported", ""), why
    error_mm = result.max_quantization_error_mm + (result.max_flattening_error_mm if curved else 0.0)
    for name, want in expected.items():
        got = faces(result, name)
        assert len(got) == len(want), (why, name)
        for (exterior, holes), (want_exterior, want_holes) in zip(got, sorted(want)):
            assert len(holes) == len(want_holes), (why, name)
            for (area, length), hand in zip([exterior] + holes, [want_exterior] + sorted(want_holes)):
                deviation = QUARTER_CUBIC_DEVIATION * length / (2 * math.pi) if curved else 0.0
                assert abs(area - float(hand)) <= (error_mm + deviation) * length + 1e-9 * area, (why, name)


RINGS, STEP = 400, 0.25  # half-sizes STEP·s mm, s = 1 … RINGS; grid values and areas are exact
HOLE = {s: (4 * Fraction(STEP) ** 2 * (2 * s - 1), 8 * Fraction(STEP) * (2 * s - 1)) for s in range(1, RINGS, 2)}


def square_mm2(s):
    return 4 * Fraction(STEP) ** 2 * s * s


def mm_area(ring):
    x, y = [Fraction(v) for v in ring[:, 0]], [Fraction(v) for v in ring[:, 1]]
    return sum(x[i - 1] * y[i] - x[i] * y[i - 1] for i in range(len(x))) / 2


def summary(found):
    return sorted((mm_area(shell), sorted(mm_area(r) for r in interiors)) for shell, interiors in found)


@pytest.mark.parametrize(
    "why, max_area, max_width",
    [
        ("both tests off: every hole stays", 0.0, 0.0),
        ("area: the 50 holes up to area 4·STEP²·197 qualify, with equality", float(HOLE[99][0]), 0.0),
        ("area: just below, 49", float(HOLE[99][0]) - 1e-9, 0.0),
        ("width: every gap is STEP wide (2·area/perimeter), with equality", 0.0, STEP),
        ("width: just below, none", 0.0, STEP - 1e-9),
        ("area on, width just below: the area test alone fills 11", float(HOLE[21][0]), STEP - 1e-9),
    ],
)
def test_compensation_of_nested_squares(why, max_area, max_width):
    # Shells counter-clockwise and gaps clockwise, the largest first; the gaps s = 1, 3, … are holes
    # of area 4·STEP²·(2s - 1) and perimeter 8·STEP·(2s - 1).
    rings = []
    for s in range(RINGS, 0, -1):
        corners = [(-s, -s), (s, -s), (s, s), (-s, s)]
        rings.append(np.array(corners if s % 2 == 0 else corners[::-1], dtype=np.float64) * STEP)
    holes, coverage = compensation.find_holes_mm(rings, max_area, max_width)
    filled = {s for s, (area, perimeter) in HOLE.items()
              if (max_area > 0 and area <= Fraction(max_area))
              or (max_width > 0 and 2 * area / perimeter <= Fraction(max_width))}
    # A shell's face reaches down to the first gap that stays open.
    want_coverage, shell = [], RINGS
    for s in range(RINGS - 1, 0, -2):
        if s not in filled:
            want_coverage.append((square_mm2(shell), [-square_mm2(s)]))
            shell = s - 1
    want_coverage += [(square_mm2(shell), [])] if shell > 0 else []
    want_holes = [(square_mm2(s), [-square_mm2(s - 1)] if s > 1 else []) for s in filled]
    assert (summary(holes), summary(coverage)) == (sorted(want_holes), sorted(want_coverage)), why
