/*
 * Parses SVG transform lists into double-precision affine matrices, and multiplies matrices while
 * bounding the rounding of each product. parseTransformExact splits the text into named items.
 * parseTransformArguments reads each parenthesized list through readExactNumber, and
 * applyTransformItemExact builds the item's matrix, which preApply multiplies onto the running one
 * on the right, so the last item acts on points first. multiplyTransformExactRounding measures one
 * product's rounding with fma and two-sum error terms, and composeBoundedTransforms carries those
 * and the operands' own error bounds into a BoundedTransform.
 */
#include "svg/exact/exact_transform.h"

#include <algorithm>

#include "svg/lexical/classic_strtod.h"
#include "svg/lexical/number_readers.h"

#include <cmath>

namespace pavrix_svg {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
constexpr bool isLetter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One number with the float transform parser's grammar (sign, digits, "." needing a digit,
// exponent needing a digit), converted to the nearest double. Fails on anything else or a
// non-finite value; the cursor only moves on success.
bool readExactNumber(std::string_view& text, double& value) noexcept {
    // The scan only finds the number's extent, so strtodClassic gets exactly that span. For
    // example "1.5e" fails at the exponent check instead of yielding 1.5, "1." fails, and ".5"
    // passes.
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i >= n || !(isDigit(text[i]) || text[i] == '.'))
        return false;
    while (i < n && isDigit(text[i]))
        ++i;
    if (i < n && text[i] == '.') {
        ++i;
        if (i >= n || !isDigit(text[i]))
            return false;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i >= n || !isDigit(text[i]))
            return false;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    const StrtodResult number = strtodClassic(text.substr(0, i));
    // The conversion must consume the whole scanned span. A result that is not finite is rejected,
    // so no infinity or NaN reaches a matrix.
    if (number.consumed != i || !std::isfinite(number.value))
        return false;
    value = number.value;
    // The cursor moves only here, so every failing path leaves text as it was.
    text.remove_prefix(i);
    return true;
}

// m becomes item * m in the float parser's sense: the item acts on points first.
void preApply(ExactTransform& m, const ExactTransform& item) noexcept {
    // Passing m as both dst and left works because multiplyTransformExact copies its operands
    // before writing any entry.
    multiplyTransformExact(m, m, item);
}

ExactTransform translation(double tx, double ty) noexcept {
    return ExactTransform{1.0, 0.0, 0.0, 1.0, tx, ty};
}

}  // namespace

void multiplyTransformExact(ExactTransform& dst, const ExactTransform& left, const ExactTransform& right) noexcept {
    // Copies are taken first so dst may alias left or right. Otherwise writing dst.a would change
    // the s.a that the later entries still read.
    const ExactTransform s = left;
    const ExactTransform o = right;
    dst.a = s.a * o.a + s.c * o.b;
    dst.b = s.b * o.a + s.d * o.b;
    dst.c = s.a * o.c + s.c * o.d;
    dst.d = s.b * o.c + s.d * o.d;
    dst.e = s.a * o.e + s.c * o.f + s.e;
    dst.f = s.b * o.e + s.d * o.f + s.f;
}

namespace {

// The rounding of x * y: exact, since fma rounds only once.
double productRounding(double x, double y, double product) noexcept {
    // Since product is x*y rounded, the residual x*y - product is representable, and fma's single
    // rounding returns it unchanged.
    return std::fma(x, y, -product);
}

// The rounding of x + y (Knuth's two-sum, exact for finite values).
double sumRounding(double x, double y, double sum) noexcept {
    // yPart and xPart recover how much of each operand survived in sum, and their differences from
    // y and x add up to what was lost. For example, x = 1 and y = 2^-60 give sum = 1, yPart = 0,
    // xPart = 1 and a result of 2^-60.
    const double yPart = sum - x;
    const double xPart = sum - yPart;
    return (x - xPart) + (y - yPart);
}

// |x1*y1 + x2*y2 (+ z) - the double computed as multiplyTransformExact does|, rounded up.
double entryRounding(double x1, double y1, double x2, double y2) noexcept {
    const double p1 = x1 * y1;
    const double p2 = x2 * y2;
    const double sum = p1 + p2;
    // The absolute errors of both products and of the sum add to a bound on the total error. The
    // factor 1 + 2^-50 covers the rounding of these additions, and an exact result stays exactly
    // 0.
    const double error = std::fabs(productRounding(x1, y1, p1)) + std::fabs(productRounding(x2, y2, p2)) +
                         std::fabs(sumRounding(p1, p2, sum));
    return error == 0.0 ? 0.0 : error * (1.0 + 0x1p-50);
}

// Same as entryRounding with a third addend z, added after the two products as
// multiplyTransformExact adds e and f, so four error terms are summed.
double translationRounding(double x1, double y1, double x2, double y2, double z) noexcept {
    const double p1 = x1 * y1;
    const double p2 = x2 * y2;
    const double partial = p1 + p2;
    const double sum = partial + z;
    const double error = std::fabs(productRounding(x1, y1, p1)) + std::fabs(productRounding(x2, y2, p2)) +
                         std::fabs(sumRounding(p1, p2, partial)) + std::fabs(sumRounding(partial, z, sum));
    return error == 0.0 ? 0.0 : error * (1.0 + 0x1p-50);
}

}  // namespace

TransformRounding multiplyTransformExactRounding(ExactTransform& dst, const ExactTransform& left,
                                                 const ExactTransform& right) noexcept {
    const ExactTransform s = left;
    const ExactTransform o = right;
    TransformRounding rounding;
    // Only the largest rounding of each group is kept, so one number bounds all four linear
    // entries and one bounds both translations.
    rounding.linear = std::max({entryRounding(s.a, o.a, s.c, o.b), entryRounding(s.b, o.a, s.d, o.b),
                                entryRounding(s.a, o.c, s.c, o.d), entryRounding(s.b, o.c, s.d, o.d)});
    rounding.translation =
        std::max(translationRounding(s.a, o.e, s.c, o.f, s.e), translationRounding(s.b, o.e, s.d, o.f, s.f));
    // The product is formed from the copies s and o, so aliasing dst with an operand does not
    // disturb the measured rounding.
    multiplyTransformExact(dst, s, o);
    return rounding;
}

BoundedTransform composeBoundedTransforms(const BoundedTransform& outer, const BoundedTransform& inner) noexcept {
    const ExactTransform& p = outer.transform;
    const ExactTransform& l = inner.transform;
    BoundedTransform result;
    const TransformRounding rounding = multiplyTransformExactRounding(result.transform, p, l);
    // Each entry of the product sums two products of a row of the outer and a column of the
    // inner linear part, so the row and column sums carry the operands' errors.
    const double innerColumns = std::max(std::fabs(l.a) + std::fabs(l.b), std::fabs(l.c) + std::fabs(l.d));
    const double outerRows = std::max(std::fabs(p.a) + std::fabs(p.c), std::fabs(p.b) + std::fabs(p.d));
    const double innerShift = std::fabs(l.e) + std::fabs(l.f);
    const double lp = outer.linearError;
    const double ll = inner.linearError;
    const double tl = inner.translationError;
    constexpr double kRoundUp = 1.0 + 0x1p-50;
    // For each entry, the outer error times an inner column sum and the outer row sum times the
    // inner error give the first-order terms, and 2*lp*ll covers the two products of errors. The
    // product's own rounding is added last. The translation adds outer.translationError directly,
    // because e and f of the outer matrix enter the sum unmultiplied.
    result.linearError = (lp * innerColumns + outerRows * ll + 2.0 * lp * ll + rounding.linear) * kRoundUp;
    result.translationError =
        (lp * innerShift + outerRows * tl + 2.0 * lp * tl + outer.translationError + rounding.translation) * kRoundUp;
    return result;
}

bool invertTransformExact(const ExactTransform& m, ExactTransform& out) noexcept {
    // Only the linear part decides invertibility; e and f never make the determinant zero.
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || det == 0.0)
        return false;
    // The linear part inverts as the adjugate over det, and the translation becomes -M^-1 (e, f).
    // For example, a translation by (3, 4) gives e = (0*4 - 1*3)/1 = -3 and f = (0*3 - 1*4)/1 =
    // -4. out is written only after det passes the check.
    const double inv = 1.0 / det;
    out = ExactTransform{
        m.d * inv, -m.b * inv, -m.c * inv, m.a * inv, (m.c * m.f - m.d * m.e) * inv, (m.b * m.e - m.a * m.f) * inv};
    return true;
}

int parseTransformArguments(std::string_view& cursor, std::array<double, 6>& values) {
    skipSvgWhitespace(cursor);
    if (cursor.empty() || cursor.front() != '(')
        return -1;
    cursor.remove_prefix(1);
    skipSvgWhitespace(cursor);
    int count = 0;
    bool commaPending = false;
    // At most six numbers are read. A seventh leaves the cursor on it, so the ')' check below
    // fails.
    while (count < 6) {
        double value = 0.0;
        // A failed read moves nothing and ends the list, and what stands there must then be ')'.
        // "()" returns 0, which every item in applyTransformItemExact rejects.
        if (!readExactNumber(cursor, value))
            break;
        values[static_cast<std::size_t>(count++)] = value;
        skipSvgWhitespace(cursor);
        // commaPending records whether the last token was a comma. So "(1,)" fails below, while
        // "(1 2)" and "(1, 2)" both give 2.
        commaPending = false;
        if (!cursor.empty() && cursor.front() == ',') {
            cursor.remove_prefix(1);
            skipSvgWhitespace(cursor);
            commaPending = true;
        }
    }
    if (commaPending || cursor.empty() || cursor.front() != ')')
        return -1;
    cursor.remove_prefix(1);
    return count;
}

bool applyTransformItemExact(ExactTransform& out, pavrix_graphics::TransformItem item, const double* v, int count) {
    using pavrix_graphics::TransformItem;
    switch (item) {
    case TransformItem::matrix:
        if (count != 6)
            return false;
        preApply(out, ExactTransform{v[0], v[1], v[2], v[3], v[4], v[5]});
        return true;
    case TransformItem::translate:
        if (count != 1 && count != 2)
            return false;
        // translate with one argument uses 0 for ty.
        preApply(out, translation(v[0], count == 2 ? v[1] : 0.0));
        return true;
    case TransformItem::scale:
        if (count != 1 && count != 2)
            return false;
        // scale with one argument scales both axes by it.
        preApply(out, ExactTransform{v[0], 0.0, 0.0, count == 2 ? v[1] : v[0], 0.0, 0.0});
        return true;
    case TransformItem::rotate: {
        if (count != 1 && count != 3)
            return false;
        const double radians = v[0] * kRadiansPerDegree;
        const double cosine = std::cos(radians);
        const double sine = std::sin(radians);
        // In the a, b, c, d layout a positive angle turns the x axis toward the y axis.
        const ExactTransform rotation{cosine, sine, -sine, cosine, 0.0, 0.0};
        // Pre-applying translate(cx, cy), the rotation and translate(-cx, -cy) in this order gives
        // T * R * T^-1. Points are moved so the centre sits at the origin, rotated, and moved
        // back, which leaves the centre fixed.
        if (count == 3) {
            preApply(out, translation(v[1], v[2]));
            preApply(out, rotation);
            preApply(out, translation(-v[1], -v[2]));
        } else {
            preApply(out, rotation);
        }
        return true;
    }
    case TransformItem::skew_x:
        if (count != 1)
            return false;
        // skewX puts tan(angle) into c, so each point's x gains tan(angle) * y.
        preApply(out, ExactTransform{1.0, 0.0, std::tan(v[0] * kRadiansPerDegree), 1.0, 0.0, 0.0});
        return true;
    case TransformItem::skew_y:
        if (count != 1)
            return false;
        preApply(out, ExactTransform{1.0, std::tan(v[0] * kRadiansPerDegree), 0.0, 1.0, 0.0, 0.0});
        return true;
    }
    // Reached only for an item value outside the enumerators handled above.
    return false;
}

bool parseTransformExact(std::string_view text, ExactTransform& out) {
    // Resetting first means that on failure out holds exactly the items applied before the bad
    // one.
    out = ExactTransform{};
    skipSvgWhitespace(text);
    while (!text.empty()) {
        std::size_t nameLength = 0;
        while (nameLength < text.size() && isLetter(text[nameLength]))
            ++nameLength;
        const std::string_view name = text.substr(0, nameLength);
        text.remove_prefix(nameLength);
        std::array<double, 6> v{};
        // White space between the name and "(" is allowed, since parseTransformArguments skips it
        // before looking for the parenthesis.
        const int count = parseTransformArguments(text, v);
        pavrix_graphics::TransformItem item;
        // The checks run left to right, so applyTransformItemExact only sees a parsed list and a
        // known item.
        if (count < 0 || !pavrix_graphics::transform_item_named(name, item) ||
            !applyTransformItemExact(out, item, v.data(), count))
            return false;

        // Items are separated by white space, by one comma, or by nothing; a comma needs an item
        // after it.
        skipSvgWhitespace(text);
        if (!text.empty() && text.front() == ',') {
            text.remove_prefix(1);
            skipSvgWhitespace(text);
            if (text.empty())
                return false;
        }
    }
    // Empty or all-white-space text gives the identity and true.
    return true;
}

}  // namespace pavrix_svg
