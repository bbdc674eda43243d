"""Hostile geometry through the whole analysis: every case ends in a status and a reason code instead of
a crash, a hang or unbounded memory. Sizes here stay small enough for the sanitizer run of the suite;
bench/hostile_geometry_bench.py runs the same builders at full size and times them."""

import math

import pytest

core = pytest.importorskip("_pavrix_svg_core")

NS = 'xmlns="http://www.w3.org/2000/svg"'
RECT = '<rect width="10" height="10"/>'

SUPPORTED = ("supported", "")
COMPLEXITY = ("unsupported", "unsupported_complexity")
PRECISION = ("unsupported", "unsupported_input_precision")
COMPLEX_CLIP = ("unsupported", "unsupported_complex_clip")


def svg(body, view_box="0 0 100 100"):
    return f'<svg {NS} viewBox="{view_box}">{body}</svg>'


def dashed_line(dash, length=100):
    return svg(f'<path d="M0 50 L{length} 50" fill="none" stroke="#000" stroke-dasharray="{dash}"/>')


def dashed_polyline(points, dash):
    """A zigzag of `points` vertices across the page with a dash pattern."""
    steps = " ".join(f"L{100 * i / points:.6f} {40 + 20 * (i % 2)}" for i in range(1, points))
    return svg(f'<path d="M0 40 {steps}" fill="none" stroke="#000" stroke-dasharray="{dash}"/>')


def wavy_ring(points, ripple=5):
    """One filled ring of `points` vertices around a circle with a radial ripple."""
    coordinates = []
    for i in range(points):
        angle = 2 * math.pi * i / points
        radius = 40 + ripple * (i % 2)
        coordinates.append(f"{50 + radius * math.cos(angle):.9f} {50 + radius * math.sin(angle):.9f}")
    return svg(f'<path d="M{" L".join(coordinates)} Z"/>')


def stroked_spiral(points):
    """A stroked spiral of `points` vertices whose turns stay apart."""
    steps = " ".join(f"{50 + 45 * i / points * math.cos(i * 0.02):.6f} {50 + 45 * i / points * math.sin(i * 0.02):.6f}"
                     for i in range(points))
    return svg(f'<polyline points="{steps}" fill="none" stroke="#000" stroke-width="0.1"/>')


def stroked_zigzag(points):
    """A stroked zigzag whose strokes overlap their neighbours many times over."""
    steps = " ".join(f"{100 * i / points:.6f} {50 + 30 * math.sin(i * 0.7):.6f}" for i in range(points))
    return svg(f'<polyline points="{steps}" fill="none" stroke="#000" stroke-width="0.5"/>')


def nested_groups(depth, attributes='opacity="0.9"'):
    return svg(f"<g {attributes}>" * depth + RECT + "</g>" * depth)


def translucent_overlaps(count):
    """`count` translucent rectangles, each overlapping all others, every one a little shifted."""
    rects = "".join(f'<rect x="{10 + 50 * i / count:.6f}" y="{10 + 30 * i / count:.6f}" width="40" height="40" '
                    f'fill="rgb({i % 256},{(i * 5) % 256},200)" fill-opacity="0.3"/>' for i in range(count))
    return svg(rects)


def translucent_discs(count):
    """`count` translucent discs of radius 25 centred on a circle of radius 20: every disc overlaps all others."""
    discs = "".join(f'<circle cx="{50 + 20 * math.cos(2 * math.pi * i / count):.6f}" '
                    f'cy="{50 + 20 * math.sin(2 * math.pi * i / count):.6f}" r="25" '
                    f'fill="rgb({i % 256},{(i * 7) % 256},{(i * 13) % 256})" fill-opacity="0.5"/>'
                    for i in range(count))
    return svg(discs)


def concentric_discs(count, in_groups=False):
    """`count` black discs around one centre, each inside the one before, at opacity 0.5 (on the paint or on a
    group of its own): the disc k deep shows where k paints blend, so the faces hold count^2 / 2 contributors."""
    paint = '<circle cx="50" cy="50" r="{:.6f}"{}/>'
    if in_groups:
        discs = "".join('<g opacity="0.5">' + paint.format(45 * (count - i) / count, "") + "</g>" for i in range(count))
    else:
        discs = "".join(paint.format(45 * (count - i) / count, ' fill-opacity="0.5"') for i in range(count))
    return svg(discs)


def star_polygon(vertices):
    """A regular star of an odd number of vertices joined every (n-1)/2: about n^2/2 self-crossings."""
    step = (vertices - 1) // 2
    coordinates = []
    for i in range(vertices):
        angle = 2 * math.pi * ((i * step) % vertices) / vertices
        coordinates.append(f"{50 + 45 * math.cos(angle):.9f} {50 + 45 * math.sin(angle):.9f}")
    return svg(f'<path fill-rule="evenodd" d="M{" L".join(coordinates)} Z"/>')


def modular_polygon(points):
    """Point i at (i mod 100, 7 i mod 100): one 100-point polygon traced over and over, crossing itself
    about points^2 / 900 times."""
    return svg(f'<polygon points="{" ".join(f"{i % 100},{7 * i % 100}" for i in range(points))}"/>')


def clip_reference_chain(length):
    """clipPath i is itself clipped by clipPath i+1; the paint uses the first."""
    clips = "".join(f'<clipPath id="c{i}" clip-path="url(#c{i + 1})"><rect x="{i * 0.01}" width="90" height="90"/>'
                    f"</clipPath>" for i in range(length))
    clips += f'<clipPath id="c{length}"><rect width="95" height="95"/></clipPath>'
    return svg(clips + '<rect width="100" height="100" clip-path="url(#c0)"/>')


def nested_clipped_groups(depth):
    """Each group clipped by its own slightly smaller rectangle."""
    clips = "".join(f'<clipPath id="c{i}"><rect x="{i * 40 / depth:.6f}" y="{i * 40 / depth:.6f}" '
                    f'width="{100 - i * 80 / depth:.6f}" height="{100 - i * 80 / depth:.6f}"/></clipPath>'
                    for i in range(depth))
    groups = "".join(f'<g clip-path="url(#c{i})">' for i in range(depth))
    return svg(clips + groups + '<rect width="100" height="100"/>' + "</g>" * depth)


# The path data after the first point of a fuzzed stroke of 34 cubics, whose pen is swept round its bends.
FUZZED_STROKE_PATH = (
    "177.13c-1.9333,1.9317-5.9542,7.7267-3.7625,9.9804-8.3708,25.113,13.975,43.871,27.046,70.83,10.304"
    ",21.249,9.0167,54.733-7.0833,75.982-5.5083,7.2683-3.8625,9.3367-10.946,16.742-2.7167,2.8408-5.7958"
    ",6.4392-4.8292,16.742,4.5083-1.61,10.946,2.5758,12.233,6.1171,3.2208-1.6096,7.7292-0.96584,9.3375"
    ",0.96583,5.4708-2.5754,9.9792-1.2879,14.808,3.8638,4.1875-0.64416,8.6958,0,12.879,4.5071,2.2595"
    ",5.475-9.9804,10.625-7.7267-1.6083-7.7271,5.475-13.523,12.238-11.269,742-2.7167,2.8408-5.7958,6.4392"
    "-4.8292,16.742,4.508392,14.808,2.2538,3.8667,1.7708,10.95-0.96583,14.008-1.2879,6.275-6.1171,8.5292"
    "-12.395,5.7917,3.5417-2.25,4.8292-6.275,4.6683-9.6583-2.2538-1.9292-3.3804-5.6333-3.5417-7.8875"
    "-6.2779,0.96667-14.971-4.3458-16.574-6.4458-13.831,0-25.043,11.213-25.043,25.046-0.64375-5.1542"
    "-7.1588-10.229-6.3542-14.575-3.8633-11.913,1.61-23.021,17.386-25.271-0.9317-4.5083,4.8292-9.1792"
    ",2.2539-14.329-3.2904-6.5792-9.33671-5.133-18.351-25.113,5.4733-9.3375,3.8633-21.892,0.64375-29.62"
    "-096-9.015-8.3708-25.435,9.6579-26.76,29.383-62.46,21.25-94.012,40.567-8.3838,5.1333-16.741,7.0833"
    "-7.7267-1.9292,9.015-9.0167,32.84-18.029,48.293-25.758,28.94-14.471,53.445-38.635043,25.046-0.64375"
    "-5.1542-7.1588-10.229-6.3542-14.575-3.8633-11.913,1.61-23.021,17.386-25.271-0.9317-4.5083,4.8292"
    "-9.1792,2.2538-14.329-3.2904-6.5792-9.33671-5.133-18.351-25.233,5.4733-9.3375,3.8633-21.892,0.64375"
    "-29.62-096-9.015-8.3708-25.435,9.6579-26.7"
)


def fuzzed_stroke(x):
    """The fuzzed stroke (as found: no viewBox, width 1) starting at x."""
    return f'<svg {NS}><path d="m{x},{FUZZED_STROKE_PATH}" fill="none" stroke="black"/></svg>'


def huge_coordinates(value):
    return svg(f'<path d="M0 0 L{value} 0 L{value} {value} Z"/>', view_box=f"0 0 {value} {value}")


# (id, document builder, target width mm, tolerance mm, expected (status, reason))
CASES = [
    # Dash patterns far below the grid end quickly instead of producing 10^14 dashes.
    ("dash_far_below_grid", lambda: dashed_line("1e-12 1e-12"), 100, 0.05, COMPLEXITY),
    ("dash_far_below_grid_long_line", lambda: dashed_line("1e-9 1e-9", length=1e6), 100, 0.05, COMPLEXITY),
    ("dash_below_grid_on_zigzag", lambda: dashed_polyline(2000, "1e-7 1e-7"), 100, 0.05, COMPLEXITY),
    ("dash_with_offset_far_below_grid", lambda: svg(
        '<path d="M0 50 L100 50" fill="none" stroke="#000" stroke-dasharray="1e-12" stroke-dashoffset="1e30"/>'),
     100, 0.05, COMPLEXITY),
    # Long paths.
    ("wavy_ring_of_2000_points", lambda: wavy_ring(2000), 100, 0.05, SUPPORTED),
    ("stroked_spiral_of_1000_points", lambda: stroked_spiral(1000), 100, 0.05, SUPPORTED),
    ("stroked_zigzag_of_300_points", lambda: stroked_zigzag(300), 100, 0.05, SUPPORTED),
    # Radial spikes stack edges across the whole height, but one ring that touches nothing needs
    # no sweep; dense turns of a stroke touch their joins: the sweep that would unite them is
    # refused before it runs instead of taking minutes.
    ("wavy_ring_of_10^5_points", lambda: wavy_ring(10**5), 100, 0.05, SUPPORTED),
    ("stroked_spiral_of_10^5_points", lambda: stroked_spiral(10**5), 100, 0.05, COMPLEXITY),
    # Deep groups with opacity, below and far past the nesting cap.
    ("opacity_groups_500_deep", lambda: nested_groups(500), 100, 0.05, SUPPORTED),
    ("opacity_groups_10000_deep", lambda: nested_groups(10000), 100, 0.05, COMPLEXITY),
    # Many overlapping translucent shapes: every pair meets.
    ("translucent_overlaps_30", lambda: translucent_overlaps(30), 100, 0.05, SUPPORTED),
    ("translucent_overlaps_10^4", lambda: translucent_overlaps(10**4), 100, 0.05, COMPLEXITY),
    ("translucent_discs_1000", lambda: translucent_discs(1000), 100, 0.05, COMPLEXITY),
    # Nested translucent paint: the faces' contributors are foretold and refused before compositing.
    ("translucent_concentric_discs_300", lambda: concentric_discs(300), 100, 0.05, SUPPORTED),
    ("translucent_concentric_discs_9000", lambda: concentric_discs(9000), 100, 0.5, COMPLEXITY),
    ("translucent_concentric_groups_9000", lambda: concentric_discs(9000, in_groups=True), 100, 0.5, COMPLEXITY),
    # Coordinates near the float range, and tolerances far below it.
    ("coordinates_near_float_max", lambda: huge_coordinates("3e38"), 100, 0.05, PRECISION),
    ("coordinates_near_float_max_tiny_tolerance", lambda: huge_coordinates("3e38"), 100, 1e-300, PRECISION),
    ("ordinary_square_tiny_tolerance", lambda: svg(RECT), 100, 1e-12, PRECISION),
    ("ordinary_square_smallest_tolerance", lambda: svg(RECT), 100, 5e-324, PRECISION),
    ("ordinary_square_huge_width", lambda: svg(RECT), 1e300, 0.05, PRECISION),
    ("coordinates_near_float_max_huge_width", lambda: huge_coordinates("3e38"), 1e30, 1e-30, PRECISION),
    ("tiny_coordinates", lambda: svg('<path d="M0 0 L1e-30 0 L1e-30 1e-30 Z"/>', view_box="0 0 1e-30 1e-30"),
     100, 0.05, SUPPORTED),
    ("subnormal_float_coordinates", lambda: svg('<path d="M0 0 L1e-40 0 L1e-40 1e-40 Z"/>', view_box="0 0 1e-40 1e-40"),
     100, 0.05, PRECISION),
    # Where a unit in the last place is 64 (5.55e17) or 1/16 (5.55e14) the pen's sweep cannot resolve its
    # error and is refused before it places a pen (it once placed 10^8 of them in 23 GB); at 555 it prints.
    ("fuzzed_stroke_at_555", lambda: fuzzed_stroke("555"), 100, 0.05, SUPPORTED),
    ("fuzzed_stroke_at_5.55e14", lambda: fuzzed_stroke("555E12"), 100, 0.05, PRECISION),
    ("fuzzed_stroke_at_5.55e17", lambda: fuzzed_stroke("555E15"), 100, 0.05, PRECISION),
    # Self-intersections: a star of n vertices crosses itself about n^2/2 times. Past the crossing
    # cap the boolean is refused before it runs; a long ring without crossings is not.
    ("star_of_2500_crossings", lambda: star_polygon(71), 100, 0.05, SUPPORTED),
    ("star_of_10^6_crossings", lambda: star_polygon(1415), 100, 0.05, COMPLEXITY),
    ("modular_polygon_of_30000_points", lambda: modular_polygon(30000), 100, 0.05, COMPLEXITY),
    ("circle_of_20000_points", lambda: wavy_ring(20000, ripple=0), 100, 0.05, SUPPORTED),
    ("stroked_star", lambda: star_polygon(71).replace("<path ", '<path fill="none" stroke="#000" '),
     100, 0.05, SUPPORTED),
    # Clip chains.
    # A clip path that is itself clipped is refused, however long the chain.
    ("clip_reference_chain_of_50", lambda: clip_reference_chain(50), 100, 0.05, COMPLEX_CLIP),
    ("clip_reference_chain_of_3000", lambda: clip_reference_chain(3000), 100, 0.05, COMPLEX_CLIP),
    ("nested_clipped_groups_100", lambda: nested_clipped_groups(100), 100, 0.05, SUPPORTED),
]


def finite_arrays(result):
    collections = (result.raw, result.visible, result.silhouette)
    return all(collection.coordinates.size == 0 or abs(collection.coordinates).max() < 2**62
               for collection in collections) and all(map(math.isfinite, result.bbox))


@pytest.mark.parametrize("case_id, document, width_mm, tolerance_mm, expected", CASES,
                         ids=[case[0] for case in CASES])
def test_hostile_geometry_ends_in_a_status(case_id, document, width_mm, tolerance_mm, expected):
    result = core.analyze_svg_svg(document(), width_mm, tolerance_mm)
    assert (result.status, result.reason_code) == expected
    if result.status == "supported":
        assert finite_arrays(result)
    # A refusal still says where its time went: the stages it reached, within the kernel's whole time.
    stages = (result.bounds_seconds, result.replay_seconds, result.topology_seconds, result.normalization_raw_seconds,
              result.composite_seconds, result.normalization_visible_seconds, result.export_seconds)
    assert result.kernel_seconds > 0 and sum(stages) <= result.kernel_seconds * (1 + 1e-9)
