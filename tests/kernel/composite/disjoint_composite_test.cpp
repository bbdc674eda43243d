// Compositing by the nesting of rings that touch nothing, against Clipper2's differences of each
// region minus every later one and its union of all; rings that touch, and cheap sweeps, decline.

#include "kernel/composite/disjoint_composite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/kernel/topology/ring_set_support.h"

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;

Path64 square(std::int64_t half, bool counter_clockwise = true) {
    Path64 ring{{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    if (!counter_clockwise)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

ReplayRegion region_of(Paths64 paths) {
    ReplayRegion region = init_replay_region();
    region.paths = std::move(paths);
    return region;
}

// Band k between half-sizes 10k - 3 and 10k + 3; a disc is a filled square of half-size 10k + 3.
Paths64 band(std::int64_t k) {
    return {square(10 * k + 3), square(10 * k - 3, false)};
}

Paths64 sweep(Clipper2Lib::ClipType type, const Paths64& subject, const Paths64& clip) {
    Clipper2Lib::Clipper64 engine;
    engine.AddSubject(subject);
    engine.AddClip(clip);
    Paths64 solution;
    engine.Execute(type, Clipper2Lib::FillRule::NonZero, solution);
    return solution;
}

class DisjointComposite : public ::testing::TestWithParam<int> {};

// 300 bands and discs, in random paint order: a later disc hides every band inside it.
TEST_P(DisjointComposite, AgreesWithDifferencesOfLaterRegions) {
    std::mt19937_64 random(static_cast<std::uint64_t>(GetParam()));
    std::vector<ReplayRegion> regions;
    for (std::int64_t k = 1; k <= 300; ++k)
        regions.push_back(region_of(random() % 8 == 0 ? Paths64{square(10 * k + 3)} : band(k)));
    std::shuffle(regions.begin(), regions.end(), random);
    const std::vector<bool> shown(regions.size(), true);
    ComplexityBudget budget;
    const std::optional<OpaqueCompositeOutput> output = composite_disjoint_regions(regions, shown, budget);
    ASSERT_TRUE(output.has_value());
    Paths64 later;
    for (std::size_t r = regions.size(); r-- > 0;) {
        EXPECT_EQ(normalized(output->visible_paths[r]),
                  normalized(sweep(Clipper2Lib::ClipType::Difference, regions[r].paths, later)))
            << "region " << r;
        later.insert(later.end(), regions[r].paths.begin(), regions[r].paths.end());
    }
    EXPECT_EQ(normalized(output->coverage), normalized(sweep(Clipper2Lib::ClipType::Union, later, {})));
    EXPECT_EQ(output->displacement, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DisjointComposite, ::testing::Range(0, 8));

struct DeclineCase {
    std::string name;
    std::vector<ReplayRegion> regions;
};

class DisjointCompositeDeclines : public ::testing::TestWithParam<DeclineCase> {};

TEST_P(DisjointCompositeDeclines, LeavesItToTheTiles) {
    const std::vector<bool> shown(GetParam().regions.size(), true);
    ComplexityBudget budget;
    EXPECT_FALSE(composite_disjoint_regions(GetParam().regions, shown, budget).has_value());
    EXPECT_EQ(budget.clipper_output_points, 0u);
}

std::vector<ReplayRegion> bands_with(Paths64 extra, std::int64_t count) {
    std::vector<ReplayRegion> regions;
    for (std::int64_t k = 1; k <= count; ++k)
        regions.push_back(region_of(band(k)));
    regions.push_back(region_of(std::move(extra)));
    return regions;
}

INSTANTIATE_TEST_SUITE_P(Cases, DisjointCompositeDeclines,
                         ::testing::Values(
                             // A bar across every band: rings cross.
                             DeclineCase{"crossing_bar",
                                         bands_with({Path64{{-5, -4000}, {5, -4000}, {5, 4000}, {-5, 4000}}}, 300)},
                             // A band painted again in another region: its rings repeat, so they touch.
                             DeclineCase{"repeated_band", bands_with(band(7), 300)},
                             // Three bands cost a sweep little.
                             DeclineCase{"cheap", bands_with(band(9), 3)}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pavrix_svg_core
