"""Artwork far from the origin (maps in projected metres, CAD drawings, plots of measured data) prints
where it is, through a viewBox, a nested svg or a use, or is refused for precision: never off, never
empty. Each print is held against its exact outline, built here from the decimal coordinates."""

import math
from decimal import Decimal

import pytest

core = pytest.importorskip("_pavrix_svg_core")
np = pytest.importorskip("numpy")

SVG_NS = 'xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
# An 80 x 100 viewBox printed at 100 mm: 1.25 mm per unit.
VIEW_W, VIEW_H = 80, 100
ANALYSIS_WIDTH_MM, TOLERANCE_MM = 100.0, 0.05

ORIGINS = [  # with fractional parts, which single precision loses first
    ("512345.25", "5123456.75"),
    ("5000000.3", "5000000.7"),
    ("20000000.7", "0.3"),
    ("100000003.1", "100000003.9"),
    ("999999990.3", "0"),
    ("100000000000.5", "0.5"),
    ("3000000000000.25", "1.75"),
    ("100000000000000000000.5", "0.5"),  # beyond double precision: refused, never found empty
]


class Shape:
    """A paint given by offsets from the viewBox origin, its signed distance to the exact outline and
    its exact area, both in viewBox units."""

    def __init__(self, why, element, distance, area, perimeter):
        self.why, self.element, self.distance, self.area, self.perimeter = why, element, distance, area, perimeter


def box_distance(x0, y0, x1, y1):
    def distance(px, py):
        dx = np.maximum(x0 - px, px - x1)
        dy = np.maximum(y0 - py, py - y1)
        outside = np.hypot(np.maximum(dx, 0), np.maximum(dy, 0))
        return np.abs(np.where((dx > 0) | (dy > 0), outside, np.maximum(dx, dy)))
    return distance


def arc_stroke_distance(cx, cy, r, start, end, half_width):
    """Quarter arc of the circle (cx, cy, r) from angle start to end (radians, increasing), stroked with
    round caps: the outline lies half_width from the arc."""
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (start, end)]

    def distance(px, py):
        angle = np.mod(np.arctan2(py - cy, px - cx) - start, 2 * math.pi)
        on_arc = np.abs(np.hypot(px - cx, py - cy) - r)
        to_end = np.minimum(*[np.hypot(px - ex, py - ey) for ex, ey in ends])
        centre_line = np.where(angle <= end - start, np.minimum(on_arc, to_end), to_end)
        return np.abs(centre_line - half_width)
    return distance


def circle_distance(cx, cy, r):
    return lambda px, py: np.abs(np.hypot(px - cx, py - cy) - r)


SHAPES = [
    Shape("rectangle", lambda X, Y: f'<rect x="{X(10)}" y="{Y(20)}" width="60" height="30"/>',
          box_distance(10, 20, 70, 50), 1800.0, 180.0),
    Shape("straight stroke, butt caps",
          lambda X, Y: f'<path d="M {X(5)} {Y(60)} L {X(75)} {Y(60)}" fill="none" stroke="black" stroke-width="4"/>',
          box_distance(5, 58, 75, 62), 280.0, 148.0),
    Shape("curved stroke, round caps",
          lambda X, Y: f'<path d="M {X(70)} {Y(40)} A 30 30 0 0 1 {X(40)} {Y(70)}" fill="none" stroke="black" '
                       f'stroke-width="6" stroke-linecap="round"/>',
          arc_stroke_distance(40, 40, 30, 0.0, math.pi / 2, 3.0),
          30 * math.pi / 2 * 6 + math.pi * 9, 2 * 30 * math.pi / 2 + 2 * math.pi * 3),
    Shape("circle", lambda X, Y: f'<circle cx="{X(40)}" cy="{Y(50)}" r="25"/>',
          circle_distance(40, 50, 25), math.pi * 625, 2 * math.pi * 25),
]


def placed(placement, ox, oy, element):
    """The document: the shape at the far coordinates, brought to the page by the placement."""
    X = lambda offset: str(Decimal(ox) + offset)  # noqa: E731 - exact decimal sums
    Y = lambda offset: str(Decimal(oy) + offset)  # noqa: E731
    page = f'width="100mm" height="125mm" viewBox'
    if placement == "viewBox":
        return f'<svg {SVG_NS} {page}="{ox} {oy} {VIEW_W} {VIEW_H}">{element(X, Y)}</svg>'
    if placement == "nested svg":
        return (f'<svg {SVG_NS} {page}="0 0 {VIEW_W} {VIEW_H}"><svg width="{VIEW_W}" height="{VIEW_H}" '
                f'viewBox="{ox} {oy} {VIEW_W} {VIEW_H}">{element(X, Y)}</svg></svg>')
    return (f'<svg {SVG_NS} {page}="0 0 {VIEW_W} {VIEW_H}"><defs><g id="far">{element(X, Y)}</g></defs>'
            f'<use xlink:href="#far" x="-{ox}" y="-{oy}"/></svg>')


def printed_rings_in_view_units(result, geometry):
    """The raw rings of one paint in viewBox units: grid units to page units, then back to the viewBox."""
    raw = result.raw
    grid_to_device = result.grid_to_source_unit
    device_per_unit = 100.0 * 96.0 / 25.4 / VIEW_W  # 100 mm wide page over an 80-unit viewBox
    rings = []
    for p in range(raw.geometry_offsets[geometry], raw.geometry_offsets[geometry + 1]):
        for r in range(raw.polygon_offsets[p], raw.polygon_offsets[p + 1]):
            xy = raw.coordinates[raw.ring_offsets[r]:raw.ring_offsets[r + 1]].astype(float) * grid_to_device
            rings.append((xy + result.bbox[:2]) / device_per_unit)
    return rings


def ring_area(xy):
    x, y = xy[:, 0], xy[:, 1]
    return 0.5 * float(np.sum(x[:-1] * y[1:] - x[1:] * y[:-1]))


def assert_prints_its_outline(result, shape, geometry=0):
    mm_per_unit = result.scale_factor * 100.0 * 96.0 / 25.4 / VIEW_W
    allowed = (result.max_flattening_error_mm + result.max_quantization_error_mm) * (1 + 1e-9) / mm_per_unit
    rings = printed_rings_in_view_units(result, geometry)
    assert rings
    for xy in rings:
        worst = float(shape.distance(xy[:, 0], xy[:, 1]).max())
        assert worst <= allowed, (shape.why, worst * mm_per_unit)
    # Every printed corner on the outline, and the area of the outline: nothing missing or added.
    area = abs(sum(ring_area(xy) for xy in rings))
    assert abs(area - shape.area) <= shape.perimeter * allowed, (shape.why, area, shape.area)


@pytest.mark.parametrize("shape", SHAPES, ids=lambda shape: shape.why)
@pytest.mark.parametrize("placement", ["viewBox", "nested svg", "use"])
@pytest.mark.parametrize("origin", ORIGINS, ids=lambda origin: f"{origin[0]},{origin[1]}")
def test_far_artwork_prints_in_place_or_is_refused(origin, placement, shape):
    result = core.analyze_svg_svg(placed(placement, *origin, shape.element), ANALYSIS_WIDTH_MM, TOLERANCE_MM)
    if result.status == "unsupported":
        assert result.reason_code == "unsupported_input_precision"
        return
    assert result.status == "supported", result.reason_code
    assert_prints_its_outline(result, shape)


def test_map_parcel_and_road_print_within_the_reported_error():
    ox, oy = "512345.25", "5123456.75"
    parcel = Shape("parcel", lambda X, Y: f'<polygon points="{X(10)},{Y(10)} {X(50)},{Y(10)} {X(50)},{Y(40)} '
                                          f'{X(10)},{Y(40)}" fill="green"/>',
                   box_distance(10, 10, 50, 40), 1200.0, 140.0)
    road = SHAPES[1]
    document = placed("viewBox", ox, oy, lambda X, Y: parcel.element(X, Y) + road.element(X, Y))
    result = core.analyze_svg_svg(document, ANALYSIS_WIDTH_MM, TOLERANCE_MM)
    assert result.status == "supported", result.reason_code
    assert result.raw.geometry_count == 2
    assert_prints_its_outline(result, parcel, 0)
    assert_prints_its_outline(result, road, 1)


@pytest.mark.parametrize("document, matrix", [
    # The recorded matrix is the exact one: the viewBox's x, not its float (5000000.5).
    (f'<svg {SVG_NS} width="80" height="100" viewBox="5000000.3 0 80 100"><rect width="1" height="1"/></svg>',
     (1.0, 0.0, 0.0, 1.0, -5000000.3, 0.0)),
    (f'<svg {SVG_NS} width="80" height="100"><svg x="0.1" width="80" height="100" viewBox="5000000.3 0 80 100">'
     f'<rect width="1" height="1"/></svg></svg>', (1.0, 0.0, 0.0, 1.0, 0.1 - 5000000.3, 0.0)),
    (f'<svg {SVG_NS} width="80" height="100"><defs><rect id="r" width="1" height="1"/></defs>'
     f'<use xlink:href="#r" x="-5000000.3"/></svg>', (1.0, 0.0, 0.0, 1.0, -5000000.3, 0.0)),
])
def test_recorded_matrix_is_exact(document, matrix):
    (fill,) = [c for c in core.record_paint_commands_svg(document).commands if c.kind == "fill"]
    assert fill.matrix == matrix
    assert fill.transform_linear_precision_error == 0.0


def test_marker_far_from_the_origin_keeps_its_place_within_its_bound():
    # The path's point is a float, so the marker may stand there; its reference point is the float
    # layer's, and the sum of the two is no longer rounded at the point's size.
    document = (f'<svg {SVG_NS} width="80" height="100"><marker id="m" refX="2.3" markerUnits="userSpaceOnUse" '
                f'markerWidth="4" markerHeight="4"><rect width="4" height="4"/></marker>'
                f'<path d="M 4000000.5 50 L 4000010.5 50" stroke="black" marker-end="url(#m)"/></svg>')
    result = core.record_paint_commands_svg(document)
    assert result.status == "supported", result.reason_code
    marker = [c for c in result.commands if c.kind == "fill"][-1]
    assert marker.matrix[4] == 4000010.5 + float(np.float32(-2.3))
    assert abs(marker.matrix[4] - (4000010.5 - 2.3)) <= marker.transform_translation_precision_error
