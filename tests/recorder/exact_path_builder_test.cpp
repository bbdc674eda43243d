/*
 * Checks the exact path builders that turn SVG path data, point lists and basic shapes into a
 * PaintCommand's verbs and points. parsePathDataExact reads the whole path grammar and turns
 * quadratics, smooth curves and arcs into cubics; on failure it leaves the command empty. It sets
 * `lowered` whenever an arc is handled, and reports a `bound` that stays zero when no arc became
 * curves and is positive once one did. The shape helpers append ellipses, rounded rectangles and
 * single arcs to an existing command. buildExactPath, fed the numbers readPathDataOnce kept from
 * one reading of a text, must reproduce parsePathDataExact's result bit for bit.
 */
#include "recorder/exact_path_builder.h"

#include "graphics/vector_path.h"
#include "../svg/exact/path_data_samples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace pavrix_svg_core {
namespace {

using V = PathVerb;

// Expected verb list of `count` copies of one verb, e.g. the eight cubics of a half circle.
std::vector<V> repeat(V verb, std::size_t count) {
    return std::vector<V>(count, verb);
}

// Joins verb lists in order, so expected sequences read as move, corner, corner, and so on, then
// close.
std::vector<V> concat(std::initializer_list<std::vector<V>> parts) {
    std::vector<V> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// `ok` false means the text must be rejected and the command left with no verbs and no points.
struct PathCase {
    const char* text;
    bool ok;
    std::vector<V> verbs;
    std::vector<PaintPoint> points;  // checked when not empty
};

TEST(ParsePathDataExactTest, Grammar) {
    // Expected points follow SVG's rules. Relative pairs add to the current point, so m 1 2 3 4
    // ends at (4, 6). S reflects the previous second control about the current point, (2,2) about
    // (3,3) giving (4,4), or uses the current point after a line. Q from p0 via q to p1 becomes
    // controls p0 + 2/3(q − p0) and p1 + 2/3(q − p1): Q 3 3 6 0 gives (2,2) and (4,2). T reflects
    // q to (9,−3), giving (8,−2) and (10,−2).
    const PathCase cases[] = {
        {"M 10 20 L 30 40", true, {V::move_to, V::line_to}, {{10, 20}, {30, 40}}},
        {"m 1 2 3 4", true, {V::move_to, V::line_to}, {{1, 2}, {4, 6}}},
        {"M 1 2 3 4", true, {V::move_to, V::line_to}, {{1, 2}, {3, 4}}},
        {"M0 0 H 10 V 10 H 0 Z",
         true,
         {V::move_to, V::line_to, V::line_to, V::line_to, V::close},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"M1e2 0", true, {V::move_to}, {{100, 0}}},
        {"M1E+2-1e-1", true, {V::move_to}, {{100, -0.1}}},
        {"M10-5L.5.5", true, {V::move_to, V::line_to}, {{10, -5}, {0.5, 0.5}}},
        {" ,M1,2,,L3,4, ", true, {V::move_to, V::line_to}, {{1, 2}, {3, 4}}},
        {"M0 0 z M1 1 z", true, {V::move_to, V::close, V::move_to, V::close}, {{0, 0}, {1, 1}}},
        {"M0 0 l1 1 z l1 0", true, {V::move_to, V::line_to, V::close, V::line_to}, {{0, 0}, {1, 1}, {1, 0}}},
        {"M0 0 C 1 1 2 2 3 3 S 4 4 5 5",
         true,
         {V::move_to, V::cubic_to, V::cubic_to},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {4, 4}, {5, 5}}},
        {"M0 0 S 5 5 10 0", true, {V::move_to, V::cubic_to}, {{0, 0}, {0, 0}, {5, 5}, {10, 0}}},
        {"M0 0 L 1 1 S 5 5 10 0",
         true,
         {V::move_to, V::line_to, V::cubic_to},
         {{0, 0}, {1, 1}, {1, 1}, {5, 5}, {10, 0}}},
        {"M0 0 Q 3 3 6 0 T 12 0",
         true,
         {V::move_to, V::cubic_to, V::cubic_to},
         {{0, 0}, {2, 2}, {4, 2}, {6, 0}, {8, -2}, {10, -2}, {12, 0}}},
        {"M0 0 T 6 0", true, {V::move_to, V::cubic_to}, {{0, 0}, {0, 0}, {2, 0}, {6, 0}}},
        {"M1 1 c 1 1 2 2 3 3", true, {V::move_to, V::cubic_to}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"M0 0 A0 5 0 0 1 10 0", true, {V::move_to, V::line_to}, {{0, 0}, {10, 0}}},
        // An arc onto its start adds nothing, before a zero radius could make it a line; after a
        // close its start is the subpath's.
        {"M3 4 A5 5 0 0 1 3 4", true, {V::move_to}, {{3, 4}}},
        {"M3 4 A0 0 0 0 1 3 4", true, {V::move_to}, {{3, 4}}},
        {"M0 0 l1 1 z a5 5 0 0 1 0 0", true, {V::move_to, V::line_to, V::close}, {{0, 0}, {1, 1}}},
        {"M 1e-400 0", true, {V::move_to}, {{0, 0}}},
        {"", false, {}, {}},
        {" ,, ", false, {}, {}},
        {"L 10 10", false, {}, {}},
        {"10 10", false, {}, {}},
        {"M 1. 2", false, {}, {}},
        {"M1e 0", false, {}, {}},
        {"M1em 0", false, {}, {}},
        {"M . 0", false, {}, {}},
        {"M0 0 C 1 1 2 2 3", false, {}, {}},
        {"M0 0 L1 1 Z 2 2", false, {}, {}},
        {"M0 0 X 1 1", false, {}, {}},
        {"M 0 0 A 5 5 0 2 0 10 0", false, {}, {}},
        {"M 0 0 A 5 5 0 1 0.5 10 0", false, {}, {}},
        {"M 1e400 0", false, {}, {}},
        {"M 0 0 L 1e308 0 l 1e308 0", false, {}, {}},
        {"M 1e308 0 c 1e308 0 0 0 1 0", false, {}, {}},
    };
    // Rejections include a trailing '.', a bare exponent, arc flags other than 0 or 1, and numbers
    // after Z with no command. So do values that overflow as written (1e400) or once a relative
    // step adds them (1e308 + 1e308). An underflowing value (1e-400) reads as 0.
    for (const auto& c : cases) {
        PaintCommand command;
        bool lowered = false;
        double bound = 0.0;
        EXPECT_EQ(parsePathDataExact(c.text, command, lowered, bound), c.ok) << c.text;
        if (!c.ok) {
            // A failed parse must not leave partial output behind.
            EXPECT_TRUE(command.path_verbs.empty()) << c.text;
            EXPECT_TRUE(command.path_points.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(command.path_verbs, c.verbs) << c.text;
        // Points are compared only for cases that list them; every rejected case lists none.
        if (!c.points.empty()) {
            EXPECT_EQ(command.path_points, c.points) << c.text;
        }
    }
}

// Each literal is compared with std::strtod on the same text: digits past double precision, a
// 30-digit integer, a tiny value and the subnormal 4e-320. A lone move handles no arc, so
// `lowered` stays false and `bound` zero.
TEST(ParsePathDataExactTest, NumbersAreTheClosestDoubles) {
    const char* literals[] = {"0.1",
                              "0.2",
                              "-0.3",
                              "1.2345678901234567890123",
                              "123456789012345678901234567890",
                              "7e-5",
                              "2.5e+17",
                              "0.000000000000000000000000000001234",
                              "4e-320"};
    for (const char* literal : literals) {
        const std::string text = std::string("M ") + literal + " 0";
        PaintCommand command;
        bool lowered = false;
        double bound = 0.0;
        ASSERT_TRUE(parsePathDataExact(text, command, lowered, bound)) << text;
        EXPECT_EQ(command.path_points[0].x, std::strtod(literal, nullptr)) << literal;
        EXPECT_FALSE(lowered);
        EXPECT_EQ(bound, 0.0);
    }
}

// A half circle of radius 10 becomes eight cubics of π/8 each: one move point plus three points
// per cubic. The last point must equal the given end exactly. Index 12 ends the fourth cubic,
// halfway along the sweep.
TEST(ParsePathDataExactTest, HalfCircleArcEndsExactly) {
    PaintCommand command;
    bool lowered = false;
    double bound = 0.0;
    ASSERT_TRUE(parsePathDataExact("M0 0 A10 10 0 0 1 20 0", command, lowered, bound));
    EXPECT_EQ(command.path_verbs, concat({{V::move_to}, repeat(V::cubic_to, 8)}));
    ASSERT_EQ(command.path_points.size(), 1u + 24u);
    EXPECT_EQ(command.path_points.back(), (PaintPoint{20.0, 0.0}));
    EXPECT_TRUE(lowered);
    EXPECT_GE(bound, 1e-5);
    // Sweep 1 from (0, 0) to (20, 0) with the y axis down passes through (10, -10).
    EXPECT_NEAR(command.path_points[12].x, 10.0, 1e-12);
    EXPECT_NEAR(command.path_points[12].y, -10.0, 1e-12);
}

TEST(ParsePathDataExactTest, RelativeArcAndLoweringFlag) {
    PaintCommand command;
    bool lowered = false;
    double bound = 0.0;
    // The relative end (10, 0) is added to (10, 10), and radius 5 against a chord of 10 makes this
    // a half circle too.
    ASSERT_TRUE(parsePathDataExact("M10 10 a5 5 0 0 1 10 0", command, lowered, bound));
    EXPECT_EQ(command.path_points.back(), (PaintPoint{20.0, 10.0}));
    EXPECT_TRUE(lowered);

    PaintCommand line;
    lowered = false;
    bound = 0.0;
    ASSERT_TRUE(parsePathDataExact("M0 0 A0 5 0 0 1 10 0", line, lowered, bound));
    EXPECT_TRUE(lowered);  // an arc command sets the flag even when it became a line
    // A zero x radius turned the arc into a straight line, so no curve carries an error.
    EXPECT_EQ(bound, 0.0);
}

TEST(ParsePathDataExactTest, LargeArcQuarterTurnSegments) {
    // Three quarters of a circle: ceil(1.5 pi / (pi / 8)) = 12 segments.
    PaintCommand command;
    bool lowered = false;
    double bound = 0.0;
    // Large-arc flag 1 takes the longer of the two arcs from (10, 0) to (0, -10), and the end must
    // still be exact.
    ASSERT_TRUE(parsePathDataExact("M10 0 A10 10 0 1 1 0 -10", command, lowered, bound));
    EXPECT_EQ(command.path_verbs.size(), 1u + 12u);
    EXPECT_EQ(command.path_points.back(), (PaintPoint{0.0, -10.0}));
}

TEST(ParsePathDataExactTest, TinyRadiiScaleUpWithoutOverflow) {
    PaintCommand command;
    bool lowered = false;
    double bound = 0.0;
    // Radii of 1e-300 are far too small for a chord of 10. They are scaled up to half the chord,
    // 5, giving a half circle of eight cubics whose midpoint, index 12, lies at y = -5, and the
    // bound stays finite.
    ASSERT_TRUE(parsePathDataExact("M0 0 A1e-300 1e-300 0 0 1 10 0", command, lowered, bound));
    EXPECT_EQ(command.path_verbs.size(), 1u + 8u);
    EXPECT_EQ(command.path_points.back(), (PaintPoint{10.0, 0.0}));
    EXPECT_NEAR(command.path_points[12].y, -5.0, 1e-12);
    EXPECT_TRUE(std::isfinite(bound));
}

TEST(ParsePathDataExactTest, ScaledUpRadiiStillEndExactly) {
    // Radii too small for the chord are scaled up until the arc fits.
    PaintCommand command;
    bool lowered = false;
    double bound = 0.0;
    // An ellipse of radii 1 and 2 rotated 30° cannot span (0,0) to (50,10). After scaling, the end
    // must still be exactly (50, 10) and the bound positive.
    ASSERT_TRUE(parsePathDataExact("M0 0 A1 2 30 0 0 50 10", command, lowered, bound));
    EXPECT_EQ(command.path_points.back(), (PaintPoint{50.0, 10.0}));
    EXPECT_GT(bound, 1e-6);
}

// `closed` asks for a closing verb after the points; `ok` false expects no verbs at all.
struct PointsCase {
    const char* text;
    bool closed;
    bool ok;
    std::vector<V> verbs;
};

TEST(ParsePointsExactTest, Lists) {
    // Coordinates come in pairs, so an odd count fails. Separators mix commas and spaces, and a
    // minus sign starts a new number, so 3-4 reads as 3 and -4. Units such as em are rejected.
    const PointsCase cases[] = {
        {"1 2 3 4", false, true, {V::move_to, V::line_to}},
        {"1 2 3 4", true, true, {V::move_to, V::line_to, V::close}},
        {"1,2,3,4,5,6", true, true, {V::move_to, V::line_to, V::line_to, V::close}},
        {" ,1 ,, 2 3-4", false, true, {V::move_to, V::line_to}},
        {"1 2 3 4 5", false, false, {}},
        {"", false, false, {}},
        {"  ", true, false, {}},
        {"1 2 x", false, false, {}},
        {"1 2 3 4em", false, false, {}},
    };
    for (const auto& c : cases) {
        PaintCommand command;
        EXPECT_EQ(parsePointsExact(c.text, c.closed, command), c.ok) << c.text;
        EXPECT_EQ(command.path_verbs, c.verbs) << c.text;
    }
    PaintCommand command;
    ASSERT_TRUE(parsePointsExact("0.1,0.2 -3e1 4", false, command));
    EXPECT_EQ(command.path_points, (std::vector<PaintPoint>{{0.1, 0.2}, {-30.0, 4.0}}));
}

// A full circle is sixteen cubics of π/8 each, starting at (cx + rx, cy). Index 24 ends the eighth
// cubic, halfway round at (-10, 0), and the last point returns exactly to the start before the
// close.
TEST(ExactShapeTest, CircleStartsRightWithSixteenCubics) {
    PaintCommand command;
    double bound = 0.0;
    ASSERT_TRUE(appendExactEllipse(command, 0.0, 0.0, 10.0, 10.0, bound));
    EXPECT_EQ(command.path_verbs, concat({{V::move_to}, repeat(V::cubic_to, 16), {V::close}}));
    EXPECT_EQ(command.path_points.front(), (PaintPoint{10.0, 0.0}));
    EXPECT_EQ(command.path_points[24], (PaintPoint{-10.0, 0.0}));
    EXPECT_EQ(command.path_points.back(), (PaintPoint{10.0, 0.0}));
    EXPECT_GE(bound, 1e-5);
}

// Zero, negative and NaN radii are rejected in either direction.
TEST(ExactShapeTest, EllipseNeedsPositiveRadii) {
    for (const auto& radii :
         {std::pair{0.0, 5.0}, std::pair{5.0, 0.0}, std::pair{-1.0, 5.0}, std::pair{std::nan(""), 5.0}}) {
        PaintCommand command;
        double bound = 0.0;
        EXPECT_FALSE(appendExactEllipse(command, 0.0, 0.0, radii.first, radii.second, bound));
    }
}

TEST(ExactShapeTest, RoundRectRadiiDefaultAndClamp) {
    {
        // rx 5 without ry: both radii are 5; every corner is a quarter arc.
        PaintCommand command;
        bool lowered = false;
        double bound = 0.0;
        // The arguments after the size are rx, ry and whether each was given. With radius 5 the
        // outline starts at (5,0) and runs to (95,0). Four cubics of π/8 each then turn the
        // corner, and their twelve points end at index 13, on (100, 5).
        ASSERT_TRUE(appendExactRoundRect(command, 0, 0, 100, 50, 5, 0, true, false, lowered, bound));
        EXPECT_TRUE(lowered);
        EXPECT_EQ(command.path_points[0], (PaintPoint{5, 0}));
        EXPECT_EQ(command.path_points[1], (PaintPoint{95, 0}));
        EXPECT_EQ(command.path_points[1 + 12], (PaintPoint{100, 5}));
        const std::vector<V> corner = concat({{V::line_to}, repeat(V::cubic_to, 4)});
        EXPECT_EQ(command.path_verbs, concat({{V::move_to}, corner, corner, corner, corner, {V::close}}));
        EXPECT_EQ(command.path_points.back(), (PaintPoint{5, 0}));
    }
    {
        // rx beyond half the width is clamped to it; the missing ry takes rx, then h / 2.
        PaintCommand command;
        bool lowered = false;
        double bound = 0.0;
        ASSERT_TRUE(appendExactRoundRect(command, 0, 0, 100, 50, 80, 0, true, false, lowered, bound));
        // The clamped radii are 50 and 25, so the top edge starts and ends at (50, 0) and its
        // zero-length line is still emitted.
        EXPECT_EQ(command.path_points[0], (PaintPoint{50, 0}));
        EXPECT_EQ(command.path_points[1], (PaintPoint{50, 0}));
    }
    {
        PaintCommand command;
        bool lowered = false;
        double bound = 0.0;
        // Both radii are zero and neither was given: a plain rectangle from (1, 2), 3 wide and 4
        // high. No arc is handled, so nothing is lowered and `bound` stays 0.
        ASSERT_TRUE(appendExactRoundRect(command, 1, 2, 3, 4, 0, 0, false, false, lowered, bound));
        EXPECT_FALSE(lowered);
        EXPECT_EQ(bound, 0.0);
        EXPECT_EQ(command.path_verbs, (std::vector<V>{V::move_to, V::line_to, V::line_to, V::line_to, V::close}));
        EXPECT_EQ(command.path_points, (std::vector<PaintPoint>{{1, 2}, {4, 2}, {4, 6}, {1, 6}}));
    }
}

// Appending arc after arc must keep the vectors growing geometrically: an
// exact-size reservation per arc would copy the whole path every time.
TEST(ExactShapeTest, LongArcChainsReallocateLogarithmically) {
    PaintCommand command;
    appendExactMoveTo(command, 0.0, 0.0);
    PaintPoint current{0.0, 0.0};
    double bound = 0.0;
    int reallocations = 0;
    const PaintPoint* storage = command.path_points.data();
    // Each call appends one arc of eight cubics, and `end` becomes the next start. A change of the
    // point storage's address counts as a reallocation. With doubling, 480001 points need about
    // 19, well under 64, while growing by one arc at a time would need 20000.
    for (int i = 0; i < 20000; ++i) {
        PaintPoint end;
        ASSERT_TRUE(appendExactArc(command, current, ExactArcParameters{1, 1, 0, 0, 1, 2, 0}, true, end, bound));
        current = end;
        if (command.path_points.data() != storage) {
            storage = command.path_points.data();
            ++reallocations;
        }
    }
    EXPECT_EQ(command.path_verbs.size(), 1u + 20000u * 8u);
    EXPECT_LT(reallocations, 64);
}

// Expected values are |x| plus four float spacings at |x|. Above 1 floats are 2^-23 apart, giving
// 1 + 4·2^-23; at 2 the spacing is 2^-22, at 0.5 it is 2^-24, and at 0 it is the smallest
// subnormal. Infinite inputs give infinity.
TEST(FloatUpperBoundTest, Values) {
    const double inf = std::numeric_limits<double>::infinity();
    const float finf = std::numeric_limits<float>::infinity();
    const struct {
        float x;
        double expected;
    } cases[] = {
        {1.0f, 1.0 + 4.0 * 0x1p-23},
        {-2.0f, 2.0 + 4.0 * 0x1p-22},
        {0.0f, 4.0 * static_cast<double>(std::numeric_limits<float>::denorm_min())},
        {0.5f, 0.5 + 4.0 * 0x1p-24},
        {std::numeric_limits<float>::max(), inf},  // its upper neighbour is infinite
        {finf, inf},
        {-finf, inf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatUpperBound(c.x), c.expected) << c.x;
    }
    EXPECT_TRUE(std::isnan(floatUpperBound(std::numeric_limits<float>::quiet_NaN())));
}

// The numbers kept from the one-pass reading build what the builder reads from the text itself.
void expectSameExactPath(const std::string& text) {
    // The graphics path exists only as readPathDataOnce's target and is freed at once; only
    // `reading.exact` is used afterwards. Texts that reading does not take are skipped.
    pavrix_graphics::VectorPath* path = pavrix_graphics::path_create();
    pavrix_svg::PathDataReading reading;
    const bool taken = pavrix_svg::readPathDataOnce(text, path, reading);
    pavrix_graphics::path_destroy(path);
    if (!taken)
        return;
    SCOPED_TRACE(text);
    PaintCommand kept;
    PaintCommand read;
    bool keptLowered = false;
    bool readLowered = false;
    double keptBound = 0.0;
    double readBound = 0.0;
    // Both builders must agree on success, then on verbs. Every coordinate and `bound` is compared
    // by bit pattern, so even 0.0 against -0.0 counts as a difference.
    ASSERT_EQ(buildExactPath(reading.exact, kept, keptLowered, keptBound),
              parsePathDataExact(text, read, readLowered, readBound));
    EXPECT_EQ(kept.path_verbs, read.path_verbs);
    ASSERT_EQ(kept.path_points.size(), read.path_points.size());
    for (std::size_t i = 0; i < kept.path_points.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(kept.path_points[i].x),
                  std::bit_cast<std::uint64_t>(read.path_points[i].x));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(kept.path_points[i].y),
                  std::bit_cast<std::uint64_t>(read.path_points[i].y));
    }
    EXPECT_EQ(keptLowered, readLowered);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(keptBound), std::bit_cast<std::uint64_t>(readBound));
}

TEST(BuildExactPathTest, KeptNumbersBuildWhatTheTextBuilds) {
    for (const std::string& text : pavrix_test::iconPathData())
        expectSameExactPath(text);
    // A fixed seed makes the generated paths repeatable, and the loop stops after the first
    // failure.
    std::mt19937_64 random(26);
    for (std::size_t i = pavrix_test::generatedSampleCount(); i > 0 && !HasFailure(); --i)
        expectSameExactPath(pavrix_test::generatedPathData(random));
}

}  // namespace
}  // namespace pavrix_svg_core
