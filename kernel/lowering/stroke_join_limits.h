#pragma once

// Where a stroke's joins change shape, shared by the offsetter, the pen's sweep and the bounds: the turn
// up to which a miter limit keeps a join's tip, and the most steps a round join or cap may take.

namespace pavrix_svg_core {

// Round joins and caps get at most this many steps per full turn. Clipper2 keeps the count in an
// int; real artwork needs a few hundred.
inline constexpr double kMaxRoundSteps = 1048576.0;  // 2^20

// Cosine of the turn at which the miter length reaches limit x (1 when every join is beveled).
double miter_cosine_threshold(double limit) noexcept;

// Cosine of the sharpest turn still mitered under `miter_limit` (with a few ulps of slack, so that a
// join exactly at the limit is mitered): joins turning less, with a larger cosine, get their tip.
double wedge_miter_cosine(double miter_limit) noexcept;

// The larger distance to the neighbouring doubles; +inf for a non-finite value.
double ulp_of(double value) noexcept;

}  // namespace pavrix_svg_core
