#pragma once

// Quick exact proofs of how two small path sets lie, apart or one inside the other, so that
// booleans that would only find nothing, or sweep rings that change nothing, need not run.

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

// True only when the area of `inner` certainly lies inside that of `outer` (each NonZero) without
// an edge of one meeting an edge of the other: every ring of `inner` lies in the area of `outer`
// and every ring of `outer` outside that of `inner`. Then the rings of `inner` add nothing to a
// union with `outer`, not even a vertex. False, proving nothing, in every other case and past
// kApartEdgePairs edge pairs.
bool paths_certainly_inside(const Clipper2Lib::Paths64& inner, const Clipper2Lib::Paths64& outer);

}  // namespace pavrix_svg_core
