// The driver of a stroke command: what it reports where nothing prints, and a pen too wide for the grid
// refused before it is outlined.

#include "kernel/lowering/stroke_outline.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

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

TEST(PrepareStroke, FragmentsForWhatCannotPrint) {
    EXPECT_EQ(fragments(prepare(styled("M 5 5 Z", 2, LineCap::butt)).result),
              (std::vector<std::uint64_t>{fragment(UnprintableReason::stroke_collapse, -1)}));
    EXPECT_EQ(fragments(prepare(styled("M 0 0 L 5 5", 0, LineCap::butt)).result),
              (std::vector<std::uint64_t>{fragment(UnprintableReason::stroke_collapse, -1)}));
    PaintCommand flat = styled("M 0 0 L 5 5", 1, LineCap::butt);
    flat.matrix = {0, 0, 0, 0, 1, 1};
    EXPECT_TRUE(prepare(flat).result.fragments.empty());
    // The hole of a thick ring closes on a coarse grid; the ring prints and nothing is reported.
    const Prepared ring = prepare(styled("M 0 0 L 1 0 L 1 1 L 0 1 Z", 0.98, LineCap::butt), 0.05);
    EXPECT_GT(ring.area, 1.5);
    EXPECT_TRUE(ring.result.fragments.empty());
}

TEST(PrepareStroke, CollapsedButtPieceIsReported) {
    EXPECT_EQ(fragments(prepare(styled("M 5 5 L 5 5.000000000000001", 2, LineCap::butt)).result),
              (std::vector<std::uint64_t>{fragment(UnprintableReason::stroke_collapse, 0)}));
}

// Records carry the chords' error only where the outline has chords: a straight stroke's narrow wedges
// against other paint cannot be refined, and an error claimed for them would ask for passes in vain.
TEST(PrepareStroke, RecordsClaimTheChordsErrorOnlyForChords) {
    struct Row {
        const char* why;
        PaintCommand command;
        bool chords;
    };
    const Row rows[] = {
        {"straight, butt caps, miter joins", styled("M 0 0 L 5 0 L 5 5", 1, LineCap::butt), false},
        {"straight, square caps, bevel joins", styled("M 0 0 L 5 0 L 5 5", 1, LineCap::square, LineJoin::bevel), false},
        {"straight, round caps", styled("M 0 0 L 5 0 L 5 5", 1, LineCap::round), true},
        {"straight, round joins", styled("M 0 0 L 5 0 L 5 5", 1, LineCap::butt, LineJoin::round), true},
        {"a cubic, butt caps", styled("M 0 0 C 5 0 5 5 0 5", 1, LineCap::butt), true},
    };
    for (const Row& row : rows) {
        ComplexityBudget budget;
        std::vector<PrecisionRecord> records;
        ReplayParams params;
        params.grid_quantum = kQuantum;
        params.flattening_error = kFlattening;
        params.budget = &budget;
        params.precision_records = &records;
        prepare_stroke(row.command, params);
        ASSERT_FALSE(records.empty()) << row.why;
        double largest = 0.0;
        for (const PrecisionRecord& record : records)
            largest = std::max(largest, record.input_error);
        // Half a grid diagonal (and the input's rounding, far below it) without chords; the chords' error with.
        EXPECT_EQ(largest > kFlattening, row.chords) << row.why << ": " << largest;
        EXPECT_GT(largest, kQuantum / 2) << row.why;
    }
}

TEST(StrokeCommand, PenReachingBeyondTheGridIsRefusedBeforeItIsOutlined) {
    // Half the width spans 5e15 grid units: an end of every pen lies beyond the grid's range.
    const PaintCommand wide = styled("M 0 0 C 10 0 10 10 0 10", 1e12, LineCap::round);
    ComplexityBudget budget;
    EXPECT_THROW(stroke_command(wide, kFlattening, kQuantum, budget), std::range_error);
    EXPECT_LT(budget.lowered_points, 100u);
    // Wholly beyond the viewport grown by its reach, the same pen is cut away instead.
    PaintCommand far = wide;
    far.matrix = {1, 0, 0, 1, 1e13, 0};
    const DoubleBox view{0, 0, 100, 100};
    const StrokeOutline outline = stroke_command(far, kFlattening, kQuantum, budget, &view);
    EXPECT_TRUE(outline.rings.empty());
    EXPECT_TRUE(outline.cut_by_viewport);
}

}  // namespace
}  // namespace pavrix_svg_core
