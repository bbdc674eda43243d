/*
 * Picks the integer grid a stroke piece is offset on, and rounds coordinates onto it. vertex_turn
 * measures each join's turn cosine and the lengths of its two edges. stroke_grid_amplification
 * uses these to find how much finer than the analysis grid the local grid must be: the pen's reach
 * over the shortest edge, at every join and cap. choose_stroke_grid starts from that finer grid
 * and quarters it until rounding can no longer move any miter join across the limit.
 */
#include "kernel/lowering/stroke_local_grid.h"

#include <algorithm>
#include <cmath>

#include "kernel/common/kernel_errors.h"
#include "kernel/lowering/stroke_join_limits.h"

namespace pavrix_svg_core {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;
// The local grid is refined by quarters at most this often before the miter classification gives up.
constexpr int kStrokeGridCandidates = 16;

}  // namespace

std::int64_t to_local_grid(double value) {
    // NaN, infinities and magnitudes above kMaxLocalCoordinate throw before llround, which rounds
    // halves away from zero.
    if (!std::isfinite(value) || std::fabs(value) > kMaxLocalCoordinate) {
        throw StrokeInputPrecisionError("local_coordinate_range");
    }
    return std::llround(value);
}

VertexTurn vertex_turn(const FlatPiece& piece, std::size_t index, bool closed) noexcept {
    VertexTurn turn;
    const std::size_t n = piece.points.size();
    // Default result: valid false, cosine 1, lengths 0.
    if (n < 3 || index >= n)
        return turn;
    if (!closed && (index == 0 || index + 1 == n))
        return turn;
    const PaintPoint& v = piece.points[index];
    // A closed piece wraps, so vertex 0 takes the last point as prev and the last vertex takes
    // point 0 as next.
    const PaintPoint& prev = piece.points[index == 0 ? n - 1 : index - 1];
    const PaintPoint& next = piece.points[(index + 1) % n];
    const double ix = v.x - prev.x, iy = v.y - prev.y;
    const double ox = next.x - v.x, oy = next.y - v.y;
    turn.incoming_length = std::hypot(ix, iy);
    turn.outgoing_length = std::hypot(ox, oy);
    // A repeated point (zero length) or an overflowing edge leaves the turn invalid, and callers
    // skip it.
    if (!(std::isfinite(turn.incoming_length) && turn.incoming_length > 0.0 && std::isfinite(turn.outgoing_length) &&
          turn.outgoing_length > 0.0)) {
        return turn;
    }
    // The clamp keeps rounding from pushing the cosine past ±1: 1 is straight on, -1 a full
    // reversal.
    turn.cosine = std::clamp((ix * ox + iy * oy) / (turn.incoming_length * turn.outgoing_length), -1.0, 1.0);
    turn.valid = true;
    return turn;
}

double stroke_grid_amplification(const FlatPiece& piece, const PaintStrokeStyle& style, double half_width) {
    const std::size_t n = piece.points.size();
    if (n < 2)
        return 2.0;
    const double limit = style.miter_limit;
    // Padded up by 4 ulps like wedge_miter_cosine, so a join exactly at the limit counts as
    // mitered here too.
    const double rounded_limit = std::max(limit + 4.0 * ulp_of(limit), 1.0);
    const double miter_cosine = miter_cosine_threshold(rounded_limit);
    const bool closed = piece.closed != 0;
    double amplification = 2.0;
    for (std::size_t i = 0; i < n; ++i) {
        const VertexTurn turn = vertex_turn(piece, i, closed);
        if (!turn.valid)
            continue;
        double miter = 1.0;
        if (style.line_join == LineJoin::miter && turn.cosine > miter_cosine) {
            if (!(1.0 + turn.cosine > 0.0))
                throw StrokeInputPrecisionError("miter_denominator");
            // A right-angle turn (c = 0) gives sqrt 2 ≈ 1.414, capped at the padded limit.
            miter = std::min(std::sqrt(2.0 / (1.0 + turn.cosine)), rounded_limit);
        }
        // Example: half_width 1, miter 1 and shortest edge 4 give 16/4 + 2 = 6.
        const double value =
            16.0 * half_width * miter * miter / std::min(turn.incoming_length, turn.outgoing_length) + 2.0;
        if (!std::isfinite(value))
            throw StrokeInputPrecisionError("stroke_grid_amplification");
        amplification = std::max(amplification, value);
    }
    // Caps of an open piece stand on its first and last segments, which bound the result the same
    // way.
    if (!closed && (style.line_cap == LineCap::round || style.line_cap == LineCap::square)) {
        const PaintPoint& a = piece.points[0];
        const PaintPoint& b = piece.points[1];
        const PaintPoint& y = piece.points[n - 2];
        const PaintPoint& z = piece.points[n - 1];
        const double shortest = std::min(std::hypot(b.x - a.x, b.y - a.y), std::hypot(z.x - y.x, z.y - y.y));
        if (std::isfinite(shortest) && shortest > 0.0) {
            const double value = 16.0 * half_width / shortest + 2.0;
            if (!std::isfinite(value))
                throw StrokeInputPrecisionError("stroke_grid_amplification");
            amplification = std::max(amplification, value);
        }
    }
    return amplification;
}

double choose_stroke_grid(const FlatPiece& piece, const PaintStrokeStyle& style, double half_width, double grid) {
    double candidate = grid / stroke_grid_amplification(piece, style, half_width);
    const bool classify = style.line_join == LineJoin::miter && piece.points.size() >= 3;
    const double limit = style.miter_limit;
    // A join is decided when its cosine's whole error interval lies above the threshold of the
    // limit padded down (mitered) or at or below that of the limit padded up (beveled).
    const double cosine_low = miter_cosine_threshold(std::max(limit - 4.0 * ulp_of(limit), 1.0));
    const double cosine_high = miter_cosine_threshold(limit + 4.0 * ulp_of(limit));
    const bool closed = piece.closed != 0;
    for (int attempt = 0; attempt < kStrokeGridCandidates; ++attempt, candidate *= 0.25) {
        // A zero or non-finite candidate is skipped and still quartered.
        if (!(std::isfinite(candidate) && candidate > 0.0))
            continue;
        if (!classify)
            return candidate;
        // Rounding every point by up to r moves each direction by at most an angle whose cosine
        // error is below delta; the join must fall on one side of the limit for every such move.
        const double r = kSqrt2 * candidate;
        bool unambiguous = true;
        for (std::size_t i = 0; i < piece.points.size() && unambiguous; ++i) {
            const VertexTurn turn = vertex_turn(piece, i, closed);
            if (!turn.valid)
                continue;
            // An edge no longer than r could be reversed by rounding, so the candidate is refused
            // and the next, finer one tried.
            if (!(r < turn.incoming_length && r < turn.outgoing_length)) {
                unambiguous = false;
                break;
            }
            // Example: edge lengths 10 and r 1 give e = 2/9 ≈ 0.222 on each side, so delta ≈ 0.049
            // + 0.444 = 0.494.
            const double e_in = 2.0 * r / (turn.incoming_length - r);
            const double e_out = 2.0 * r / (turn.outgoing_length - r);
            const double delta = e_in * e_out + e_in + e_out;
            unambiguous =
                std::max(turn.cosine - delta, -1.0) > cosine_low || std::min(turn.cosine + delta, 1.0) <= cosine_high;
        }
        if (unambiguous)
            return candidate;
    }
    // No candidate of the sixteen decided every join.
    throw StrokeInputPrecisionError("miter_classification_grid");
}

}  // namespace pavrix_svg_core
