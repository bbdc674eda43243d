#pragma once

// Exact local transforms of svg and use elements: their position, viewport size and viewBox read
// again in double, so that artwork placed far from the origin keeps its place.

#include <array>

#include "graphics/point.h"
#include "graphics/transform.h"
#include "svg/exact/exact_transform.h"

namespace pavrix_svg {

class SVGElement;
class SVGMarkerElement;

// The element's own transform attribute, exactly parsed when it parses, then its position (nested
// svg and use) and its viewBox (svg), composed in double with bounds on what rounding remains.
// `local` is the float layer's local transform of the same element; where a text cannot be read in
// double, its float part is kept with a bound on the float rounding.
BoundedTransform exactViewportLocalTransform(const SVGElement& element, const Transform& local);

// A marker instance's placement: its point exactly (markers stand only on paths whose float points
// are the exact ones), the rest (orientation, scale, reference point, viewBox) the float layer's small
// numbers with a bound on their rounding. The float sum of the two would round at the point's size.
BoundedTransform exactMarkerLocalTransform(const SVGMarkerElement& marker, const Point& point, float angle,
                                           float strokeWidth);

// The viewport clip of an svg element (x, y, width, height in its own user space): the visible
// part of its viewBox, or its viewport without one. False for other elements or when a text cannot
// be read in double.
bool exactViewportClipRect(const SVGElement& element, std::array<double, 4>& rect);

}  // namespace pavrix_svg
