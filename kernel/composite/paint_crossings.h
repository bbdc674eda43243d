#pragma once

// Narrow wedges where the edges of two paints cross in what prints: there the paints' chord errors
// move the wedge's tip by their size over the sine of half its angle, so the paints concerned are
// lowered again with finer chords, or the error they reach is reported.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <clipper2/clipper.h>

#include "kernel/commands/replay_params.h"
#include "kernel/commands/replay_region.h"
#include "kernel/common/complexity_budget.h"
#include "kernel/lowering/crossing_wedges.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core {

// Crossings narrower than this (sine of half the angle they leave open) move their tip by more than
// twice the chords' error; the same bound holds inside one stroke.
inline constexpr double kPaintCrossingSine = 0.5;
// Chords are made at most this much finer (the points of curves grow with the square root of the
// inverse): a crossing at a near tangent would otherwise ask for any number of them.
// 1/128 keeps the tip of a wedge of one degree within the flattening error.
inline constexpr double kMinPaintChordShare = 1.0 / 128.0;
// The printed wedge's angle is the chords', not the curves': the finer chords take half its sine.
inline constexpr double kPaintShareMargin = 0.5;
// Documents of at most this many raw points and paints (icons, logos, line art) are looked at for
// narrow wedges between paints, and lowered a second time where they have some: it costs them
// milliseconds. Traced art and sheets of icons hold such wedges by the thousand, along the shared
// edges of their layers, where a second pass would double their time and the bound on how far a
// wedge nearly at a tangent moves tells nothing; they print as their first pass leaves them.
inline constexpr std::uint64_t kSecondPassRawPoints = std::uint64_t{1} << 15;
inline constexpr std::size_t kSecondPassPaints = 64;
// Zones of one command beyond this many are joined into fewer, nearby ones together: every curve of the
// command is tested against each.
inline constexpr std::size_t kMaxChordZones = 256;
// A wedge's tip moves along its sides by the chords' error over its sine: the zone around it reaches
// this many times that far, so that the finer chords hold wherever the exact tip lies.
inline constexpr double kTipZoneReach = 2.0;

// A wedge left open at a crossing of two paints' edges, and the regions whose edges run into it.
struct PaintWedge {
    Clipper2Lib::Point64 tip;
    double sine = 1.0;
    std::size_t first_region = 0;
    std::size_t second_region = 0;
};

// The narrow wedges of `outputs` (the composited regions and their coverage) at crossings of the raw
// regions' edges: corners that are no raw vertex, whose two sides run back to raw vertices of two
// different regions. `base` as for narrow_corners (grid units).
std::vector<PaintWedge> find_paint_wedges(const std::vector<ReplayRegion>& raw,
                                          std::span<const Clipper2Lib::Paths64* const> outputs, double base);

// Two edges of raw regions `first` < `second` that come within some distance of each other without
// meeting, and the box (grid units) of both.
struct PaintContact {
    std::size_t first = 0;
    std::size_t second = 0;
    IntBox box;
    double edge_length = 0.0;  // of the longer edge, grid units
    double gap = 0.0;          // between the two edges, grid units
};

// Where two paints' edges run alongside each other: their outlines follow one curve (a shadow's rounded
// corner under the shape's own, a highlight along an edge), and their chords cross wherever they happen
// to, at any angle. Such a stretch has no exact tip for finer chords to find, and its chords already
// stay within their error of the curve.
struct AlongsideStretch {
    std::size_t first = 0;
    std::size_t second = 0;
    IntBox box;
};

// Wedges narrower than this (sine of half their angle) have sides along one line: edges of two paints
// lying on one another (a shadow's side under the shape's). No chord shortening gives them a tip, and
// chords crossing at a tangency still meet at the angle of a chord's turn, far above it.
inline constexpr double kCoincidentSine = 1e-6;

// Two edges a gap apart are resolved by chords whose errors add up to less than it: each paint's chords
// keep the gap over this many flattening errors (twice the two errors' sum).
inline constexpr double kContactGapShares = 4.0;

// Contacts run alongside where those of one pair of regions that overlap one another span this many times
// their edges' length: a crossing at an angle leaves the other edge within a chord or two.
inline constexpr double kAlongsideChords = 4.0;

// The stretches of `contacts` that run alongside.
std::vector<AlongsideStretch> alongside_stretches(const std::vector<PaintContact>& contacts);

// The edges of raw regions that come within `distance` grid units of each other without meeting, in pairs
// with an edge of a region with chords (`chorded` per region; empty: every region): two straight edges
// move nothing.
std::vector<PaintContact> near_paint_contact_edges(const std::vector<ReplayRegion>& raw, double distance,
                                                   std::span<const std::uint8_t> chorded = {});

// What the narrow wedges between paints ask for.
struct PaintWedgeAssessment {
    // Per command position, the chord share that brings every wedge's tip within the flattening error
    // (1 where nothing changes); empty when no command needs finer chords.
    std::vector<double> shares;
    // Per command position, the zones (source units) around its wedges' tips and near contacts with the
    // share each needs; its chords elsewhere keep the flattening error.
    std::vector<std::vector<ChordZone>> zones;
    // Millimetres: how far the tips of the wedges move with the chords as they are (0 when no wedge
    // moves beyond the flattening error).
    double reached_error_mm = 0.0;
    std::uint64_t raw_points = 0;  // of the raw regions
    double narrowest_share = 1.0;  // the least of `shares`
};

// The wedges between the raw regions (paint `k` is command `paint_positions[k]`) in the visible
// regions and the coverage, for the commands whose outlines have chords (curves, round caps and
// joins), with their shares in `params`; nothing for documents past kSecondPassRawPoints or
// kSecondPassPaints.
PaintWedgeAssessment assess_paint_wedges(std::span<const PaintCommand> commands,
                                         std::span<const std::size_t> paint_positions,
                                         const std::vector<ReplayRegion>& raw,
                                         std::span<const Clipper2Lib::Paths64* const> visible,
                                         const Clipper2Lib::Paths64& coverage, const ReplayParams& params);

// Whether a second pass with the assessment's shares is taken: the budget has room for the points
// the finer chords add.
bool second_pass_affordable(const PaintWedgeAssessment& assessment, const ComplexityBudget& budget);

}  // namespace pavrix_svg_core
