// Rings that touch nothing: the sweep's verdict and nesting against brute force, and the union
// and the booleans it gives against Clipper2's on random ring sets.

#include "kernel/topology/disjoint_rings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kernel/exact/face_arithmetic.h"
#include "kernel/topology/face_nesting.h"
#include "tests/kernel/topology/ring_set_support.h"

namespace {

using namespace pavrix_svg_core;
using Clipper2Lib::FillRule;
using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;
using Clipper2Lib::Point64;

// Parent index of a ring that no other ring encloses, as disjoint_ring_parents reports it; the
// expected parent lists below use it for top-level rings.
constexpr std::size_t none = kNoParentRing;

// Corners run right, up, left from (x0, y0), so the default order has positive signed area with y
// up; reversing gives the same square with the opposite winding, which lets cases mix directions
// without changing the nesting.
Path64 square(std::int64_t x0, std::int64_t y0, std::int64_t size, bool counter_clockwise = true) {
    Path64 ring{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (!counter_clockwise) {
        std::reverse(ring.begin(), ring.end());
    }
    return ring;
}

// One table case: `parents` holds the expected parent index of each ring in input order, or
// nullopt when disjoint_ring_parents must decline because rings touch, cross, fold back or have
// too few points.
struct ParentCase {
    std::string name;
    Paths64 rings;
    std::optional<std::vector<std::size_t>> parents;
};

class DisjointRingParents : public ::testing::TestWithParam<ParentCase> {};

// Comparing the optionals checks the verdict and, when the rings are accepted, every parent index
// at once.
TEST_P(DisjointRingParents, VerdictAndNesting) {
    EXPECT_EQ(disjoint_ring_parents(GetParam().rings), GetParam().parents);
}

using Parents = std::vector<std::size_t>;

// In the first case the middle ring comes first and the innermost is clockwise, so the expected
// {1, none, 0} shows nesting depends neither on input order nor on direction. The last case
// accepts a vertex the line runs straight through, unlike a ring doubling back along its own edge.
// The name generator returns each case's name, so names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisjointRingParents,
    ::testing::Values(
        ParentCase{
            "nested_in_any_order", {square(2, 2, 6), square(0, 0, 10), square(4, 4, 2, false)}, Parents{1, none, 0}},
        ParentCase{"side_by_side_and_one_inside",
                   {square(0, 0, 10), square(20, 0, 10), square(22, 2, 3)},
                   Parents{none, none, 1}},
        // The inner ring's lowest point shares a row with edges of both rings beside it.
        ParentCase{"lowest_point_on_a_shared_row",
                   {square(0, 0, 30), Path64{{10, 5}, {12, 8}, {8, 8}}, square(20, 5, 3), square(2, 5, 3)},
                   Parents{none, 0, 0, 0}},
        // A ring beside an inner ring, both inside the outer: the nearest edge on the left is the
        // inner ring's right side, run upward, so the ring is its sibling.
        ParentCase{"beside_a_sibling",
                   {square(0, 0, 30), square(2, 2, 5), Path64{{10, 3}, {12, 6}, {9, 6}}},
                   Parents{none, 0, 0}},
        ParentCase{"touching_at_a_corner", {square(0, 0, 10), square(10, 10, 10)}, std::nullopt},
        ParentCase{"inner_touching_the_outer_edge", {square(0, 0, 10), Path64{{0, 5}, {5, 4}, {5, 6}}}, std::nullopt},
        ParentCase{"sharing_an_edge", {square(0, 0, 10), square(10, 0, 10)}, std::nullopt},
        ParentCase{"crossing", {square(0, 0, 10), square(5, 5, 10)}, std::nullopt},
        ParentCase{"vertex_inside_a_row_edge", {square(0, 0, 10), Path64{{5, 10}, {8, 20}, {2, 20}}}, std::nullopt},
        ParentCase{"self_crossing_bow_tie", {Path64{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, std::nullopt},
        ParentCase{"folding_back_on_itself", {Path64{{0, 0}, {10, 0}, {5, 0}, {5, 5}}}, std::nullopt},
        ParentCase{"two_points", {Path64{{0, 0}, {10, 0}}}, std::nullopt},
        ParentCase{"straight_through_vertex_is_fine", {Path64{{0, 0}, {5, 0}, {10, 0}, {10, 10}}}, Parents{none}}),
    [](const auto& info) { return info.param.name; });

// Brute force: any two edges meeting other than consecutive ones at their shared vertex.
bool rings_touch(const Paths64& rings) {
    // Each edge keeps its ring and position, so edges that share a vertex within one ring can be
    // told apart from all other pairs.
    struct Edge {
        Point64 a, b;
        std::size_t ring, index;
    };
    std::vector<Edge> edges;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        for (std::size_t i = 0; i < rings[r].size(); ++i) {
            // The modulo closes the ring: the last edge runs from the final point back to the
            // first.
            edges.push_back({rings[r][i], rings[r][(i + 1) % rings[r].size()], r, i});
        }
    }
    // True when p lies on the closed segment ab: collinear with it and inside its bounding box, so
    // endpoints count.
    auto on = [](const Point64& p, const Point64& a, const Point64& b) {
        return face_orientation(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
               std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
    };
    for (std::size_t i = 0; i < edges.size(); ++i) {
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            const Edge& e = edges[i];
            const Edge& f = edges[j];
            const std::size_t n = rings[e.ring].size();
            // Adjacent indices modulo the ring size. In a two-point ring both edges are
            // consecutive to each other, and the fold test below then rejects it.
            const bool consecutive = e.ring == f.ring && ((e.index + 1) % n == f.index || (f.index + 1) % n == e.index);
            if (consecutive) {
                // Meeting beyond the shared vertex means folding back along it.
                const Point64 shared = e.b == f.a ? e.b : e.a;
                const Point64 p = e.a == shared ? e.b : e.a;
                const Point64 q = f.a == shared ? f.b : f.a;
                // Collinear with a positive dot product means both far ends lie on the same side
                // of the shared vertex, so the edges overlap. In folding_back_on_itself, edges
                // (0,0)-(10,0) and (10,0)-(5,0) share (10,0) with directions (-10,0) and (-5,0),
                // dot 50, so the ring touches itself. A straight-through vertex (5,0) between
                // (0,0) and (10,0) gives -25 and passes.
                if (face_orientation(shared, p, q) == 0 &&
                    (p.x - shared.x) * (q.x - shared.x) + (p.y - shared.y) * (q.y - shared.y) > 0) {
                    return true;
                }
                // Consecutive edges that don't fold back meet only at their shared vertex, which
                // is allowed, so the general test below is skipped for them.
                continue;
            }
            const int o1 = face_orientation(e.a, e.b, f.a);
            const int o2 = face_orientation(e.a, e.b, f.b);
            const int o3 = face_orientation(f.a, f.b, e.a);
            const int o4 = face_orientation(f.a, f.b, e.b);
            // A proper crossing needs each segment's ends strictly on opposite sides of the other.
            // Any endpoint lying on the other segment also counts as touching, including a vertex
            // shared by non-consecutive edges, such as (10,10) in touching_at_a_corner.
            if ((o1 * o2 < 0 && o3 * o4 < 0) || on(f.a, e.a, e.b) || on(f.b, e.a, e.b) || on(e.a, f.a, f.b) ||
                on(e.b, f.a, f.b)) {
                return true;
            }
        }
    }
    return false;
}

// Brute force: the ring of least area containing the ring's first point.
std::vector<std::size_t> brute_force_parents(const Paths64& rings) {
    // Every ring starts top-level. For each ring c, every other ring d for which
    // compare_ring_winding of c's first point against d is positive is a candidate, and the one
    // with the least doubled area, compared in 192 bits, wins. Disjoint rings that contain one
    // another form a chain, so the smallest container is the nearest. The work is quadratic in the
    // ring count, which stays near 40 here.
    std::vector<std::size_t> parents(rings.size(), none);
    for (std::size_t c = 0; c < rings.size(); ++c) {
        for (std::size_t d = 0; d < rings.size(); ++d) {
            if (d == c || compare_ring_winding(rings[c][0], rings[d]) <= 0) {
                continue;
            }
            if (parents[c] == none ||
                compare_192(doubled_area_192(rings[d]), doubled_area_192(rings[parents[c]])) < 0) {
                parents[c] = d;
            }
        }
    }
    return parents;
}

// Rings around random centres, each inside its parent's clear disc or beside its siblings; on a
// coarse grid (`fine` false) rounding makes many touch or cross.
Paths64 random_rings(std::mt19937_64& random, bool fine) {
    // A clear disc: the centre and radius inside which later child rings are placed.
    struct Disc {
        double x, y, r;
    };
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Radius of the root disc. On the fine grid it is 1e6, and rounding corners to integers moves
    // them by at most half a unit. On the coarse grid it is 40, where deep rings are only a few
    // units across and that half unit often makes neighbours touch.
    const double scale = fine ? 1e6 : 40.0;
    std::vector<Disc> discs{{0.0, 0.0, scale}};
    // Indices of discs still to be filled, taken from the back, so the tree grows depth first;
    // disc 0 itself gets no ring.
    std::vector<std::size_t> open{0};
    Paths64 rings;
    // The count is checked once per parent, so up to three rings can follow a check at 39, giving
    // at most 42.
    while (!open.empty() && rings.size() < 40) {
        const Disc parent = discs[open.back()];
        open.pop_back();
        // unit stays below 1, so this gives one to three children.
        const int children = 1 + static_cast<int>(unit(random) * 3);
        for (int k = 0; k < children; ++k) {
            // An only child is centred, with 0.5 to 0.9 of the parent radius. Several children get
            // 0.3 each, centred 0.55 out at equal angles. With three, the centres are 0.55·√3 ≈
            // 0.95 radii apart, more than the 0.6 their radii need, and each reaches 0.85 of the
            // parent radius, so siblings and parent stay apart before rounding.
            const double r = parent.r * (children == 1 ? 0.5 + 0.4 * unit(random) : 0.3);
            const double angle = 2.0 * std::numbers::pi * k / children;
            const double offset = children == 1 ? 0.0 : parent.r * 0.55;
            const Disc disc{parent.x + offset * std::cos(angle), parent.y + offset * std::sin(angle), r};
            // 3 to 12 corners, placed from a random starting turn.
            const int corners = 3 + static_cast<int>(unit(random) * 10);
            const double turn = unit(random) * 2.0 * std::numbers::pi;
            Path64 ring;
            for (int c = 0; c < corners; ++c) {
                const double a = turn + 2.0 * std::numbers::pi * c / corners;
                ring.emplace_back(std::llround(disc.x + disc.r * std::cos(a)),
                                  std::llround(disc.y + disc.r * std::sin(a)));
            }
            // Half the rings are reversed, so both windings are exercised.
            if (unit(random) < 0.5) {
                std::reverse(ring.begin(), ring.end());
            }
            rings.push_back(std::move(ring));
            // A polygon inscribed in a circle of radius r contains only the concentric disc of
            // radius r·cos(π/n), e.g. 0.5r for a triangle. Children are kept inside that, shrunk
            // by a further 2% to leave room for rounding.
            discs.push_back({disc.x, disc.y, disc.r * std::cos(std::numbers::pi / corners) * 0.98});
            // Only discs above the grid's size threshold take children, which ends the growth once
            // radii shrink.
            if (disc.r > (fine ? 10.0 : 1.0)) {
                open.push_back(discs.size() - 1);
            }
        }
    }
    return rings;
}

class RandomDisjointRings : public ::testing::TestWithParam<int> {};

TEST_P(RandomDisjointRings, VerdictNestingAndUnionAgree) {
    // The seed is the parameter, so a failing seed can be rerun; even seeds use the fine grid and
    // odd seeds the coarse one.
    std::mt19937_64 random(static_cast<std::uint64_t>(GetParam()));
    const bool fine = GetParam() % 2 == 0;
    const Paths64 rings = random_rings(random, fine);
    const std::optional<std::vector<std::size_t>> parents = disjoint_ring_parents(rings);
    const bool touch = rings_touch(rings);
    // The sweep must decline exactly when the brute force finds touching edges; declined sets have
    // nothing more to check.
    ASSERT_EQ(parents.has_value(), !touch) << "seed " << GetParam();
    if (!parents) {
        return;
    }
    EXPECT_EQ(*parents, brute_force_parents(rings));
    // For each fill rule, the union built from the nesting must equal Clipper2's union up to ring
    // start and ring order. The parents it reports for its output rings must match the output's
    // own brute-force nesting.
    for (const FillRule rule : {FillRule::EvenOdd, FillRule::NonZero, FillRule::Positive}) {
        Clipper2Lib::Clipper64 clipper;
        clipper.AddSubject(rings);
        Paths64 expected;
        ASSERT_TRUE(clipper.Execute(Clipper2Lib::ClipType::Union, rule, expected));
        std::vector<std::size_t> kept_parents;
        const Paths64 united = union_disjoint_rings(rings, *parents, rule, &kept_parents);
        EXPECT_EQ(normalized(united), normalized(expected)) << "rule " << static_cast<int>(rule);
        EXPECT_EQ(kept_parents, brute_force_parents(united));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomDisjointRings, ::testing::Range(0, 300));

// The same ring sets split at random between subject and clip, some rings in both: union,
// difference and intersection from the nesting against Clipper2's sweep, and no answer where
// rings touch or cross, so that the sweep stays in charge there.
class RandomDisjointBooleans : public ::testing::TestWithParam<int> {};

TEST_P(RandomDisjointBooleans, AgreeWithClipperOrDecline) {
    // Offset by 1000, so this suite draws other ring sets than the previous suite for the same
    // parameter.
    std::mt19937_64 random(static_cast<std::uint64_t>(GetParam()) + 1000);
    const bool fine = GetParam() % 2 == 0;
    const Paths64 rings = random_rings(random, fine);
    // Picks 0 to 2 put a ring in the subject only, 3 and 4 in the clip only, and 5 in both, so
    // about one ring in six appears in both operands.
    std::uniform_int_distribution<int> side(0, 5);
    Paths64 subject;
    Paths64 clip;
    for (const Path64& ring : rings) {
        const int pick = side(random);
        (pick < 3 ? subject : clip).push_back(ring);
        if (pick == 5) {
            subject.push_back(ring);  // one ring in both operands: copies stand once
        }
    }
    // Touching is judged on the distinct rings, so a ring copied into both operands does not count
    // as touching itself. The same verdict is expected for every clip type and fill rule.
    const bool touch = rings_touch(rings);
    for (const auto type :
         {Clipper2Lib::ClipType::Union, Clipper2Lib::ClipType::Difference, Clipper2Lib::ClipType::Intersection}) {
        for (const FillRule rule : {FillRule::EvenOdd, FillRule::NonZero, FillRule::Positive}) {
            const std::optional<Paths64> nested = boolean_if_disjoint(type, rule, subject, &clip);
            ASSERT_EQ(nested.has_value(), !touch) << "seed " << GetParam();
            if (!nested) {
                continue;
            }
            Clipper2Lib::Clipper64 clipper;
            clipper.AddSubject(subject);
            clipper.AddClip(clip);
            Paths64 expected;
            ASSERT_TRUE(clipper.Execute(type, rule, expected));
            EXPECT_EQ(normalized(*nested), normalized(expected))
                << "seed " << GetParam() << ", type " << static_cast<int>(type) << ", rule " << static_cast<int>(rule);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomDisjointBooleans, ::testing::Range(0, 200));

// Copies of a ring, either way round and started anywhere, stand once with their windings.
TEST(UnionIfDisjoint, CopiesOfOneRingMatchClipper) {
    for (const FillRule rule : {FillRule::EvenOdd, FillRule::NonZero, FillRule::Positive}) {
        for (int reversed_copies = 0; reversed_copies <= 3; ++reversed_copies) {
            // 400 nested squares of half-size 1 to 400, clockwise whenever s is a multiple of 3,
            // plus three copies each of squares of half-size 1000 and 200. The latter also
            // coincides with ring s = 200. The first `reversed_copies` big copies run clockwise,
            // and the half-size-200 copies alternate direction.
            Paths64 rings;
            for (std::int64_t s = 1; s <= 400; ++s) {  // nested deep enough to be worth the proof
                rings.push_back(square(-s, -s, 2 * s, s % 3 != 0));
            }
            for (int copy = 0; copy < 3; ++copy) {
                Path64 ring = square(-1000, -1000, 2000, copy >= reversed_copies);
                // Rotating by `copy` starts each big copy at a different corner, so equal copies
                // can't be matched by their first point.
                std::rotate(ring.begin(), ring.begin() + copy, ring.end());
                rings.push_back(ring);
                rings.push_back(square(-200, -200, 400, copy % 2 == 0));
            }
            Clipper2Lib::Clipper64 clipper;
            clipper.AddSubject(rings);
            Paths64 expected;
            ASSERT_TRUE(clipper.Execute(Clipper2Lib::ClipType::Union, rule, expected));
            const std::optional<Paths64> united = union_if_disjoint(rings, rule);
            // Identical copies share every edge yet must not count as touching, so the set is
            // expected to be accepted.
            ASSERT_TRUE(united.has_value());
            EXPECT_EQ(normalized(*united), normalized(expected))
                << "rule " << static_cast<int>(rule) << ", reversed " << reversed_copies;
        }
    }
}

TEST(DisjointRingParents, HundredThousandNestedSquaresDoNotRecurse) {
    Paths64 rings;
    // Concentric squares whose direction alternates: ring 0, the smallest, has ring 1 as parent,
    // and the last, largest ring has none, so the nesting chain is 100000 deep.
    for (std::int64_t s = 1; s <= 100000; ++s) {
        rings.push_back(square(-s, -s, 2 * s, s % 2 == 0));
    }
    const auto parents = disjoint_ring_parents(rings);
    ASSERT_TRUE(parents.has_value());
    EXPECT_EQ((*parents)[0], 1u);
    EXPECT_EQ(parents->back(), none);
    const Paths64 united = union_disjoint_rings(rings, *parents, FillRule::NonZero);
    EXPECT_EQ(united.size(), rings.size());  // alternating directions: every ring bounds a change
}

}  // namespace
