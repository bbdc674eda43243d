#include "kernel/composite/apart_paths.h"

#include <algorithm>
#include <vector>

#include "kernel/commands/boxes.h"
#include "kernel/exact/face_arithmetic.h"

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Point64;

// Winding number of the rings around a point that lies on none of their edges.
std::int64_t winding_at(const Clipper2Lib::Paths64& rings, const Point64& p) noexcept {
    std::int64_t winding = 0;
    for (const Clipper2Lib::Path64& ring : rings) {
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const Point64& a = ring[k];
            const Point64& b = ring[k + 1 == ring.size() ? 0 : k + 1];
            if (a.y <= p.y) {
                if (b.y > p.y && face_orientation(a, b, p) > 0)
                    ++winding;
            } else if (b.y <= p.y && face_orientation(a, b, p) < 0) {
                --winding;
            }
        }
    }
    return winding;
}

bool rings_meet(const Clipper2Lib::Path64& first, const Clipper2Lib::Path64& second) noexcept {
    for (std::size_t i = 0; i < first.size(); ++i) {
        const Point64& a = first[i];
        const Point64& b = first[i + 1 == first.size() ? 0 : i + 1];
        for (std::size_t k = 0; k < second.size(); ++k) {
            if (segments_meet(a, b, second[k], second[k + 1 == second.size() ? 0 : k + 1]))
                return true;
        }
    }
    return false;
}

IntBox ring_box(const Clipper2Lib::Path64& ring) noexcept {
    IntBox box;
    for (const Point64& point : ring)
        grow_int_box(box, point);
    return box;
}

std::uint64_t point_count(const Clipper2Lib::Paths64& paths) noexcept {
    std::uint64_t count = 0;
    for (const Clipper2Lib::Path64& path : paths)
        count += path.size();
    return count;
}

// Whether no edge of `a` meets an edge of `b`; false too when there are more than
// kApartEdgePairs pairs to compare.
bool edges_never_meet(const Clipper2Lib::Paths64& a, const Clipper2Lib::Paths64& b, std::uint64_t a_edges,
                      std::uint64_t b_edges) {
    if (a_edges > kApartEdgePairs || b_edges > kApartEdgePairs || a_edges * b_edges > kApartEdgePairs)
        return false;
    // Boxes on the fly: the sets are a few rings each, and this runs for most pairs of pieces.
    for (const Clipper2Lib::Path64& b_ring : b) {
        const IntBox b_box = ring_box(b_ring);
        for (const Clipper2Lib::Path64& a_ring : a) {
            const IntBox a_box = ring_box(a_ring);
            if (a_box.valid && b_box.valid && int_boxes_overlap(a_box, b_box) && rings_meet(a_ring, b_ring))
                return false;
        }
    }
    return true;
}

// With no edges meeting, each ring lies wholly inside or wholly outside the other set: one point
// tells which.
bool rings_outside(const Clipper2Lib::Paths64& rings, const Clipper2Lib::Paths64& set) noexcept {
    for (const Clipper2Lib::Path64& ring : rings) {
        if (!ring.empty() && winding_at(set, ring.front()) != 0)
            return false;
    }
    return true;
}

bool rings_inside(const Clipper2Lib::Paths64& rings, const Clipper2Lib::Paths64& set) noexcept {
    for (const Clipper2Lib::Path64& ring : rings) {
        if (!ring.empty() && winding_at(set, ring.front()) == 0)
            return false;
    }
    return true;
}

}  // namespace

bool paths_certainly_apart(const Clipper2Lib::Paths64& a, const Clipper2Lib::Paths64& b) {
    const std::uint64_t a_edges = point_count(a);
    const std::uint64_t b_edges = point_count(b);
    if (a_edges == 0 || b_edges == 0)
        return true;
    return edges_never_meet(a, b, a_edges, b_edges) && rings_outside(b, a) && rings_outside(a, b);
}

bool paths_certainly_inside(const Clipper2Lib::Paths64& inner, const Clipper2Lib::Paths64& outer) {
    const std::uint64_t inner_edges = point_count(inner);
    const std::uint64_t outer_edges = point_count(outer);
    if (inner_edges == 0)
        return true;
    if (outer_edges == 0)
        return false;
    return edges_never_meet(inner, outer, inner_edges, outer_edges) && rings_inside(inner, outer) &&
           rings_outside(outer, inner);
}

}  // namespace pavrix_svg_core
