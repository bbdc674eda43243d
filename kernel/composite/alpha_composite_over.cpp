/*
 * Composites one list of translucent components over another. The upper components' boxes are
 * indexed. Each lower component meets the candidates its box finds, with both sides trimmed to
 * paths near the other's box; pairs sure to be apart are skipped, and the rest are intersected.
 * Each overlap polygon is tiled with the colour from blend_over. Each side records the other's
 * paths as its cover, and the difference leaves the uncovered rest in its own colour. A running
 * count of contributor entries is checked against kAlphaContributorCap as the result grows.
 */
#include "kernel/composite/alpha_composite_over.h"

#include <utility>

#include "kernel/composite/alpha_boolean_polygons.h"
#include "kernel/composite/apart_paths.h"
#include "kernel/bounds/packed_grid_bounds_index.h"

namespace pavrix_svg_core {
namespace {

void append_copies(Clipper2Lib::Paths64& target, const Clipper2Lib::Paths64& source) {
    target.reserve(checked_size_sum(target.size(), source.size()));
    target.insert(target.end(), source.begin(), source.end());
}

// What is left of `component` outside `cover`, tiled with the component's own colour.
void append_uncovered_rest(const AlphaComponent& component, const Clipper2Lib::Paths64& cover, AlphaComponentList& out,
                           ComplexityBudget& budget) {
    // Each polygon of the difference goes to tile_component separately, carrying the component's
    // own colour and contributors.
    for (Clipper2Lib::Paths64& polygon :
         boolean_to_polygons(Clipper2Lib::ClipType::Difference, component.paths, cover, budget)) {
        tile_component(component, std::move(polygon), 0, out, budget);
    }
}

}  // namespace

// Below's contributors are scaled by what the upper alpha lets through and dropped at zero. With
// an upper alpha of 0.25, a weight of 0.8 becomes 0.6, and an opaque upper keeps only its own.
// Paths are left empty because tile_component supplies the geometry.
AlphaComponent blend_over(const AlphaComponent& below, const AlphaComponent& above) {
    AlphaComponent blended;
    const double rest = 1.0 - above.alpha;
    blended.alpha = over_channel(rest, below.alpha, above.alpha);
    blended.r = over_channel(rest, below.r, above.r);
    blended.g = over_channel(rest, below.g, above.g);
    blended.b = over_channel(rest, below.b, above.b);
    blended.contributors.reserve(checked_size_sum(below.contributors.size(), above.contributors.size()));
    if (rest > 0.0) {
        for (Contributor contributor : below.contributors) {
            contributor.weight *= rest;
            if (contributor.weight > 0.0)
                blended.contributors.push_back(contributor);
        }
    }
    for (const Contributor& contributor : above.contributors) {
        if (contributor.weight > 0.0)
            blended.contributors.push_back(contributor);
    }
    return blended;
}

// An empty side leaves the other unchanged, and no index or boolean is built.
AlphaComponentList composite_over(AlphaComponentList below, AlphaComponentList above, ComplexityBudget& budget) {
    if (above.empty())
        return below;
    if (below.empty())
        return above;

    std::vector<IntBox> above_boxes;
    above_boxes.reserve(above.size());
    for (const AlphaComponent& component : above)
        above_boxes.push_back(component.box);
    const PackedGridBoundsIndex above_index(std::move(above_boxes));
    // above_cover[k] collects the paths of every lower component that really overlaps upper k.
    std::vector<Clipper2Lib::Paths64> above_cover(above.size());
    AlphaComponentList result;
    result.reserve(checked_size_sum(below.size(), above.size()));

    // Counted as the result grows, so that the refusal comes before the memory is spent.
    std::size_t counted = 0;
    std::uint64_t contributor_entries = 0;
    // `counted` marks the components already summed, so each check only adds the entries appended
    // since the last one.
    const auto require_contributor_room = [&] {
        for (; counted < result.size(); ++counted)
            contributor_entries = checked_size_sum(contributor_entries, result[counted].contributors.size());
        if (contributor_entries > kAlphaContributorCap)
            throw ComplexityLimitError("alpha_contributor_limit");
    };
    // One buffer per operand: both near-sets are alive while their intersection runs.
    Clipper2Lib::Paths64 below_scratch;
    Clipper2Lib::Paths64 above_scratch;
    for (AlphaComponent& lower : below) {
        Clipper2Lib::Paths64 lower_cover;
        bool overlapped = false;
        for (const std::uint64_t k : above_index.query(lower.box, budget)) {
            AlphaComponent& upper = above.at(k);
            const Clipper2Lib::Paths64& lower_near = paths_near_box(lower, upper.box, budget, below_scratch);
            const Clipper2Lib::Paths64& upper_near = paths_near_box(upper, lower.box, budget, above_scratch);
            // Nested and neighbouring pieces meet in their boxes far more often than in their areas.
            if (paths_certainly_apart(lower_near, upper_near))
                continue;
            std::vector<Clipper2Lib::Paths64> overlap =
                boolean_to_polygons(Clipper2Lib::ClipType::Intersection, lower_near, upper_near, budget);
            if (overlap.empty())
                continue;
            overlapped = true;
            // The whole upper area is recorded rather than the overlap. Subtracting it removes
            // exactly the overlapped part, since the overlap is all of lower that lies inside
            // upper.
            append_copies(lower_cover, upper.paths);
            append_copies(above_cover[k], lower.paths);
            const AlphaComponent blended = blend_over(lower, upper);
            for (Clipper2Lib::Paths64& polygon : overlap)
                tile_component(blended, std::move(polygon), 0, result, budget);
            require_contributor_room();
        }
        if (overlapped) {
            append_uncovered_rest(lower, lower_cover, result, budget);
        } else {
            // A component that meets nothing is moved across whole, with no boolean spent on it.
            result.push_back(std::move(lower));
        }
    }
    // Upper components follow all lower ones, in their own order.
    for (std::size_t k = 0; k < above.size(); ++k) {
        if (above_cover[k].empty()) {
            result.push_back(std::move(above[k]));
        } else {
            append_uncovered_rest(above[k], above_cover[k], result, budget);
        }
    }
    // The untouched upper components and the rests appended since the last check are counted here.
    require_contributor_room();
    return result;
}

}  // namespace pavrix_svg_core
