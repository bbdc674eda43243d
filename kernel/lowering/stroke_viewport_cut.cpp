/*
 * Cuts a stroke's flattened centre-line pieces to the viewport, which is expressed as four
 * half-planes in path units, and computes how far the outline can reach beyond its centre line. A
 * piece with every vertex inside is passed through whole. Otherwise each segment is clipped on its
 * own, and the kept parts are chained into open runs. Corners and end tangents follow only the
 * vertices and ends that survive. On a closed piece, the runs on either side of the start vertex
 * are rejoined into one run.
 */
#include "kernel/lowering/stroke_viewport_cut.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace pavrix_svg_core {
namespace {

// A square cap reaches a half width along the tangent and a half width sideways, so its corner
// lies √2 half widths from the end point.
constexpr double kSqrt2 = 1.4142135623730951;

// The parameter interval of segment pq inside every half-plane; false when it is empty or a point.
bool clip_segment(const ViewportPlanes& planes, const PaintPoint& p, const PaintPoint& q, double& t0, double& t1) {
    // Each plane can only raise the entry parameter t0 or lower the exit parameter t1, so after
    // all four planes [t0, t1] is the part of pq inside all of them.
    t0 = 0.0;
    t1 = 1.0;
    for (const HalfPlane& plane : planes) {
        const double v0 = plane.value(p);
        const double v1 = plane.value(q);
        // Both ends strictly outside one plane puts the whole segment outside it; an end with
        // value exactly 0 counts as inside.
        if (v0 < 0.0 && v1 < 0.0)
            return false;
        // The crossing lies where the linear value reaches 0. For example, v0 = -1 and v1 = 3 give
        // t = -1 / -4 = 0.25.
        if (v0 < 0.0)
            t0 = std::max(t0, v0 / (v0 - v1));
        else if (v1 < 0.0)
            t1 = std::min(t1, v0 / (v0 - v1));
    }
    // Equal bounds mean the segment only touches the region at a single point, and that point
    // would not make a run.
    return t0 < t1;
}

}  // namespace

double reach_factor(const PaintStrokeStyle& style) noexcept {
    double factor = 1.0;
    // A miter reaches up to miter_limit half widths; a limit below 1 leaves the factor at 1.
    if (style.line_join == LineJoin::miter && std::isfinite(style.miter_limit)) {
        factor = std::max(factor, style.miter_limit);
    }
    if (style.line_cap == LineCap::square)
        factor = std::max(factor, kSqrt2);
    return factor;
}

ViewportPlanes viewport_planes(const PaintMatrix& m, const DoubleBox& rect) noexcept {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
    // m maps a path point to source units as (a x + c y + e, b x + d y + f). Each plane is one
    // side's inequality; for example, the first is a x + c y + e − xmin ≥ 0.
    return ViewportPlanes{HalfPlane{a, c, e - rect.xmin}, HalfPlane{-a, -c, rect.xmax - e},
                          HalfPlane{b, d, f - rect.ymin}, HalfPlane{-b, -d, rect.ymax - f}};
}

bool inside(const ViewportPlanes& planes, const PaintPoint& p) noexcept {
    for (const HalfPlane& plane : planes) {
        // Written as a negated comparison, so a NaN value counts as outside.
        if (!(plane.value(p) >= 0.0))
            return false;
    }
    return true;
}

void cut_piece_to_viewport(FlatPiece&& piece, const ViewportPlanes& planes, std::vector<FlatPiece>& out, bool& dropped,
                           ComplexityBudget& budget) {
    bool all_inside = true;
    for (const PaintPoint& p : piece.points) {
        if (!inside(planes, p)) {
            all_inside = false;
            break;
        }
    }
    if (all_inside) {
        out.push_back(std::move(piece));
        return;
    }
    // Some vertex is strictly outside a plane at this point, so part of the piece is cut away even
    // when no run comes out.
    dropped = true;
    const std::size_t n = piece.points.size();
    // A lone point outside the region leaves nothing to emit.
    if (n < 2)
        return;
    struct Run {
        FlatPiece piece;
        bool from_start = false;
        bool to_end = false;
    };
    std::vector<Run> runs;
    Run run;
    auto flush = [&] {
        if (run.piece.points.size() >= 2)
            runs.push_back(std::move(run));
        run = Run{};
    };
    auto append = [&](const PaintPoint& p, double t) {
        // Points at t 0 or 1 are the piece's own vertices. Only the new crossing points strictly
        // inside a segment are charged to the budget.
        if (t > 0.0 && t < 1.0)
            charge_lowered_points(budget, 1);
        run.piece.points.push_back(p);
    };
    // Corners on the true tangents go with the vertices that stay.
    std::vector<const ExactCorner*> corner_at;
    if (!piece.corners.empty()) {
        corner_at.assign(n, nullptr);
        for (const ExactCorner& corner : piece.corners)
            corner_at[corner.index < n ? corner.index : 0] = &corner;
    }
    // A closed piece has a wrap-around segment from its last vertex back to vertex 0.
    const std::size_t segment_count = piece.closed != 0 ? n : n - 1;
    for (std::size_t s = 0; s < segment_count; ++s) {
        const PaintPoint& p = piece.points[s];
        const PaintPoint& q = piece.points[(s + 1) % n];
        double t0 = 0.0, t1 = 1.0;
        if (!clip_segment(planes, p, q, t0, t1)) {
            flush();
            continue;
        }
        // A segment entering mid-way cannot continue the previous run, even if that run ended at
        // this segment's start.
        if (t0 > 0.0)
            flush();
        if (run.piece.points.empty()) {
            // Only a run beginning at the piece's very first vertex may later take the piece's
            // start tangent.
            run.from_start = s == 0 && t0 == 0.0;
            append(point_along(p, q, t0), t0);
        }
        append(point_along(p, q, t1), t1);
        // A corner is carried only when its vertex is kept as a segment end, and its index is
        // remapped into the run. On a closed piece, the corner at vertex 0 is reached through the
        // wrap-around segment.
        if (t1 >= 1.0 && !corner_at.empty() && corner_at[(s + 1) % n] != nullptr) {
            ExactCorner corner = *corner_at[(s + 1) % n];
            corner.index = run.piece.points.size() - 1;
            run.piece.corners.push_back(corner);
        }
        if (t1 < 1.0)
            flush();
        else if (s + 1 == segment_count)
            run.to_end = true;
    }
    flush();
    // The last run ends at vertex 0 and the first run begins there, so they form one run. For
    // example, runs [v0, v1, x] and [y, v5, v0] become [y, v5, v0, v1, x], and a corner at index 0
    // of the first run moves to index 2.
    if (piece.closed != 0 && runs.size() >= 2 && runs.front().from_start && runs.back().to_end) {
        std::vector<PaintPoint>& joined = runs.back().piece.points;
        const std::vector<PaintPoint>& first = runs.front().piece.points;
        for (ExactCorner corner : runs.front().piece.corners) {
            corner.index += joined.size() - 1;
            runs.back().piece.corners.push_back(corner);
        }
        joined.insert(joined.end(), first.begin() + 1, first.end());
        runs.front() = std::move(runs.back());
        runs.pop_back();
    }
    for (Run& cut : runs) {
        cut.piece.has_segment = 1;
        cut.piece.subpath_index = piece.subpath_index;
        cut.piece.cut_ends = piece.cut_ends;
        cut.piece.group = piece.group;
        if (cut.from_start)
            cut.piece.start_tangent = piece.start_tangent;
        if (cut.to_end)
            cut.piece.end_tangent = piece.end_tangent;
        out.push_back(std::move(cut.piece));
    }
}

}  // namespace pavrix_svg_core
