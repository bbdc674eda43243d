#include "kernel/lowering/stroke_piece_offset.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include <clipper2/clipper.h>

#include "kernel/common/kernel_errors.h"
#include "kernel/common/point_arithmetic.h"
#include "kernel/lowering/stroke_join_limits.h"
#include "kernel/lowering/stroke_local_grid.h"

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;
using Clipper2Lib::Point64;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;
// The piece's extent spans at most this many local units, as the analysis grid's extent does.
constexpr double kMaxLocalExtent = 5e14;
// A piece whose points are distinct but fall into one local cell is re-gridded so that its extent spans
// this many units: the outline must not lose a piece only because the grid was chosen for another.
constexpr double kCollapsedPieceUnits = 16.0;
// Below this arc tolerance (local units) the offsetter falls back to 0.002 of the delta; the step
// estimate follows it.
constexpr double kRoundArcTolerance = 1e-12;
// Every point handed to the offsetter can grow into at most this many points without round arcs.
constexpr std::uint64_t kPointsPerOffsetVertex = 4;
// Marks a local vertex without a corner on true tangents.
constexpr std::size_t kNoCorner = std::numeric_limits<std::size_t>::max();
// 2^63: products with the offset delta must stay inside Clipper2's signed 64-bit coordinates.
constexpr double kOffsetRangeLimit = 9223372036854775808.0;
// The offsetter rounds a cap's corners to the local grid: they are found within this many local units.
constexpr double kCapCornerSearch = 2.0;
// A side meeting its cap at a lower sine is too close to parallel to be cut by the cap's line.
constexpr double kMinCapSideSine = 0.5;
// Points of one offsetter run. The offsetter puts a spoke back to the path at every concave vertex
// and its closing union sweeps each spoke across the rows it spans, so one long curved piece costs
// the square of its points; runs this long keep that square small and the stroke's union joins them.
constexpr std::size_t kOffsetRunPoints = 48;
// Local units a round cap drawn apart reaches back into its segment's band, over the roundings of its
// corners and the flat end's.
constexpr double kCapOverlap = 2.0;

// Local grid points relative to `origin`, consecutive duplicates (and a closing one) dropped. With
// `local_index`, the local point each piece point became.
Path64 to_local_path(const FlatPiece& piece, const PaintPoint& origin, double unit,
                     std::vector<std::size_t>* local_index = nullptr) {
    Path64 local;
    local.reserve(piece.points.size());
    for (const PaintPoint& p : piece.points) {
        const Point64 q{to_local_grid((p.x - origin.x) / unit), to_local_grid((p.y - origin.y) / unit)};
        if (local.empty() || !(local.back() == q))
            local.push_back(q);
        if (local_index != nullptr)
            local_index->push_back(local.size() - 1);
    }
    if (piece.closed != 0 && local.size() >= 2 && local.back() == local.front()) {
        local.pop_back();
        if (local_index != nullptr) {
            for (std::size_t& index : *local_index)
                index = index == local.size() ? 0 : index;
        }
    }
    return local;
}

std::vector<PaintPoint> from_local_path(const Path64& path, const PaintPoint& origin, double unit) {
    std::vector<PaintPoint> ring;
    ring.reserve(path.size());
    for (const Point64& q : path) {
        ring.push_back(
            PaintPoint{static_cast<double>(q.x) * unit + origin.x, static_cast<double>(q.y) * unit + origin.y});
    }
    return ring;
}

// A piece that is a point at every usable grid paints its cap, like a zero-length subpath.
void add_point_piece_cap(const FlatPiece& piece, const PaintStrokeStyle& style, double half_width, double arc_tolerance,
                         ComplexityBudget& budget, StrokeOutline& outline) {
    std::vector<PaintPoint> cap;
    if (style.line_cap == LineCap::square)
        cap = oriented_square(piece, half_width, budget);
    else
        cap = point_cap_polygon(piece.points.front(), style.line_cap, half_width, arc_tolerance, budget);
    if (cap.empty())
        report_collapse(outline, piece);
    else
        add_ring(outline, std::move(cap), piece.subpath_index, true, piece.group);
}

// The offsetter's raw outline with bevel joins: every segment moved by `delta` along its normal to
// the left going out and to the right coming back, as one ring.
Path64 beveled_offset_ring(const Path64& local, bool closed, double delta) {
    const std::size_t n = local.size();
    const std::size_t segments = closed ? n : n - 1;
    Path64 ring;
    ring.reserve(4 * segments);
    for (const double side : {1.0, -1.0}) {
        for (std::size_t k = 0; k < segments; ++k) {
            const std::size_t i = side > 0.0 ? k : segments - 1 - k;
            const Point64& a = local[i];
            const Point64& b = local[(i + 1) % n];
            const double dx = static_cast<double>(b.x - a.x);
            const double dy = static_cast<double>(b.y - a.y);
            if (dx == 0.0 && dy == 0.0)
                continue;
            const double scale = side * delta / std::hypot(dx, dy);
            const auto nx = static_cast<std::int64_t>(std::llround(-dy * scale));
            const auto ny = static_cast<std::int64_t>(std::llround(dx * scale));
            const Point64& from = side > 0.0 ? a : b;
            const Point64& to = side > 0.0 ? b : a;
            ring.emplace_back(from.x + nx, from.y + ny);
            ring.emplace_back(to.x + nx, to.y + ny);
        }
    }
    return ring;
}

// The steps Clipper2's offsetter takes round a whole turn of radius `delta` with `arc_tolerance` (local
// units); infinite where the tolerance is too fine for the radius to tell any step.
double round_steps_per_turn(double delta, double arc_tolerance) noexcept {
    const double y = arc_tolerance > kRoundArcTolerance ? std::min(arc_tolerance, delta) : delta * 0.002;
    const double theta = std::acos(std::clamp(1.0 - y / delta, -1.0, 1.0));
    return theta > 0.0 ? std::min(delta * kPi, kPi / theta) : kInfinity;
}

// The round cap at `tip` of an open path whose first segment leads on to `inner`, as the offsetter draws
// one with `arc_tolerance` (local units): the half disc beyond the tip and a strip kCapOverlap deep back
// inside the segment's band, so that it unites with a flat end there without a slit. Empty where the
// segment is too short to hold the strip.
Path64 round_cap_ring(const Point64& tip, const Point64& inner, double delta, double arc_tolerance) {
    const double dx = static_cast<double>(tip.x - inner.x), dy = static_cast<double>(tip.y - inner.y);
    const double length = std::hypot(dx, dy);
    if (!(length > 2.0 * kCapOverlap) || !(delta > 0.0))
        return {};
    const double steps_per_turn = round_steps_per_turn(delta, arc_tolerance);
    if (!(steps_per_turn <= kMaxRoundSteps))
        return {};
    const auto steps = static_cast<std::size_t>(std::max(2.0, std::ceil(0.5 * steps_per_turn)));
    const double ux = dx / length, uy = dy / length;  // out of the path
    const double tx = static_cast<double>(tip.x), ty = static_cast<double>(tip.y);
    const auto at = [](double x, double y) {
        return Point64{static_cast<std::int64_t>(std::llround(x)), static_cast<std::int64_t>(std::llround(y))};
    };
    Path64 ring;
    ring.reserve(steps + 3);
    ring.push_back(at(tx - uy * delta - ux * kCapOverlap, ty + ux * delta - uy * kCapOverlap));
    for (std::size_t k = 0; k <= steps; ++k) {
        // From the left of travel out round to the right.
        const double a = kPi * static_cast<double>(k) / static_cast<double>(steps);
        const double c = std::cos(a), s = std::sin(a);
        ring.push_back(at(tx + delta * (-uy * c + ux * s), ty + delta * (ux * c + uy * s)));
    }
    ring.push_back(at(tx + uy * delta - ux * kCapOverlap, ty - ux * delta - uy * kCapOverlap));
    if (Clipper2Lib::Area(ring) < 0.0)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

// Clipper2's offset of `local` by `delta`, made in runs of kOffsetRunPoints that overlap by one segment
// where that leaves the same outline: every segment's band and every join lie inside some run, so
// runs ended flat add nothing, and neither do runs ended round where joins are round (the pen's disc
// at a vertex lies within the band there). Round caps beside other joins end flat runs, with the caps
// drawn apart. Square caps are offset whole.
// `arc_tolerance_of` gives a run's arc tolerance.
template <typename ArcTolerance>
Paths64 offset_in_runs(const Path64& local, bool closed, Clipper2Lib::JoinType join, Clipper2Lib::EndType end,
                       double miter_limit, const ArcTolerance& arc_tolerance_of, double delta) {
    using Clipper2Lib::EndType;
    const auto offset = [&](const Path64& path, EndType ends, Paths64& into) {
        Clipper2Lib::ClipperOffset offsetter(miter_limit, arc_tolerance_of(path));
        offsetter.AddPath(path, join, ends);
        Paths64 solution;
        offsetter.Execute(delta, solution);
        if (offsetter.ErrorCode() != 0)
            throw std::runtime_error("clipper_offset_failed");
        into.insert(into.end(), std::make_move_iterator(solution.begin()), std::make_move_iterator(solution.end()));
    };
    const std::size_t n = local.size();
    const bool round_runs = join == Clipper2Lib::JoinType::Round && (closed || end == EndType::Round);
    const bool capped_runs = !closed && !round_runs && end == EndType::Round;
    const bool flat_runs = closed ? end == EndType::Joined : (end == EndType::Butt || capped_runs);
    Paths64 solution;
    Paths64 caps;
    if (capped_runs && n > kOffsetRunPoints) {
        for (const bool at_start : {true, false}) {
            const Point64& tip = at_start ? local.front() : local.back();
            const Point64& inner = at_start ? local[1] : local[n - 2];
            Path64 cap = round_cap_ring(tip, inner, delta, arc_tolerance_of(Path64{tip, inner}));
            if (cap.empty())
                break;
            caps.push_back(std::move(cap));
        }
    }
    if (n <= kOffsetRunPoints || !(round_runs || flat_runs) || (capped_runs && caps.size() < 2)) {
        offset(local, end, solution);
        return solution;
    }
    const EndType run_ends = round_runs ? EndType::Round : EndType::Butt;
    // A closed path runs once around and on to its second vertex, so that its first vertex's join
    // lies inside the last run.
    const std::size_t last = closed ? n + 1 : n - 1;
    Path64 run;
    for (std::size_t first = 0;; first += kOffsetRunPoints - 2) {
        const std::size_t stop = std::min(first + kOffsetRunPoints, last + 1);
        run.assign(stop - first, Point64{});
        for (std::size_t i = first; i < stop; ++i)
            run[i - first] = local[i % n];
        offset(run, run_ends, solution);
        if (stop == last + 1)
            break;
    }
    solution.insert(solution.end(), std::make_move_iterator(caps.begin()), std::make_move_iterator(caps.end()));
    return solution;
}

// Points the offsetter may make from `local`; refused before the offsetter allocates them.
void require_offset_room(const Path64& local, bool closed, bool round_arcs, double delta, double arc_tolerance,
                         ComplexityBudget& budget) {
    std::uint64_t per_point = kPointsPerOffsetVertex;
    if (round_arcs) {
        const double steps = round_steps_per_turn(delta, arc_tolerance);
        // Clipper2 keeps the step count in an int.
        if (!(steps <= kMaxRoundSteps))
            throw ComplexityLimitError("stroke_round_steps");
        per_point = static_cast<std::uint64_t>(std::max(std::ceil(steps), 1.0)) + 2;
    }
    require_budget_room(budget, BudgetCounter::lowered_points, checked_size_product(local.size(), per_point));
    // The offsetter unites its raw outline in one sweep, whose work and crossings are those of the
    // path's sides; joins add a few points each, not crossings.
    if (4 * local.size() > std::min(kSmallSweepPoints, kSmallCrossingEdges)) {
        require_sweep_room(Paths64{beveled_offset_ring(local, closed, delta)});
    }
}

// Offset with bevel joins does not square sharp corners as Clipper2's miter does beyond its limit;
// the miter tips within the limit are added here as wedges over the bevel.
// Where a curve meets a curve or a line, the wedge is built on the true tangents (`exact`, by local
// index) rather than on the chords.
void add_miter_wedges(const Path64& local, bool closed, double delta, double miter_limit, double outer_sign,
                      const std::vector<ExactCorner>& exact, const PaintPoint& origin, double unit,
                      std::int32_t subpath_index, std::uint32_t group, ComplexityBudget& budget,
                      StrokeOutline& outline) {
    if (local.size() < 3 || outer_sign == 0.0)
        return;
    FlatPiece grid_piece;
    grid_piece.points.reserve(local.size());
    for (const Point64& q : local) {
        grid_piece.points.push_back(PaintPoint{static_cast<double>(q.x), static_cast<double>(q.y)});
    }
    const double threshold = wedge_miter_cosine(miter_limit);
    const std::size_t n = local.size();
    const std::size_t first = closed ? 0 : 1;
    const std::size_t end = closed ? n : n - 1;
    for (std::size_t i = first; i < end; ++i) {
        const PaintPoint& v = grid_piece.points[i];
        double ix = 0.0, iy = 0.0, ox = 0.0, oy = 0.0, cosine = 1.0;
        // The chords' own directions at an exact corner: the offset body ends on their normals.
        PaintPoint chord_in, chord_out;
        const bool on_exact = i < exact.size() && exact[i].index != kNoCorner;
        if (on_exact) {
            ix = exact[i].incoming.x;
            iy = exact[i].incoming.y;
            ox = exact[i].outgoing.x;
            oy = exact[i].outgoing.y;
            cosine = std::clamp(ix * ox + iy * oy, -1.0, 1.0);
            const VertexTurn turn = vertex_turn(grid_piece, i, closed);
            if (turn.valid) {
                const PaintPoint& prev = grid_piece.points[i == 0 ? n - 1 : i - 1];
                const PaintPoint& next = grid_piece.points[(i + 1) % n];
                chord_in = PaintPoint{(v.x - prev.x) / turn.incoming_length, (v.y - prev.y) / turn.incoming_length};
                chord_out = PaintPoint{(next.x - v.x) / turn.outgoing_length, (next.y - v.y) / turn.outgoing_length};
            }
        } else {
            const VertexTurn turn = vertex_turn(grid_piece, i, closed);
            if (!turn.valid)
                continue;
            const PaintPoint& prev = grid_piece.points[i == 0 ? n - 1 : i - 1];
            const PaintPoint& next = grid_piece.points[(i + 1) % n];
            ix = (v.x - prev.x) / turn.incoming_length;
            iy = (v.y - prev.y) / turn.incoming_length;
            ox = (next.x - v.x) / turn.outgoing_length;
            oy = (next.y - v.y) / turn.outgoing_length;
            cosine = turn.cosine;
        }
        if (!(cosine > threshold) || !(1.0 + cosine > 0.0))
            continue;
        const double cross = ix * oy - iy * ox;
        if (cross == 0.0)
            continue;
        // The outer side of a left turn is the right of travel, and the other way round.
        const double side = cross > 0.0 ? 1.0 : -1.0;
        const PaintPoint n_in{side * iy, -side * ix};
        const PaintPoint n_out{side * oy, -side * ox};
        const double tip_scale = delta / (1.0 + cosine);
        // A chord that leaves the tangent away from the tip ends the body short of the wedge's side,
        // and the body's bevel edge would cut a notch into the corner tan(turn / 2) times as deep as
        // that gap: the wedge reaches over to the chord's corner instead.
        const auto chord_corner = [&](const PaintPoint& chord, const PaintPoint& tangent, const PaintPoint& normal,
                                      const PaintPoint& other) -> std::optional<PaintPoint> {
            const PaintPoint chord_normal{side * chord.y, -side * chord.x};
            // Turned from the exact normal the other way than the tip lies, and by more than a local unit.
            const double away =
                (normal.x * chord_normal.y - normal.y * chord_normal.x) * (normal.x * other.y - normal.y * other.x);
            const double gap = delta * std::hypot(chord_normal.x - normal.x, chord_normal.y - normal.y);
            if (!(chord.x * tangent.x + chord.y * tangent.y > 0.0) || !(away < 0.0) || !(gap > 1.0))
                return std::nullopt;
            return PaintPoint{v.x + delta * chord_normal.x, v.y + delta * chord_normal.y};
        };
        std::vector<PaintPoint> wedge{v};
        if (const auto corner = chord_corner(chord_in, PaintPoint{ix, iy}, n_in, n_out))
            wedge.push_back(*corner);
        wedge.push_back(PaintPoint{v.x + delta * n_in.x, v.y + delta * n_in.y});
        wedge.push_back(PaintPoint{v.x + tip_scale * (n_in.x + n_out.x), v.y + tip_scale * (n_in.y + n_out.y)});
        wedge.push_back(PaintPoint{v.x + delta * n_out.x, v.y + delta * n_out.y});
        if (const auto corner = chord_corner(chord_out, PaintPoint{ox, oy}, n_out, n_in))
            wedge.push_back(*corner);
        if ((signed_area(wedge) > 0.0 ? 1.0 : -1.0) != outer_sign)
            std::reverse(wedge.begin(), wedge.end());
        for (PaintPoint& p : wedge)
            p = PaintPoint{p.x * unit + origin.x, p.y * unit + origin.y};
        charge_lowered_points(budget, wedge.size());
        charge_lowered_ring(budget);
        add_ring(outline, std::move(wedge), subpath_index, false, group);
    }
}

// A corner of a butt or square cap in the offsetter's solution, where the exact cap puts it, and the
// exact cap's line (through `exact`, along `along`).
struct CapCorner {
    std::size_t path = 0, vertex = 0;
    PaintPoint exact;
    PaintPoint along;
};

// The offsetter sets an open piece's caps across its end chords, tilted from the curve's tangent and
// rounded to the local grid: their corners are moved onto the exact cap, whose edge is then straight
// through them (a cap lying on another shape's edge merges with it, without a slit).
std::vector<CapCorner> find_cap_corners(const FlatPiece& piece, const Path64& local, const Paths64& solution,
                                        LineCap cap, double half_width, double delta) {
    std::vector<CapCorner> corners;
    const std::size_t n = local.size();
    if (n < 2 || piece.points.size() < 2 || (cap != LineCap::butt && cap != LineCap::square))
        return corners;
    const double reach = cap == LineCap::square ? 1.0 : 0.0;
    for (const bool at_start : {true, false}) {
        const Point64& tip = at_start ? local.front() : local.back();
        const Point64& inner = at_start ? local[1] : local[n - 2];
        const double cx = static_cast<double>(tip.x - inner.x), cy = static_cast<double>(tip.y - inner.y);
        const double chord_length = std::hypot(cx, cy);
        const PaintPoint& end = at_start ? piece.points.front() : piece.points.back();
        const PaintPoint& before = at_start ? piece.points[1] : piece.points[piece.points.size() - 2];
        PaintPoint outward = at_start ? PaintPoint{-piece.start_tangent.x, -piece.start_tangent.y} : piece.end_tangent;
        if (outward.x == 0.0 && outward.y == 0.0) {
            const double length = std::hypot(end.x - before.x, end.y - before.y);
            outward = PaintPoint{(end.x - before.x) / length, (end.y - before.y) / length};
        }
        if (!(chord_length > 0.0) || !std::isfinite(outward.x) || !std::isfinite(outward.y))
            continue;
        const double dx = cx / chord_length, dy = cy / chord_length;
        for (const double side : {1.0, -1.0}) {
            // Where the offsetter put the corner (local units), within its rounding.
            const double ex = static_cast<double>(tip.x) + delta * (-side * dy + reach * dx);
            const double ey = static_cast<double>(tip.y) + delta * (side * dx + reach * dy);
            const PaintPoint exact{end.x + half_width * (-side * outward.y + reach * outward.x),
                                   end.y + half_width * (side * outward.x + reach * outward.y)};
            // The nearest vertex only: moving a second one there would fold the ring.
            CapCorner nearest{0, 0, exact, PaintPoint{-outward.y, outward.x}};
            // Squared distances: every vertex of the solution is looked at, once per corner.
            double best = kCapCornerSearch * kCapCornerSearch;
            bool found = false;
            for (std::size_t k = 0; k < solution.size(); ++k) {
                for (std::size_t v = 0; v < solution[k].size(); ++v) {
                    const Point64& q = solution[k][v];
                    const double qx = static_cast<double>(q.x) - ex, qy = static_cast<double>(q.y) - ey;
                    const double squared = qx * qx + qy * qy;
                    if (squared <= best) {
                        best = squared;
                        nearest.path = k;
                        nearest.vertex = v;
                        found = true;
                    }
                }
            }
            if (found)
                corners.push_back(nearest);
        }
    }
    return corners;
}

// Where a cap corner goes: on the exact cap's line, where the offsetter's side edge meets it, so that the
// side keeps its direction (a bent side keeps vertices the union would otherwise merge); the exact
// corner when the side runs along the cap or the corner has no side edge of its own.
PaintPoint corner_on_cap_line(const std::vector<PaintPoint>& ring, const CapCorner& corner,
                              const std::vector<CapCorner>& corners) {
    const std::size_t n = ring.size();
    const std::size_t previous = (corner.vertex + n - 1) % n, next = (corner.vertex + 1) % n;
    const auto is_corner = [&](std::size_t v) {
        return std::any_of(corners.begin(), corners.end(),
                           [&](const CapCorner& c) { return c.path == corner.path && c.vertex == v; });
    };
    const bool previous_corner = is_corner(previous), next_corner = is_corner(next);
    if (previous_corner == next_corner)
        return corner.exact;
    const PaintPoint& from = ring[previous_corner ? next : previous];
    const PaintPoint& at = ring[corner.vertex];
    const double sx = at.x - from.x, sy = at.y - from.y;
    const double side_length = std::hypot(sx, sy);
    const double cross = sx * corner.along.y - sy * corner.along.x;
    // Sides meeting the cap at less than this sine are left to the exact corner: their crossing runs off.
    if (!(std::fabs(cross) > kMinCapSideSine * side_length))
        return corner.exact;
    const double s = ((corner.exact.x - from.x) * corner.along.y - (corner.exact.y - from.y) * corner.along.x) / cross;
    return PaintPoint{from.x + s * sx, from.y + s * sy};
}

}  // namespace

std::vector<PaintPoint> oriented_square(const FlatPiece& piece, double half_width, ComplexityBudget& budget) {
    const PaintPoint& p0 = piece.points.front();
    const bool directed = piece.direction.x != 0.0 || piece.direction.y != 0.0;
    double dx = directed ? piece.direction.x : 1.0, dy = directed ? piece.direction.y : 0.0, best = 0.0;
    for (const PaintPoint& p : piece.points) {
        const double length = std::hypot(p.x - p0.x, p.y - p0.y);
        if (length > best && std::isfinite(length)) {
            best = length;
            dx = (p.x - p0.x) / length;
            dy = (p.y - p0.y) / length;
        }
    }
    const double ax = dx * half_width, ay = dy * half_width;  // along
    const double nx = -ay, ny = ax;                           // across
    charge_lowered_points(budget, 4);
    charge_lowered_ring(budget);
    return {PaintPoint{p0.x - ax - nx, p0.y - ay - ny}, PaintPoint{p0.x + ax - nx, p0.y + ay - ny},
            PaintPoint{p0.x + ax + nx, p0.y + ay + ny}, PaintPoint{p0.x - ax + nx, p0.y - ay + ny}};
}

std::vector<PaintPoint> point_cap_polygon(const PaintPoint& point, LineCap line_cap, double radius, double tolerance,
                                          ComplexityBudget& budget) {
    std::vector<PaintPoint> polygon;
    if (line_cap == LineCap::square) {
        charge_lowered_points(budget, 4);
        charge_lowered_ring(budget);
        polygon = {PaintPoint{point.x - radius, point.y - radius}, PaintPoint{point.x + radius, point.y - radius},
                   PaintPoint{point.x + radius, point.y + radius}, PaintPoint{point.x - radius, point.y + radius}};
    } else if (line_cap == LineCap::round) {
        const double theta = std::acos(std::clamp(1.0 - tolerance / radius, -1.0, 1.0));
        const double segments = theta > 0.0 ? std::ceil(kPi / theta) : kInfinity;
        if (!std::isfinite(segments) || segments > kMaxRoundSteps) {
            throw ComplexityLimitError("stroke_point_cap_segments");
        }
        const auto count = static_cast<std::uint64_t>(std::max(segments, 8.0));
        require_budget_room(budget, BudgetCounter::lowered_points, count);
        polygon.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            const double angle = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(count);
            polygon.push_back(PaintPoint{point.x + radius * std::cos(angle), point.y + radius * std::sin(angle)});
        }
        charge_lowered_points(budget, count);
        charge_lowered_ring(budget);
    }
    return polygon;
}

void outline_piece(const FlatPiece& piece, const PaintStrokeStyle& style, double half_width, double arc_tolerance,
                   double grid, ComplexityBudget& budget, StrokeOutline& outline, const ChordZones* zones) {
    const bool closed = piece.closed != 0;
    const double grid_unit = choose_stroke_grid(piece, style, half_width, grid);
    const PaintPoint origin = piece.points.front();
    double spread = 0.0;
    for (const PaintPoint& p : piece.points) {
        spread = std::max({spread, std::fabs(p.x - origin.x), std::fabs(p.y - origin.y)});
    }
    const double extent = std::max(half_width, spread);
    double unit = std::max({grid_unit, half_width / kMaxLocalCoordinate, extent / kMaxLocalExtent});
    // Below half a unit the offsetter hands its input back unchanged: a closed hairline would print as
    // its filled interior. Refine while the extent allows; beyond that the stroke is too thin to print.
    if (!(half_width / unit >= kMinOffsetDelta)) {
        const double refined = half_width / kMinOffsetDelta;
        if (!(extent / refined <= kMaxLocalExtent)) {
            report_collapse(outline, piece);
            return;
        }
        unit = refined;
    }
    std::vector<std::size_t> local_index;
    Path64 local = to_local_path(piece, origin, unit, &local_index);
    if (local.size() < 2 && spread > 0.0 && half_width / (spread / kCollapsedPieceUnits) <= kMaxLocalCoordinate) {
        unit = spread / kCollapsedPieceUnits;
        local_index.clear();
        local = to_local_path(piece, origin, unit, &local_index);
    }
    if (local.size() < 2) {
        add_point_piece_cap(piece, style, half_width, arc_tolerance, budget, outline);
        return;
    }
    const double delta = half_width / unit;
    if (!(std::isfinite(delta) && delta > 0.0 && delta <= kMaxLocalCoordinate)) {
        throw StrokeInputPrecisionError("stroke_offset_range");
    }
    const bool round_arcs = style.line_join == LineJoin::round || (!closed && style.line_cap == LineCap::round);
    require_offset_room(local, closed, round_arcs, delta, arc_tolerance / unit, budget);
    if (!(std::max(std::fabs(style.miter_limit), 2.0) * 2.0 * delta < kOffsetRangeLimit)) {
        throw ComplexityLimitError("clipper_offset_range");
    }

    using Clipper2Lib::EndType;
    using Clipper2Lib::JoinType;
    const JoinType join = style.line_join == LineJoin::round ? JoinType::Round : JoinType::Bevel;
    EndType end = EndType::Joined;
    if (closed && local.size() == 2) {
        // There and back: both joins turn by 180 degrees, which SVG draws flat (round for round joins).
        // The offsetter would square them as its own joined ends.
        end = style.line_join == LineJoin::round ? EndType::Round : EndType::Butt;
    } else if (!closed) {
        end = style.line_cap == LineCap::round    ? EndType::Round
              : style.line_cap == LineCap::square ? EndType::Square
                                                  : EndType::Butt;
    }
    // Arcs far from the zones keep the coarse error.
    const auto arc_tolerance_of = [&](const Path64& run) {
        if (zones == nullptr || !zones->active())
            return arc_tolerance / unit;
        return zones->tolerance_near(from_local_path(run, origin, unit), arc_tolerance) / unit;
    };
    Paths64 solution = offset_in_runs(local, closed, join, end, style.miter_limit, arc_tolerance_of, delta);
    charge_clipper_output(budget, solution);
    const std::vector<CapCorner> cap_corners =
        closed || piece.cut_ends != 0 ? std::vector<CapCorner>{}
                                      : find_cap_corners(piece, local, solution, style.line_cap, half_width, delta);

    // Holes run against the outer boundary; the largest ring is outer.
    double outer_area = 0.0;
    for (const Path64& path : solution) {
        const double area = Clipper2Lib::Area(path);
        if (std::fabs(area) > std::fabs(outer_area))
            outer_area = area;
    }
    const double outer_sign = outer_area > 0.0 ? 1.0 : outer_area < 0.0 ? -1.0 : 0.0;
    const std::size_t rings_before = outline.rings.size();
    for (std::size_t k = 0; k < solution.size(); ++k) {
        const Path64& path = solution[k];
        if (path.size() < 3)
            continue;
        charge_lowered_points(budget, path.size());
        charge_lowered_ring(budget);
        const bool outer = (Clipper2Lib::Area(path) > 0.0 ? 1.0 : -1.0) == outer_sign;
        std::vector<PaintPoint> ring = from_local_path(path, origin, unit);
        for (const CapCorner& corner : cap_corners) {
            if (corner.path == k)
                ring[corner.vertex] = corner_on_cap_line(ring, corner, cap_corners);
        }
        add_ring(outline, std::move(ring), piece.subpath_index, outer, piece.group);
    }
    if (outline.rings.size() == rings_before) {
        report_collapse(outline, piece);
        return;
    }
    if (style.line_join == LineJoin::miter) {
        std::vector<ExactCorner> exact;
        if (!piece.corners.empty()) {
            exact.assign(local.size(), ExactCorner{kNoCorner, {}, {}});
            for (const ExactCorner& corner : piece.corners) {
                if (corner.index >= local_index.size())
                    continue;
                // Corners whose vertices fall into one grid point chain: the join is between the
                // stretch that arrives there and the one that leaves.
                ExactCorner& at = exact[local_index[corner.index]];
                if (at.index == kNoCorner)
                    at = corner;
                else if (at.outgoing == corner.incoming)
                    at.outgoing = corner.outgoing;
                else if (corner.outgoing == at.incoming)
                    at.incoming = corner.incoming;
            }
        }
        add_miter_wedges(local, closed, delta, style.miter_limit, outer_sign, exact, origin, unit, piece.subpath_index,
                         piece.group, budget, outline);
    }
}

}  // namespace pavrix_svg_core
