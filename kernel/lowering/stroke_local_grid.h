#pragma once

// The local grid a stroke piece is offset on: fine enough to resolve the piece and to put every miter join
// on the same side of the limit as the exact geometry.

#include <cstddef>
#include <cstdint>

#include "kernel/lowering/stroke_flattening.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core {

// Local grid coordinates stay within this magnitude, like the analysis grid's.
inline constexpr double kMaxLocalCoordinate = 1e15;

struct VertexTurn {
    double cosine = 1.0;  // of the angle between incoming and outgoing direction
    double incoming_length = 0.0;
    double outgoing_length = 0.0;
    bool valid = false;
};

// For pieces of at least 3 points: every vertex of a closed piece, the interior ones of an open piece.
VertexTurn vertex_turn(const FlatPiece& piece, std::size_t index, bool closed) noexcept;

// How much finer than the analysis grid the local grid must be for this piece (>= 2).
double stroke_grid_amplification(const FlatPiece& piece, const PaintStrokeStyle& style, double half_width);

// The local grid unit (path units) that resolves the piece and classifies each miter join on the same
// side of the limit as the exact geometry. StrokeInputPrecisionError "miter_classification_grid".
double choose_stroke_grid(const FlatPiece& piece, const PaintStrokeStyle& style, double half_width, double grid);

// llround, StrokeInputPrecisionError "local_coordinate_range" beyond kMaxLocalCoordinate.
std::int64_t to_local_grid(double value);

}  // namespace pavrix_svg_core
