/*
 * Composites translucent paint into flat-colour visible regions and the union of their area, in
 * two ways. alpha_composite gathers each showing leaf's exported polygons, refuses crowded pages
 * through the set forecast and a crossing check, and lets alpha_tile_faces build the coloured
 * faces and their coverage on the replay's workers. alpha_composite_by_pieces walks the paint
 * program tree with composite_program_node, which stacks children with composite_over and scales
 * groups by their opacity, then unions the components' paths through a merge stack. Both end in
 * append_visible_regions, which merges equal components and turns each one with positive alpha
 * into a ReplayRegion.
 */
#include "kernel/composite/alpha_composite.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "kernel/composite/alpha_composite_over.h"
#include "kernel/composite/alpha_set_forecast.h"
#include "kernel/composite/paint_program_walk.h"
#include "kernel/composite/region_union_groups.h"
#include "kernel/common/boolean_crossings.h"
#include "kernel/replay/replay_workers.h"

namespace pavrix_svg_core {
namespace {

// If apply_opacity returns false for any component, the whole list is cleared, so the group paints
// nothing at all rather than a partly faded subset.
void apply_group_opacity(AlphaComponentList& components, double opacity) {
    for (AlphaComponent& component : components) {
        if (!apply_opacity(component, opacity)) {
            components.clear();
            return;
        }
    }
}

double unit_clamp(double value) {
    return std::clamp(value, 0.0, 1.0);
}

std::uint8_t colour_byte(double value) {
    return static_cast<std::uint8_t>(std::lround(unit_clamp(value) * 255.0));
}

// The channels are divided by alpha to get the straight colour, then clamped to [0,1]; for example
// r 0.3 at alpha 0.5 gives 0.6 and the byte lround(153.0) = 153. Paths and contributors are moved
// out, leaving the component emptied. Callers only pass alpha > 0, so the division is defined.
ReplayRegion visible_region(AlphaComponent& component) {
    ReplayRegion region = init_replay_region();
    const double alpha = component.alpha;
    region.color = {unit_clamp(component.r / alpha), unit_clamp(component.g / alpha), unit_clamp(component.b / alpha),
                    alpha};
    region.rgba = {colour_byte(region.color[0]), colour_byte(region.color[1]), colour_byte(region.color[2]),
                   colour_byte(alpha)};
    region.paths = std::move(component.paths);
    region.bbox = component.box;
    region.contributors = std::move(component.contributors);
    if (region.contributors.size() == 1) {
        const Contributor& only = region.contributors.front();
        region.draw_index = only.draw_index;
        region.source_index = only.source_index;
        region.source_kind = static_cast<std::uint32_t>(only.source_kind);
    } else {
        // Several paints blend here: no single command owns the region.
        region.draw_index = 0xFFFFFFFFu;
        region.source_index = -1;
        region.source_kind = 3;
    }
    return region;
}

// Equal components become one region; fully transparent ones show nothing.
void append_visible_regions(AlphaComponentList components, AlphaCompositeResult& result, std::uint32_t workers = 1) {
    // Merging runs before the alpha filter, so equal components fold into one region first.
    components = merge_equal_components(std::move(components), workers);
    for (AlphaComponent& component : components) {
        // Alpha of exactly zero is dropped here, which also keeps visible_region from dividing by
        // zero.
        if (component.alpha > 0.0)
            result.regions.push_back(visible_region(component));
    }
}

}  // namespace

// Leaves turn their region into components and refuse an index past the regions. The combine step
// puts the later child over the earlier one, which is paint order. The two-index callback always
// answers false.
AlphaComponentList composite_program_node(const std::vector<ReplayRegion>& regions,
                                          const std::vector<PaintProgramNode>& program, std::uint64_t node,
                                          ComplexityBudget& budget) {
    return walk_paint_program<AlphaComponentList>(
        program, node,
        [&](const PaintProgramNode& leaf) {
            if (leaf.index >= regions.size())
                throw std::runtime_error("invalid_paint_program");
            return region_components(regions[leaf.index], budget);
        },
        [](std::uint64_t, std::uint64_t) { return false; },
        [&](AlphaComponentList below, AlphaComponentList above) {
            return composite_over(std::move(below), std::move(above), budget);
        },
        apply_group_opacity);
}

// Boxes that are both valid and overlap need a real union. Otherwise the paths are only
// concatenated, because disjoint boxes cannot share area. The box grows by the later run's two
// corners, and the counts add with an overflow check.
CoverageRun merge_coverage_runs(CoverageRun earlier, CoverageRun later, ComplexityBudget& budget) {
    CoverageRun merged;
    if (earlier.bbox.valid && later.bbox.valid && int_boxes_overlap(earlier.bbox, later.bbox)) {
        merged.paths = union_overlapping_groups(std::move(earlier.paths), std::move(later.paths), budget);
    } else {
        merged.paths = std::move(earlier.paths);
        append_compositor_paths(merged.paths, later.paths);
    }
    merged.bbox = earlier.bbox;
    if (later.bbox.valid) {
        grow_int_box(merged.bbox, {later.bbox.xmin, later.bbox.ymin});
        grow_int_box(merged.bbox, {later.bbox.xmax, later.bbox.ymax});
    }
    merged.count = checked_size_sum(earlier.count, later.count);
    return merged;
}

AlphaCompositeResult alpha_composite_by_pieces(const std::vector<ReplayRegion>& regions,
                                               const std::vector<PaintProgramNode>& program,
                                               const ReplayParams& params) {
    if (params.budget == nullptr || program.empty())
        throw std::logic_error("missing_alpha_compositor_state");
    ComplexityBudget& budget = *params.budget;
    // Node 0 is taken as the root of the program.
    AlphaComponentList components = composite_program_node(regions, program, 0, budget);

    // Equal-sized runs merge pairwise like a binary counter, so each union sees balanced inputs.
    std::vector<CoverageRun> runs;
    for (const AlphaComponent& component : components) {
        // The paths are copied, not moved, because the components are still needed for the visible
        // regions.
        CoverageRun current{component.paths, component.box, 1};
        // The stack works like a binary counter. After three components the counts are [2,1]. A
        // fourth merges with the 1 to make 2, then with the 2 to make 4, leaving [4]. A fifth
        // leaves [4,1].
        while (!runs.empty() && runs.back().count == current.count) {
            CoverageRun top = std::move(runs.back());
            runs.pop_back();
            current = merge_coverage_runs(std::move(top), std::move(current), budget);
        }
        runs.push_back(std::move(current));
    }
    AlphaCompositeResult result;
    // The leftover runs, largest first, are folded into the coverage one union at a time.
    for (CoverageRun& run : runs) {
        result.coverage = union_overlapping_groups(std::move(result.coverage), std::move(run.paths), budget);
    }

    // The components were only read above, so their paths are still whole here.
    append_visible_regions(std::move(components), result);
    return result;
}

AlphaCompositeResult alpha_composite(const std::vector<ReplayRegion>& regions,
                                     const std::vector<PaintProgramNode>& program, const ReplayParams& params,
                                     std::uint64_t tile_points) {
    if (params.budget == nullptr || program.empty())
        throw std::logic_error("missing_alpha_compositor_state");
    ComplexityBudget& budget = *params.budget;
    const PaintSetColours colours(regions, program);

    // There is one entry per leaf, and it stays empty for leaves that do not show, so indices line
    // up with the leaves.
    std::vector<Clipper2Lib::Paths64> leaf_paths(colours.leaf_count());
    for (std::uint32_t p = 0; p < leaf_paths.size(); ++p) {
        if (!colours.leaf_shows(p))
            continue;
        // A leaf's area is the concatenation of all exported polygons of its region.
        for (const Clipper2Lib::Paths64& polygon : regions[colours.leaf_region(p)].exported_components)
            leaf_paths[p].insert(leaf_paths[p].end(), polygon.begin(), polygon.end());
    }
    // Faces sure to be listed, read along a few lines: nested paint past the guard on the tiles'
    // sets is refused before the page is cut, let alone composited.
    if (certain_page_set_entries(leaf_paths) > kAlphaTileSetEntries)
        throw ComplexityLimitError("alpha_contributor_limit");
    // The crossings foretell the faces: refused once the tiles are cut and their sets foretold (the
    // sets cost a pass over the tiles' edges, the sampled crossings more), before any face is
    // composited, so a crowd of overlaps costs one sweep.
    const auto refuse_crowded_crossings = [&] {
        // All leaves' edges go into one set, so crossings between different leaves are counted
        // too.
        Clipper2Lib::Paths64 all_edges;
        for (const Clipper2Lib::Paths64& paths : leaf_paths)
            all_edges.insert(all_edges.end(), paths.begin(), paths.end());
        // The checks run cheapest first and short-circuit. Small inputs skip the prediction
        // entirely, and the full count runs only when crossings_may_pass allows that the cap could
        // be exceeded.
        if (total_point_count(all_edges) > kSmallCrossingEdges &&
            crossings_may_pass(all_edges, nullptr, kAlphaCrossingCap) &&
            predicted_crossings(all_edges, nullptr, kAlphaCrossingCap) > kAlphaCrossingCap) {
            throw ComplexityLimitError("alpha_crossing_limit");
        }
    };

    // The same worker count drives both the tiling and the merge of equal components below.
    const std::uint32_t workers = replay_worker_budget(params.environment);
    AlphaTileOutput tiles =
        alpha_tile_faces(colours, leaf_paths, workers, budget, refuse_crowded_crossings, tile_points);
    AlphaCompositeResult result;
    result.coverage = std::move(tiles.coverage);
    result.displacement = tiles.displacement;
    AlphaComponentList components;
    components.reserve(tiles.faces.size());
    for (PaintSetFaces& faces : tiles.faces)
        components.push_back(std::move(faces.component));
    // Every component was moved out, so clearing only frees the emptied faces before the merge
    // allocates.
    tiles.faces.clear();
    append_visible_regions(std::move(components), result, workers);
    return result;
}

}  // namespace pavrix_svg_core
