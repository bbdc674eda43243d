#pragma once

// What the replay hands to the preparation of each command: the grid, the flattening error,
// where precision records go and which budget is charged.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kernel/commands/boxes.h"
#include "kernel/commands/chord_zones.h"
#include "kernel/common/complexity_budget.h"

namespace pavrix_svg_core {

// The bound on how far one lowered edge (its box in source units) may lie from the exact
// outline, in source units.
struct PrecisionRecord {
    DoubleBox box;
    double input_error = 0.0;
};

// The two replay environment variables, read once per analysis by the binding layer (with the
// interpreter lock held, since Python threads may change os.environ) and passed down as values.
struct ReplayEnvironment {
    std::optional<std::uint64_t> replay_threads;  // PAVRIX_SVG_REPLAY_THREADS
    std::optional<std::uint64_t> fail_after;      // PAVRIX_SVG_TEST_REPLAY_FAIL_AFTER
};

struct ReplayParams {
    double origin_x = 0.0;  // source units: the grid's zero
    double origin_y = 0.0;
    double scale = 1.0;                                         // millimetres per source unit
    double grid_quantum = 1.0;                                  // millimetres per grid unit
    double flattening_error = 0.0;                              // millimetres
    std::vector<PrecisionRecord>* precision_records = nullptr;  // optional
    ComplexityBudget* budget = nullptr;                         // required
    // The viewport in source units; paint outside it never prints. Empty box: no viewport clip.
    // Preparation drops geometry far outside it before quantizing, and the replay clips exactly.
    DoubleBox clip_rect;
    ReplayEnvironment environment;
    // Per command position, the share of flattening_error its chords may use: below 1 for paint whose
    // chords cross another paint's edges at a narrow angle. Empty: 1 for every command.
    std::span<const double> chord_shares;
    // Per command position, the zones (source units) its chord share is needed in, each with its own
    // share; a command without zones takes its share everywhere.
    std::span<const std::vector<ChordZone>> chord_zones;
    // The part of chord_zones the narrow wedges between paints asked for, without a stroke's zones around
    // its own crossings: a wedge's share is made finer than the one its paint's chords already have there.
    std::span<const std::vector<ChordZone>> wedge_zones;
    // Set for one command by params_for_command: flattening_error holds its least share, and curves
    // far from its zones keep flattening_error / zones.least. Inactive: flattening_error everywhere.
    ChordZones zones;
    // Optional, per command position: the zones around the narrow crossings of a stroke's outline with
    // itself, as its lowering found them, so that a later pass lowers the stroke once with them.
    std::vector<std::vector<ChordZone>>* stroke_crossing_zones = nullptr;
    // Set for one command by params_for_command: where its own stroke crossing zones go.
    std::vector<ChordZone>* own_crossing_zones = nullptr;
};

// `params` for the command at `position`, its flattening error scaled by its chord share, and the zones
// that share is needed in.
inline ReplayParams params_for_command(const ReplayParams& params, std::size_t position) noexcept {
    ReplayParams own = params;
    own.chord_zones = {};
    own.wedge_zones = {};
    own.zones = ChordZones{};
    own.stroke_crossing_zones = nullptr;
    own.own_crossing_zones = params.stroke_crossing_zones != nullptr && position < params.stroke_crossing_zones->size()
                                 ? &(*params.stroke_crossing_zones)[position]
                                 : nullptr;
    if (position < params.chord_shares.size()) {
        const double share = params.chord_shares[position];
        own.flattening_error *= share;
        if (position < params.chord_zones.size() && share < 1.0) {
            own.zones.zones = params.chord_zones[position];
            own.zones.least = share;
        }
    }
    return own;
}

}  // namespace pavrix_svg_core
