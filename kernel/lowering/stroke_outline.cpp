#include "kernel/lowering/stroke_outline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <clipper2/clipper.h>

#include "kernel/commands/command_transform_bake.h"
#include "kernel/lowering/dash_pattern.h"
#include "kernel/lowering/grid_quantization.h"
#include "kernel/commands/input_precision.h"
#include "kernel/common/complexity_budget.h"
#include "kernel/common/kernel_errors.h"
#include "kernel/lowering/crossing_wedges.h"
#include "kernel/lowering/lowering_error_records.h"
#include "kernel/lowering/stroke_piece_offset.h"
#include "kernel/lowering/stroke_viewport_cut.h"
#include "kernel/lowering/stroke_sweep.h"
#include "kernel/topology/region_boolean.h"

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;
using Clipper2Lib::Point64;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kSqrt2 = 1.4142135623730951;
// Share of the flattening tolerance a curve's end chords may tilt the outline by (see StrokeEnds); the
// rest stays for the chords' own error near the end.
constexpr double kEndTiltShare = 0.5;
// Share of the flattening tolerance the pen's sweep chords may miss the exact outline by, like the
// offset chords' own share.
constexpr double kSweepErrorShare = 0.5;
// A pen whose half width spans this many grid units (along the matrix's least stretch) has an end beyond
// the grid's range wherever it stands (one end lies at least half width / sqrt 2 out in x or y); twice
// that leaves room for the outline's error, so only strokes that must fail are refused before outlining.
constexpr double kMaxPenHalfWidthGridUnits = 2.0 * kSqrt2 * kMaxGridMagnitude;
// Holes of the unioned outline narrower than this (2 area / perimeter, grid units) are slivers that the
// rounding of points and crossings to the grid opens between rings meeting along shallow angles (a fan's
// pens pass their crossings implicitly): the exact outline covers them, and the grid could not show a
// true hole that narrow anyway.
constexpr double kMinHoleWidthGridUnits = 1.0;
// Holes of the union no wider than this share of the flattening tolerance are dropped: the union decides
// its crossings in double precision, and where many rings meet at one point on a grid 10^12 units wide it
// can leave a speck uncovered that every ring around it covers (filling it moves no edge by more than
// this share of the error the command reports).
constexpr double kUnionSpeckShare = 1.0 / 16.0;
// The sine of a crossing the outline makes with itself moves with the chords that measure it, by a few
// percent from one pass to the next: zones given for it in an earlier pass hold within this factor.
constexpr double kCrossingSineDrift = 1.1;
// Crossings of the outline with itself narrower than this (sine of half the outside angle) move their
// tip by more than twice the chords' error: the outline is lowered again with chords finer by that sine.
constexpr double kCrossingSine = 0.5;
// The finer chords are at most this much finer (the points of curves grow with the square root of
// the inverse): a crossing at a near tangent would otherwise ask for any number of them.
constexpr double kMinCrossingShare = 1.0 / 64.0;
// A crossing's zone reaches this many times as far as its tip moves with the chords' error.
constexpr double kCrossingZoneReach = 2.0;

Path64 quantize_outline_ring(const std::vector<PaintPoint>& ring, const PaintMatrix& matrix,
                             const ReplayParams& params) {
    Path64 grid;
    grid.reserve(ring.size());
    for (const PaintPoint& p : ring) {
        const Point64 q = quantize_to_grid(p, matrix, params);
        if (grid.empty() || !(grid.back() == q))
            grid.push_back(q);
    }
    if (grid.size() >= 2 && grid.back() == grid.front())
        grid.pop_back();
    return grid;
}

// Drops the holes a union's rounding opens where the exact outline has none (holes turn clockwise):
// slivers narrower than kMinHoleWidthGridUnits (2 area / perimeter) and specks whose box is at most
// `speck` grid units on its longer side.
void drop_false_holes(Paths64& paths, double speck) {
    std::erase_if(paths, [speck](const Path64& path) {
        const double area = Clipper2Lib::Area(path);
        if (path.empty() || !(area < 0.0))
            return false;
        const Clipper2Lib::Rect64 box = Clipper2Lib::GetBounds(path);
        if (static_cast<double>(box.right - box.left) <= speck && static_cast<double>(box.bottom - box.top) <= speck)
            return true;
        return -2.0 * area < kMinHoleWidthGridUnits * Clipper2Lib::Length(path, true);
    });
}

}  // namespace

StrokeOutline stroke_command(const PaintCommand& command, double tolerance, double grid, ComplexityBudget& budget,
                             const DoubleBox* viewport, const ChordZones* zones) {
    StrokeOutline outline;
    const PaintStrokeStyle& style = command.stroke;
    const double width = style.width;
    if (!is_positive_finite(width) || !is_positive_finite(tolerance) || !is_positive_finite(grid))
        return outline;

    const std::vector<double> pattern = normalize_dash_array(style.dash_array);
    const bool round = style.line_cap == LineCap::round || style.line_join == LineJoin::round;
    const double t = tolerance * (round ? 0.5 : 1.0);
    const double half_width = width * 0.5;
    // Chords whose control points lie within t of them stay within three quarters of t of the curve;
    // the rest of the tolerance (round arcs never stand on the chords' offsets) bounds the offset's
    // own error where the chords meet.
    const StrokeEnds ends{half_width, style.line_cap, style.line_join, kEndTiltShare * t, tolerance - 0.75 * t};
    const double arc_tolerance = round ? tolerance - t : tolerance;
    StrokeEnds body_ends = ends;
    body_ends.cap = LineCap::butt;
    PaintStrokeStyle butt_style = style;
    butt_style.line_cap = LineCap::butt;
    const double sigma = matrix_spectral_norm(command.matrix);
    std::optional<ViewportPlanes> planes;
    if (viewport != nullptr && box_non_empty(*viewport)) {
        const double reach =
            sigma * (half_width * reach_factor(style) + tolerance + kViewportCutMarginGridUnits * grid);
        if (std::isfinite(reach))
            planes = viewport_planes(command.matrix, DoubleBox{viewport->xmin - reach, viewport->ymin - reach,
                                                               viewport->xmax + reach, viewport->ymax + reach});
    }
    // Sweeping or offsetting such a pen at the tolerance would take minutes and gigabytes before its outline
    // failed to quantize; a piece wholly inside the grown viewport survives its cut, so it must fail.
    const bool pen_beyond_grid = [&] {
        const PaintMatrix& m = command.matrix;
        const double least = std::fabs(m[0] * m[3] - m[1] * m[2]) / sigma;
        return half_width * (least / sigma) / grid > kMaxPenHalfWidthGridUnits;
    }();
    // Swept ends reach over the offset ones by more than a tilted end chord or the local grid moves them.
    const double margin = tolerance + grid;
    struct SweptRing {
        std::vector<PaintPoint> ring;
        std::uint32_t group;
    };
    std::vector<SweptRing> swept_rings;
    // Caps, corners on curves and stretches bending tighter than the pen are the pen's own sweep; the
    // rest is offset.
    const auto add_exact = [&](const ExactPiece& piece, std::vector<FlatPiece>& into) {
        if (!piece.stretches.empty() && (planes || pen_beyond_grid)) {
            std::vector<PaintPoint> points;
            points.reserve(4 * piece.stretches.size());
            for (const StrokeStretch& stretch : piece.stretches)
                points.insert(points.end(), stretch.points.begin(), stretch.points.end());
            // A piece whose control points all lie beyond one side of the grown viewport is cut away whole
            // before it is swept or flattened.
            if (planes && beyond_one_side(*planes, points)) {
                outline.cut_by_viewport = true;
                return;
            }
            if (pen_beyond_grid && (!planes || std::all_of(points.begin(), points.end(),
                                                           [&](const PaintPoint& p) { return inside(*planes, p); })))
                throw std::range_error("numeric_range_error");
        }
        if (!piece.stretches.empty()) {
            SweptPiece swept = sweep_piece(piece, style, kSweepErrorShare * t, arc_tolerance, margin, budget);
            if (swept.split) {
                outline.groups.push_back(StrokeGroup{piece.subpath_index, false});
                const auto group = static_cast<std::uint32_t>(outline.groups.size());
                for (std::vector<PaintPoint>& ring : swept.rings)
                    swept_rings.push_back(SweptRing{std::move(ring), group});
                for (const ExactPiece& body : swept.bodies) {
                    FlatPiece flat = flatten_exact_piece(body, t, kInfinity, &body_ends, budget, zones);
                    flat.cut_ends = 1;
                    flat.group = group;
                    into.push_back(std::move(flat));
                }
                return;
            }
        }
        into.push_back(flatten_exact_piece(piece, t, kInfinity, &ends, budget, zones));
    };
    const std::vector<ExactPiece> exact = exact_pieces(command);
    std::vector<FlatPiece> pieces;
    if (pattern.empty()) {
        for (const ExactPiece& piece : exact)
            add_exact(piece, pieces);
        for (FlatPiece& piece : pieces) {
            charge_lowered_points(budget, piece.points.size());
            charge_lowered_ring(budget);
        }
    } else if (!has_cubic(command)) {
        std::vector<FlatPiece> flat;
        flat.reserve(exact.size());
        for (const ExactPiece& piece : exact)
            flat.push_back(flatten_exact_piece(piece, t, kInfinity, &ends, budget, zones));
        require_dash_room(budget, pattern, check_dash_length(command, pattern), flat.size());
        for (const FlatPiece& piece : flat) {
            for (FlatPiece& dash : dash_piece(piece, pattern, style.dash_offset, budget))
                pieces.push_back(std::move(dash));
        }
    } else {
        // Dashes along curves are cut on the curves by their lengths and flattened afterwards, so that
        // their caps stand on the curve's tangent where the curve's length puts them.
        for (const ExactPiece& piece : dash_exact_pieces(command, exact, pattern, budget))
            add_exact(piece, pieces);
    }
    if (planes) {
        const auto mark_cut = [&](std::uint32_t group) {
            outline.cut_by_viewport = true;
            if (group != 0)
                outline.groups[group - 1].cut_by_viewport = true;
        };
        std::vector<FlatPiece> kept;
        kept.reserve(pieces.size());
        for (FlatPiece& piece : pieces) {
            const std::uint32_t group = piece.group;
            bool dropped = false;
            cut_piece_to_viewport(std::move(piece), *planes, kept, dropped, budget);
            if (dropped)
                mark_cut(group);
        }
        pieces = std::move(kept);
        // A swept ring wholly beyond one side of the grown viewport never shows.
        std::erase_if(swept_rings, [&](const SweptRing& swept) {
            if (!beyond_one_side(*planes, swept.ring))
                return false;
            mark_cut(swept.group);
            return true;
        });
    }

    for (SweptRing& swept : swept_rings)
        add_ring(outline, std::move(swept.ring), outline.groups[swept.group - 1].subpath_index, false, swept.group);
    for (const FlatPiece& piece : pieces) {
        const PaintStrokeStyle& piece_style = piece.cut_ends != 0 ? butt_style : style;
        if (piece.points.size() == 1) {
            std::vector<PaintPoint> cap =
                piece_style.line_cap == LineCap::square
                    ? oriented_square(piece, half_width, budget)
                    : point_cap_polygon(piece.points.front(), piece_style.line_cap, half_width, arc_tolerance, budget);
            if (!cap.empty())
                add_ring(outline, std::move(cap), piece.subpath_index, true, piece.group);
            else if (piece.negligible_segment != 0)
                report_collapse(outline, piece);
            continue;
        }
        outline_piece(piece, piece_style, half_width, arc_tolerance, grid, budget, outline, zones);
    }
    return outline;
}

namespace {

// The union of a stroke's rings. Its joins' wedges share corners with the body they join, so the
// rings of one subpath always touch: they go to the sweep as they are. A stroke of many subpaths
// (concentric outlines in one path) whose rings one sweep would keep active across each other's
// rows has each subpath's rings united apart: their results then mostly touch nothing and unite by
// their nesting.
Paths64 unite_stroke_rings(const Paths64& kept, const std::vector<std::int32_t>& subpaths, ComplexityBudget& budget) {
    const bool several = std::adjacent_find(subpaths.begin(), subpaths.end(), std::not_equal_to<>()) != subpaths.end();
    if (!several)
        return clipper_boolean(budget, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero, kept);
    const SweepForecast forecast = forecast_sweep(kept);
    if (!sweep_worth_nesting(forecast))
        return clipper_boolean(budget, forecast, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero, kept);
    std::vector<std::size_t> order(kept.size());
    for (std::size_t r = 0; r < order.size(); ++r)
        order[r] = r;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return subpaths[a] < subpaths[b]; });
    Paths64 united;
    Paths64 group;
    for (std::size_t k = 0; k < order.size(); ++k) {
        group.push_back(kept[order[k]]);
        if (k + 1 < order.size() && subpaths[order[k + 1]] == subpaths[order[k]])
            continue;
        Paths64 part = clipper_boolean(budget, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero, group);
        united.insert(united.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        group.clear();
    }
    return region_boolean(budget, Clipper2Lib::ClipType::Union, Clipper2Lib::FillRule::NonZero, united);
}

// One lowering of the stroke's outline onto the grid with chords `chord_error` deep (millimetres, at the
// least share of `chord_zones`; curves far from the zones keep more of the error); the rings handed to the
// union are left in `kept`.
PreparedNormalization lower_stroke(const PaintCommand& working, const ReplayParams& params,
                                   std::span<const ChordZone> chord_zones, double chord_error, ComplexityBudget& budget,
                                   Paths64& kept) {
    std::vector<PrecisionRecord>* records = params.precision_records;
    const std::size_t first_record = records != nullptr ? records->size() : 0;
    PreparedNormalization prepared;
    const double sigma = matrix_spectral_norm(working.matrix);
    const ErrorPair envelope = analyze_command_precision(working, true);
    const double path_scale = sigma * params.scale;
    const DoubleBox* viewport = box_non_empty(params.clip_rect) ? &params.clip_rect : nullptr;
    // The outline reaches half the width beyond the centre line, and coarse chords as much again beyond their
    // error. The chords' zones may be finer than those the records are kept by (the outline's own crossings).
    ChordZones chords = params.zones;
    chords.zones = chord_zones;
    chords.least = chord_least(chord_zones);
    chords.matrix = working.matrix;
    chords.reach = sigma * working.stroke.width * 0.5 + chord_error / (chords.least * params.scale);
    ChordZones zones = params.zones;
    zones.matrix = working.matrix;
    StrokeOutline outline =
        stroke_command(working, chord_error / path_scale, params.grid_quantum / path_scale, budget, viewport, &chords);
    for (const std::int32_t index : outline.collapsed_subpaths) {
        prepared.fragments.push_back(FragmentEntry::make(UnprintableReason::stroke_collapse, index));
    }

    // Straight segments with straight ends and corners are offset exactly: their outline has no chords,
    // and a record claiming the chords' error would have narrow wedges against it refined in vain.
    const double chord_part = paint_has_chords(working) ? params.flattening_error : 0.0;
    const double point_error = (params.grid_quantum / kSqrt2 + chord_part) / params.scale;

    kept.clear();
    kept.reserve(outline.rings.size());
    std::vector<std::int32_t> kept_subpaths;
    kept_subpaths.reserve(outline.rings.size());
    std::uint64_t kept_points = 0;
    std::vector<double> errors;
    if (records != nullptr) {
        // One record per ring edge at most; reserving once keeps many small rings (dashes, wedges)
        // from regrowing the list ring by ring, and growth stays geometric across strokes.
        std::uint64_t edges = 0;
        for (const StrokeRing& ring : outline.rings)
            edges = checked_size_sum(edges, ring.ring.size());
        reserve_precision_records(*records, edges);
    }
    std::vector<std::uint8_t> group_printed(outline.groups.size(), 0);
    for (const StrokeRing& ring : outline.rings) {
        charge_lowered_points(budget, ring.ring.size());
        errors.assign(ring.ring.size(), point_error);
        if (zones.active()) {
            // An edge through a zone stands on chords made for it (their curve's box met the zone); the
            // error of the edge ending at a point is recorded with it.
            for (std::size_t i = 0; i < ring.ring.size(); ++i) {
                const PaintPoint edge[2] = {ring.ring[i > 0 ? i - 1 : ring.ring.size() - 1], ring.ring[i]};
                errors[i] =
                    (params.grid_quantum / kSqrt2 + chord_part * (zones.share_near(edge) / zones.least)) / params.scale;
            }
        }
        record_approximation_errors(ring.ring, working.matrix, envelope, errors, records);
        charge_lowered_points(budget, ring.ring.size());
        Path64 grid = quantize_outline_ring(ring.ring, working.matrix, params);
        if (!ring_area_is_zero(grid)) {
            if (ring.group != 0)
                group_printed[ring.group - 1] = 1;
            charge_lowered_ring(budget);
            kept_points = checked_size_sum(kept_points, grid.size());
            kept.push_back(std::move(grid));
            kept_subpaths.push_back(ring.subpath_index);
        } else if (ring.reports_collapse) {
            // Holes and miter wedges may vanish on the grid while the stroke around them prints.
            prepared.fragments.push_back(FragmentEntry::make(UnprintableReason::stroke_collapse, ring.subpath_index));
        }
    }
    for (std::size_t g = 0; g < outline.groups.size(); ++g) {
        if (group_printed[g] == 0 && !outline.groups[g].cut_by_viewport)
            prepared.fragments.push_back(
                FragmentEntry::make(UnprintableReason::stroke_collapse, outline.groups[g].subpath_index));
    }
    charge_budget(budget, BudgetCounter::clipper_input_points, kept_points);
    prepared.lowering_error_bound = command_lowering_error_bound(params, first_record);
    const ErrorPair input_error = analyze_command_precision(working, false);
    prepared.input_precision_error_x = input_error.x;
    prepared.input_precision_error_y = input_error.y;
    if (!kept.empty()) {
        prepared.geometry = unite_stroke_rings(kept, kept_subpaths, budget);
        drop_false_holes(prepared.geometry, kUnionSpeckShare * params.flattening_error / params.grid_quantum);
        charge_clipper_output(budget, prepared.geometry);
    }
    if (prepared.geometry.empty() && prepared.fragments.empty()) {
        bool has_move = false;
        for (const PathVerb verb : working.path_verbs)
            has_move = has_move || verb == PathVerb::move_to;
        UnprintableReason reason = has_move ? UnprintableReason::stroke_collapse : UnprintableReason::empty_path;
        if (outline.cut_by_viewport && outline.rings.empty())
            reason = UnprintableReason::clipped_out;
        prepared.fragments.push_back(FragmentEntry::make(reason, -1));
    }
    return prepared;
}

}  // namespace

PreparedNormalization prepare_stroke(const PaintCommand& command, const ReplayParams& params) {
    std::optional<PaintCommand> baked;
    if (command.non_scaling_stroke)
        baked = bake_command_transform(command);
    const PaintCommand& working = baked ? *baked : command;

    const double sigma = matrix_spectral_norm(working.matrix);
    if (!is_positive_finite(sigma))
        return PreparedNormalization{};
    if (params.budget == nullptr)
        throw std::logic_error("missing_complexity_budget");
    ComplexityBudget& budget = *params.budget;
    std::vector<PrecisionRecord>* records = params.precision_records;
    const std::size_t first_record = records != nullptr ? records->size() : 0;

    const ComplexityBudget before = budget;
    Paths64 kept;
    PreparedNormalization prepared =
        lower_stroke(working, params, params.zones.zones, params.flattening_error, budget, kept);
    // Where two parts of the outline cross at a shallow angle, their chords' error moves the crossing along
    // them by that error over the sine of half the angle: the outline is lowered once more with chords
    // that much finer, so that the crossing stays within the error the command reports. Straight lines
    // with straight ends have no chords to refine.
    const std::vector<NarrowCorner> crossings =
        paint_has_chords(working)
            ? narrow_crossings(kept, prepared.geometry, kCrossingSine, params.flattening_error / params.grid_quantum)
            : std::vector<NarrowCorner>{};
    // Finer only around the crossings: each tip moves along its sides by the chords' error over its sine,
    // and its zone reaches that far. A crossing inside a paint's zone keeps that zone's chords where they
    // are finer; its own tip stays within the whole error, as elsewhere.
    const double whole =
        params.zones.active() ? params.flattening_error / params.zones.least : params.flattening_error;  // millimetres
    const double unit = params.grid_quantum / params.scale;  // source units per grid unit
    std::vector<ChordZone> own_zones;
    bool held = true;  // every crossing's zone already has chords that fine (a later pass was given them)
    for (const NarrowCorner& crossing : crossings) {
        const PaintPoint tip{params.origin_x + static_cast<double>(crossing.at.x) * unit,
                             params.origin_y + static_cast<double>(crossing.at.y) * unit};
        const double sine = std::max(crossing.sine, kMinCrossingShare);
        const double reach = whole / params.scale * (1.0 + kCrossingZoneReach / sine);
        const ChordZone zone{DoubleBox{tip.x - reach, tip.y - reach, tip.x + reach, tip.y + reach}, sine};
        own_zones.push_back(zone);
        const double near = reach / kCrossingSineDrift;
        for (const PaintPoint& p : {tip, PaintPoint{tip.x - near, tip.y - near}, PaintPoint{tip.x + near, tip.y - near},
                                    PaintPoint{tip.x - near, tip.y + near}, PaintPoint{tip.x + near, tip.y + near}})
            held = held && params.zones.active() && params.zones.share_at(p) <= sine * kCrossingSineDrift;
    }
    if (params.own_crossing_zones != nullptr)
        *params.own_crossing_zones = own_zones;
    if (!crossings.empty() && !held) {
        std::vector<ChordZone> zones(params.zones.zones.begin(), params.zones.zones.end());
        zones.insert(zones.end(), own_zones.begin(), own_zones.end());
        ComplexityBudget finer_budget = before;
        finer_budget.sweep_work = budget.sweep_work;  // the first outline's sweeps ran: their time stays spent
        const std::size_t finer_record = records != nullptr ? records->size() : 0;
        // Finer chords can pass a complexity limit, or be too short for the local grid to classify their
        // joins, where the first outline was built: then it stands.
        try {
            prepared = lower_stroke(working, params, zones, whole * chord_least(zones), finer_budget, kept);
            budget = finer_budget;
            if (records != nullptr)
                records->erase(records->begin() + static_cast<std::ptrdiff_t>(first_record),
                               records->begin() + static_cast<std::ptrdiff_t>(finer_record));
        } catch (const ComplexityLimitError&) {
            if (records != nullptr)
                records->resize(finer_record);
        } catch (const StrokeInputPrecisionError&) {
            if (records != nullptr)
                records->resize(finer_record);
        }
    }
    return prepared;
}

}  // namespace pavrix_svg_core
