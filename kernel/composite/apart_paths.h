#pragma once

// A quick exact proof that two small path sets share no area, so that the boolean that would only
// find nothing need not run.

#include <cstdint>

#include <clipper2/clipper.h>

namespace pavrix_svg_core {

// Edge pairs compared at most: pieces of translucent paint in a tile hold a few dozen points, and
// a proof over all their edge pairs costs a fraction of one Clipper2 boolean, while larger pieces
// go straight to the boolean, whose sweep grows with the points and not with their pairs.
inline constexpr std::uint64_t kApartEdgePairs = 1024;

// True only when the areas of `a` and `b` (each NonZero) certainly do not overlap: no edge of one
// meets an edge of the other, not even at a point, and a point of every ring lies outside the
// other set. Then the rings of each lie where the other has no area, so neither can reach into the
// other. False, proving nothing, when any edges meet or when the sets hold more than
// kApartEdgePairs edge pairs. Exact on grid coordinates below 2^62.
bool paths_certainly_apart(const Clipper2Lib::Paths64& a, const Clipper2Lib::Paths64& b);

}  // namespace pavrix_svg_core
