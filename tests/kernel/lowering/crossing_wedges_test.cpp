/*
 * Checks that `narrowest_crossing_sine` and `narrow_corners` find the narrow wedges left where
 * separate rings cross. Bars are built on the integer grid and united or subtracted with Clipper2.
 * The results are compared with the sine of half the wedge angle: a 20 degree wedge yields sin
 * 10°, and 1.0 means no narrow corner counted.
 */
#include "kernel/lowering/crossing_wedges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;
using Clipper2Lib::Point64;

// A bar 10^6 long and 10^5 wide from the origin, turned by `degrees`.
Path64 bar(double degrees, double x = 0.0, double y = 0.0, double length = 1e6, double width = 1e5) {
    // Each corner (u, v) of the bar's own frame is turned by `degrees`, moved by (x, y) and
    // rounded to the nearest grid unit.
    const double c = std::cos(degrees * std::numbers::pi / 180.0), s = std::sin(degrees * std::numbers::pi / 180.0);
    Path64 path;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {length, 0.0}, {length, width}, {0.0, width}})
        path.push_back(Point64(std::llround(x + u * c - v * s), std::llround(y + u * s + v * c)));
    return path;
}

struct WedgeCase {
    const char* why;
    Paths64 input;
    // Side length below which a wedge is passed over; 1e7 exceeds every bar, so that case expects
    // 1.0.
    double base;
    double expected;
};
void PrintTo(const WedgeCase& c, std::ostream* os) {
    *os << c.why;
}

class CrossingWedges : public testing::TestWithParam<WedgeCase> {};

TEST_P(CrossingWedges, Table) {
    const WedgeCase& c = GetParam();
    // The union is the output whose corners are measured against the input rings.
    const Paths64 output = Clipper2Lib::Union(c.input, Clipper2Lib::FillRule::NonZero);
    EXPECT_NEAR(narrowest_crossing_sine(c.input, output, 0.5, c.base), c.expected, 1e-4);
}

// One ring with a 20 degree notch of its own: its tip is an input vertex.
Path64 notched() {
    // 500000·tan 10° ≈ 88163, so each notch side leans 10° off vertical over its rise of 500000,
    // and the tip at (mid, mid) is 20° wide.
    const std::int64_t half = std::llround(500000 * std::tan(10.0 * std::numbers::pi / 180.0));
    constexpr std::int64_t zero = 0, top = 1000000, mid = 500000;
    return Path64{Point64(zero, zero), Point64(top, zero),       Point64(top, top), Point64(mid + half, top),
                  Point64(mid, mid),   Point64(mid - half, top), Point64(zero, top)};
}

INSTANTIATE_TEST_SUITE_P(
    Table, CrossingWedges,
    testing::Values(
        WedgeCase{"two bars crossing at 20 degrees leave a 20 degree wedge",
                  {bar(0), bar(20, 1e5)},
                  10.0,
                  std::sin(10.0 * std::numbers::pi / 180.0)},
        WedgeCase{"crossing at right angles leaves no narrow wedge", {bar(0), bar(90, 5e5, -4e5)}, 10.0, 1.0},
        WedgeCase{"a wedge whose sides are shorter than the base is passed over", {bar(0), bar(20, 1e5)}, 1e7, 1.0},
        WedgeCase{"a notch of one ring is no crossing", {notched()}, 10.0, 1.0},
        WedgeCase{"a slot narrower than the base ends in one wedge: its two corners' turns add up",
                  {bar(90, 1e5, 0, 1e6, 1e5), bar(90, 2.00005e5, 0, 1e6, 1e5), bar(0, 0, 9.5e5, 3e5, 1e5)},
                  10.0,
                  0.0},
        WedgeCase{"the same slot's corners apart",
                  {bar(90, 1e5, 0, 1e6, 1e5), bar(90, 2.00005e5, 0, 1e6, 1e5), bar(0, 0, 9.5e5, 3e5, 1e5)},
                  1.0,
                  1.0}));

// A difference leaves spikes where a union leaves notches: one bar less another crossing it at 20
// degrees keeps a 20 degree spike of its own at one crossing.
TEST(NarrowCorners, SpikesOfADifference) {
    const Paths64 visible =
        Clipper2Lib::Difference(Paths64{bar(0)}, Paths64{bar(20, 1e5)}, Clipper2Lib::FillRule::NonZero);
    auto narrowest = [&](WedgeSides sides) {
        // Starting at 1.0 makes a run with no narrow corner read as 1.0, as the second check
        // expects.
        double sine = 1.0;
        for (const NarrowCorner& corner : narrow_corners(visible, 0.5, 10.0, sides))
            sine = std::min(sine, corner.sine);
        return sine;
    };
    EXPECT_NEAR(narrowest(WedgeSides::notches_and_spikes), std::sin(10.0 * std::numbers::pi / 180.0), 1e-4);
    // Counting only notches drops the difference's spike, leaving nothing narrow.
    EXPECT_EQ(narrowest(WedgeSides::notches), 1.0);
}

}  // namespace
}  // namespace pavrix_svg_core
