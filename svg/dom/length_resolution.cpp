/*
 * Resolves SVG lengths to user units and maps viewBoxes onto viewports, once in float for layout
 * and once more in double for exact transforms. Percentages need a viewport size. It is found by
 * walking up through svg ancestors that have no viewBox until one with a viewBox, or the root,
 * gives a base size. The skipped levels' width and height are then resolved top-down against that
 * base. fitViewBox feeds both viewBoxTransform and viewBoxClipRect. The exact functions read the
 * attribute texts again and fail when those disagree with the stored floats. fitToViewport trims
 * image rectangles in place.
 */
#include "svg/dom/length_resolution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "svg/dom/svg_element.h"
#include "svg/dom/svg_svg_element.h"
#include "svg/exact/exact_number_readers.h"
#include "svg/lexical/number_readers.h"

namespace pavrix_svg {

namespace {

using Align = SVGPreserveAspectRatio::AlignType;

// Each predicate matches three of the nine combined alignments; Min on an axis, and None, match
// none of them, so callers add no offset on that axis.
bool isXMid(Align a) noexcept {
    return a == Align::xMidYMin || a == Align::xMidYMid || a == Align::xMidYMax;
}
bool isXMax(Align a) noexcept {
    return a == Align::xMaxYMin || a == Align::xMaxYMid || a == Align::xMaxYMax;
}
bool isYMid(Align a) noexcept {
    return a == Align::xMinYMid || a == Align::xMidYMid || a == Align::xMaxYMid;
}
bool isYMax(Align a) noexcept {
    return a == Align::xMinYMax || a == Align::xMidYMax || a == Align::xMaxYMax;
}

// Em scales the element's font size, and ex is taken as half of it. Percentages take the given
// viewport, and None and Absolute values come back as stored. Example: 2em at font size 16 gives
// 32, and 2ex gives 16.
float resolveAgainst(const SVGElement& element, const Length& length, LengthDirection direction,
                     const ViewportSize& viewport) noexcept {
    switch (length.unit) {
    case LengthUnit::Ex:
        return element.fontSize * length.value * 0.5f;
    case LengthUnit::Em:
        return element.fontSize * length.value;
    case LengthUnit::Percent:
        switch (direction) {
        case LengthDirection::Horizontal:
            return viewport.width * length.value / 100.0f;
        case LengthDirection::Vertical:
            return viewport.height * length.value / 100.0f;
        case LengthDirection::Diagonal:
            // The diagonal is the viewport's diagonal over the square root of two. Example: 300 x
            // 150 gives sqrt(112500) = 335.41, / 1.41421 = 237.17, and 10% of that is 23.72.
            return std::sqrt(viewport.width * viewport.width + viewport.height * viewport.height) / 1.4142135f *
                   length.value / 100.0f;
        }
        // Reached only for a direction value outside the three named ones.
        return 0.0f;
    case LengthUnit::None:
    case LengthUnit::Absolute:
        break;
    }
    return length.value;
}

// Starts at the parent, so an svg element never finds itself; returns nullptr when no ancestor is
// an svg.
const SVGSVGElement* nearestSvgAncestor(const SVGElement& element) noexcept {
    for (const SVGElement* ancestor = element.parent(); ancestor != nullptr; ancestor = ancestor->parent()) {
        if (ancestor->id() == ElementID::Svg)
            return static_cast<const SVGSVGElement*>(ancestor);
    }
    return nullptr;
}

// A viewBox counts when both its width and height are non-negative, zero included; otherwise the
// walk goes further up.
bool hasViewBoxSize(const SVGSVGElement& svg) noexcept {
    const Rect& box = svg.viewBox().value();
    return box.w >= 0.0f && box.h >= 0.0f;
}

}  // namespace

float LengthContext::valueForLength(const Length& length, LengthDirection direction) const noexcept {
    return resolveLength(*this, length, direction);
}

float resolveLength(const LengthContext& context, const Length& length, LengthDirection direction) noexcept {
    if (length.unit == LengthUnit::Percent && context.units() == Units::ObjectBoundingBox)
        return length.value / 100.0f;
    // Only percentages read the viewport, so the others get an empty one and skip the ancestor
    // walk.
    if (length.unit != LengthUnit::Percent)
        return resolveAgainst(context.element(), length, direction, ViewportSize{});
    return resolveAgainst(context.element(), length, direction, viewportSize(context.element()));
}

ViewportSize viewportSize(const SVGElement& element) noexcept {
    // Nested svg elements without a viewBox take their size from the next one up. Walk the chain
    // once and resolve it top-down: resolving width and height separately per level would
    // double the work at every level. Chains are short in practice, so only deep ones allocate.
    constexpr std::size_t kInlineLevels = 8;
    std::array<const SVGSVGElement*, kInlineLevels> inlineChain{};
    std::vector<const SVGSVGElement*> deeperChain;
    std::size_t levels = 0;
    // The fallback size, used when no viewBox is found before the top.
    ViewportSize base{300.0f, 150.0f};
    const SVGElement* current = &element;
    while (true) {
        // At the root, only the root's own viewBox can replace the fallback size.
        if (current->parent() == nullptr) {
            if (current->id() == ElementID::Svg && hasViewBoxSize(*static_cast<const SVGSVGElement*>(current))) {
                const Rect& box = static_cast<const SVGSVGElement*>(current)->viewBox().value();
                base = ViewportSize{box.w, box.h};
            }
            break;
        }
        // current is the previous svg after the first pass, so each pass looks one svg level
        // higher.
        const SVGSVGElement* svg = nearestSvgAncestor(*current);
        if (svg == nullptr)
            break;
        if (hasViewBoxSize(*svg)) {
            base = ViewportSize{svg->viewBox().value().w, svg->viewBox().value().h};
            break;
        }
        // The first eight levels go into the fixed array and any deeper ones go into the vector,
        // so level i sits at index i - kInlineLevels there.
        if (levels < kInlineLevels)
            inlineChain[levels] = svg;
        else
            deeperChain.push_back(svg);
        ++levels;
        current = svg;
    }
    // Index 0 is the nearest svg, so counting down resolves the outermost level first, each
    // against the size of the level above it. Example: a root svg with no viewBox and width 50%
    // gives a chain of just the root, and its width becomes 300 * 0.5 = 150.
    while (levels > 0) {
        --levels;
        const SVGSVGElement& svg = levels < kInlineLevels ? *inlineChain[levels] : *deeperChain[levels - kInlineLevels];
        base = ViewportSize{resolveAgainst(svg, svg.width().length(), LengthDirection::Horizontal, base),
                            resolveAgainst(svg, svg.height().length(), LengthDirection::Vertical, base)};
    }
    return base;
}

namespace {

// A scale followed by a translation, per axis, taking viewBox coordinates to viewport coordinates.
struct ViewBoxFit {
    float scaleX;
    float scaleY;
    float translateX;
    float translateY;
};

// None stretches each axis on its own. Otherwise one scale is used for both axes: the smaller
// (meet) or the larger (slice). The leftover space, which is negative for slice, is shared out by
// the alignment. Example: viewBox 0 0 100 50 into 200 x 200 with xMidYMid meet gives sx 2 and sy
// 4, so scale 2, dy 100 and ty 50.
ViewBoxFit fitViewBox(const SVGPreserveAspectRatio& ratio, const Rect& viewBox, float width, float height) noexcept {
    const float sx = width / viewBox.w;
    const float sy = height / viewBox.h;
    if (ratio.alignType() == Align::None)
        return {sx, sy, -viewBox.x * sx, -viewBox.y * sy};
    const float scale =
        ratio.meetOrSlice() == SVGPreserveAspectRatio::MeetOrSlice::Slice ? std::max(sx, sy) : std::min(sx, sy);
    float tx = -viewBox.x * scale;
    float ty = -viewBox.y * scale;
    const float dx = width - viewBox.w * scale;
    const float dy = height - viewBox.h * scale;
    const Align align = ratio.alignType();
    if (isXMid(align))
        tx += dx / 2.0f;
    else if (isXMax(align))
        tx += dx;
    if (isYMid(align))
        ty += dy / 2.0f;
    else if (isYMax(align))
        ty += dy;
    return {scale, scale, tx, ty};
}

}  // namespace

Transform viewBoxTransform(const SVGPreserveAspectRatio& ratio, const Rect& viewBox, float width,
                           float height) noexcept {
    const ViewBoxFit fit = fitViewBox(ratio, viewBox, width, height);
    return Transform(fit.scaleX, 0.0f, 0.0f, fit.scaleY, fit.translateX, fit.translateY);
}

// Maps the viewport's corners back through the fit. With the example above, the rect is (0, -25,
// 100, 100), showing 25 units of blank space above and below the content.
Rect viewBoxClipRect(const SVGPreserveAspectRatio& ratio, const Rect& viewBox, float width, float height) noexcept {
    const ViewBoxFit fit = fitViewBox(ratio, viewBox, width, height);
    if (ratio.alignType() == Align::None)
        return Rect(viewBox.x, viewBox.y, width / fit.scaleX, height / fit.scaleY);
    return Rect(-fit.translateX / fit.scaleX, -fit.translateY / fit.scaleY, width / fit.scaleX, height / fit.scaleY);
}

namespace {

// A stored float and the double read again from the same text agree when the float is the double
// rounded, up to the few float operations of unit conversion.
bool agreesWithFloat(double exact, float stored) noexcept {
    // This is a relative tolerance of 2^-20. That is well above the float rounding of about 2^-24.
    // Example: 0.1 against 0.1f differs by 1.5e-9, under 0.1 * 2^-20 = 9.5e-8.
    constexpr double kFloatConversionSlack = 0x1p-20;
    return std::fabs(exact - static_cast<double>(stored)) <= kFloatConversionSlack * std::fabs(exact);
}

// Keeps only the width and height of the four numbers, and fails when exactViewBox does.
bool exactSvgViewBoxSize(const SVGSVGElement& svg, ExactViewportSize& size) noexcept {
    std::array<double, 4> box{};
    if (!exactViewBox(svg, box))
        return false;
    size = ExactViewportSize{box[2], box[3]};
    return true;
}

// Without attribute text, the stored float is used as is, widened to double. With text, the double
// reading must match the stored float in value and unit kind, and fails otherwise. The conversions
// repeat resolveAgainst in double, and the result must be finite.
bool resolveExactAgainst(const SVGElement& element, const SVGLength& length, const ExactViewportSize& viewport,
                         double& value) noexcept {
    const std::string_view text = findAttribute(element, length.id());
    double number = static_cast<double>(length.value());
    if (!text.empty()) {
        ExactLengthUnit unit = ExactLengthUnit::px;
        if (!parseLengthExact(text, 0.0, number, unit, false) || !agreesWithFloat(number, length.value()))
            return false;
        // The exact reader's px pairs with both None and Absolute stored units; any other pairing
        // means the two readers saw different units.
        const bool sameKind = (unit == ExactLengthUnit::px &&
                               (length.unit() == LengthUnit::None || length.unit() == LengthUnit::Absolute)) ||
                              (unit == ExactLengthUnit::percent && length.unit() == LengthUnit::Percent) ||
                              (unit == ExactLengthUnit::em && length.unit() == LengthUnit::Em) ||
                              (unit == ExactLengthUnit::ex && length.unit() == LengthUnit::Ex);
        if (!sameKind)
            return false;
    }
    const double fontSize = static_cast<double>(element.fontSize);
    switch (length.unit()) {
    case LengthUnit::Ex:
        number = fontSize * number * 0.5;
        break;
    case LengthUnit::Em:
        number = fontSize * number;
        break;
    case LengthUnit::Percent:
        switch (length.direction()) {
        case LengthDirection::Horizontal:
            number = viewport.width * number / 100.0;
            break;
        case LengthDirection::Vertical:
            number = viewport.height * number / 100.0;
            break;
        case LengthDirection::Diagonal:
            // hypot and a full-precision root of two replace the float path's sqrt and shorter
            // constant.
            number = std::hypot(viewport.width, viewport.height) / 1.4142135623730951 * number / 100.0;
            break;
        }
        break;
    case LengthUnit::None:
    case LengthUnit::Absolute:
        break;
    }
    value = number;
    return std::isfinite(value);
}

}  // namespace

// False when the text does not read as four numbers or when the width or height is not finite.
bool exactViewBox(const SVGElement& element, std::array<double, 4>& box) noexcept {
    return readViewBoxNumbers(findAttribute(element, PropertyID::ViewBox), box) && std::isfinite(box[2]) &&
           std::isfinite(box[3]);
}

bool exactViewportSize(const SVGElement& element, ExactViewportSize& size) noexcept {
    // The walk of viewportSize, kept apart so that the float layout pays nothing for it.
    std::vector<const SVGSVGElement*> chain;
    ExactViewportSize base{300.0, 150.0};
    const SVGElement* current = &element;
    while (true) {
        if (current->parent() == nullptr) {
            // A root whose float viewBox counted but whose text cannot be read in double fails,
            // rather than falling back to 300 x 150.
            if (current->id() == ElementID::Svg && hasViewBoxSize(*static_cast<const SVGSVGElement*>(current)) &&
                !exactSvgViewBoxSize(*static_cast<const SVGSVGElement*>(current), base)) {
                return false;
            }
            break;
        }
        const SVGSVGElement* svg = nearestSvgAncestor(*current);
        if (svg == nullptr)
            break;
        if (hasViewBoxSize(*svg)) {
            if (!exactSvgViewBoxSize(*svg, base))
                return false;
            break;
        }
        chain.push_back(svg);
        current = svg;
    }
    // Reverse order resolves the outermost svg first, as the countdown in viewportSize does.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ExactViewportSize next;
        if (!resolveExactAgainst(**it, (*it)->width(), base, next.width) ||
            !resolveExactAgainst(**it, (*it)->height(), base, next.height)) {
            return false;
        }
        base = next;
    }
    size = base;
    return true;
}

bool exactLengthValue(const SVGElement& element, const SVGLength& length, double& value) noexcept {
    ExactViewportSize viewport;
    // Only percentages need the viewport. For the others it stays zero and is never read.
    if (length.unit() == LengthUnit::Percent && !exactViewportSize(element, viewport))
        return false;
    return resolveExactAgainst(element, length, viewport, value);
}

BoundedTransform viewBoxTransformExact(const SVGPreserveAspectRatio& ratio, const std::array<double, 4>& viewBox,
                                       double width, double height) noexcept {
    // Each rounding measured exactly (fma for products and quotients, two-sum for differences),
    // so that a viewBox whose numbers divide evenly carries no error at all.
    const auto quotient = [](double numerator, double denominator, double& rounding) {
        const double q = numerator / denominator;
        // The fma yields the exact remainder numerator - q * denominator, and dividing it gives
        // q's distance from the true quotient. Example: 200 / 100 leaves 0, and 1 / 3 does not.
        rounding = std::fabs(std::fma(-q, denominator, numerator)) / denominator;
        return q;
    };
    // size - extent * scale, and how far it lies from the real one with the scale's rounding.
    const auto slack = [](double size, double extent, double scale, double scaleRounding, double& rounding) {
        const double product = extent * scale;
        const double difference = size - product;
        const double back = difference - size;
        // A two-sum: the exact rounding of size - product, recovered from the computed difference.
        const double sumRounding = (size - (difference - back)) + (-product - back);
        // Sums the product's rounding, the subtraction's rounding and the scale's rounding
        // multiplied by the extent.
        rounding = std::fabs(std::fma(extent, scale, -product)) + std::fabs(sumRounding) + extent * scaleRounding;
        return difference;
    };
    double roundingX = 0.0;
    double roundingY = 0.0;
    double sx = quotient(width, viewBox[2], roundingX);
    double sy = quotient(height, viewBox[3], roundingY);
    double alignX = 0.0;
    double alignY = 0.0;
    double alignError = 0.0;
    const Align align = ratio.alignType();
    if (align != Align::None) {
        const bool slice = ratio.meetOrSlice() == SVGPreserveAspectRatio::MeetOrSlice::Slice;
        // Picks the axis whose scale wins under meet or slice; on a tie the x scale is used.
        const bool useX = slice ? sx >= sy : sx <= sy;
        const double scale = useX ? sx : sy;
        // Both axes now share the chosen scale, so both carry its rounding.
        roundingX = roundingY = useX ? roundingX : roundingY;
        sx = sy = scale;
        double errorX = 0.0;
        double errorY = 0.0;
        const double dx = slack(width, viewBox[2], scale, roundingX, errorX);
        const double dy = slack(height, viewBox[3], scale, roundingY, errorY);
        alignX = isXMid(align) ? dx / 2.0 : isXMax(align) ? dx : 0.0;
        alignY = isYMid(align) ? dy / 2.0 : isYMax(align) ? dy : 0.0;
        // Only an axis that is really aligned contributes its error. The factor 1 + 2^-50 keeps
        // the rounding of these sums inside the bound.
        alignError = std::max(alignX != 0.0 || isXMid(align) || isXMax(align) ? errorX : 0.0,
                              alignY != 0.0 || isYMid(align) || isYMax(align) ? errorY : 0.0) *
                     (1.0 + 0x1p-50);
    }
    const BoundedTransform placed{ExactTransform{1.0, 0.0, 0.0, 1.0, alignX, alignY}, 0.0, alignError};
    const BoundedTransform scaled{ExactTransform{sx, 0.0, 0.0, sy, 0.0, 0.0}, std::max(roundingX, roundingY), 0.0};
    const BoundedTransform moved{ExactTransform{1.0, 0.0, 0.0, 1.0, -viewBox[0], -viewBox[1]}, 0.0, 0.0};
    // Same map as fitViewBox: move by minus the viewBox origin, scale, then add the alignment
    // offset.
    return composeBoundedTransforms(placed, composeBoundedTransforms(scaled, moved));
}

// With None both rectangles stay as given. Meet shrinks the destination to the source's aspect and
// slides it by the alignment. Slice crops the source instead. Example: source 100 x 50 into a 200
// x 200 destination gives fittedHeight 100. Meet xMidYMid then makes the destination 200 x 100 at
// y + 50, while slice makes the source 50 x 50 at x + 25.
void fitToViewport(const SVGPreserveAspectRatio& ratio, Rect& destination, Rect& source) noexcept {
    const Align align = ratio.alignType();
    if (align == Align::None)
        return;
    // The height-to-width ratio of the source, which each fitted size keeps.
    const float viewRatio = source.h / source.w;
    const float fittedHeight = viewRatio * destination.w;
    const float fittedWidth = destination.h / viewRatio;
    if (ratio.meetOrSlice() == SVGPreserveAspectRatio::MeetOrSlice::Meet) {
        if (destination.h > fittedHeight) {
            const float diff = destination.h - fittedHeight;
            destination.h = fittedHeight;
            if (isYMid(align))
                destination.y += diff / 2.0f;
            else if (isYMax(align))
                destination.y += diff;
        }
        if (destination.w > fittedWidth) {
            const float diff = destination.w - fittedWidth;
            destination.w = fittedWidth;
            if (isXMid(align))
                destination.x += diff / 2.0f;
            else if (isXMax(align))
                destination.x += diff;
        }
        return;
    }
    if (destination.h < fittedHeight) {
        const float height = (source.w / destination.w) * destination.h;
        const float diff = source.h - height;
        source.h = height;
        if (isYMid(align))
            source.y += diff / 2.0f;
        else if (isYMax(align))
            source.y += diff;
    }
    if (destination.w < fittedWidth) {
        const float width = (source.h / destination.h) * destination.w;
        const float diff = source.w - width;
        source.w = width;
        if (isXMid(align))
            source.x += diff / 2.0f;
        else if (isXMax(align))
            source.x += diff;
    }
}

}  // namespace pavrix_svg
