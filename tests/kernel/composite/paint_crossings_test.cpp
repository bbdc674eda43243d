// Narrow wedges and near contacts between two paints' raw regions, found from what prints.

#include "kernel/composite/paint_crossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;
using Clipper2Lib::Point64;

ReplayRegion region(Path64 ring) {
    ReplayRegion out = init_replay_region();
    out.paths = Paths64{std::move(ring)};
    return out;
}

// A square of side 10^6 turned by `degrees` about its lower left corner, moved by (x, y).
Path64 square(double degrees, double x, double y) {
    const double c = std::cos(degrees * std::numbers::pi / 180.0), s = std::sin(degrees * std::numbers::pi / 180.0);
    Path64 path;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1e6, 0.0}, {1e6, 1e6}, {0.0, 1e6}})
        path.push_back(Point64(std::llround(x + u * c - v * s), std::llround(y + u * s + v * c)));
    return path;
}

TEST(PaintWedges, CrossingAtANarrowAngleNamesBothPaints) {
    // The second square's lower side crosses the first's upper side at 10 degrees: the union leaves a
    // 10 degree notch there.
    const std::vector<ReplayRegion> raw{region(square(0, 0, 0)), region(square(10, 2e5, 9.5e5))};
    const Paths64 coverage =
        Clipper2Lib::Union(Paths64{raw[0].paths[0], raw[1].paths[0]}, Clipper2Lib::FillRule::NonZero);
    const Paths64* outputs[] = {&coverage};
    const std::vector<PaintWedge> wedges = find_paint_wedges(raw, outputs, 10.0);
    ASSERT_FALSE(wedges.empty());
    EXPECT_NEAR(wedges.front().sine, std::sin(5.0 * std::numbers::pi / 180.0), 1e-4);
    EXPECT_NE(wedges.front().first_region, wedges.front().second_region);
}

TEST(PaintWedges, NearContactsWithoutCrossing) {
    const std::vector<ReplayRegion> raw{region(square(0, 0, 0)), region(square(0, 0, 1e6 + 30)),
                                        region(square(0, 3e6, 0))};
    using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(near_paint_contacts(raw, 40.0), (Pairs{{0, 1}})) << "a gap of 30 within 40; the third far off";
    EXPECT_EQ(near_paint_contacts(raw, 20.0), Pairs{}) << "the same gap beyond 20";
}

}  // namespace
}  // namespace pavrix_svg_core
