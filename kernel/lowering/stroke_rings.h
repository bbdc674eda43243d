#pragma once

// The outline of a stroke in path units as the offsetter and the pen's sweep build it: its rings, the
// pieces split between the two, and the pieces that printed nothing.

#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/lowering/stroke_flattening.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core {

struct StrokeRing {
    std::vector<PaintPoint> ring;  // path units
    std::int32_t subpath_index = -1;
    // False for holes and miter wedges: when such a ring collapses on the grid, the stroke around it
    // still prints and nothing is reported.
    bool reports_collapse = true;
    std::uint32_t group = 0;  // as FlatPiece's
};

// A piece split between the offsetter and the pen's sweep: its rings are reported together.
struct StrokeGroup {
    std::int32_t subpath_index = -1;
    bool cut_by_viewport = false;  // some of it was dropped, so printing nothing is no collapse
};

struct StrokeOutline {
    std::vector<StrokeRing> rings;
    std::vector<std::int32_t> collapsed_subpaths;  // pieces that produced no ring
    bool cut_by_viewport = false;                  // some of the centre line lay beyond the viewport and was dropped
    std::vector<StrokeGroup> groups;               // by FlatPiece::group - 1
};

// A ring of a group reports no collapse of its own: its group does.
inline void add_ring(StrokeOutline& outline, std::vector<PaintPoint>&& ring, std::int32_t subpath_index,
                     bool reports_collapse, std::uint32_t group = 0) {
    outline.rings.push_back(StrokeRing{std::move(ring), subpath_index, reports_collapse && group == 0, group});
}

// A collapse of a piece that belongs to a group is the group's to report.
inline void report_collapse(StrokeOutline& outline, const FlatPiece& piece) {
    if (piece.group == 0)
        outline.collapsed_subpaths.push_back(piece.subpath_index);
}

}  // namespace pavrix_svg_core
