/*
 * Builds an element's geometry in double precision as verbs and points on a PaintCommand, and
 * compares that geometry with a float path. resolveExactLength reads one length attribute and
 * converts em, ex and percentages to user units. The per-shape builders call it for each
 * coordinate and then hand the numbers to the exact path builders. buildExactGeometry is the entry
 * point: path elements go straight to the path-data builders, while every other shape is built in
 * a side command, checked for finite points, and only then moved onto the caller's command.
 * exactPathMatchesFloatPath rebuilds that geometry and walks a float path against it.
 */
#include "recorder/exact_shape_geometry.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "graphics/path.h"
#include "recorder/exact_path_builder.h"
#include "recorder/viewport_exact_transform.h"
#include "svg/dom/element_id.h"
#include "svg/exact/exact_number_readers.h"
#include "svg/dom/length_resolution.h"
#include "svg/dom/svg_element.h"

namespace pavrix_svg_core {

using pavrix_svg::ElementID;
using pavrix_svg::PropertyID;
using pavrix_svg::SVGElement;

namespace {

// Used to turn the viewport diagonal into the percentage reference for `r`. For a 300 by 400
// viewport, hypot gives 500 and 500 / kSqrt2 is about 353.55, so r="10%" resolves to about 35.36.
constexpr double kSqrt2 = 1.4142135623730951;

// Centre coordinates resolve against width and height. A circle's single radius uses the diagonal
// reference (direction 2), while an ellipse's rx and ry use width and height. `lowered` is set
// before the ellipse is appended, so it stays set even when appendExactEllipse fails.
bool buildCircleOrEllipse(const SVGElement& element, bool circle, PaintCommand& command, bool& lowered,
                          double& errorBound) {
    double cx = 0.0;
    double cy = 0.0;
    double rx = 0.0;
    double ry = 0.0;
    if (!resolveExactLength(element, PropertyID::Cx, 0.0, false, 0, cx) ||
        !resolveExactLength(element, PropertyID::Cy, 0.0, false, 1, cy)) {
        return false;
    }
    if (circle) {
        if (!resolveExactLength(element, PropertyID::R, 0.0, true, 2, rx)) {
            return false;
        }
        ry = rx;
    } else if (!resolveExactLength(element, PropertyID::Rx, 0.0, true, 0, rx) ||
               !resolveExactLength(element, PropertyID::Ry, 0.0, true, 1, ry)) {
        return false;
    }
    lowered = true;
    return appendExactEllipse(command, cx, cy, rx, ry, errorBound);
}

// x coordinates resolve against the viewport width and y coordinates against the height. The
// result is one move and one line, with nothing lowered and no error bound added.
bool buildLine(const SVGElement& element, PaintCommand& command) {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    if (!resolveExactLength(element, PropertyID::X1, 0.0, false, 0, x1) ||
        !resolveExactLength(element, PropertyID::Y1, 0.0, false, 1, y1) ||
        !resolveExactLength(element, PropertyID::X2, 0.0, false, 0, x2) ||
        !resolveExactLength(element, PropertyID::Y2, 0.0, false, 1, y2)) {
        return false;
    }
    appendExactMoveTo(command, x1, y1);
    appendExactLineTo(command, x2, y2);
    return true;
}

bool buildRect(const SVGElement& element, PaintCommand& command, bool& lowered, double& errorBound) {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    if (!resolveExactLength(element, PropertyID::X, 0.0, false, 0, x) ||
        !resolveExactLength(element, PropertyID::Y, 0.0, false, 1, y) ||
        !resolveExactLength(element, PropertyID::Width, 0.0, true, 0, w) ||
        !resolveExactLength(element, PropertyID::Height, 0.0, true, 1, h)) {
        return false;
    }
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // sizes.
    if (!(w > 0.0) || !(h > 0.0)) {
        return false;
    }
    double rx = 0.0;
    double ry = 0.0;
    // Whether each radius was written is passed on separately, so appendExactRoundRect can tell an
    // absent radius from one that resolved to 0.
    const bool rxGiven = pavrix_svg::hasAttribute(element, PropertyID::Rx);
    const bool ryGiven = pavrix_svg::hasAttribute(element, PropertyID::Ry);
    if ((rxGiven && !resolveExactLength(element, PropertyID::Rx, 0.0, true, 0, rx)) ||
        (ryGiven && !resolveExactLength(element, PropertyID::Ry, 0.0, true, 1, ry))) {
        return false;
    }
    return appendExactRoundRect(command, x, y, w, h, rx, ry, rxGiven, ryGiven, lowered, errorBound);
}

}  // namespace

// `direction` selects the percentage reference: 0 is the viewport width, 1 the height, 2 the
// diagonal over sqrt(2), and any other value gives a reference of 0. For example, 2em with a font
// size of 16 gives 32, and 3ex gives 3 * 16 * 0.5 = 24. `value` is written only on success.
bool resolveExactLength(const SVGElement& element, PropertyID attribute, double defaultValue, bool required,
                        int direction, double& value) {
    const std::string_view text = pavrix_svg::findAttribute(element, attribute);
    double number = 0.0;
    pavrix_svg::ExactLengthUnit unit = pavrix_svg::ExactLengthUnit::px;
    if (!pavrix_svg::parseLengthExact(text, defaultValue, number, unit, !required)) {
        return false;
    }
    // The element's font size is widened from its stored type to double before scaling em and ex
    // lengths.
    const double fontSize = static_cast<double>(element.fontSize);
    switch (unit) {
    case pavrix_svg::ExactLengthUnit::px:
        break;
    case pavrix_svg::ExactLengthUnit::em:
        number *= fontSize;
        break;
    case pavrix_svg::ExactLengthUnit::ex:
        number = number * fontSize * 0.5;
        break;
    case pavrix_svg::ExactLengthUnit::percent: {
        // The viewport read again in double where it can be; the float one otherwise.
        pavrix_svg::ExactViewportSize viewport;
        if (!pavrix_svg::exactViewportSize(element, viewport)) {
            const pavrix_svg::ViewportSize rounded = pavrix_svg::viewportSize(element);
            viewport = pavrix_svg::ExactViewportSize{rounded.width, rounded.height};
        }
        const double width = viewport.width;
        const double height = viewport.height;
        double reference = 0.0;
        if (direction == 0) {
            reference = width;
        } else if (direction == 1) {
            reference = height;
        } else if (direction == 2) {
            reference = std::hypot(width, height) / kSqrt2;
        }
        number = number * reference / 100.0;
        break;
    }
    }
    // Catches overflow from the scaling above, such as a huge em value times the font size.
    if (!std::isfinite(number)) {
        return false;
    }
    value = number;
    return true;
}

// Path elements are not handled here; buildExactGeometry routes them to the path-data builders
// before reaching this switch.
bool buildExactShapePath(const SVGElement& element, PaintCommand& command, bool& lowered, double& errorBound) {
    switch (element.id()) {
    case ElementID::Circle:
        return buildCircleOrEllipse(element, true, command, lowered, errorBound);
    case ElementID::Ellipse:
        return buildCircleOrEllipse(element, false, command, lowered, errorBound);
    case ElementID::Line:
        return buildLine(element, command);
    case ElementID::Polygon:
    case ElementID::Polyline:
        return parsePointsExact(pavrix_svg::findAttribute(element, PropertyID::Points),
                                element.id() == ElementID::Polygon, command);
    case ElementID::Rect:
        return buildRect(element, command, lowered, errorBound);
    case ElementID::Svg: {
        // An svg element paints only its viewport clip.
        std::array<double, 4> clip{};
        // `clip` holds x, y, width and height. A zero, negative or NaN size is refused. The close
        // verb is pushed directly because a close carries no point.
        if (!pavrix_svg::exactViewportClipRect(element, clip) || !(clip[2] > 0.0) || !(clip[3] > 0.0))
            return false;
        appendExactMoveTo(command, clip[0], clip[1]);
        appendExactLineTo(command, clip[0] + clip[2], clip[1]);
        appendExactLineTo(command, clip[0] + clip[2], clip[1] + clip[3]);
        appendExactLineTo(command, clip[0], clip[1] + clip[3]);
        command.path_verbs.push_back(pavrix_svg_core::PathVerb::close);
        return true;
    }
    default:
        return false;
    }
}

// `lowered` and `errorBound` are reset before any check, so every failure leaves them cleared.
bool buildExactGeometry(const SVGElement* element, PaintCommand& command, bool& lowered, double& errorBound) {
    lowered = false;
    errorBound = 0.0;
    if (element == nullptr) {
        return false;
    }
    if (element->id() == ElementID::Path) {
        // Operands already read from the path data are used when present, instead of reading the
        // `d` text a second time.
        if (element->exactPathOperands) {
            return buildExactPath(*element->exactPathOperands, command, lowered, errorBound);
        }
        return parsePathDataExact(pavrix_svg::findAttribute(*element, PropertyID::D), command, lowered, errorBound);
    }
    // Building into a separate command keeps `command` unchanged when the shape fails or produces
    // a non-finite point.
    PaintCommand shape;
    bool shapeLowered = false;
    double shapeBound = 0.0;
    if (!buildExactShapePath(*element, shape, shapeLowered, shapeBound)) {
        return false;
    }
    // Sums of finite lengths (x + width, cx + r) can still overflow.
    for (const PaintPoint& point : shape.path_points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            return false;
        }
    }
    appendBuiltPath(command, std::move(shape));
    lowered = shapeLowered;
    errorBound = shapeBound;
    return true;
}

// Points must match exactly after widening each float to double, so any rounding in the float path
// makes this false. The two verb enums are compared by their numeric values.
bool exactPathMatchesFloatPath(const SVGElement* element, const pavrix_svg::Path& path) {
    PaintCommand exact;
    bool lowered = false;
    double bound = 0.0;
    if (element == nullptr || !buildExactGeometry(element, exact, lowered, bound)) {
        return false;
    }
    std::size_t verb = 0;
    std::size_t point = 0;
    std::array<pavrix_svg::Point, 3> points{};
    for (pavrix_svg::PathIterator it(path); !it.isDone(); it.next()) {
        // The float path has more segments than the exact path has verbs.
        if (verb == exact.path_verbs.size()) {
            return false;
        }
        const pavrix_svg::PathCommand segment = it.currentSegment(points);
        const PathVerb expected = exact.path_verbs[verb++];
        if (static_cast<int>(segment) != static_cast<int>(expected)) {
            return false;
        }
        // A float close carries the subpath start; the exact close has no point.
        const std::size_t count = pointsPerVerb(expected);
        for (std::size_t i = 0; i < count; ++i) {
            // Exact points are consumed in order, advancing by the number of points each verb
            // carries.
            const PaintPoint& p = exact.path_points[point++];
            if (static_cast<double>(points[i].x) != p.x || static_cast<double>(points[i].y) != p.y) {
                return false;
            }
        }
    }
    // False when the float path ended before every exact verb was matched.
    return verb == exact.path_verbs.size();
}

}  // namespace pavrix_svg_core
