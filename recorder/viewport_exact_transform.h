#pragma once

// Exact local transforms of svg and use elements: their position, viewport size and viewBox read
// again in double, so that artwork placed far from the origin keeps its place.

#include <array>

#include "graphics/transform.h"
#include "svg/exact/exact_transform.h"

namespace pavrix_svg {

class SVGElement;

// The element's own transform attribute, exactly parsed when it parses, then its position (nested
// svg and use) and its viewBox (svg), composed in double with bounds on what rounding remains.
// `local` is the float layer's local transform of the same element; where a text cannot be read in
// double, its float part is kept with a bound on the float rounding.
BoundedTransform exactViewportLocalTransform(const SVGElement& element, const Transform& local);

// The viewport clip of an svg element (x, y, width, height in its own user space): the visible
// part of its viewBox, or its viewport without one. False for other elements or when a text cannot
// be read in double.
bool exactViewportClipRect(const SVGElement& element, std::array<double, 4>& rect);

}  // namespace pavrix_svg
