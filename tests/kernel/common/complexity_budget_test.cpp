/*
 * Tests the complexity budget that caps kernel work. It covers per-counter charges and room
 * checks, merging budgets, checked size arithmetic, and the Clipper2 wrappers that charge input
 * size, output size and predicted sweep work before a boolean runs. Sweep tests build polygons
 * whose scanbeam counts are known by hand and compare predicted or excess work with those counts
 * and with Clipper2's own output. Refusals throw ComplexityLimitError with a reason string and, as
 * checked here, leave the counters as they were. Worker budgets share one sweep tally through a
 * WorkerBudgetLink.
 */
#include "kernel/common/complexity_budget.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/kernel/common/crossing_test_support.h"

namespace pavrix_svg_core {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A counter's cap, read from kBudgetCaps at the counter's enum value.
std::uint64_t cap_of(BudgetCounter counter) {
    return kBudgetCaps[static_cast<unsigned>(counter)];
}

// Runs the action and returns the reason of the ComplexityLimitError it throws, or an empty string
// if it returns normally; other exceptions pass through.
std::string limit_reason(auto&& action) {
    try {
        action();
    } catch (const ComplexityLimitError& error) {
        return error.what();
    }
    return "";
}

// A counter preset to start and then charged n; fits says whether start + n stays within the cap
// without wrapping.
struct ChargeCase {
    const char* why;
    BudgetCounter counter;
    std::uint64_t start;
    std::uint64_t n;
    bool fits;
};

class Charge : public ::testing::TestWithParam<ChargeCase> {};

// The room check and the charge run on the same start: the check must refuse exactly when the
// charge does, and a refused charge leaves the counter at start.
TEST_P(Charge, ChargesUpToTheCapAndKeepsTheValueOnOverflow) {
    const auto& c = GetParam();
    ComplexityBudget budget;
    budget_counter(budget, c.counter) = c.start;
    EXPECT_EQ(limit_reason([&] { require_budget_room(budget, c.counter, c.n); }), c.fits ? "" : "counter_overflow");
    EXPECT_EQ(budget_counter(budget, c.counter), c.start) << "room checks charge nothing";
    EXPECT_EQ(limit_reason([&] { charge_budget(budget, c.counter, c.n); }), c.fits ? "" : "counter_overflow");
    EXPECT_EQ(budget_counter(budget, c.counter), c.fits ? c.start + c.n : c.start) << c.why;
}

// Boundaries: a full cap charged from zero fits and one past it does not; 5 + (2^64 - 1) wraps to
// 4 yet must be refused; a zero charge at the cap fits; sweep_work is held to
// kDocumentSweepWorkCap.
INSTANTIATE_TEST_SUITE_P(
    Cases, Charge,
    ::testing::Values(
        ChargeCase{"exactly the cap", BudgetCounter::lowered_points, 0, cap_of(BudgetCounter::lowered_points), true},
        ChargeCase{"one past the cap", BudgetCounter::lowered_rings, cap_of(BudgetCounter::lowered_rings), 1, false},
        ChargeCase{"sum wraps past 2^64", BudgetCounter::bounds_index_visits, 5, kMax, false},
        ChargeCase{"zero at the cap", BudgetCounter::simplification_steps, cap_of(BudgetCounter::simplification_steps),
                   0, true},
        ChargeCase{"last counter is its own", BudgetCounter::sweep_work, 0, 1, true},
        ChargeCase{"sweep work past its cap", BudgetCounter::sweep_work, kDocumentSweepWorkCap, 1, false}));

// Charging counter i with i + 1 gives each field a distinct value, so a field wired to the wrong
// counter shows; the values imply lowered_points is counter 0 and clipper_output_paths to
// sweep_work are counters 5 to 8.
TEST(ComplexityBudget, CountersMapToTheirOwnFields) {
    ComplexityBudget budget;
    for (unsigned i = 0; i < kBudgetCounterCount; ++i)
        charge_budget(budget, static_cast<BudgetCounter>(i), i + 1);
    EXPECT_EQ(budget.lowered_points, 1u);
    EXPECT_EQ(budget.clipper_output_paths, 6u);
    EXPECT_EQ(budget.bounds_index_visits, 7u);
    EXPECT_EQ(budget.simplification_steps, 8u);
    EXPECT_EQ(budget.sweep_work, 9u);
}

// Every counter of other holds 10 and clipper_output_points starts at its cap, so the merge adds
// 10 to the counters before it, throws there, and leaves later counters such as
// clipper_output_paths at 0.
TEST(ComplexityBudget, MergeAddsInCounterOrderUntilTheFirstOverflow) {
    ComplexityBudget budget, other;
    for (unsigned i = 0; i < kBudgetCounterCount; ++i)
        budget_counter(other, static_cast<BudgetCounter>(i)) = 10;
    budget.clipper_output_points = cap_of(BudgetCounter::clipper_output_points);  // counter 4 overflows
    EXPECT_EQ(limit_reason([&] { merge_budget(budget, other); }), "counter_overflow");
    EXPECT_EQ(budget.lowered_points, 10u);
    EXPECT_EQ(budget.exported_coordinates, 10u);
    EXPECT_EQ(budget.clipper_output_points, cap_of(BudgetCounter::clipper_output_points));
    EXPECT_EQ(budget.clipper_output_paths, 0u);
}

// (kMax - 1) + 1 is exactly kMax and fits; 2^32 * 2^32 = 2^64 is one past the range; zero times
// kMax does not overflow.
TEST(ComplexityBudget, CheckedSizesNameTheirOverflow) {
    EXPECT_EQ(checked_size_sum(kMax - 1, 1), kMax);
    EXPECT_EQ(limit_reason([] { checked_size_sum(kMax, 1); }), "size_sum_overflow");
    EXPECT_EQ(checked_size_product(0, kMax), 0u);
    EXPECT_EQ(limit_reason([] { checked_size_product(std::uint64_t{1} << 32, std::uint64_t{1} << 32); }),
              "size_product_overflow");
}

// Two squares of 4 points count 8 input points and the empty second clip ring adds none; their
// union is one ring of area 100 + 100 - 25 = 175.
TEST(ComplexityBudget, ClipperChargesCountPointsAndPaths) {
    const Clipper2Lib::Paths64 square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    const Clipper2Lib::Paths64 shifted{{{5, 5}, {15, 5}, {15, 15}, {5, 15}}, {}};
    ComplexityBudget budget;
    charge_clipper_input(budget, square, &shifted);
    EXPECT_EQ(budget.clipper_input_points, 8u);
    const Clipper2Lib::Paths64 united =
        clipper_boolean(budget, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero, square, &shifted);
    charge_clipper_output(budget, united);
    ASSERT_EQ(united.size(), 1u);
    EXPECT_EQ(budget.clipper_output_paths, 1u);
    EXPECT_EQ(budget.clipper_output_points, united[0].size());
    EXPECT_EQ(std::abs(Clipper2Lib::Area(united[0])), 175.0);
}

// A ring around a circle of `points` vertices; every second one `spike` further out.
Clipper2Lib::Paths64 spiked_ring(int points, double spike) {
    // Vertices are rounded to integers with llround; with 100000 points on a radius of 1e6,
    // neighbours lie about 63 units apart.
    Clipper2Lib::Path64 ring;
    for (int i = 0; i < points; ++i) {
        const double angle = 2.0 * 3.141592653589793 * i / points;
        const double radius = 1e6 + (i % 2) * spike;
        ring.push_back({std::llround(radius * std::cos(angle)), std::llround(radius * std::sin(angle))});
    }
    return {ring};
}

TEST(ComplexityBudget, SweepWorkCountsTheScanbeamsEachEdgeSpans) {
    // Scanbeams at y = 0, 10, 20, 30: three short sides span one each, the long one three.
    const Clipper2Lib::Paths64 fan{{{0, 0}, {0, 10}, {0, 20}, {0, 30}, {10, 0}}};
    EXPECT_EQ(predicted_sweep_work(fan), 6u);
    // The clip's points are scanbeams of the subject too (adding y = 5 and 15).
    const Clipper2Lib::Paths64 between{{{0, 5}, {1, 5}, {1, 15}}};
    // With levels at 0, 5, 10, 15, 20 and 30, the fan's three non-horizontal sides of the line x =
    // 0 span 2, 2 and 1 beams and its long side 5, while the clip's two sloped sides span 2 each:
    // 10 + 4 = 14.
    EXPECT_EQ(predicted_sweep_work(fan, &between), 14u);
    // Never below the point count.
    const Clipper2Lib::Paths64 flat{{{0, 0}, {10, 0}, {20, 0}}};
    // Every edge is horizontal and spans no beam, so the work is floored at the 3 points.
    EXPECT_EQ(predicted_sweep_work(flat), 3u);
}

// N nested squares of half-sides 1 to N: 2N scanbeams, and the two upright sides of square s span
// 2s - 1 each, 2N^2 in all, over 4N points.
Clipper2Lib::Paths64 nested_squares(int n) {
    // Every square shares the origin as centre, so square s adds exactly the two levels -s and s.
    Clipper2Lib::Paths64 squares;
    for (int s = 1; s <= n; ++s)
        squares.push_back({{-s, -s}, {s, -s}, {s, s}, {-s, s}});
    return squares;
}

// Excess is predicted work beyond 32 a point: N squares have 4N points, an allowance of 128N
// against 2N^2 work, so excess stays 0 up to N = 64. For 100 squares 20000 - 12800 = 7200, and the
// boolean charges exactly that to sweep_work.
TEST(ComplexityBudget, SweepsChargeTheirWorkBeyondTheirShareAPoint) {
    struct {
        const char* why;
        Clipper2Lib::Paths64 paths;
        std::uint64_t excess;
    } const cases[] = {
        {"a square", nested_squares(1), 0},
        {"64 nested squares: 2 * 64^2 is 32 a point", nested_squares(64), 0},
        {"100 nested squares", nested_squares(100), 2 * 100 * 100 - 32 * 400},
        {"300 nested squares", nested_squares(300), 2 * 300 * 300 - 32 * 1200},
        {"a large ring", spiked_ring(100000, 0.0), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(excess_sweep_work(c.paths), c.excess) << c.why;
        ComplexityBudget budget;
        clipper_boolean(budget, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::EvenOdd, c.paths);
        EXPECT_EQ(budget.sweep_work, c.excess) << c.why;
    }
}

// Rings rotated to start at their least point, in order: polygons equal up to ring start and order.
Clipper2Lib::Paths64 normalized(Clipper2Lib::Paths64 rings) {
    // Rotating each ring to its least point, x before y, lets rings that differ only in where they
    // start compare equal.
    for (Clipper2Lib::Path64& ring : rings) {
        const auto least = std::min_element(ring.begin(), ring.end(), [](const auto& p, const auto& q) {
            return std::tie(p.x, p.y) < std::tie(q.x, q.y);
        });
        std::rotate(ring.begin(), least, ring.end());
    }
    // Sorting the rotated rings by their points makes the comparison ignore ring order as well.
    std::sort(rings.begin(), rings.end(), [](const Clipper2Lib::Path64& a, const Clipper2Lib::Path64& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
            return std::tie(p.x, p.y) < std::tie(q.x, q.y);
        });
    });
    return rings;
}

// The largest distance from a vertex of `from` to the edges of `to`.
double farthest_vertex(const Clipper2Lib::Paths64& from, const Clipper2Lib::Paths64& to) {
    double worst = 0.0;
    for (const Clipper2Lib::Path64& ring : from) {
        for (const Clipper2Lib::Point64& q : ring) {
            double best = std::numeric_limits<double>::infinity();
            for (const Clipper2Lib::Path64& other : to) {
                // Each ring is treated as closed: the last edge wraps from the final vertex back
                // to the first.
                for (std::size_t i = 0; i < other.size(); ++i) {
                    const Clipper2Lib::Point64& u = other[i];
                    const Clipper2Lib::Point64& v = other[(i + 1) % other.size()];
                    const double dx = static_cast<double>(v.x - u.x), dy = static_cast<double>(v.y - u.y);
                    const double px = static_cast<double>(q.x - u.x), py = static_cast<double>(q.y - u.y);
                    // t is q's projection onto the edge, clamped to [0, 1] so the nearest point
                    // stays on the segment.
                    const double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                    best = std::min(best, std::hypot(px - t * dx, py - t * dy));
                }
            }
            worst = std::max(worst, best);
        }
    }
    return worst;
}

TEST(ComplexityBudget, WideBandsAreSweptAcrossTheirLengthToTheSameRegion) {
    // Overlapping quads along a wavy row (a stroked squiggle's pieces), wide or tall, with holes, under
    // every fill rule and with a clip operand: the result is Clipper2's own (up to how it rounds crossings),
    // its sweep charged as the cheaper axis costs.
    using Clipper2Lib::ClipType;
    using Clipper2Lib::FillRule;
    enum class Clip { none, squares, bar };
    struct {
        const char* why;
        bool tall;
        FillRule rule;
        ClipType type;
        Clip clip;
    } const cases[] = {
        {"a wide row, non-zero", false, FillRule::NonZero, ClipType::Union, Clip::none},
        {"a wide row, positive", false, FillRule::Positive, ClipType::Union, Clip::none},
        {"a wide row, negative, reversed pieces", false, FillRule::Negative, ClipType::Union, Clip::none},
        {"a tall row, even-odd", true, FillRule::EvenOdd, ClipType::Union, Clip::none},
        {"a wide row less a row of squares", false, FillRule::NonZero, ClipType::Difference, Clip::squares},
        {"a wide row met by a bar along it", false, FillRule::NonZero, ClipType::Intersection, Clip::bar},
    };
    for (const auto& c : cases) {
        Clipper2Lib::Paths64 pieces;
        // 600 quads, each 10 wide and 80 tall, march along x from 0 to 6000 with centres at 300
        // sin(0.7 k); consecutive quads share their upright edge.
        for (std::int64_t k = 0; k < 600; ++k) {
            const auto y = [](std::int64_t i) {
                return static_cast<std::int64_t>(std::lround(300 * std::sin(0.7 * i)));
            };
            Clipper2Lib::Path64 quad{
                {10 * k, y(k) - 40}, {10 * k + 10, y(k + 1) - 40}, {10 * k + 10, y(k + 1) + 40}, {10 * k, y(k) + 40}};
            // Reversed winding gives each quad a winding count of the other sign, which the
            // Negative rule keeps.
            if (c.rule == FillRule::Negative)
                std::reverse(quad.begin(), quad.end());
            // Swapping x and y turns the wide row into a tall one.
            if (c.tall) {
                for (auto& point : quad)
                    point = {point.y, point.x};
            }
            pieces.push_back(quad);
        }
        const auto square = [](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
            return Clipper2Lib::Path64{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        };
        Clipper2Lib::Paths64 clip;
        // The clip is 120 squares 20 wide, one every 50 units along the row, or one bar from y =
        // -100 to 100 over the row's whole length.
        if (c.clip == Clip::squares) {
            for (std::int64_t x = 0; x < 6000; x += 50)
                clip.push_back(square(x, -20, x + 20, 20));
        } else if (c.clip == Clip::bar) {
            clip.push_back(square(-10, -100, 6010, 100));
        }
        const Clipper2Lib::Paths64* operand = c.clip == Clip::none ? nullptr : &clip;
        // Excess work of sweeping the pieces as given: positive for each wide row and zero for the
        // tall one.
        const std::uint64_t plain_excess = excess_sweep_work(pieces, operand);
        EXPECT_EQ(plain_excess > 0, !c.tall) << c.why;  // a tall row already sweeps across its length
        // Clipper2 run directly on the same operands gives the region the wrapper must reproduce.
        Clipper2Lib::Clipper64 engine;
        engine.AddSubject(pieces);
        if (operand != nullptr)
            engine.AddClip(clip);
        Clipper2Lib::Paths64 expected;
        engine.Execute(c.type, c.rule, expected);
        ComplexityBudget budget;
        const Clipper2Lib::Paths64 result = clipper_boolean(budget, c.type, c.rule, pieces, operand);
        if (operand == nullptr) {
            EXPECT_EQ(normalized(result), normalized(expected)) << c.why;
        } else {
            // Crossings are rounded to the grid in the frame the sweep runs in: each within half a unit a
            // side of the exact one, so the two roundings lie within a unit diagonal of each other.
            EXPECT_EQ(result.size(), expected.size()) << c.why;
            EXPECT_LE(farthest_vertex(result, expected), std::sqrt(2.0)) << c.why;
            EXPECT_LE(farthest_vertex(expected, result), std::sqrt(2.0)) << c.why;
        }
        EXPECT_FALSE(result.empty()) << c.why;
        // The wrapper's charge must be at most half the plain excess, so it has swept along the
        // cheaper axis.
        EXPECT_LE(budget.sweep_work * 2, plain_excess) << c.why;
    }
}

TEST(ComplexityBudget, ExcessSweepWorkIsExactWhereverItIsNotZero) {
    // The linear bound that spares most booleans the exact count must never hide work: random
    // rings, from mostly flat to tall zigzags, against the exact count.
    std::mt19937_64 random(39);
    for (int round = 0; round < 200; ++round) {
        const int points = std::uniform_int_distribution<int>(3, 3000)(random);
        // Heights range from 2^0 to 2^40; even rounds draw y uniformly, odd rounds alternate
        // between -height and height plus noise up to height/8, so every edge spans many beams.
        const std::int64_t height = std::int64_t{1} << std::uniform_int_distribution<int>(0, 40)(random);
        std::uniform_int_distribution<std::int64_t> y(-height, height);
        Clipper2Lib::Paths64 ring(1);
        for (int i = 0; i < points; ++i)
            ring[0].emplace_back(std::int64_t{i},
                                 round % 2 == 0 ? y(random) : (i % 2 == 0 ? -height : height) + y(random) / 8);
        const std::uint64_t exact = predicted_sweep_work(ring);
        // The allowance is 32 a point: excess is the exact work less it, or 0 when the exact work
        // is within it.
        const std::uint64_t allowance = 32 * std::uint64_t(points);
        EXPECT_EQ(excess_sweep_work(ring), exact > allowance ? exact - allowance : 0) << round;
    }
}

TEST(ComplexityBudget, SweepsAreChargedToTheDocumentBeforeTheyRun) {
    // One cap for every sweep of the document: a boolean well below the per-sweep cap is refused
    // when the sweeps before it leave too little, and then neither runs nor charges anything.
    const Clipper2Lib::Paths64 squares = nested_squares(100);
    // 7200, the excess of 100 nested squares.
    const std::uint64_t work = 2 * 100 * 100 - 32 * 400;
    struct {
        const char* why;
        std::uint64_t spent;
        const char* reason;
    } const cases[] = {
        {"first sweep", 0, ""},
        {"exactly fills the cap", kDocumentSweepWorkCap - work, ""},
        {"one past the cap", kDocumentSweepWorkCap - work + 1, "sweep_work_limit"},
        {"cap already spent", kDocumentSweepWorkCap, "sweep_work_limit"},
    };
    for (const auto& c : cases) {
        ComplexityBudget budget;
        budget.sweep_work = c.spent;
        Clipper2Lib::Paths64 united;
        EXPECT_EQ(limit_reason([&] {
                      united = clipper_boolean(budget, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::EvenOdd,
                                               squares);
                  }),
                  c.reason)
            << c.why;
        // An empty reason marks a run: its work is added to spent and the union returns the 100
        // square rings; a refusal leaves spent as it was and the output empty.
        const bool ran = *c.reason == 0;
        EXPECT_EQ(budget.sweep_work, ran ? c.spent + work : c.spent) << c.why;
        EXPECT_EQ(united.size(), ran ? 100u : 0u) << c.why;
    }
}

TEST(ComplexityBudget, WorkersShareOneSweepTally) {
    // A worker's own count starts at zero; the tally holds the other workers' sweeps, running or
    // done, on top of the shared budget's count when they started.
    constexpr std::uint64_t kHalf = kDocumentSweepWorkCap / 2;
    struct {
        const char* why;
        std::uint64_t baseline;
        std::uint64_t tally;
        std::uint64_t work;
        bool fits;
    } const cases[] = {
        {"room left", kHalf, kDocumentSweepWorkCap - kHalf - 10, 10, true},
        {"the other workers' sweeps fill it", kHalf, kDocumentSweepWorkCap - kHalf - 9, 10, false},
        {"the document's earlier sweeps fill it", kDocumentSweepWorkCap - 9, 0, 10, false},
    };
    for (const auto& c : cases) {
        std::atomic<std::uint64_t> tally{c.tally};
        WorkerBudgetLink link;
        link.sweep_tally = &tally;
        link.sweep_baseline = c.baseline;
        ComplexityBudget budget;
        budget.link = &link;
        // A charge that fits goes both to the worker's sweep_work and to the shared atomic tally;
        // a refused one changes neither and sets tally_refused.
        EXPECT_EQ(limit_reason([&] { charge_sweep_work(budget, c.work); }), c.fits ? "" : "sweep_work_limit") << c.why;
        EXPECT_EQ(budget.sweep_work, c.fits ? c.work : 0u) << c.why;
        EXPECT_EQ(tally.load(), c.fits ? c.tally + c.work : c.tally) << c.why;
        EXPECT_EQ(link.tally_refused, !c.fits) << c.why;
    }
}

// The link keeps, per counter, the highest level a charge or room check reached: the check puts
// lowered_points at 15, and the copy's 7 is noted on the same link without lowering it. The copy's
// last charge overflows and is refused, so 15 stays.
TEST(ComplexityBudget, WorkerLinkKeepsTheHighestLevelChecked) {
    WorkerBudgetLink link;
    ComplexityBudget budget;
    budget.link = &link;
    charge_lowered_points(budget, 5);
    require_budget_room(budget, BudgetCounter::lowered_points, 10);  // a forecast reaches 15
    ComplexityBudget copy = budget;                                  // copies keep noting
    charge_lowered_points(copy, 2);
    EXPECT_EQ(budget.lowered_points, 5u);
    EXPECT_EQ(link.peak[static_cast<unsigned>(BudgetCounter::lowered_points)], 15u);
    EXPECT_EQ(link.peak[static_cast<unsigned>(BudgetCounter::lowered_rings)], 0u);
    EXPECT_EQ(limit_reason([&] { charge_lowered_points(copy, kBudgetCaps[0]); }), "counter_overflow");
    EXPECT_EQ(link.peak[0], 15u) << "checks that fail are not levels reached";
}

// The smallest odd star with more crossings than it is allowed.
int star_vertices_over_allowance() {
    // Odd stars from 5 upward are counted as having n(n - 3)/2 crossings; n grows by 2 until that
    // count exceeds crossing_allowance(n).
    int n = 5;
    while (std::uint64_t(n) * (n - 3) / 2 <= crossing_allowance(n))
        n += 2;
    return n;
}

// Upright and lying bars, n of each: 4 n^2 crossings among 8 n points, all on scanbeam levels.
Clipper2Lib::Paths64 lattice(int n) {
    // The lying bars are appended after the upright ones, so both sets go into one path list.
    Clipper2Lib::Paths64 both = bars(n, true), lying = bars(n, false);
    both.insert(both.end(), lying.begin(), lying.end());
    return both;
}

int lattice_over_allowance() {
    // The smallest n whose 4n^2 crossings exceed the allowance for its 8n points.
    int n = 1;
    while (4 * std::uint64_t(n) * n <= crossing_allowance(8 * n))
        ++n;
    return n;
}

// First require_sweep_room alone is checked, then, for each refused case, clipper_boolean must
// throw the same reason with sweep_work still 0. Spikes of 5e5 on a radius of 1e6 make edges span
// many levels, while the plain ring passes. Stars and lattices are tried one step on each side of
// their crossing allowance.
TEST(ComplexityBudget, SweepRoomRefusesStackedEdgesAndCrossings) {
    const int over = star_vertices_over_allowance();
    const int lattice_over = lattice_over_allowance();
    struct {
        const char* why;
        Clipper2Lib::Paths64 paths;
        const char* reason;
    } const cases[] = {
        {"a large legitimate ring", spiked_ring(100000, 0.0), ""},
        {"spikes: each edge spans thousands of scanbeams", spiked_ring(100000, 5e5), "sweep_work_limit"},
        {"a star just past its crossing allowance", star(over), "boolean_crossing_limit"},
        {"a star just below it", star(over - 2), ""},
        {"a lattice just past its allowance", lattice(lattice_over), "boolean_crossing_limit"},
        {"a lattice just below it", lattice(lattice_over - 1), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(limit_reason([&] { require_sweep_room(c.paths); }), c.reason) << c.why;
        if (*c.reason != 0) {
            ComplexityBudget budget;
            EXPECT_EQ(limit_reason([&] {
                          clipper_boolean(budget, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero,
                                          c.paths);
                      }),
                      c.reason)
                << c.why;
            EXPECT_EQ(budget.sweep_work, 0u) << "a refused sweep charges nothing: " << c.why;
        }
    }
}

}  // namespace
}  // namespace pavrix_svg_core
