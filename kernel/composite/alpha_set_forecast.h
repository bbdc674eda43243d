#pragma once

// A lower bound on the leaf-set entries that compositing a tile of translucent paint will list,
// read along a few lines across the tile before any boolean runs.

#include <cstdint>
#include <vector>

#include <clipper2/clipper.h>

#include "kernel/composite/composite_tiles.h"

namespace pavrix_svg_core {

// Lines probed across each axis of a tile. Nested paint (concentric discs, contour bands) puts
// every one of its faces on a line through its middle; more lines catch faces that lie off it, at
// the price of one pass over the tile's edges each. On concentric discs seven find nine tenths of
// the sets the tiles list, three four fifths.
inline constexpr std::uint64_t kSetForecastLinesPerAxis = 7;

// Grid units between a probed point and any edge or side of the tile. Cuts into tiles and every
// boolean of the compositor round new vertices to the grid, moving an edge by under a unit each
// time, and a tile's labels are composited in halves at most 32 levels deep (leaf positions are
// 32-bit): a point this far from every edge stays inside the same face, covered by the same
// leaves, to the end. Grid units are at most a millionth of the tolerance: only invisible slivers
// go uncounted.
inline constexpr std::int64_t kSetForecastClearance = 64;

// The sum of the sizes of the distinct sets of leaves (the tile's `cover_count` covering leaves
// plus the items whose paths, NonZero, hold the point) found at points kSetForecastClearance away
// from every edge on kSetForecastLinesPerAxis lines across each axis of the tile. Each such set
// belongs to a face with area that the compositor must list for the tile, so the sum never exceeds
// what it lists. Sets are told apart by a 64-bit hash: a collision only lowers the sum. Costs one
// pass over the items' edges per line and a sort of the edges near it.
std::uint64_t certain_tile_set_entries(const CompositeTile& tile, std::uint64_t cover_count);

// The same over the whole page of leaves, `leaf_paths[p]` the area of leaf p (empty when it does
// not show), without covers.
std::uint64_t certain_page_set_entries(const std::vector<Clipper2Lib::Paths64>& leaf_paths);

}  // namespace pavrix_svg_core
