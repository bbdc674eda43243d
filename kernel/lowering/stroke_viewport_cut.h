#pragma once

// Cutting of a stroke's centre-line pieces to the viewport grown by the outline's reach, so that paint far
// outside never reaches the grid (viewport_ring_clip cuts filled rings).

#include <algorithm>
#include <array>
#include <vector>

#include "kernel/commands/boxes.h"
#include "kernel/common/complexity_budget.h"
#include "kernel/lowering/stroke_flattening.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core {

// The centre line is cut this many grid units beyond the outline's reach around the viewport, so cut
// ends and their caps stay clear of the replay's exact viewport clip.
inline constexpr double kViewportCutMarginGridUnits = 4.0;

// One side of the viewport, as a half-plane in path units: inside where value >= 0.
struct HalfPlane {
    double ax = 0.0, ay = 0.0, c = 0.0;
    double value(const PaintPoint& p) const noexcept { return ax * p.x + ay * p.y + c; }
};
using ViewportPlanes = std::array<HalfPlane, 4>;

// How far the outline reaches from its centre line, in half widths.
double reach_factor(const PaintStrokeStyle& style) noexcept;

// The sides of `rect` (source units) as half-planes in the path units of the matrix `m`.
ViewportPlanes viewport_planes(const PaintMatrix& m, const DoubleBox& rect) noexcept;

// Whether `p` lies inside every half-plane.
bool inside(const ViewportPlanes& planes, const PaintPoint& p) noexcept;

// Whether some side of the viewport has every point beyond it.
template <typename Points>
bool beyond_one_side(const ViewportPlanes& planes, const Points& points) noexcept {
    return std::any_of(planes.begin(), planes.end(), [&](const HalfPlane& plane) {
        return std::all_of(points.begin(), points.end(), [&](const PaintPoint& p) { return !(plane.value(p) >= 0.0); });
    });
}

// Cuts one centre-line piece to the grown viewport. Cut ends lie beyond the outline's reach, so their
// caps never show; a closed piece cut open keeps its start corner when that corner lies inside.
// `dropped` is set when some of the piece is cut away.
void cut_piece_to_viewport(FlatPiece&& piece, const ViewportPlanes& planes, std::vector<FlatPiece>& out, bool& dropped,
                           ComplexityBudget& budget);

}  // namespace pavrix_svg_core
