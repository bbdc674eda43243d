// Where a command's chords keep which share of the error: the zones a curve's box comes near, through the
// command's matrix and within the outline's reach.

#include "kernel/commands/chord_zones.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace pavrix_svg_core {
namespace {

struct ZoneCase {
    const char* why;
    std::vector<PaintPoint> curve;  // path units
    double reach;
    double share;
};

TEST(ChordZones, CurvesTakeTheLeastShareOfTheZonesTheyComeNear) {
    // Path units are doubled into source units; zones around (10, 10) at 1/8 and (30, 10) at 1/64.
    const std::vector<ChordZone> list{{DoubleBox{19, 19, 21, 21}, 0.125}, {DoubleBox{59, 19, 61, 21}, 1.0 / 64}};
    const double inf = std::numeric_limits<double>::infinity();
    const ZoneCase cases[] = {
        {"far from both", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.0, 1.0},
        {"its box crosses the first zone", {{9, 0}, {9, 20}, {11, 20}, {11, 0}}, 0.0, 0.125},
        {"short of the first zone, but its outline reaches it", {{5, 10}, {8, 10}}, 4.0, 0.125},
        {"spanning both", {{0, 10}, {40, 10}}, 0.0, 1.0 / 64},
        {"not finite: the least share", {{inf, 0}, {0, 0}}, 0.0, 1.0 / 64},
    };
    ChordZones zones;
    zones.zones = list;
    zones.matrix = PaintMatrix{2, 0, 0, 2, 0, 0};
    zones.least = chord_least(list);
    for (const ZoneCase& c : cases) {
        zones.reach = c.reach;
        EXPECT_DOUBLE_EQ(zones.share_near(c.curve), c.share) << c.why;
        // The command's error carries the least share: a curve's tolerance is the whole error times its share.
        EXPECT_DOUBLE_EQ(zones.tolerance_near(c.curve, 1.0 / 64), c.share) << c.why;
    }
    EXPECT_DOUBLE_EQ(zones.share_at(PaintPoint{60, 20}), 1.0 / 64);
    EXPECT_DOUBLE_EQ(zones.share_at(PaintPoint{40, 20}), 1.0);
    EXPECT_FALSE(ChordZones{}.active()) << "no zones: the command's share everywhere";
}

TEST(ChordZones, ManyZonesAlongAnEdgeJoinAlongIt) {
    // 1,000 unit zones along the diagonal of a 1,000 square, shares cycling down to 1/128.
    std::vector<ChordZone> list;
    for (int i = 0; i < 1000; ++i)
        list.push_back({DoubleBox{i - 0.5, i - 0.5, i + 0.5, i + 0.5}, 1.0 / (1 << (i % 8))});
    const std::vector<ChordZone> original = list;
    coarsen_chord_zones(list, 64);
    ASSERT_LE(list.size(), 64U);
    double area = 0.0;
    for (const ChordZone& zone : list)
        area += (zone.box.xmax - zone.box.xmin) * (zone.box.ymax - zone.box.ymin);
    EXPECT_LT(area, 0.1 * 1000.0 * 1000.0) << "the joined zones stay along the diagonal";
    ChordZones joined;
    joined.zones = list;
    joined.least = chord_least(list);
    for (const ChordZone& zone : original) {
        const PaintPoint centre{0.5 * (zone.box.xmin + zone.box.xmax), 0.5 * (zone.box.ymin + zone.box.ymax)};
        EXPECT_LE(joined.share_at(centre), zone.share) << "every zone keeps its share or a finer one";
    }
}

}  // namespace
}  // namespace pavrix_svg_core
