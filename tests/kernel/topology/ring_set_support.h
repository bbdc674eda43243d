#pragma once

// Ring sets compared as regions' outlines: equal up to where each ring starts and the order of rings.

#include <algorithm>

#include <clipper2/clipper.h>

namespace pavrix_svg_core {

// Each ring started at its least point, then the rings sorted: rings equal up to where each starts.
inline Clipper2Lib::Paths64 normalized(Clipper2Lib::Paths64 rings) {
    const auto point_less = [](const Clipper2Lib::Point64& p, const Clipper2Lib::Point64& q) {
        return p.x != q.x ? p.x < q.x : p.y < q.y;
    };
    for (Clipper2Lib::Path64& ring : rings) {
        std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end(), point_less), ring.end());
    }
    std::sort(rings.begin(), rings.end(), [&](const Clipper2Lib::Path64& a, const Clipper2Lib::Path64& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), point_less);
    });
    return rings;
}

}  // namespace pavrix_svg_core
