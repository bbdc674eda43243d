#pragma once

// How the kernel unites, subtracts and intersects regions: by the nesting of their rings where
// those touch nothing and a sweep would keep many edges active at once, by Clipper2's sweep
// otherwise. (Only rings known to touch, as a stroke's joins touch its body, go to the sweep
// directly.)

#include <cstdint>

#include <clipper2/clipper.h>

#include "kernel/common/complexity_budget.h"

namespace pavrix_svg_core {

// Predicted sweep work per input point from which the nesting is tried first. Ordinary coverage
// stays below it (single booleans of traced art reach 104 a point), so it rarely pays for a failed
// proof; nested or stacked bands (concentric strokes, spirals, rows of squiggles) pass it by their
// depth, and each ring of N nested ones costs the sweep about N.
inline constexpr std::uint64_t kNestingSweepWorkPerPoint = 128;

// Ring sets of at least this many rings whose sweep would cost this much a point (past what a sweep
// is allowed free) are split first into groups whose boxes meet nothing outside the group (scattered
// dots, clusters of marks), each swept apart: one sweep keeps every group's edges of a row active at once.
inline constexpr std::size_t kMinGroupedRings = 32;
inline constexpr std::uint64_t kGroupSweepWorkPerPoint = kSweepWorkPerPoint;
// Finding the groups stops past this many box tests a ring (deeply nested rings keep every box open),
// a small part of what such a sweep costs a ring.
inline constexpr std::uint64_t kGroupBoxTestsPerRing = 64;
// Groups are not worth it where one holds more than this inverse share of the rings.
inline constexpr std::size_t kLargestGroupShare = 2;

// Whether a sweep this costly is worth proving that its rings touch nothing first.
bool sweep_worth_nesting(const SweepForecast& forecast) noexcept;

// The same region as clipper_boolean gives (up to where each ring starts, the order of rings and
// collinear vertices, with its orientation conventions): where sweep_worth_nesting holds and the
// rings of subject and clip together touch nothing, from their nesting at the cost of its output,
// with no sweep work charged and no sweep cap in the way; where rings fall into separate groups (see
// kMinGroupedRings), by clipper_boolean of each group; clipper_boolean otherwise, with its refusals and
// charges. Callers charge the input before and the output after, as for clipper_boolean.
Clipper2Lib::Paths64 region_boolean(ComplexityBudget& budget, Clipper2Lib::ClipType clip_type,
                                    Clipper2Lib::FillRule fill_rule, const Clipper2Lib::Paths64& subject,
                                    const Clipper2Lib::Paths64* clip = nullptr);

}  // namespace pavrix_svg_core
