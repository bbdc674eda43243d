/*
 * Tests the double-precision transform helpers. These are parsing a transform list into an
 * `ExactTransform`, multiplying with the right operand applied first, splitting argument lists and
 * inverting. They also cover composing `BoundedTransform`s, which carry bounds on their rounding
 * error. Parsed values are checked against the float parser `parse_transform_list`: both must
 * accept the same texts and give close matrices. The bounded products are checked against a
 * 113-bit `__float128` recomputation of the same entries.
 */
#include "svg/exact/exact_transform.h"

#include "graphics/transform_list_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pavrix_svg {
namespace {

// Radians per degree in double precision, matching how the parser turns angles into radians.
constexpr double kDegree = 0.017453292519943295;

ExactTransform parsed(std::string_view text) {
    // Seeded with a matrix that is not the identity, so an empty text returning the identity
    // proves the parser resets its output.
    ExactTransform m{0, 0, 0, 0, 7, 7};
    EXPECT_TRUE(parseTransformExact(text, m)) << text;
    return m;
}

// Absolute tolerance per entry; 1e-12 absorbs rounding from the trigonometric calls.
void expectNear(const ExactTransform& m, const ExactTransform& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(m.a, expected.a, tolerance);
    EXPECT_NEAR(m.b, expected.b, tolerance);
    EXPECT_NEAR(m.c, expected.c, tolerance);
    EXPECT_NEAR(m.d, expected.d, tolerance);
    EXPECT_NEAR(m.e, expected.e, tolerance);
    EXPECT_NEAR(m.f, expected.f, tolerance);
}

// The right operand acts on points first.
TEST(ExactTransform, MultiplyAppliesRightOperandFirst) {
    ExactTransform translate{1, 0, 0, 1, 10, 0};
    ExactTransform rotate = parsed("rotate(90)");
    ExactTransform product;
    // Rotation acts first, turning (1,0) into (0,1), then the translation adds 10 to x.
    multiplyTransformExact(product, translate, rotate);
    expectNear(product, ExactTransform{0, 1, -1, 0, 10, 0});
    EXPECT_NE(product.a, 0.0);  // cos 90 degrees in double is tiny, not zero
    // Aliasing the destination with an operand.
    multiplyTransformExact(rotate, translate, rotate);
    EXPECT_EQ(rotate, product);
    ExactTransform scale{2, 0, 0, 3, 0, 0};
    // Aliasing with the left operand: the inner translation (5,7) is scaled to (10,21).
    multiplyTransformExact(scale, scale, ExactTransform{1, 0, 0, 1, 5, 7});
    EXPECT_EQ(scale, (ExactTransform{2, 0, 0, 3, 10, 21}));
}

TEST(ExactTransform, ValuesComeFromTheDecimalText) {
    // 0.1 must equal the double literal 0.1, showing the value is read as a double, not widened
    // from a float.
    EXPECT_EQ(parsed("translate(0.1 0.2)"), (ExactTransform{1, 0, 0, 1, 0.1, 0.2}));
    // One argument to translate leaves y at 0, and one argument to scale applies it to both axes.
    EXPECT_EQ(parsed("translate(5)"), (ExactTransform{1, 0, 0, 1, 5, 0}));
    EXPECT_EQ(parsed("scale(3)"), (ExactTransform{3, 0, 0, 3, 0, 0}));
    EXPECT_EQ(parsed("matrix(1 2 3 4 5 6)"), (ExactTransform{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(parsed("   "), ExactTransform{});
    EXPECT_EQ(parsed(""), ExactTransform{});
    const double t = std::tan(30 * kDegree);
    // skewX puts tan(angle) in c and skewY in b.
    EXPECT_EQ(parsed("skewX(30)"), (ExactTransform{1, 0, t, 1, 0, 0}));
    EXPECT_EQ(parsed("skewY(30)"), (ExactTransform{1, t, 0, 1, 0, 0}));
    // The rightmost item acts first: scale, then translate.
    EXPECT_EQ(parsed("translate(1 2) scale(2)"), (ExactTransform{2, 0, 0, 2, 1, 2}));
    // The translation acts before the scale here, so its offset is doubled to (2,4).
    EXPECT_EQ(parsed("scale(2) translate(1 2)"), (ExactTransform{2, 0, 0, 2, 2, 4}));
    // Rotation about a centre keeps the centre fixed.
    const ExactTransform r = parsed("rotate(45 10 20)");
    // Applying the matrix to (10,20) must return (10,20).
    EXPECT_NEAR(r.a * 10 + r.c * 20 + r.e, 10, 1e-12);
    EXPECT_NEAR(r.b * 10 + r.d * 20 + r.f, 20, 1e-12);
    EXPECT_NEAR(r.a, std::cos(45 * kDegree), 1e-15);
}

TEST(ExactTransform, ItemSeparatorsMatchTheFloatParser) {
    // A comma, with or without spaces, separates items like whitespace, and items may also touch
    // with no separator.
    EXPECT_EQ(parsed("translate(1 2),scale(2)"), parsed("translate(1 2) scale(2)"));
    EXPECT_EQ(parsed("translate(1 2) , scale(2)"), parsed("translate(1 2) scale(2)"));
    EXPECT_EQ(parsed("translate(1)scale(2)"), (ExactTransform{2, 0, 0, 2, 1, 0}));
    EXPECT_EQ(parsed("rotate(45,10,20)"), parsed("rotate(45 10 20)"));
    EXPECT_EQ(parsed("scale (2)"), (ExactTransform{2, 0, 0, 2, 0, 0}));
}

class TransformSyntax : public ::testing::TestWithParam<const char*> {};

// Both parsers accept the same texts, so an exact matrix exists whenever a float one does.
TEST_P(TransformSyntax, AgreesWithFloatParser) {
    const std::string text = GetParam();
    pavrix_graphics::AffineMatrix single{};
    // The float parser takes a pointer and an explicit length, so the string needs no terminator.
    const bool floatAccepted =
        pavrix_graphics::parse_transform_list(&single, text.data(), static_cast<std::ptrdiff_t>(text.size()));
    ExactTransform exact;
    const bool exactAccepted = parseTransformExact(text, exact);
    EXPECT_EQ(exactAccepted, floatAccepted) << text;
    if (floatAccepted && exactAccepted) {
        // The float parser rounds relative to magnitude, so the tolerance grows with the size of
        // the translation.
        const double scale = 1e-5 * (1 + std::fabs(exact.e) + std::fabs(exact.f));
        EXPECT_NEAR(single.a, exact.a, scale) << text;
        EXPECT_NEAR(single.b, exact.b, scale) << text;
        EXPECT_NEAR(single.c, exact.c, scale) << text;
        EXPECT_NEAR(single.d, exact.d, scale) << text;
        EXPECT_NEAR(single.e, exact.e, scale) << text;
        EXPECT_NEAR(single.f, exact.f, scale) << text;
    }
}

// The list mixes well-formed and malformed texts; the test only demands that both parsers agree on
// each one.
INSTANTIATE_TEST_SUITE_P(Texts, TransformSyntax,
                         ::testing::Values("", "   ", "rotate(90)", "rotate(45 10)", "rotate(45 10 20)",
                                           "rotate(45,10,20)", "translate(5)", "scale(3)", "translate(1 2),scale(2)",
                                           "translate(1 2),", "translate(1 2,)", "translate(1,,2)", "translate(1,)",
                                           "SCALE(2)", "scale (2)", "matrix(1 0 0 1 0)", "matrix(1 0 0 1 0 0 0)",
                                           "scale(.5)", "scale(5.)", "translate(1)scale(2)",
                                           "translate(1) , , scale(2)", "scaleX(2)", "translate()", "translate(1 2 3)",
                                           "skewX(30) skewY(-10)", "rotate(1e1)", "scale(1e)", "translate(-1-2)",
                                           "translate(1 2)x", "(1)", "matrix(1,0,0,1,10,20)", "rotate( 30 )",
                                           "translate(1 2) scale(2) rotate(15 3 4) skewX(5)"));

TEST(ExactTransform, RangeIsDoublePrecision) {
    ExactTransform m;
    // 1e39 overflows a float but not a double.
    EXPECT_TRUE(parseTransformExact("scale(1e39)", m));  // beyond float, within double
    EXPECT_EQ(m.a, 1e39);
    // 1e999 overflows a double too, so the text is rejected.
    EXPECT_FALSE(parseTransformExact("scale(1e999)", m));
    // Reset to non-identity values to show that a failing parse still writes its output.
    m = ExactTransform{5, 5, 5, 5, 5, 5};
    EXPECT_FALSE(parseTransformExact("rotate(30) foo(1)", m));
    EXPECT_EQ(m, parsed("rotate(30)")) << "starts from the identity; keeps the items before the error";
}

TEST(ExactTransform, ParseArguments) {
    std::array<double, 6> values{};
    std::string_view cursor = " ( 1, 2 3 ) rest";
    // The count of values read is returned, and the cursor is left just past ')'.
    EXPECT_EQ(parseTransformArguments(cursor, values), 3);
    EXPECT_EQ(cursor, " rest");
    EXPECT_EQ(values[2], 3.0);
    cursor = "(1 2 3 4 5 6 7)";
    // More than six values, or a missing ')', gives -1.
    EXPECT_EQ(parseTransformArguments(cursor, values), -1);
    cursor = "(1";
    EXPECT_EQ(parseTransformArguments(cursor, values), -1);
    cursor = "()";
    // Empty parentheses are valid and return 0.
    EXPECT_EQ(parseTransformArguments(cursor, values), 0);
}

TEST(ExactTransform, Invert) {
    ExactTransform out{9, 9, 9, 9, 9, 9};
    // A zero determinant fails and leaves the output unchanged.
    EXPECT_FALSE(invertTransformExact(ExactTransform{0, 0, 0, 0, 1, 1}, out));
    EXPECT_EQ(out, (ExactTransform{9, 9, 9, 9, 9, 9}));
    // 1e300 squared is infinite in double, so inversion refuses.
    EXPECT_FALSE(invertTransformExact(ExactTransform{1e300, 0, 0, 1e300, 0, 0}, out));  // det overflows
    EXPECT_FALSE(invertTransformExact(ExactTransform{NAN, 0, 0, 1, 0, 0}, out));
    const ExactTransform m{2, 1, -1, 3, 5, -7};
    ASSERT_TRUE(invertTransformExact(m, out));
    ExactTransform product;
    // A matrix times its inverse must be the identity within `expectNear`'s tolerance.
    multiplyTransformExact(product, m, out);
    expectNear(product, ExactTransform{});
}

}  // namespace
}  // namespace pavrix_svg

namespace pavrix_svg {
namespace {

// Bounds on a product's rounding, held against the product in 113-bit arithmetic, where the
// products of two doubles are exact.
struct BoundedCase {
    // Label printed with each failing entry.
    const char* why;
    BoundedTransform outer;
    BoundedTransform inner;
    // When true, both error bounds must come out exactly zero.
    bool exact;  // every product and sum fits a double: nothing to carry
};

class BoundedProduct : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedProduct, BoundsCoverTheRealProduct) {
    const BoundedCase& c = GetParam();
    const BoundedTransform product = composeBoundedTransforms(c.outer, c.inner);
    const ExactTransform& s = c.outer.transform;
    const ExactTransform& o = c.inner.transform;
    using Wide = __float128;
    const auto wide = [](double v) { return static_cast<Wide>(v); };
    // Entries of outer times inner, inner acting first; only the translation entries add the
    // outer's own offset.
    const Wide real[6] = {
        wide(s.a) * wide(o.a) + wide(s.c) * wide(o.b),
        wide(s.b) * wide(o.a) + wide(s.d) * wide(o.b),
        wide(s.a) * wide(o.c) + wide(s.c) * wide(o.d),
        wide(s.b) * wide(o.c) + wide(s.d) * wide(o.d),
        wide(s.a) * wide(o.e) + wide(s.c) * wide(o.f) + wide(s.e),
        wide(s.b) * wide(o.e) + wide(s.d) * wide(o.f) + wide(s.f),
    };
    const double computed[6] = {product.transform.a, product.transform.b, product.transform.c,
                                product.transform.d, product.transform.e, product.transform.f};
    for (int i = 0; i < 6; ++i) {
        const Wide difference = wide(computed[i]) - real[i];
        // The magnitude is taken in wide precision before narrowing, so small differences are not
        // lost to cancellation.
        const double rounding = static_cast<double>(difference < 0 ? -difference : difference);
        // Entries 0 to 3 are held to the linear bound, and the two translation entries to the
        // translation bound.
        EXPECT_LE(rounding, i < 4 ? product.linearError : product.translationError) << c.why << " entry " << i;
    }
    if (c.exact) {
        EXPECT_EQ(product.linearError, 0.0) << c.why;
        EXPECT_EQ(product.translationError, 0.0) << c.why;
    } else {
        // When any rounding can occur, the bounds must be strictly positive, not merely large
        // enough.
        EXPECT_GT(product.linearError + product.translationError, 0.0) << c.why;
    }
}

// In the second case, 1.25 × 5000000.25 = 6250000.3125, which fits a double exactly. In the third,
// 1/3 of a 3e12 offset cannot be exact. The last carries the outer's 1e-9 linear error through a
// 1e6 offset, about 1e-3.
INSTANTIATE_TEST_SUITE_P(
    ExactTransform, BoundedProduct,
    ::testing::Values(BoundedCase{"a translation after a power-of-two scale rounds nowhere",
                                  {{1, 0, 0, 1, 10, 20}, 0, 0},
                                  {{2, 0, 0, 2, 0, 0}, 0, 0},
                                  true},
                      BoundedCase{"1.25 times an offset of 5e6 with a short fraction is exact too",
                                  {{1.25, 0, 0, 1.25, 0, 0}, 0, 0},
                                  {{1, 0, 0, 1, -5000000.25, -5123456.75}, 0, 0},
                                  true},
                      BoundedCase{"a third times a far offset rounds the translation",
                                  {{1.0 / 3.0, 0, 0, 1.0 / 3.0, 0, 0}, 0, 0},
                                  {{1, 0, 0, 1, 3000000000000.25, 1.75}, 0, 0},
                                  false},
                      BoundedCase{"a rotation after a far translation rounds every entry",
                                  {{0.8660254037844387, 0.5, -0.5, 0.8660254037844387, 0.1, 0.2}, 0, 0},
                                  {{0.3, 0.7, 0.11, 0.9, 512345.25, 5123456.75}, 0, 0},
                                  false},
                      BoundedCase{"operand errors are carried: the outer's linear error times the inner's offset",
                                  {{1, 0, 0, 1, 0, 0}, 1e-9, 0},
                                  {{1, 0, 0, 1, 1e6, 0}, 0, 0},
                                  false}));

TEST(ExactTransform, CarriedErrorsGrowWithTheOffsetTheyMultiply) {
    const BoundedTransform product = composeBoundedTransforms(BoundedTransform{{1, 0, 0, 1, 0, 0}, 1e-9, 0.5},
                                                              BoundedTransform{{2, 0, 0, 2, 1e6, -1e6}, 1e-8, 0.25});
    // 1e-9 * (1e6 + 1e6) from the outer's linear part, 1 * 0.25 through it, the outer's own 0.5.
    EXPECT_GE(product.translationError, 2e-3 + 0.25 + 0.5);
    // The outer's linear error scales with the inner's factor of 2, and the inner's own 1e-8 adds
    // to it.
    EXPECT_GE(product.linearError, 1e-9 * 2 + 1e-8);
}

}  // namespace
}  // namespace pavrix_svg
