// Which road a boolean takes: nested rings a sweep would find costly by their nesting, with no
// sweep work charged and past the per-sweep cap; touching or cheap rings by the sweep.

#include "kernel/topology/region_boolean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/kernel/topology/ring_set_support.h"

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::ClipType;
using Clipper2Lib::FillRule;
using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;
using Clipper2Lib::Point64;

Path64 square(std::int64_t half, std::int64_t centre_x = 0) {
    return Path64{{centre_x - half, -half}, {centre_x + half, -half}, {centre_x + half, half}, {centre_x - half, half}};
}

// `count` concentric bands: square k of half-size 10k - 3 and 10k + 3, the inner one reversed.
Paths64 bands(std::int64_t count, std::int64_t centre_x = 0) {
    Paths64 rings;
    for (std::int64_t k = 1; k <= count; ++k) {
        rings.push_back(square(10 * k + 3, centre_x));
        Path64 inner = square(10 * k - 3, centre_x);
        std::reverse(inner.begin(), inner.end());
        rings.push_back(inner);
    }
    return rings;
}

Paths64 sweep(ClipType type, const Paths64& subject, const Paths64* clip) {
    Clipper2Lib::Clipper64 engine;
    engine.AddSubject(subject);
    if (clip != nullptr) {
        engine.AddClip(*clip);
    }
    Paths64 solution;
    engine.Execute(type, FillRule::NonZero, solution);
    return solution;
}

struct RoadCase {
    std::string name;
    Paths64 subject;
    Paths64 clip;
    ClipType type;
    bool uncharged;  // no sweep work: nested, or too cheap to charge
};

class RegionBooleanRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(RegionBooleanRoad, SameRegionAsTheSweep) {
    const RoadCase& road = GetParam();
    const Paths64* clip = road.clip.empty() ? nullptr : &road.clip;
    ComplexityBudget budget;
    const Paths64 result = region_boolean(budget, road.type, FillRule::NonZero, road.subject, clip);
    EXPECT_EQ(normalized(result), normalized(sweep(road.type, road.subject, clip)));
    EXPECT_EQ(budget.sweep_work == 0, road.uncharged) << budget.sweep_work;
}

Paths64 crossed_bands() {
    Paths64 rings = bands(200);
    rings.push_back(Path64{{-5, -3000}, {5, -3000}, {5, 3000}, {-5, 3000}});  // a bar across every band
    return rings;
}

Path64 rect(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    return Path64{Point64(x0, y0), Point64(x1, y0), Point64(x1, y1), Point64(x0, y1)};
}

// `count` clusters side by side along a gentle slope, each of three squares that overlap (moved right by
// `shift`): one sweep keeps every cluster's edges active across the others' rows.
Paths64 clusters(std::int64_t count, std::int64_t shift = 0) {
    Paths64 rings;
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t x = 100 * k + shift, y = 3 * k;  // every cluster's rows its own
        rings.push_back(rect(x - 10, y - 10, x + 10, y + 10));
        rings.push_back(rect(x - 4, y - 16, x + 16, y + 4));
        rings.push_back(rect(x - 16, y - 4, x + 4, y + 16));
    }
    return rings;
}

Paths64 clusters_on_a_bar(std::int64_t count) {
    Paths64 rings = clusters(count);
    rings.push_back(Path64{Point64(-20, -1), Point64(100 * count, 3 * count - 1), Point64(100 * count, 3 * count + 1),
                           Point64(-20, 1)});  // through every cluster
    return rings;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegionBooleanRoad,
    ::testing::Values(
        // 200 bands keep 400 rings' edges active across each other's rows: nested.
        RoadCase{"union_of_nested_bands", bands(200), {}, ClipType::Union, true},
        RoadCase{"band_minus_the_later_bands", {square(1003), square(997)}, bands(200), ClipType::Difference, true},
        RoadCase{"clip_of_nested_bands", bands(200), {square(505)}, ClipType::Intersection, true},
        // A bar crossing every band: the nesting declines and the sweep answers, charged.
        RoadCase{"crossing_bar_falls_back", crossed_bands(), {}, ClipType::Union, false},
        // Clusters apart from one another: each swept alone; a bar through them all makes them one group.
        RoadCase{"clusters_apart", clusters(300), {}, ClipType::Union, true},
        RoadCase{"clusters_less_clusters", clusters(300), clusters(300, 7), ClipType::Difference, true},
        RoadCase{"clusters_on_a_bar", clusters_on_a_bar(300), {}, ClipType::Union, true},
        // Bands side by side cost a sweep little: no proof tried, nothing to charge either.
        RoadCase{"cheap_sweep", bands(3), {}, ClipType::Union, true}),
    [](const auto& info) { return info.param.name; });

// Rings a sweep could not take (its per-sweep cap) are answered when they touch nothing.
TEST(RegionBoolean, NestedRingsPastTheSweepCap) {
    const Paths64 rings = bands(10000);
    ASSERT_GT(forecast_sweep(rings).work, kSweepWorkCap);
    ComplexityBudget budget;
    const Paths64 united = region_boolean(budget, ClipType::Union, FillRule::NonZero, rings);
    EXPECT_EQ(united.size(), rings.size());
    EXPECT_EQ(budget.sweep_work, 0u);
}

}  // namespace
}  // namespace pavrix_svg_core
