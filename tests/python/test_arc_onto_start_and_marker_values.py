"""An arc that ends where it starts adds nothing to its path, and a marker property is either "none"
or one local url reference: anything else ends the document as "unsupported_property_value", as a
value in error does for every other property. Verbs, points and marker placements are worked out
by hand from each document."""

import math

import pytest

core = pytest.importorskip("_pavrix_svg_core")

SVG_NS = 'xmlns="http://www.w3.org/2000/svg"'
# A user-space marker whose content is a unit square at its origin: the content's matrix is the
# placement itself, translate(vertex) . rotate(angle).
MARKER = ('<marker id="m" orient="auto" markerUnits="userSpaceOnUse" overflow="visible">'
          '<rect width="1" height="1"/></marker>')
ROUND = 'fill="none" stroke="black" stroke-width="4" stroke-linecap="round"'
LINE = 'd="M10 10 L20 10" fill="none" stroke="black"'


def stroke(verbs, points):
    return ("stroke", tuple(verbs), tuple(points))


def placed(x, y, degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return ("fill", (c, s, -s, c, x, y))


DOT = stroke(["move_to"], [(10, 10)])
SEGMENT = stroke(["move_to", "line_to"], [(10, 10), (20, 10)])
REFUSED = ("unsupported", "unsupported_property_value", [])

CASES = [
    # A lone arc onto its start leaves a lone move, which paints nothing (not a dot of the width).
    ("arc_onto_start", f'<path d="M10 10 A5 5 0 0 1 10 10" {ROUND}/>', [DOT]),
    ("relative_arc_onto_start", f'<path d="m10 10 a5 5 0 0 1 0 0" {ROUND}/>', [DOT]),
    # Omitted before the zero-radius rule could turn it into a zero-length line.
    ("zero_radius_arc_onto_start", f'<path d="M10 10 A0 0 0 0 1 10 10" {ROUND}/>', [DOT]),
    ("zero_radius_arc_elsewhere_is_a_line", f'<path d="M10 10 A0 5 0 0 1 20 10" {ROUND}/>', [SEGMENT]),
    # Inside a path: no segment, so caps and joins are those of the path without it.
    ("arc_onto_start_after_a_line", f'<path d="M10 10 L20 10 A5 5 0 0 1 20 10" {ROUND}/>', [SEGMENT]),
    ("arc_onto_start_before_a_line", f'<path d="M10 10 A5 5 0 0 1 10 10 L20 10" {ROUND}/>', [SEGMENT]),
    # After a close the current point is the subpath's start: no new subpath begins there.
    ("arc_onto_start_after_a_close", f'<path d="M10 10 L20 10 Z a5 5 0 0 1 0 0" {ROUND}/>',
     [stroke(["move_to", "line_to", "close"], [(10, 10), (20, 10)])]),
    # No vertex for markers either: the line's two ends only, both heading along it.
    ("arc_onto_start_has_no_marker_vertex",
     MARKER + '<path d="M10 10 L20 10 A5 5 0 0 1 20 10" fill="none" stroke="black" '
     'marker-start="url(#m)" marker-mid="url(#m)" marker-end="url(#m)"/>',
     [SEGMENT, placed(10, 10, 0), placed(20, 10, 0)]),
    # Marker values that place the marker: CSS white space inside the parentheses and around the
    # value, a quoted id, the function name in any case, a style sheet, inheritance.
    ("marker_url_spaced_inside", MARKER + f'<path {LINE} marker-end="url( #m )"/>', [SEGMENT, placed(20, 10, 0)]),
    ("marker_url_quoted", MARKER + f'<path {LINE} marker-end=" url( \'#m\' ) "/>', [SEGMENT, placed(20, 10, 0)]),
    ("marker_url_upper_case", MARKER + f'<path {LINE} marker-end="URL(#m)"/>', [SEGMENT, placed(20, 10, 0)]),
    ("marker_in_style_sheet", MARKER + f'<style>path {{ marker-start: url(#m) }}</style><path {LINE}/>',
     [SEGMENT, placed(10, 10, 0)]),
    ("marker_inherited", MARKER + f'<g marker-end="url(#m)"><path {LINE}/></g>', [SEGMENT, placed(20, 10, 0)]),
    # Well formed but placing nothing.
    ("marker_none_any_case", MARKER + f'<path {LINE} marker-end="NONE"/>', [SEGMENT]),
    ("marker_to_a_missing_id", MARKER + f'<path {LINE} marker-mid="url(#missing)"/>', [SEGMENT]),
    # Values in error, wherever they are written and whichever of the three properties.
    ("marker_end_trailing_text", MARKER + f'<path {LINE} marker-end="url(#m) x"/>', REFUSED),
    ("marker_start_in_style_attribute", MARKER + f'<path {LINE} style="marker-start: url(#m) x"/>', REFUSED),
    ("marker_mid_in_style_sheet", MARKER + f'<style>path {{ marker-mid: url(#m) x }}</style><path {LINE}/>',
     REFUSED),
    ("marker_in_error_on_a_group", MARKER + f'<g marker-end="url(#m) x"><path {LINE}/></g>', REFUSED),
    ("marker_two_references", MARKER + f'<path {LINE} marker-end="url(#m) url(#m)"/>', REFUSED),
    ("marker_space_before_parenthesis", MARKER + f'<path {LINE} marker-end="url (#m)"/>', REFUSED),
    ("marker_unquoted_id_with_space", MARKER + f'<path {LINE} marker-end="url(#m x)"/>', REFUSED),
    ("marker_empty_id", MARKER + f'<path {LINE} marker-end="url(#)"/>', REFUSED),
    ("marker_keyword", MARKER + f'<path {LINE} marker-end="auto"/>', REFUSED),
]


def summary(command):
    if command.kind == "stroke":
        return (command.kind, command.path_verbs, command.path_points)
    return (command.kind, command.matrix)


@pytest.mark.parametrize("body,expected", [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_recording(body, expected):
    result = core.record_paint_commands_svg(f'<svg {SVG_NS} width="100" height="100">{body}</svg>')
    status, reason, commands = expected if isinstance(expected, tuple) else ("supported", "", expected)
    assert (result.status, result.reason_code) == (status, reason)
    got = [summary(c) for c in result.commands]
    assert [g[0] for g in got] == [e[0] for e in commands]
    for have, want in zip(got, commands):
        if have[0] == "stroke":
            assert have == want
        else:
            assert have[1] == pytest.approx(want[1], abs=1e-6)
