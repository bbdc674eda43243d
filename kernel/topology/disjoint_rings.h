#pragma once

// Rings that touch nothing: one plane sweep proves that closed rings neither cross nor touch
// (themselves or one another) and gives each ring the ring that directly encloses it, so that
// their union under any fill rule follows from the nesting alone, without a boolean's sweep.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <clipper2/clipper.h>

#include "kernel/topology/face_nesting.h"

namespace pavrix_svg_core {

// The top of the nesting, the same mark nest_faces_enclosed_by reads.
inline constexpr std::size_t kNoParentRing = kNoEnclosingLoop;

// Coordinates must stay strictly inside this bound so that coordinate differences and their
// products fit the exact 64- and 128-bit predicates.
inline constexpr std::int64_t kMaxDisjointCoordinate = std::int64_t{1} << 61;

// For every ring, the index of the ring that directly encloses it (kNoParentRing at the top),
// in O(n log n) in the edges. std::nullopt unless every ring has at least three points and no
// two edges meet but consecutive edges of one ring at their shared vertex (no crossing, no
// touching, no repeated point, no ring folding back on itself), or when a coordinate lies
// outside kMaxDisjointCoordinate.
std::optional<std::vector<std::size_t>> disjoint_ring_parents(const Clipper2Lib::Paths64& rings);

// The rings of a union under `rule` (EvenOdd, NonZero or Positive) of rings that touch nothing,
// as `parents` nests them: each ring across which coverage changes, turned counter-clockwise
// where it encloses coverage and clockwise where it bounds a hole, in input order. These are
// the rings, and the nesting, that Clipper2's union gives, up to where each ring starts.
// `kept_parents`, when given, receives for each output ring the index of the output ring that
// directly encloses it (kNoParentRing at the top).
Clipper2Lib::Paths64 union_disjoint_rings(const Clipper2Lib::Paths64& rings, const std::vector<std::size_t>& parents,
                                          Clipper2Lib::FillRule rule, std::vector<std::size_t>* kept_parents = nullptr);

// disjoint_ring_parents then union_disjoint_rings, for ring sets a sweep would find costly
// (sweep_worth_nesting by the linear bound of its work: the rings nest or stack); std::nullopt
// where the rings are cheap to sweep or touch.
std::optional<Clipper2Lib::Paths64> union_if_disjoint(const Clipper2Lib::Paths64& rings, Clipper2Lib::FillRule rule,
                                                      std::vector<std::size_t>* kept_parents = nullptr);

// The boolean `type` of subject and clip (none: the subject alone) under `rule`, from the nesting
// of all their rings together, where no ring of either touches any ring of either: each ring across
// which the result's coverage changes, turned counter-clockwise where it encloses coverage and
// clockwise where it bounds a hole. The region Clipper2 gives, up to where each ring starts, the
// order of rings and collinear vertices; std::nullopt where a ring has fewer than three points or
// rings touch or cross.
std::optional<Clipper2Lib::Paths64> boolean_if_disjoint(Clipper2Lib::ClipType type, Clipper2Lib::FillRule rule,
                                                        const Clipper2Lib::Paths64& subject,
                                                        const Clipper2Lib::Paths64* clip = nullptr);

// For the rings union_if_disjoint takes: appends the faces of their union
// under `rule` below `root` (what nest_faces gives of the union's rings, up to where each ring
// starts and the order of siblings) and returns true. False, with nothing appended, otherwise.
bool nest_disjoint_union(const Clipper2Lib::Paths64& rings, Clipper2Lib::FillRule rule, FaceNode& root);

}  // namespace pavrix_svg_core
