#include "kernel/composite/disjoint_composite.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "kernel/exact/face_arithmetic.h"
#include "kernel/topology/child_lists.h"
#include "kernel/topology/disjoint_rings.h"
#include "kernel/topology/region_boolean.h"

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;

constexpr std::size_t kNoRegion = kNoParentRing;

// Every shown region's rings in one list, each with its region and the winding it adds inside.
struct OwnedRings {
    Paths64 rings;
    std::vector<std::size_t> region;
    std::vector<int> winding;
};

OwnedRings gather_rings(const std::vector<ReplayRegion>& regions, const std::vector<bool>& shown) {
    OwnedRings owned;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        if (!shown[r])
            continue;
        for (const Path64& ring : regions[r].paths) {
            owned.rings.push_back(ring);
            owned.region.push_back(r);
        }
    }
    return owned;
}

bool counter_clockwise(const Path64& ring) noexcept {
    return sign_192(doubled_area_192(ring)) > 0;
}

// The topmost region covering the face just inside each ring (kNoRegion where none does): a walk
// down the nesting keeps each region's winding and the set of regions covering the current face.
std::vector<std::size_t> top_region_inside(const OwnedRings& owned, const std::vector<std::size_t>& parents,
                                           std::size_t region_count) {
    const std::size_t count = owned.rings.size();
    const ChildLists lists = list_children(
        count, count + 1, [&](std::size_t r) { return parents[r] == kNoParentRing ? count : parents[r]; });
    std::vector<std::int64_t> winding(region_count, 0);
    std::set<std::size_t> covering;
    std::vector<std::size_t> top(count, kNoRegion);
    const auto add = [&](std::size_t ring, int sign) {
        const std::size_t region = owned.region[ring];
        const bool before = winding[region] != 0;
        winding[region] += sign * owned.winding[ring];
        const bool after = winding[region] != 0;
        if (before && !after)
            covering.erase(region);
        else if (!before && after)
            covering.insert(region);
    };
    // Entries (ring, entering): a ring is left once all rings inside it are done.
    std::vector<std::pair<std::size_t, bool>> stack;
    for (const std::size_t root : lists.children(count))
        stack.emplace_back(root, true);
    while (!stack.empty()) {
        const auto [ring, entering] = stack.back();
        stack.pop_back();
        if (!entering) {
            add(ring, -1);
            continue;
        }
        add(ring, 1);
        top[ring] = covering.empty() ? kNoRegion : *covering.rbegin();
        stack.emplace_back(ring, false);
        for (const std::size_t child : lists.children(ring))
            stack.emplace_back(child, true);
    }
    return top;
}

// The ring turned counter-clockwise where it encloses what it bounds, clockwise around a hole.
Path64 turned(const Path64& ring, bool ring_counter_clockwise, bool encloses) {
    Path64 copy = ring;
    if (ring_counter_clockwise != encloses)
        std::reverse(copy.begin(), copy.end());
    return copy;
}

}  // namespace

std::optional<OpaqueCompositeOutput> composite_disjoint_regions(const std::vector<ReplayRegion>& regions,
                                                                const std::vector<bool>& shown,
                                                                ComplexityBudget& budget) {
    // With one region nothing is hidden: the proof would buy nothing.
    if (std::count(shown.begin(), shown.end(), true) < 2)
        return std::nullopt;
    OwnedRings owned = gather_rings(regions, shown);
    if (!sweep_worth_nesting(bound_sweep(owned.rings)))
        return std::nullopt;
    const std::optional<std::vector<std::size_t>> parents = disjoint_ring_parents(owned.rings);
    if (!parents)
        return std::nullopt;
    std::vector<bool> ccw(owned.rings.size());
    owned.winding.resize(owned.rings.size());
    for (std::size_t r = 0; r < owned.rings.size(); ++r) {
        ccw[r] = counter_clockwise(owned.rings[r]);
        owned.winding[r] = ccw[r] ? 1 : -1;
    }
    const std::vector<std::size_t> top = top_region_inside(owned, *parents, regions.size());

    // A ring bounds what shows of a region where the topmost region changes across it, and the
    // coverage where coverage starts or ends.
    OpaqueCompositeOutput output;
    output.visible_paths.resize(regions.size());
    for (std::size_t r = 0; r < owned.rings.size(); ++r) {
        const std::size_t parent = (*parents)[r];
        const std::size_t inside = top[r];
        const std::size_t outside = parent == kNoParentRing ? kNoRegion : top[parent];
        if (inside == outside)
            continue;
        if (inside != kNoRegion)
            output.visible_paths[inside].push_back(turned(owned.rings[r], ccw[r], true));
        if (outside != kNoRegion)
            output.visible_paths[outside].push_back(turned(owned.rings[r], ccw[r], false));
        if ((inside == kNoRegion) != (outside == kNoRegion))
            output.coverage.push_back(turned(owned.rings[r], ccw[r], inside != kNoRegion));
    }
    for (const Paths64& visible : output.visible_paths)
        charge_clipper_output(budget, visible);
    charge_clipper_output(budget, output.coverage);
    return output;
}

}  // namespace pavrix_svg_core
