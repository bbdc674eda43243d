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

// Whether a sweep this costly is worth proving that its rings touch nothing first.
bool sweep_worth_nesting(const SweepForecast& forecast) noexcept;

// The same region as clipper_boolean gives (up to where each ring starts, the order of rings and
// collinear vertices, with its orientation conventions): where sweep_worth_nesting holds and the
// rings of subject and clip together touch nothing, from their nesting at the cost of its output,
// with no sweep work charged and no sweep cap in the way; clipper_boolean otherwise, with its
// refusals and charges. Callers charge the input before and the output after, as for
// clipper_boolean.
Clipper2Lib::Paths64 region_boolean(ComplexityBudget& budget, Clipper2Lib::ClipType clip_type,
                                    Clipper2Lib::FillRule fill_rule, const Clipper2Lib::Paths64& subject,
                                    const Clipper2Lib::Paths64* clip = nullptr);

}  // namespace pavrix_svg_core
