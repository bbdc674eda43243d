#pragma once

// Offsetting of one flattened stroke piece on its local grid into outline rings: Clipper2's bevelled
// offset, miter wedges on the true tangents, butt and square cap corners set on the exact caps, and the
// caps of pieces that are points.

#include <vector>

#include "kernel/commands/chord_zones.h"
#include "kernel/common/complexity_budget.h"
#include "kernel/lowering/stroke_flattening.h"
#include "kernel/lowering/stroke_rings.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core {

// The offsetter copies its input unchanged below a delta of half a unit, so the local grid is refined
// until half the width spans at least this many local units.
inline constexpr double kMinOffsetDelta = 4.0;

// Appends the rings of `piece` (at least two points) offset by `half_width` under `style`, on a local grid
// chosen for it from `grid` (the analysis grid's unit; all in path units), round arcs within
// `arc_tolerance`. A piece that is a point on every usable grid paints its cap; one that prints nothing
// is reported collapsed. StrokeInputPrecisionError and ComplexityLimitError where the offset would leave
// the local grid's or Clipper2's range or the budget.
// With active `zones`, runs of the piece far from them take arcs within arc_tolerance / share.
void outline_piece(const FlatPiece& piece, const PaintStrokeStyle& style, double half_width, double arc_tolerance,
                   double grid, ComplexityBudget& budget, StrokeOutline& outline, const ChordZones* zones = nullptr);

// The square cap of a piece too short to have a direction on any grid: centred on its point, turned
// along the way the piece was heading (the path's way there for a dash that never left its point), as
// SVG paints a zero-length segment; axis-aligned for a zero-length subpath.
std::vector<PaintPoint> oriented_square(const FlatPiece& piece, double half_width, ComplexityBudget& budget);

// The cap of a zero-length piece: empty for butt, an axis-aligned square, or a disc of at least
// 8 points. ComplexityLimitError "stroke_point_cap_segments" for a disc too fine to build.
std::vector<PaintPoint> point_cap_polygon(const PaintPoint& point, LineCap line_cap, double radius, double tolerance,
                                          ComplexityBudget& budget);

}  // namespace pavrix_svg_core
