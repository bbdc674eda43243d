#pragma once

#include <array>

#include "graphics/rect.h"
#include "graphics/transform.h"
#include "svg/dom/svg_property.h"
#include "svg/exact/exact_transform.h"

namespace pavrix_svg {

class SVGElement;

// Resolves lengths for one element: percentages against its viewport, or as fractions for
// objectBoundingBox units; em and ex against its computed font size.
class LengthContext {
public:
    explicit LengthContext(const SVGElement& element, Units units = Units::UserSpaceOnUse) noexcept
        : m_element(&element), m_units(units) {}

    float valueForLength(const Length& length, LengthDirection direction) const noexcept;
    float valueForLength(const SVGLength& length) const noexcept {
        return valueForLength(length.length(), length.direction());
    }

    const SVGElement& element() const noexcept { return *m_element; }
    Units units() const noexcept { return m_units; }

private:
    const SVGElement* m_element;
    Units m_units;
};

float resolveLength(const LengthContext& context, const Length& length, LengthDirection direction) noexcept;

struct ViewportSize {
    float width = 0.0f;
    float height = 0.0f;
};

// The viewport percentages refer to: the nearest svg ancestor's viewBox size, or its resolved
// size; 300 x 150 (or the root's own viewBox) at the root.
ViewportSize viewportSize(const SVGElement& element) noexcept;

// Maps the viewBox onto a viewport of width x height; callers make sure all four sizes are positive.
Transform viewBoxTransform(const SVGPreserveAspectRatio& ratio, const Rect& viewBox, float width,
                           float height) noexcept;
// The visible part of the viewBox, in viewBox units.
Rect viewBoxClipRect(const SVGPreserveAspectRatio& ratio, const Rect& viewBox, float width, float height) noexcept;
// Double-precision twins of the above for the recorder's exact transforms: the same resolution,
// with the viewBox and length texts read again in double. Each is false when a text the float layer
// took cannot be read in double or reads as another value, so that callers keep the float value
// with a bound on its rounding instead.
struct ExactViewportSize {
    double width = 0.0;
    double height = 0.0;
};
bool exactViewportSize(const SVGElement& element, ExactViewportSize& size) noexcept;
// The element's viewBox attribute as x, y, width, height.
bool exactViewBox(const SVGElement& element, std::array<double, 4>& box) noexcept;
// The stored length read again from its attribute text and resolved for the element (percentages
// against exactViewportSize, em and ex against the computed font size).
bool exactLengthValue(const SVGElement& element, const SVGLength& length, double& value) noexcept;
// viewBoxTransform in double, with bounds on the rounding of the scale and of the alignment.
BoundedTransform viewBoxTransformExact(const SVGPreserveAspectRatio& ratio, const std::array<double, 4>& viewBox,
                                       double width, double height) noexcept;

// Image placement: shrinks the destination (meet) or the source (slice) to keep the aspect ratio.
void fitToViewport(const SVGPreserveAspectRatio& ratio, Rect& destination, Rect& source) noexcept;

}  // namespace pavrix_svg
