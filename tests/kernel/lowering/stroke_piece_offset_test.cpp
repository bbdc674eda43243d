// The offsetter against analytic references: caps (areas, distance to the true outline), miter limits,
// closed joins and point caps, hairlines, and round steps beyond the offsetter refused.

#include "kernel/lowering/stroke_piece_offset.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "kernel/common/kernel_errors.h"
#include "kernel/lowering/stroke_outline.h"
#include "tests/kernel/lowering/stroke_test_support.h"

namespace pavrix_svg_core {
namespace {

using stroke_test::kFlattening;
using stroke_test::kQuantum;
using stroke_test::prepare;
using stroke_test::Prepared;
using stroke_test::styled;

const double kPi = std::acos(-1.0);

// Distance from p to the boundary of the box [x0, x1] x [-h, h].
double box_boundary_distance(const PaintPoint& p, double x0, double x1, double h) {
    const double ox = std::max({x0 - p.x, p.x - x1, 0.0});
    const double oy = std::max(std::fabs(p.y) - h, 0.0);
    if (ox > 0 || oy > 0)
        return std::hypot(ox, oy);
    return std::min({p.x - x0, x1 - p.x, h - std::fabs(p.y)});
}

struct CapCase {
    const char* name;
    LineCap cap;
    double expected_area;
};

class LineReference : public testing::TestWithParam<CapCase> {};

// A line of width 2 and length 80: area w L plus its caps, every point on the true outline.
TEST_P(LineReference, AreaAndDistance) {
    const CapCase& c = GetParam();
    const PaintCommand command = styled("M 0 0 L 80 0", 2.0, c.cap);
    const Prepared prepared = prepare(command);
    EXPECT_NEAR(prepared.area, c.expected_area, 170 * (kQuantum + kFlattening)) << c.name;
    ASSERT_EQ(prepared.result.geometry.size(), 1u);
    for (const Clipper2Lib::Point64& q : prepared.result.geometry[0]) {
        const PaintPoint p{static_cast<double>(q.x) * kQuantum, static_cast<double>(q.y) * kQuantum};
        double d = 0;
        if (c.cap == LineCap::round)
            d = std::fabs(std::hypot(std::max({-p.x, p.x - 80, 0.0}), p.y) - 1.0);
        else if (c.cap == LineCap::square)
            d = box_boundary_distance(p, -1, 81, 1);
        else
            d = box_boundary_distance(p, 0, 80, 1);
        EXPECT_LE(d, kFlattening + kQuantum) << c.name << " at " << p.x << "," << p.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReference,
                         testing::Values(CapCase{"butt", LineCap::butt, 160.0},
                                         CapCase{"square", LineCap::square, 164.0},
                                         CapCase{"round", LineCap::round, 160.0 + kPi}),
                         [](const testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

struct MiterCase {
    const char* name;
    double corner_degrees;  // angle between the two legs
    double miter_limit;
    bool mitered;
};

class MiterLimit : public testing::TestWithParam<MiterCase> {};

// How far the outline reaches past the corner along its outer bisector: the miter tip h / sin(a/2)
// within the limit, the bevel h sin(a/2) beyond it (never a square at h).
TEST_P(MiterLimit, ReachAlongBisector) {
    const MiterCase& c = GetParam();
    const double a = c.corner_degrees * kPi / 180.0;
    const std::string path =
        "M 0 0 L 10 0 L " + std::to_string(10 - 10 * std::cos(a)) + " " + std::to_string(10 * std::sin(a));
    PaintCommand command = styled(path.c_str(), 2.0, LineCap::butt);
    command.stroke.miter_limit = c.miter_limit;
    ComplexityBudget budget;
    const StrokeOutline outline = stroke_command(command, kFlattening, kQuantum, budget);
    const double bx = 1 + std::cos(a), by = -std::sin(a);  // d_in - d_out
    const double norm = std::hypot(bx, by);
    double reach = -INFINITY;
    for (const StrokeRing& ring : outline.rings) {
        for (const PaintPoint& p : ring.ring)
            reach = std::max(reach, ((p.x - 10) * bx + p.y * by) / norm);
    }
    const double half = std::sin(a / 2);
    EXPECT_NEAR(reach, c.mitered ? 1.0 / half : half, 2 * kQuantum) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MiterLimit,
                         testing::Values(MiterCase{"sharp_beyond", 20, 4, false},
                                         MiterCase{"just_beyond", 28, 4, false}, MiterCase{"just_within", 30, 4, true},
                                         MiterCase{"right_angle", 90, 4, true}, MiterCase{"limit_one", 90, 1, false}),
                         [](const testing::TestParamInfo<MiterCase>& info) { return std::string(info.param.name); });

struct AreaCase {
    const char* name;
    PaintCommand command;
    double area;
};

class OutlineArea : public testing::TestWithParam<AreaCase> {};

TEST_P(OutlineArea, MatchesReference) {
    EXPECT_NEAR(prepare(GetParam().command).area, GetParam().area, 0.02) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutlineArea,
    testing::Values(
        // Returning to the start before the close still miters the first corner: 12^2 - 8^2.
        AreaCase{"closed_square_return", styled("M 0 0 L 10 0 L 10 10 L 0 10 L 0 0 Z", 2, LineCap::butt), 80.0},
        AreaCase{"closed_square", styled("M 0 0 L 10 0 L 10 10 L 0 10 Z", 2, LineCap::round), 80.0},
        // The miter at the reflex corner reaches into the ring's hole: perimeter 80 times width 2.
        AreaCase{"closed_reflex_corner", styled("M 0 0 L 20 0 L 20 10 L 10 10 L 10 20 L 0 20 Z", 2, LineCap::butt),
                 160.0},
        // A closed two-point piece has flat ends, whatever the cap.
        AreaCase{"closed_two_points", styled("M 10 25 L 90 25 Z", 2, LineCap::square), 160.0},
        // Zero-length subpaths paint their caps: a square of side w, a disc of radius w/2.
        AreaCase{"point_square", styled("M 5 5 Z", 2, LineCap::square), 4.0},
        AreaCase{"point_round", styled("M 5 5 Z", 2, LineCap::round), kPi},
        // Shorter than any usable grid, but with a direction: a cap turned along it.
        AreaCase{"collapsed_round", styled("M 5 5 L 5 5.000000000000001", 2, LineCap::round), kPi},
        AreaCase{"collapsed_square", styled("M 5 5 L 5.000000000000001 5.000000000000001", 2, LineCap::square), 4.0}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

struct LongArcCase {
    const char* name;
    LineCap cap;
    LineJoin join;
    bool closed;
};

class LongArc : public testing::TestWithParam<LongArcCase> {};

// A polyline of 600 chords along a circle of radius 20, width 2: offset in runs, it must cover the exact
// annulus (or its three-quarter sector with its caps), and every outline point lie on it.
TEST_P(LongArc, RunsCoverTheExactBand) {
    const LongArcCase& c = GetParam();
    constexpr double kRadius = 20.0;
    constexpr int kChords = 600;
    const double sweep = c.closed ? 2.0 * kPi : 1.5 * kPi;
    std::string path;
    for (int i = 0; i <= (c.closed ? kChords - 1 : kChords); ++i) {
        const double a = sweep * i / kChords;
        path += (i == 0 ? "M " : " L ") + std::to_string(kRadius * std::cos(a)) + " " +
                std::to_string(kRadius * std::sin(a));
    }
    if (c.closed)
        path += " Z";
    const Prepared prepared = prepare(styled(path.c_str(), 2.0, c.cap, c.join));
    const double band = sweep / 2.0 * ((kRadius + 1) * (kRadius + 1) - (kRadius - 1) * (kRadius - 1));
    const double caps = c.closed || c.cap == LineCap::butt ? 0.0 : c.cap == LineCap::round ? kPi : 4.0;
    // Chords of the polyline stand off the circle by its sagitta; the offset's own error is kFlattening.
    const double sagitta = kRadius * (1 - std::cos(sweep / kChords / 2));
    const double slack = sagitta + kFlattening + kQuantum;
    EXPECT_NEAR(prepared.area, band + caps, 2 * (sweep * (kRadius + 1) + 2 * kPi) * slack) << c.name;
    for (const auto& ring : prepared.result.geometry) {
        for (const Clipper2Lib::Point64& q : ring) {
            const PaintPoint p{static_cast<double>(q.x) * kQuantum, static_cast<double>(q.y) * kQuantum};
            const double angle = std::atan2(p.y, p.x) < 0 ? std::atan2(p.y, p.x) + 2 * kPi : std::atan2(p.y, p.x);
            if (!c.closed && angle > sweep) {
                // On a cap: a round one within the pen's reach of the end it closes.
                if (c.cap == LineCap::round)
                    EXPECT_LE(std::min(std::hypot(p.x - kRadius, p.y),
                                       std::hypot(p.x - kRadius * std::cos(sweep), p.y - kRadius * std::sin(sweep))),
                              1.0 + 2 * slack)
                        << c.name << " at " << p.x << "," << p.y;
                continue;
            }
            EXPECT_NEAR(std::fabs(std::hypot(p.x, p.y) - kRadius), 1.0, 2 * slack)
                << c.name << " at " << p.x << "," << p.y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongArc,
                         testing::Values(LongArcCase{"round_caps_round_joins", LineCap::round, LineJoin::round, false},
                                         LongArcCase{"butt_caps_bevel_joins", LineCap::butt, LineJoin::bevel, false},
                                         LongArcCase{"round_caps_bevel_joins", LineCap::round, LineJoin::bevel, false},
                                         LongArcCase{"round_caps_miter_joins", LineCap::round, LineJoin::miter, false},
                                         LongArcCase{"butt_caps_round_joins", LineCap::butt, LineJoin::round, false},
                                         LongArcCase{"closed_round_joins", LineCap::butt, LineJoin::round, true},
                                         LongArcCase{"closed_miter_joins", LineCap::butt, LineJoin::miter, true},
                                         LongArcCase{"square_caps_whole", LineCap::square, LineJoin::round, false}),
                         [](const testing::TestParamInfo<LongArcCase>& info) { return std::string(info.param.name); });

TEST(PrepareStroke, HairlineIsNotPrintedAsItsInterior) {
    // Clipper2 returns its input for a delta below half a unit: the rectangle would print solid.
    const Prepared hairline = prepare(styled("M 10 10 L 90 10 L 90 40 L 10 40 Z", 2e-11, LineCap::butt));
    EXPECT_LT(hairline.area, 1e-3);
    ASSERT_EQ(hairline.result.fragments.size(), 1u);
    EXPECT_EQ(hairline.result.fragments[0].reason_id(), static_cast<std::uint32_t>(UnprintableReason::stroke_collapse));
}

TEST(StrokeCommand, RoundStepsBeyondTheOffsetterAreRefused) {
    ComplexityBudget budget;
    EXPECT_THROW(stroke_command(styled("M 0 0 L 10 0", 1e11, LineCap::round), kFlattening, kQuantum, budget),
                 ComplexityLimitError);
    EXPECT_THROW(point_cap_polygon({0, 0}, LineCap::round, 1e6, 1e-6, budget), ComplexityLimitError);
    EXPECT_LT(budget.lowered_points, 100u);  // the path's own points, nothing of the arcs
}

}  // namespace
}  // namespace pavrix_svg_core
