// The viewport cut of stroke pieces: paint far outside never reaches the grid, and a closed ring cut open
// keeps its start corner.

#include "kernel/lowering/stroke_viewport_cut.h"

#include <cmath>

#include <gtest/gtest.h>

#include "kernel/lowering/stroke_outline.h"
#include "tests/kernel/lowering/stroke_test_support.h"

namespace pavrix_svg_core {
namespace {

using stroke_test::fragment;
using stroke_test::fragments;
using stroke_test::kFlattening;
using stroke_test::kQuantum;
using stroke_test::prepare;
using stroke_test::Prepared;
using stroke_test::styled;

TEST(PrepareStroke, PaintFarOutsideTheViewportNeverReachesTheGrid) {
    const DoubleBox view{0, 0, 100, 100};
    // 1e5 units away at this quantum is beyond the grid's range: without the cut, a range error.
    const Prepared far = prepare(styled("M 100000 50 L 100100 50", 2, LineCap::butt), 1e-12, view);
    EXPECT_TRUE(far.result.geometry.empty());
    EXPECT_EQ(fragments(far.result), (std::vector<std::uint64_t>{fragment(UnprintableReason::clipped_out, -1)}));
    const Prepared across = prepare(styled("M -1000000 50 L 1000000 50", 2, LineCap::butt), 1e-10, view);
    ASSERT_FALSE(across.result.geometry.empty());
    const IntBox box = box_paths_bounds(across.result.geometry);
    EXPECT_GT(box.xmin * 1e-10, -10.0);
    EXPECT_LT(box.xmax * 1e-10, 110.0);
}

TEST(StrokeCommand, ClosedRingCutByTheViewportKeepsItsStartCorner) {
    const DoubleBox view{0, 0, 100, 100};
    ComplexityBudget budget;
    const StrokeOutline outline = stroke_command(styled("M 50 50 L 1000 50 L 1000 60 L 50 60 Z", 2, LineCap::round),
                                                 kFlattening, kQuantum, budget, &view);
    EXPECT_TRUE(outline.cut_by_viewport);
    bool corner = false;
    for (const StrokeRing& ring : outline.rings) {
        for (const PaintPoint& p : ring.ring)
            corner = corner || std::hypot(p.x - 49, p.y - 49) < 1e-3;
    }
    EXPECT_TRUE(corner);
}

}  // namespace
}  // namespace pavrix_svg_core
