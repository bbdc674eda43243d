/*
 * Builds double-precision local transforms for svg, use and marker elements, each paired with
 * bounds on the rounding left in it. exactViewportLocalTransform picks svgLocal or useLocal by
 * element kind. Each composes the element's transform attribute (ownTransform) with its position
 * and, for svg, its viewBox mapping. Wherever exactLengthValue or exactViewBox cannot read a text
 * in double, the float value is kept instead, wrapped by floatComposed with a bound scaled to the
 * sizes involved. exactMarkerLocalTransform keeps the marker point exact and bounds only the small
 * float rest, and exactViewportClipRect gives the matching viewport clip of an svg element in its
 * own user space.
 */
#include "recorder/viewport_exact_transform.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "recorder/render_state.h"
#include "svg/dom/length_resolution.h"
#include "svg/dom/marker_element.h"
#include "svg/dom/marker_layout.h"
#include "svg/dom/svg_element.h"
#include "svg/dom/svg_svg_element.h"
#include "svg/dom/use_element.h"

namespace pavrix_svg {

namespace {

// A float transform made by a handful of float operations from inputs of at most `magnitude`:
// every entry lies within a few float roundings of that size (2^-18 leaves room for eight).
BoundedTransform floatComposed(const Transform& t, double magnitude) noexcept {
    // Both bounds scale with the entries. For example, a transform with linear entries of at most
    // 2, translation 1000 and magnitude 500 gets a linear bound of 2 * 2^-18 = 2^-17 and a
    // translation bound of 1500 * 2^-18, about 0.0057.
    constexpr double kFloatOperationsRounding = 0x1p-18;
    const double linear = std::max({std::fabs(t.a()), std::fabs(t.b()), std::fabs(t.c()), std::fabs(t.d())});
    const double shift = std::max(std::fabs(t.e()), std::fabs(t.f()));
    return BoundedTransform{toExactTransform(t), kFloatOperationsRounding * linear,
                            kFloatOperationsRounding * (shift + magnitude)};
}

// The transform attribute: exactly parsed, or its float value with the audit's bounds.
BoundedTransform ownTransform(const SVGGraphicsElement& element) {
    // Without the attribute there is nothing to compose, so the default-constructed bounded
    // transform is returned.
    if (!hasAttribute(element, PropertyID::Transform))
        return BoundedTransform{};
    // A copy the element already holds in double is used first, so the attribute text is not
    // parsed again.
    if (element.exactTransform)
        return BoundedTransform{*element.exactTransform, 0.0, 0.0};
    ExactTransform parsed;
    if (parseTransformExact(findAttribute(element, PropertyID::Transform), parsed))
        return BoundedTransform{parsed, 0.0, 0.0};
    // Last resort: the float transform is widened, with the precision errors recorded on the
    // element as the bounds.
    return BoundedTransform{toExactTransform(element.transform().value()), element.transformLinearPrecisionError,
                            element.transformTranslationPrecisionError};
}

// Built directly from doubles, so it carries zero bounds.
BoundedTransform translation(double x, double y) noexcept {
    return BoundedTransform{ExactTransform{1.0, 0.0, 0.0, 1.0, x, y}, 0.0, 0.0};
}

// translate(x, y) of a nested svg or a use; false when a length cannot be read in double.
bool exactPosition(const SVGElement& element, const SVGViewportRect& rect, BoundedTransform& out) noexcept {
    double x = 0.0;
    double y = 0.0;
    // Either coordinate failing fails the whole position, and `out` is then left untouched.
    if (!exactLengthValue(element, rect.x(), x) || !exactLengthValue(element, rect.y(), y))
        return false;
    out = translation(x, y);
    return true;
}

BoundedTransform useLocal(const SVGUseElement& use) {
    const BoundedTransform own = ownTransform(use);
    BoundedTransform position;
    // Fallback: the float lengths through LengthContext. Magnitude 0 suffices because the only
    // inputs are x and y, which already make up the translation measured by floatComposed.
    if (!exactPosition(use, use, position)) {
        const LengthContext lengths(use);
        const float x = lengths.valueForLength(use.x());
        const float y = lengths.valueForLength(use.y());
        position = floatComposed(Transform::translated(x, y), 0.0);
    }
    // The order follows the header: the transform attribute, then the position.
    return composeBoundedTransforms(own, position);
}

BoundedTransform svgLocal(const SVGSVGElement& svg) {
    const BoundedTransform own = ownTransform(svg);
    const LengthContext lengths(svg);
    // Only a nested svg has a position; the root's x and y are taken as 0.
    const float floatX = svg.parent() != nullptr ? lengths.valueForLength(svg.x()) : 0.0f;
    const float floatY = svg.parent() != nullptr ? lengths.valueForLength(svg.y()) : 0.0f;
    const Rect& floatBox = svg.viewBox().value();
    const float floatWidth = lengths.valueForLength(svg.width());
    const float floatHeight = lengths.valueForLength(svg.height());
    // The float layer's decision stands: the exact values only replace its numbers.
    const bool fits = floatBox.w > 0.0f && floatBox.h > 0.0f && floatWidth > 0.0f && floatHeight > 0.0f;

    BoundedTransform position;
    std::array<double, 4> box{};
    double width = 0.0;
    double height = 0.0;
    // The exact path needs the position (unless this is the root) and, when a viewBox applies, the
    // box and both viewport sizes read in double and positive. A text that is positive in float
    // but not in double sends the whole element down the float path, so the two layers never
    // disagree on whether a viewBox is applied.
    const bool exact = (svg.parent() == nullptr || exactPosition(svg, svg, position)) &&
                       (!fits || (exactViewBox(svg, box) && exactLengthValue(svg, svg.width(), width) &&
                                  exactLengthValue(svg, svg.height(), height) && box[2] > 0.0 && box[3] > 0.0 &&
                                  width > 0.0 && height > 0.0));
    if (!exact) {
        Transform rest = Transform::translated(floatX, floatY);
        // The magnitude sums every size fed into the float result. For example, x = 10 and a box
        // of 0 0 100 100 mapped into 200 x 200 give scale 2, so the magnitude is 10 + 400 + 2 *
        // 200 = 810.
        double magnitude = std::fabs(floatX) + std::fabs(floatY);
        if (fits) {
            const Transform view = viewBoxTransform(svg.preserveAspectRatio(), floatBox, floatWidth, floatHeight);
            rest = rest.multiplied(view);
            const double scale = std::max(std::fabs(view.a()), std::fabs(view.d()));
            magnitude += floatWidth + floatHeight +
                         scale * (std::fabs(floatBox.x) + std::fabs(floatBox.y) + floatBox.w + floatBox.h);
        }
        // The exact attribute transform is still composed in double; only the position and viewBox
        // part carries float bounds.
        return composeBoundedTransforms(own, floatComposed(rest, magnitude));
    }
    // Exact path: the position and viewBox mapping are composed in double, and only bounds from
    // ownTransform (if any) carry over.
    BoundedTransform result = composeBoundedTransforms(own, position);
    if (fits)
        result = composeBoundedTransforms(result, viewBoxTransformExact(svg.preserveAspectRatio(), box, width, height));
    return result;
}

}  // namespace

// The float marker transform is built at the origin, so its translation stays small; the
// instance's point is added as an exact translation. A float sum at the point's size would lose
// that precision.
BoundedTransform exactMarkerLocalTransform(const SVGMarkerElement& marker, const Point& point, float angle,
                                           float strokeWidth) {
    const Transform rest = markerTransform(marker, Point(0.0f, 0.0f), angle, strokeWidth);
    const Transform view = marker.localTransform();
    const LengthContext lengths(marker);
    // Only markerUnits="strokeWidth" scales the marker by the stroke width; userSpaceOnUse counts
    // as scale 1.
    const double strokeScale =
        marker.markerUnits().value() == MarkerUnits::StrokeWidth ? std::fabs(static_cast<double>(strokeWidth)) : 1.0;
    const double viewScale = std::max(std::fabs(view.a()), std::fabs(view.d()));
    const double reference =
        std::fabs(lengths.valueForLength(marker.refX())) + std::fabs(lengths.valueForLength(marker.refY()));
    // The rest's translation sums the mapped reference point and the view's own translation, scaled
    // and turned; float sine and cosine round as well, so count the sizes involved four times.
    constexpr double kRotationAndSumsMargin = 4.0;
    // The + 1.0 keeps the magnitude nonzero when the view translation and reference are all zero.
    // For example, stroke width 2 in strokeWidth units, no view translation, view scale 1 and
    // reference (5, 5) give 4 * 2 * (10 + 1) = 88.
    const double magnitude = kRotationAndSumsMargin * strokeScale *
                             (std::fabs(view.e()) + std::fabs(view.f()) + viewScale * reference + 1.0);
    return composeBoundedTransforms(translation(point.x, point.y), floatComposed(rest, magnitude));
}

bool exactViewportClipRect(const SVGElement& element, std::array<double, 4>& rect) {
    if (element.id() != ElementID::Svg)
        return false;
    const auto& svg = static_cast<const SVGSVGElement&>(element);
    const LengthContext lengths(svg);
    const Rect& floatBox = svg.viewBox().value();
    // Uses the same float test as svgLocal, so both decide alike whether a viewBox applies.
    const bool fits = floatBox.w > 0.0f && floatBox.h > 0.0f && lengths.valueForLength(svg.width()) > 0.0f &&
                      lengths.valueForLength(svg.height()) > 0.0f;
    double width = 0.0;
    double height = 0.0;
    // Width and height must read in double even without a viewBox, since the clip is built from
    // them.
    if (!exactLengthValue(svg, svg.width(), width) || !exactLengthValue(svg, svg.height(), height))
        return false;
    if (!fits) {
        // Without a usable viewBox, the clip is the whole viewport from the user-space origin.
        rect = {0.0, 0.0, width, height};
        return true;
    }
    // Where the float layer's own clip overflowed, its float path stays, and is refused with it.
    const Rect floatClip = viewBoxClipRect(svg.preserveAspectRatio(), floatBox, lengths.valueForLength(svg.width()),
                                           lengths.valueForLength(svg.height()));
    // If the float layer's clip is not finite, it is refused here too, so the exact and float
    // paths fail together.
    if (!std::isfinite(floatClip.x) || !std::isfinite(floatClip.y) || !std::isfinite(floatClip.w) ||
        !std::isfinite(floatClip.h)) {
        return false;
    }
    std::array<double, 4> box{};
    // The negated comparisons also reject NaN widths and heights.
    if (!exactViewBox(svg, box) || !(box[2] > 0.0) || !(box[3] > 0.0))
        return false;
    const ExactTransform view = viewBoxTransformExact(svg.preserveAspectRatio(), box, width, height).transform;
    const bool stretched = svg.preserveAspectRatio().alignType() == SVGPreserveAspectRatio::AlignType::None;
    // With "none", the stretched viewBox fills the viewport exactly. Otherwise the viewport origin
    // is mapped back through the view. For example, a view of scale 2 and translation (0, 50) over
    // a 200 x 200 viewport gives (0, -25, 100, 100).
    rect = {stretched ? box[0] : -view.e / view.a, stretched ? box[1] : -view.f / view.d, width / view.a,
            height / view.d};
    // A zero scale or an overflow makes an entry non-finite, and then no rectangle is given.
    return std::all_of(rect.begin(), rect.end(), [](double v) { return std::isfinite(v); });
}

// Elements other than svg and use keep the float local transform widened to double, with zero
// bounds.
BoundedTransform exactViewportLocalTransform(const SVGElement& element, const Transform& local) {
    if (element.id() == ElementID::Svg)
        return svgLocal(static_cast<const SVGSVGElement&>(element));
    if (element.id() == ElementID::Use)
        return useLocal(static_cast<const SVGUseElement&>(element));
    return BoundedTransform{toExactTransform(local), 0.0, 0.0};
}

}  // namespace pavrix_svg
