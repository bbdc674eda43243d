// The lower bound on the leaf sets of a translucent tile: hand-counted sets of nested, side by side
// and overlapping squares, with faces thinner than the clearance left out.

#include "kernel/composite/alpha_set_forecast.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/kernel/composite/composite_test_support.h"

namespace pavrix_svg_core {
namespace {

using namespace composite_test;

Path64 reversed(Path64 ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

struct ForecastCase {
    const char* why;
    IntBox rect;
    std::vector<Paths64> leaves;  // item i is leaf i
    std::uint64_t covers;
    std::uint64_t entries;  // sum of the sizes of the sets found, by hand
};

std::vector<Paths64> nested_squares(int count, std::int64_t step) {
    std::vector<Paths64> leaves;
    for (int k = 0; k < count; ++k)
        leaves.push_back({rect(k * step, k * step, 1000 - k * step, 1000 - k * step)});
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
            "ten nested squares: sets of 1 to 10 leaves", {0, 0, 1000, 1000, true}, nested_squares(10, 40), 0, 55},
        ForecastCase{"the same under three covers, each set three larger, and the covers alone outside",
                     {-100, -100, 1100, 1100, true},
                     nested_squares(10, 40),
                     3,
                     55 + 10 * 3 + 3},
        ForecastCase{"bands one unit wide are too thin to be sure of: only the innermost set",
                     {0, 0, 1000, 1000, true},
                     nested_squares(10, 1),
                     0,
                     10},
        ForecastCase{"a hole is not covered: its leaf once",
                     {0, 0, 1000, 1000, true},
                     {{rect(0, 0, 1000, 1000), reversed(rect(100, 100, 900, 900))}},
                     0,
                     1},
        ForecastCase{"two overlapping squares: each alone and both",
                     {0, 0, 1000, 1000, true},
                     {{rect(0, 0, 600, 600)}, {rect(400, 400, 1000, 1000)}},
                     0,
                     1 + 2 + 1},
        ForecastCase{"one leaf in two pieces counts once per set",
                     {0, 0, 1000, 1000, true},
                     {{rect(0, 0, 400, 1000), rect(600, 0, 1000, 1000)}},
                     0,
                     1},
        ForecastCase{"a tile too narrow for the clearance is not probed",
                     {0, 0, 1000, 4, true},
                     {{rect(0, 0, 1000, 4)}},
                     0,
                     0}));

}  // namespace
}  // namespace pavrix_svg_core
