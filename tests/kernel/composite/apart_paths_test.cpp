// The proofs that two path sets share no area, or that one lies inside the other: they hold only
// where the areas lie so by hand, and prove nothing where edges meet, even where they would.

#include "kernel/composite/apart_paths.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/kernel/composite/composite_test_support.h"

namespace pavrix_svg_core {
namespace {

using namespace composite_test;

// One pair of path sets and whether paths_certainly_apart must prove they share no area. False is
// expected both where the areas overlap and where they touch without overlapping, since only a
// proof counts.
struct ApartCase {
    const char* why;
    Paths64 a;
    Paths64 b;
    bool apart;
};

class Apart : public testing::TestWithParam<ApartCase> {};

// Each case runs in both argument orders, so the verdict must not depend on which set comes first.
TEST_P(Apart, ProvesOnlySeparateAreas) {
    const ApartCase& c = GetParam();
    EXPECT_EQ(paths_certainly_apart(c.a, c.b), c.apart) << c.why;
    EXPECT_EQ(paths_certainly_apart(c.b, c.a), c.apart) << c.why << " (swapped)";
}

// The L case has overlapping bounding boxes, so a box test alone cannot decide it. An empty set
// has no area and is apart from anything. The last pair are 64-gons 800 apart (4096 edge pairs),
// yet false is expected: too many pairs means no proof, not overlap.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Apart,
    testing::Values(
        ApartCase{"side by side with a gap", {rect(0, 0, 10, 10)}, {rect(20, 0, 30, 10)}, true},
        ApartCase{"boxes overlap, an L around a square",
                  {{{0, 0}, {30, 0}, {30, 5}, {5, 5}, {5, 30}, {0, 30}}},
                  {rect(10, 10, 20, 20)},
                  true},
        ApartCase{"inside the hole of a ring",
                  {rect(0, 0, 30, 30), reversed(rect(5, 5, 25, 25))},
                  {rect(10, 10, 20, 20)},
                  true},
        ApartCase{"one inside the other", {rect(0, 0, 30, 30)}, {rect(10, 10, 20, 20)}, false},
        ApartCase{"crossing edges", {rect(0, 0, 20, 20)}, {rect(10, 10, 30, 30)}, false},
        ApartCase{"the same square", {rect(0, 0, 10, 10)}, {rect(0, 0, 10, 10)}, false},
        ApartCase{"sharing an edge: apart, but not proven", {rect(0, 0, 10, 10)}, {rect(10, 0, 20, 10)}, false},
        ApartCase{"touching at a corner: not proven", {rect(0, 0, 10, 10)}, {rect(10, 10, 20, 20)}, false},
        ApartCase{"a ring of the other set inside the first's area",
                  {rect(0, 0, 30, 30)},
                  {rect(40, 0, 50, 10), rect(10, 10, 20, 20)},
                  false},
        ApartCase{"nothing has no area", {rect(0, 0, 10, 10)}, {}, true},
        ApartCase{"too many edge pairs to compare", {circle(0, 0, 100, 64)}, {circle(1000, 0, 100, 64)}, false}));

// One pair of path sets and whether paths_certainly_inside must prove every part of `inner` lies
// within the area of `outer`.
struct InsideCase {
    const char* why;
    Paths64 inner;
    Paths64 outer;
    bool inside;
};

class Inside : public testing::TestWithParam<InsideCase> {};

// Only one order is checked, because nesting is not symmetric; the second case shows that swapping
// a true pair gives false.
TEST_P(Inside, ProvesOnlyNestedAreas) {
    const InsideCase& c = GetParam();
    EXPECT_EQ(paths_certainly_inside(c.inner, c.outer), c.inside) << c.why;
}

// A hole in `outer` removes area, so a square inside the hole, or one surrounding it, is not
// inside. An empty `inner` counts as inside. Touching the outer edge from inside is not proven.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Inside,
    testing::Values(
        InsideCase{"a square well inside another", {rect(10, 10, 20, 20)}, {rect(0, 0, 30, 30)}, true},
        InsideCase{"the outer one is not inside the inner one", {rect(0, 0, 30, 30)}, {rect(10, 10, 20, 20)}, false},
        InsideCase{"a ring with its hole inside a square",
                   {rect(5, 5, 25, 25), reversed(rect(10, 10, 20, 20))},
                   {rect(0, 0, 30, 30)},
                   true},
        InsideCase{"inside the outer ring but in its hole",
                   {rect(12, 12, 18, 18)},
                   {rect(0, 0, 30, 30), reversed(rect(10, 10, 20, 20))},
                   false},
        InsideCase{"around the hole of the outer set",
                   {rect(5, 5, 25, 25)},
                   {rect(0, 0, 30, 30), reversed(rect(10, 10, 20, 20))},
                   false},
        InsideCase{
            "touching the outer edge from inside: not proven", {rect(0, 10, 20, 20)}, {rect(0, 0, 30, 30)}, false},
        InsideCase{"apart", {rect(40, 0, 50, 10)}, {rect(0, 0, 30, 30)}, false},
        InsideCase{"nothing lies inside anything", {}, {rect(0, 0, 30, 30)}, true}));

}  // namespace
}  // namespace pavrix_svg_core
