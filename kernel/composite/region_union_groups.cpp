/*
 * Groups paths whose bounding boxes meet. `union_overlapping_groups` links each path of `a` to the
 * paths of `b` whose boxes meet its own, using a union-find over both lists. It then passes every
 * group of two or more paths through a NonZero region union, charging the budget for the Clipper
 * input and output. `split_overlap_groups` links the paths of one list the same way but only
 * partitions them, with no boolean. `number_groups` turns the union-find sets into dense group
 * indices.
 */
#include "kernel/composite/region_union_groups.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "kernel/commands/boxes.h"
#include "kernel/bounds/packed_grid_bounds_index.h"
#include "kernel/topology/region_boolean.h"
#include "kernel/topology/union_find.h"

namespace pavrix_svg_core {
// Only pairs across `a` and `b` are linked here; path `k` of `b` takes index `a_count + k` in the
// sets.
Clipper2Lib::Paths64 union_overlapping_groups(Clipper2Lib::Paths64 a, Clipper2Lib::Paths64 b,
                                              ComplexityBudget& budget) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const std::vector<IntBox> a_boxes = per_path_bounds(a);
    const PackedGridBoundsIndex b_index(per_path_bounds(b));
    const std::uint64_t a_count = a.size();
    const std::uint64_t count = checked_size_sum(a_count, b.size());
    UnionFind sets(count);
    bool joined = false;
    if (!b_index.nodes.empty()) {
        for (std::uint64_t i = 0; i < a_count; ++i) {
            for (const std::uint64_t k : b_index.query(a_boxes[i], budget)) {
                sets.unite(i, a_count + k);
                joined = true;
            }
        }
    }
    // When no box of `a` meets any box of `b`, the result is `a` followed by `b` as given, with no
    // union.
    if (!joined) {
        a.reserve(count);
        for (auto& path : b)
            a.push_back(std::move(path));
        return a;
    }

    std::uint64_t group_count = 0;
    const std::vector<std::uint64_t> group_of = number_groups(sets, count, group_count);
    std::vector<Clipper2Lib::Paths64> groups(group_count);
    for (std::uint64_t i = 0; i < count; ++i) {
        auto& path = i < a_count ? a[i] : b[i - a_count];
        groups[group_of[i]].push_back(std::move(path));
    }

    Clipper2Lib::Paths64 result;
    std::uint64_t result_size = 0;
    for (auto& group : groups) {
        // A lone path goes through untouched, keeping its points and orientation.
        if (group.size() == 1) {
            result_size = checked_size_sum(result_size, 1);
            result.push_back(std::move(group.front()));
            continue;
        }
        charge_clipper_input(budget, group);
        Clipper2Lib::Paths64 merged =
            region_boolean(budget, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero, group);
        charge_clipper_output(budget, merged);
        result_size = checked_size_sum(result_size, merged.size());
        for (auto& path : merged)
            result.push_back(std::move(path));
    }
    return result;
}

std::vector<Clipper2Lib::Paths64> split_overlap_groups(Clipper2Lib::Paths64 paths, ComplexityBudget& budget) {
    std::vector<Clipper2Lib::Paths64> groups;
    if (paths.empty())
        return groups;
    if (paths.size() == 1) {
        groups.push_back(std::move(paths));
        return groups;
    }
    const std::uint64_t count = paths.size();
    std::vector<IntBox> boxes = per_path_bounds(paths);
    const PackedGridBoundsIndex index(boxes);
    UnionFind sets(count);
    if (!index.nodes.empty()) {
        for (std::uint64_t i = 0; i < count; ++i) {
            for (const std::uint64_t j : index.query(boxes[i], budget)) {
                // The query of a path's own box returns the path itself, and it returns each pair
                // from both sides. Keeping `j > i` skips the self-hit and unites each pair once.
                if (j > i)
                    sets.unite(i, j);
            }
        }
    }
    std::uint64_t group_count = 0;
    const std::vector<std::uint64_t> group_of = number_groups(sets, count, group_count);
    groups.resize(group_count);
    // Paths are moved in input order, so each group keeps its members' relative order.
    for (std::uint64_t i = 0; i < count; ++i)
        groups[group_of[i]].push_back(std::move(paths[i]));
    return groups;
}

}  // namespace pavrix_svg_core
