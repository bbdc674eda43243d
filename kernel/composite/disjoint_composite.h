#pragma once

// Painter's-order compositing of opaque regions whose rings, all together, touch nothing: what
// shows of each region and the coverage of all of them follow from the rings' nesting, at the cost
// of its output, where the tiles' sweeps would keep nested bands' edges active across each other.

#include <optional>
#include <vector>

#include "kernel/commands/replay_region.h"
#include "kernel/common/complexity_budget.h"
#include "kernel/composite/opaque_composite.h"

namespace pavrix_svg_core {

// What opaque_composite gives (the same regions, up to where each ring starts, the order of rings
// and collinear vertices; no tile cuts, so no displacement), for regions whose paths each cover
// by the non-zero rule with windings 0 and 1 (as a boolean's result does). `shown[r]` false
// leaves region r out (hidden by a later copy of its geometry, or empty). std::nullopt for fewer
// than two shown regions, where a sweep over all the rings would be cheap (sweep_worth_nesting) or where rings touch or
// cross; nothing is charged then. Charges the output points and paths to `budget` otherwise.
std::optional<OpaqueCompositeOutput> composite_disjoint_regions(const std::vector<ReplayRegion>& regions,
                                                                const std::vector<bool>& shown,
                                                                ComplexityBudget& budget);

}  // namespace pavrix_svg_core
