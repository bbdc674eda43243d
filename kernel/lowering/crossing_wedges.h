#pragma once

// The narrow wedges a boolean leaves open where two of its input edges cross: the approximation
// errors of the edges move a wedge's tip by their size over the sine of half its angle.

#include <cstddef>
#include <vector>

#include <clipper2/clipper.h>

#include "recorder/paint_command.h"

namespace pavrix_svg_core {

// A corner of a boolean's output where it turns by a narrow angle: `sine` is that of half the
// angle left open (a notch's outside, or a spike's inside).
struct NarrowCorner {
    Clipper2Lib::Point64 at;
    double sine = 1.0;
    std::size_t path = 0;  // where it lies in the output
    std::size_t vertex = 0;
};

// Which corners count: a union's crossings leave notches only; a difference leaves spikes too.
enum class WedgeSides {
    notches,
    notches_and_spikes,
};

// The corners of `output` narrower than `wide` (sine of half their angle). Corners joined by edges
// shorter than `base` count as one, with their turns summed, and wedges with a side shorter than
// `base` are passed over: wherever their tip goes, it stays within that of their mouth.
std::vector<NarrowCorner> narrow_corners(const Clipper2Lib::Paths64& output, double wide, double base,
                                         WedgeSides sides);

// The corners of narrow_corners' notches of `output` that are no vertex of `input`: there two input edges
// cross at a narrow angle.
std::vector<NarrowCorner> narrow_crossings(const Clipper2Lib::Paths64& input, const Clipper2Lib::Paths64& output,
                                           double wide, double base);

// Sine of half the narrowest outside angle at a vertex of `output` that is no vertex of `input` (so two
// input edges cross there), among narrow_corners' notches; 1 where every such angle's sine is at least
// `wide`.
double narrowest_crossing_sine(const Clipper2Lib::Paths64& input, const Clipper2Lib::Paths64& output, double wide,
                               double base);

// Whether the command's outline has chords whose error can move a crossing: curves, and a stroke's
// round caps and joins. Straight edges with straight ends print exact.
bool paint_has_chords(const PaintCommand& command) noexcept;

}  // namespace pavrix_svg_core
