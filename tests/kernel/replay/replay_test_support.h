/*
 * Test helpers for the replay tests. They build rectangle commands and path-less marker commands,
 * and wire params to a caller's budget and record list. fake_prepare rounds a command's points
 * onto the grid as one ring, charges the budget, and returns that ring's NonZero union. A
 * process-wide counter tallies preparations, and a reserved source index makes preparation throw.
 */
#pragma once

// Commands and a stand-in preparation for the replay tests: fills are one polygon of their
// points, rounded onto the grid, so the tests do not depend on the lowering stages.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "kernel/common/complexity_budget.h"
#include "kernel/commands/prepared_normalization.h"
#include "kernel/commands/replay_params.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core::replay_test {

// A command with this source index fails to prepare.
inline constexpr std::int32_t kFailingSource = -77;

// Function-local static shared by every test and thread; tests zero it before counting.
inline std::atomic<int>& preparation_calls() {
    static std::atomic<int> calls{0};
    return calls;
}

inline PreparedNormalization fake_prepare(const PaintCommand& command, const ReplayParams& params) {
    // Counted before the failure check, so failing calls are counted too.
    preparation_calls().fetch_add(1, std::memory_order_relaxed);
    if (command.source_index == kFailingSource)
        throw std::runtime_error("fake_preparation_failure");
    PreparedNormalization result;
    // A rectangle with no relative operations charges 4 lowered points, the figure the worker
    // tests expect.
    Clipper2Lib::Path64 ring;
    DoubleBox box;
    for (const PaintPoint& p : command.path_points) {
        // Grid x is (x - origin_x) * scale / grid_quantum, rounded to nearest; the box stays in
        // document units.
        ring.emplace_back(std::llround((p.x - params.origin_x) * params.scale / params.grid_quantum),
                          std::llround((p.y - params.origin_y) * params.scale / params.grid_quantum));
        box.xmin = std::min(box.xmin, p.x);
        box.ymin = std::min(box.ymin, p.y);
        box.xmax = std::max(box.xmax, p.x);
        box.ymax = std::max(box.ymax, p.y);
    }
    // Extra work stands in for costly lowering without allocating it.
    charge_lowered_points(*params.budget, checked_size_sum(ring.size(), command.relative_path_operation_count));
    // Records go only to a list the caller supplied.
    if (params.precision_records != nullptr)
        params.precision_records->push_back({box, command.path_input_precision_error});
    // Likewise for a costly Clipper2 sweep: charged, not run.
    charge_sweep_work(*params.budget, command.transform_operation_count);
    const Clipper2Lib::Paths64 rings{ring};
    charge_clipper_input(*params.budget, rings);
    // The NonZero union of the single ring becomes the geometry, and its output points are charged
    // after it.
    result.geometry =
        clipper_boolean(*params.budget, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero, rings);
    charge_clipper_output(*params.budget, result.geometry);
    result.lowering_error_bound = command.path_lowering_precision_error;
    result.input_precision_error_x = command.path_input_precision_error_x;
    result.input_precision_error_y = command.path_input_precision_error_y;
    // A command with no points still returns, but with one empty_path fragment covering the whole
    // path.
    if (ring.empty())
        result.fragments.push_back(FragmentEntry::make(UnprintableReason::empty_path, -1));
    return result;
}

inline PaintCommand rect_command(PaintCommandKind kind, double x0, double y0, double x1, double y1,
                                 std::int32_t source_index = 0) {
    PaintCommand command;
    command.kind = kind;
    // Four corners closed by a close verb, with one area-potential entry and opaque red paint.
    command.path_verbs = {PathVerb::move_to, PathVerb::line_to, PathVerb::line_to, PathVerb::line_to, PathVerb::close};
    command.path_points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    command.source_subpath_area_potential = {1};
    command.source_index = source_index;
    command.rgba = {255, 0, 0, 255};
    return command;
}

// Has no path, so it serves as a group or clip marker; opacity is 1.0 unless given.
inline PaintCommand bare_command(PaintCommandKind kind, double group_opacity = 1.0) {
    PaintCommand command;
    command.kind = kind;
    command.group_opacity = group_opacity;
    return command;
}

// Only the budget and record list are set; threads, clip rect and grid mapping keep their
// defaults.
inline ReplayParams grid_params(ComplexityBudget& budget, std::vector<PrecisionRecord>* records = nullptr) {
    ReplayParams params;
    params.budget = &budget;
    params.precision_records = records;
    return params;
}

}  // namespace pavrix_svg_core::replay_test
