#pragma once

// Outlining of stroke commands and their lowering onto the analysis grid: the path flattened and dashed,
// cut to the viewport, split between the pen's sweep and the offsetter, and the rings united on the grid.

#include <cstdint>
#include <vector>

#include "kernel/commands/boxes.h"
#include "kernel/common/complexity_budget.h"
#include "kernel/commands/prepared_normalization.h"
#include "kernel/commands/replay_params.h"
#include "kernel/lowering/stroke_flattening.h"
#include "kernel/lowering/stroke_rings.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core {

// The stroke's coverage on the analysis grid, as prepare_fill's record. std::logic_error
// "missing_complexity_budget" without a budget; StrokeInputPrecisionError, ComplexityLimitError and
// std::range_error "numeric_range_error" as the stages below raise them.
PreparedNormalization prepare_stroke(const PaintCommand& command, const ReplayParams& params);

// Outline rings in path units. `tolerance` and `grid` are path units. With a non-empty `viewport`
// (source units) the centre line is first cut to it, grown by the outline's reach and a margin, so
// paint far outside never reaches the grid. With active `zones`, cubics far from them are flattened
// within tolerance / share.
StrokeOutline stroke_command(const PaintCommand& command, double tolerance, double grid, ComplexityBudget& budget,
                             const DoubleBox* viewport = nullptr, const ChordZones* zones = nullptr);

}  // namespace pavrix_svg_core
