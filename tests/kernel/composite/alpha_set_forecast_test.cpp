// The lower bound on the leaf sets of a translucent tile: hand-counted sets of nested, side by side
// and overlapping squares, with faces thinner than the clearance left out.

#include "kernel/composite/alpha_set_forecast.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/kernel/composite/composite_test_support.h"

namespace pavrix_svg_core {
namespace {

using namespace composite_test;

struct ForecastCase {
    const char* why;
    IntBox rect;
    std::vector<Paths64> leaves;  // item i is leaf i
    std::uint64_t covers;
    std::uint64_t entries;  // sum of the sizes of the sets found, by hand
};

constexpr std::int64_t kSide = 100 * kSetForecastClearance;
// Bands wide enough to hold a point well clear of both their edges, and bands too thin for one.
constexpr std::int64_t kWide = 4 * kSetForecastClearance;
constexpr std::int64_t kThin = kSetForecastClearance;

std::vector<Paths64> nested_squares(int count, std::int64_t step) {
    std::vector<Paths64> leaves;
    for (int k = 0; k < count; ++k)
        leaves.push_back({rect(k * step, k * step, kSide - k * step, kSide - k * step)});
    return leaves;
}

class SetForecast : public testing::TestWithParam<ForecastCase> {};

TEST_P(SetForecast, CountsTheSetsOfFacesItCanBeSureOf) {
    const ForecastCase& c = GetParam();
    CompositeTile tile{c.rect, {}};
    for (std::size_t i = 0; i < c.leaves.size(); ++i)
        tile.items.push_back(whole_region_item(i, c.leaves[i]));
    EXPECT_EQ(certain_tile_set_entries(tile, c.covers), c.entries) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, SetForecast,
    testing::Values(
        ForecastCase{
            "ten nested squares: sets of 1 to 10 leaves", {0, 0, kSide, kSide, true}, nested_squares(10, kWide), 0, 55},
        ForecastCase{"the same under three covers, each set three larger, and the covers alone outside",
                     {-kWide, -kWide, kSide + kWide, kSide + kWide, true},
                     nested_squares(10, kWide),
                     3,
                     55 + 10 * 3 + 3},
        ForecastCase{"bands too thin to hold a point clear of both edges: only the innermost set",
                     {0, 0, kSide, kSide, true},
                     nested_squares(10, kThin),
                     0,
                     10},
        ForecastCase{"a hole is not covered: its leaf once",
                     {0, 0, kSide, kSide, true},
                     {{rect(0, 0, kSide, kSide),
                       reversed(rect(kSide / 10, kSide / 10, kSide - kSide / 10, kSide - kSide / 10))}},
                     0,
                     1},
        ForecastCase{
            "two overlapping squares: each alone and both",
            {0, 0, kSide, kSide, true},
            {{rect(0, 0, kSide * 6 / 10, kSide * 6 / 10)}, {rect(kSide * 4 / 10, kSide * 4 / 10, kSide, kSide)}},
            0,
            1 + 2 + 1},
        ForecastCase{"one leaf in two pieces counts once per set",
                     {0, 0, kSide, kSide, true},
                     {{rect(0, 0, kSide * 4 / 10, kSide), rect(kSide * 6 / 10, 0, kSide, kSide)}},
                     0,
                     1},
        ForecastCase{"a tile too narrow for the clearance is not probed",
                     {0, 0, kSide, 2 * kSetForecastClearance, true},
                     {{rect(0, 0, kSide, 2 * kSetForecastClearance)}},
                     0,
                     0}));

}  // namespace
}  // namespace pavrix_svg_core
