// Narrow wedges and near contacts between two paints' raw regions, found from what prints.

#include "kernel/composite/paint_crossings.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(PaintWedges, SliverBetweenTwoChordingsCutAcrossIsNoTip) {
    // One arc as a single chord (the first paint) and as two (the second): the sliver between them is cut
    // across at x = 750000 by a tile, closing it with a side shorter than `base`. That end lies on no raw
    // edge of the first paint and is no tip; a real crossing of the same two paints still is.
    const Path64 chord{Point64(0, 0), Point64(0, -1000000), Point64(1000000, -1000000), Point64(1000000, 0)};
    const Path64 chords{Point64(0, 0), Point64(0, -1000000), Point64(1000000, -1000000), Point64(1000000, 0),
                        Point64(500000, 2000)};
    const std::vector<ReplayRegion> raw{region(chord), region(chords)};
    const Paths64 cut{{Point64(0, 0), Point64(750000, 0), Point64(750000, 1000), Point64(500000, 2000)}};
    const Paths64* outputs[] = {&cut};
    EXPECT_TRUE(find_paint_wedges(raw, outputs, 5000.0).empty());
    const std::vector<ReplayRegion> crossing{region(square(0, 0, 0)), region(square(10, 2e5, 9.5e5))};
    const Paths64 coverage =
        Clipper2Lib::Union(Paths64{crossing[0].paths[0], crossing[1].paths[0]}, Clipper2Lib::FillRule::NonZero);
    const Paths64* crossing_outputs[] = {&coverage};
    EXPECT_FALSE(find_paint_wedges(crossing, crossing_outputs, 5000.0).empty());
}

TEST(PaintWedges, NearContactsWithoutCrossing) {
    const std::vector<ReplayRegion> raw{region(square(0, 0, 0)), region(square(0, 0, 1e6 + 30)),
                                        region(square(0, 3e6, 0))};
    using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
    const auto pairs = [&](double distance) {
        Pairs out;
        for (const PaintContact& contact : near_paint_contact_edges(raw, distance))
            out.emplace_back(contact.first, contact.second);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };
    EXPECT_EQ(pairs(40.0), (Pairs{{0, 1}})) << "a gap of 30 within 40; the third far off";
    EXPECT_EQ(pairs(20.0), Pairs{}) << "the same gap beyond 20";
}

// A circle of radius `r` about (cx, cy) as `n` chords.
Path64 circle(double cx, double cy, double r, int n) {
    Path64 path;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        path.push_back(Point64(std::llround(cx + r * std::cos(a)), std::llround(cy + r * std::sin(a))));
    }
    return path;
}

TEST(PaintWedges, ContactsAreBoxedWhereTheEdgesComeNear) {
    // A small square 30 above the middle of a long side: the contact is boxed around the small square's
    // lower side, not along the whole long side.
    Path64 small{Point64(4e5, 1e6 + 30), Point64(4.1e5, 1e6 + 30), Point64(4.1e5, 1e6 + 1e4), Point64(4e5, 1e6 + 1e4)};
    const std::vector<ReplayRegion> raw{region(square(0, 0, 0)), region(small)};
    const std::vector<PaintContact> contacts = near_paint_contact_edges(raw, 40.0);
    ASSERT_FALSE(contacts.empty());
    for (const PaintContact& contact : contacts) {
        EXPECT_GE(contact.box.xmin, 4e5 - 2 * 40 - 1);  // within 40 of the corner, then grown by 40
        EXPECT_LE(contact.box.xmax, 4.1e5 + 2 * 40 + 1);
    }
}

struct AlongsideCase {
    const char* why;
    std::vector<ReplayRegion> raw;
    bool alongside;
};

TEST(PaintWedges, EdgesRunningAlongsideAreNoCrossing) {
    const AlongsideCase cases[] = {
        {"one circle's chords beside another's, 20 apart all around",
         {region(circle(0, 0, 1e6, 200)), region(circle(0, 0, 1e6 + 20, 200))},
         true},
        {"a circle touching a line: near within a chord or two only",
         {region(circle(0, 0, 1e6, 200)), region(square(0, -2e6, 1e6 + 20))},
         false},
        {"two squares' sides 30 apart: one edge each, a contact, not a stretch of chords",
         {region(square(0, 0, 0)), region(square(0, 0, 1e6 + 30))},
         false},
    };
    for (const AlongsideCase& c : cases)
        EXPECT_EQ(!alongside_stretches(near_paint_contact_edges(c.raw, 40.0)).empty(), c.alongside) << c.why;
}

}  // namespace
}  // namespace pavrix_svg_core
