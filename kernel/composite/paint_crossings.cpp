#include "kernel/composite/paint_crossings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

#include "kernel/exact/face_arithmetic.h"
#include "kernel/topology/box_tree.h"
#include "kernel/topology/vertex_id_map.h"

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;

// A side of a wedge is followed along its output ring past at most this many other crossings to the
// raw vertex that tells whose edge it is.
constexpr std::size_t kMaxSideSteps = 2;
// Grid units: a crossing rounded to the grid lies this near each edge through it.
constexpr double kCrossingOnEdge = 2.0;
// A wedge side that belongs to no paint with chords.
constexpr std::size_t kNoPosition = std::numeric_limits<std::size_t>::max();

// Distance from p to the segment a-b, in grid units.
double point_segment_distance(const Clipper2Lib::Point64& p, const Clipper2Lib::Point64& a,
                              const Clipper2Lib::Point64& b) noexcept {
    const double abx = static_cast<double>(b.x - a.x), aby = static_cast<double>(b.y - a.y);
    const double apx = static_cast<double>(p.x - a.x), apy = static_cast<double>(p.y - a.y);
    const double length = abx * abx + aby * aby;
    const double t = length > 0.0 ? std::clamp((apx * abx + apy * aby) / length, 0.0, 1.0) : 0.0;
    return std::hypot(apx - t * abx, apy - t * aby);
}

// The stretch of a-b that lies within `distance` of the segment c-d: where the line a-b meets the capsule
// around c-d, which is convex, so the stretch is one interval, the hull of where the line meets the
// capsule's band and its two discs. Empty (nullopt) where none does.
std::optional<std::pair<Clipper2Lib::Point64, Clipper2Lib::Point64>> stretch_within(const Clipper2Lib::Point64& a,
                                                                                    const Clipper2Lib::Point64& b,
                                                                                    const Clipper2Lib::Point64& c,
                                                                                    const Clipper2Lib::Point64& d,
                                                                                    double distance) {
    const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
    const double ux = static_cast<double>(b.x - a.x), uy = static_cast<double>(b.y - a.y);
    double low = 1.0, high = 0.0;  // empty
    const auto take = [&](double from, double to) {
        from = std::max(from, 0.0);
        to = std::min(to, 1.0);
        if (from <= to) {
            low = std::min(low, from);
            high = std::max(high, to);
        }
    };
    // Where a + t u lies within `distance` of the point (px, py).
    const auto disc = [&](double px, double py) {
        const double wx = ax - px, wy = ay - py;
        const double qa = ux * ux + uy * uy, qb = 2.0 * (ux * wx + uy * wy),
                     qc = wx * wx + wy * wy - distance * distance;
        if (qa == 0.0) {
            if (qc <= 0.0)
                take(0.0, 1.0);
            return;
        }
        const double root = qb * qb - 4.0 * qa * qc;
        if (root < 0.0)
            return;
        const double r = std::sqrt(root);
        take((-qb - r) / (2.0 * qa), (-qb + r) / (2.0 * qa));
    };
    disc(static_cast<double>(c.x), static_cast<double>(c.y));
    disc(static_cast<double>(d.x), static_cast<double>(d.y));
    const double vx = static_cast<double>(d.x - c.x), vy = static_cast<double>(d.y - c.y);
    const double length = std::hypot(vx, vy);
    if (length > 0.0) {
        // Along c-d (0 to length) and across it (within distance), both linear in t.
        const double wx = ax - static_cast<double>(c.x), wy = ay - static_cast<double>(c.y);
        const double along0 = (wx * vx + wy * vy) / length, along1 = (ux * vx + uy * vy) / length;
        const double across0 = (wx * vy - wy * vx) / length, across1 = (ux * vy - uy * vx) / length;
        double from = 0.0, to = 1.0;
        const auto bound = [&](double value, double slope, double lower, double upper) {
            if (slope == 0.0) {
                if (value < lower || value > upper)
                    from = 1.0, to = 0.0;
                return;
            }
            double t0 = (lower - value) / slope, t1 = (upper - value) / slope;
            if (t0 > t1)
                std::swap(t0, t1);
            from = std::max(from, t0);
            to = std::min(to, t1);
        };
        bound(along0, along1, 0.0, length);
        bound(across0, across1, -distance, distance);
        take(from, to);
    }
    if (low > high)
        return std::nullopt;
    const auto at = [&](double t) {
        return Clipper2Lib::Point64{static_cast<std::int64_t>(std::llround(ax + t * ux)),
                                    static_cast<std::int64_t>(std::llround(ay + t * uy))};
    };
    return std::pair{at(low), at(high)};
}

}  // namespace

std::vector<PaintContact> near_paint_contact_edges(const std::vector<ReplayRegion>& raw, double distance,
                                                   std::span<const std::uint8_t> chorded) {
    struct Edge {
        Clipper2Lib::Point64 a, b;
        std::size_t region;
    };
    const auto is_chorded = [&](std::size_t region) { return chorded.empty() || chorded[region] != 0; };
    std::vector<Edge> edges;
    std::vector<FaceBox<std::int64_t>> boxes;
    std::vector<FaceBox<std::int64_t>> tree_boxes;  // of the chorded regions' edges, which come first
    const auto reach = static_cast<std::int64_t>(std::ceil(distance));
    for (const bool tree_side : {true, false}) {
        for (std::size_t r = 0; r < raw.size(); ++r) {
            if (is_chorded(r) != tree_side)
                continue;
            for (const Path64& path : raw[r].paths) {
                for (std::size_t i = 0; i < path.size(); ++i) {
                    const Clipper2Lib::Point64& a = path[i];
                    const Clipper2Lib::Point64& b = path[(i + 1) % path.size()];
                    edges.push_back(Edge{a, b, r});
                    boxes.push_back({std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach,
                                     std::max(a.y, b.y) + reach});
                }
            }
        }
        if (tree_side)
            tree_boxes = boxes;
    }
    std::vector<PaintContact> contacts;
    if (tree_boxes.empty())
        return contacts;
    // Pairs with an edge of a region with chords: a pair of straight edges moves nothing.
    const BoxTree tree = build_box_tree(tree_boxes);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const Edge& edge = edges[e];
        const bool mine_in_tree = e < tree_boxes.size();
        tree.query(boxes[e], [&](std::size_t g) {
            const Edge& other = edges[g];
            if (other.region == edge.region || (mine_in_tree && other.region < edge.region))
                return;
            const bool in_order = edge.region < other.region;
            const std::size_t first = in_order ? edge.region : other.region;
            const std::size_t second = in_order ? other.region : edge.region;
            if (segments_meet(edge.a, edge.b, other.a, other.b))
                return;
            const double gap = std::min(
                {point_segment_distance(edge.a, other.a, other.b), point_segment_distance(edge.b, other.a, other.b),
                 point_segment_distance(other.a, edge.a, edge.b), point_segment_distance(other.b, edge.a, edge.b)});
            if (gap > distance)
                return;
            // Only where the two come that near: a long edge beside a short one is near at one end.
            const auto mine = stretch_within(edge.a, edge.b, other.a, other.b, distance);
            const auto theirs = stretch_within(other.a, other.b, edge.a, edge.b, distance);
            IntBox box;
            for (const auto& stretch : {mine, theirs}) {
                if (!stretch)
                    continue;
                grow_int_box(box, stretch->first);
                grow_int_box(box, stretch->second);
            }
            if (!box.valid)
                return;
            box = IntBox{box.xmin - reach, box.ymin - reach, box.xmax + reach, box.ymax + reach, true};
            const double length = std::max(
                std::hypot(static_cast<double>(edge.b.x - edge.a.x), static_cast<double>(edge.b.y - edge.a.y)),
                std::hypot(static_cast<double>(other.b.x - other.a.x), static_cast<double>(other.b.y - other.a.y)));
            contacts.push_back(PaintContact{first, second, box, length, gap});
        });
    }
    return contacts;
}

std::vector<AlongsideStretch> alongside_stretches(const std::vector<PaintContact>& contacts) {
    // Contacts of one pair of regions whose boxes overlap join one stretch: sorted by pair and left edge,
    // each joins the open stretch of its pair while it overlaps it.
    std::vector<std::size_t> order(contacts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const PaintContact& p = contacts[a];
        const PaintContact& q = contacts[b];
        return std::tie(p.first, p.second, p.box.xmin) < std::tie(q.first, q.second, q.box.xmin);
    });
    struct Open {
        AlongsideStretch stretch;
        double length_sum = 0.0;
        std::size_t count = 0;
    };
    std::vector<AlongsideStretch> stretches;
    std::vector<Open> open;  // of the current pair
    const auto close_all = [&] {
        for (const Open& o : open) {
            const double dx = static_cast<double>(o.stretch.box.xmax - o.stretch.box.xmin);
            const double dy = static_cast<double>(o.stretch.box.ymax - o.stretch.box.ymin);
            if (std::hypot(dx, dy) >= kAlongsideChords * (o.length_sum / static_cast<double>(o.count)))
                stretches.push_back(o.stretch);
        }
        open.clear();
    };
    const auto overlap = [](const IntBox& a, const IntBox& b) {
        return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
    };
    for (std::size_t k = 0; k < order.size(); ++k) {
        const PaintContact& c = contacts[order[k]];
        if (k > 0) {
            const PaintContact& before = contacts[order[k - 1]];
            if (before.first != c.first || before.second != c.second)
                close_all();
        }
        // The contact joins every open stretch it overlaps, which become one.
        Open joined{AlongsideStretch{c.first, c.second, c.box}, c.edge_length, 1};
        std::erase_if(open, [&](const Open& o) {
            if (!overlap(o.stretch.box, joined.stretch.box))
                return false;
            IntBox& box = joined.stretch.box;
            box = IntBox{std::min(box.xmin, o.stretch.box.xmin), std::min(box.ymin, o.stretch.box.ymin),
                         std::max(box.xmax, o.stretch.box.xmax), std::max(box.ymax, o.stretch.box.ymax), true};
            joined.length_sum += o.length_sum;
            joined.count += o.count;
            return true;
        });
        open.push_back(joined);
    }
    close_all();
    return stretches;
}

std::vector<PaintWedge> find_paint_wedges(const std::vector<ReplayRegion>& raw, std::span<const Paths64* const> outputs,
                                          double base) {
    std::vector<PaintWedge> wedges;
    std::vector<std::vector<NarrowCorner>> corners(outputs.size());
    bool any = false;
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        corners[o] = narrow_corners(*outputs[o], kPaintCrossingSine, base, WedgeSides::notches_and_spikes);
        any = any || !corners[o].empty();
    }
    if (!any)
        return wedges;
    // The points the corners are judged by: each corner and the ring points on both its sides, which
    // tell whose edges meet there. Few beside the raw vertices: the raw regions are read once against them.
    constexpr std::size_t npos = VertexIdMap<std::int64_t>::npos;
    VertexIdMap<std::int64_t> asked;
    std::vector<std::size_t> owner;  // per asked point, the first raw region holding it as a vertex
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        for (const NarrowCorner& corner : corners[o]) {
            const Path64& ring = (*outputs[o])[corner.path];
            const std::size_t n = ring.size();
            const std::size_t reach = std::min(kMaxSideSteps, n);
            for (std::size_t step = 0; step <= 2 * reach; ++step) {
                const Clipper2Lib::Point64& point = ring[(corner.vertex + n + step - reach) % n];
                if (asked.insert(point, owner.size()).second)
                    owner.push_back(npos);
            }
        }
    }
    // Per asked point, the raw edges that end there.
    std::vector<std::vector<std::pair<Clipper2Lib::Point64, Clipper2Lib::Point64>>> edges_at(owner.size());
    for (std::size_t r = 0; r < raw.size(); ++r) {
        for (const Path64& path : raw[r].paths) {
            const std::size_t n = path.size();
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t k = asked.find(path[i]);
                if (k == npos)
                    continue;
                if (owner[k] == npos)
                    owner[k] = r;
                edges_at[k].emplace_back(path[(i + n - 1) % n], path[(i + 1) % n]);
            }
        }
    }
    const auto owner_of = [&](const Clipper2Lib::Point64& point) { return owner[asked.find(point)]; };
    // A crossing lies on a raw edge of each side, within its rounding: a corner that lies on no raw edge
    // ending at the vertex a side runs back to closes a sliver between two chordings of one curve where
    // a tile cut it, and is no tip.
    const auto on_raw_edge = [&](const Clipper2Lib::Point64& at, const Clipper2Lib::Point64& vertex) {
        for (const auto& [before, after] : edges_at[asked.find(vertex)]) {
            if (point_segment_distance(at, before, vertex) <= kCrossingOnEdge ||
                point_segment_distance(at, vertex, after) <= kCrossingOnEdge)
                return true;
        }
        return false;
    };
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        const Paths64& output = *outputs[o];
        for (const NarrowCorner& corner : corners[o]) {
            if (owner_of(corner.at) != npos)
                continue;  // a vertex of some paint, not a crossing
            const Path64& ring = output[corner.path];
            const std::size_t n = ring.size();
            auto side_owner = [&](bool forward) {
                std::size_t v = corner.vertex;
                for (std::size_t step = 0; step < kMaxSideSteps && step < n; ++step) {
                    v = forward ? (v + 1) % n : (v + n - 1) % n;
                    const std::size_t region = owner_of(ring[v]);
                    if (region != npos)
                        return on_raw_edge(corner.at, ring[v]) ? region : npos;
                }
                return npos;
            };
            const std::size_t before = side_owner(false);
            const std::size_t after = side_owner(true);
            if (before == npos || after == npos || before == after)
                continue;
            wedges.push_back(PaintWedge{corner.at, corner.sine, before, after});
        }
    }
    return wedges;
}

namespace {

// Whether `point` lies within `slack` of either diagonal of `box`: a record keeps its edge's box, and
// the edge runs along one of them.
bool near_box_diagonal(const DoubleBox& box, const PaintPoint& point, double slack) noexcept {
    const double dx = box.xmax - box.xmin, dy = box.ymax - box.ymin;
    const double length = std::hypot(dx, dy);
    if (!(length > slack))
        return true;
    const double px = point.x - box.xmin, py = point.y - box.ymin;
    const double rising = std::fabs(px * dy - py * dx) / length;
    const double falling = std::fabs(px * dy - (dy - py) * dx) / length;
    return std::min(rising, falling) <= slack;
}

// The largest error the lowering recorded for an edge that passes within `slack` of each of
// `points` (source units; the chords' and the input's error there), in one pass over the records:
// the points are few (the tips of narrow wedges), the records as many as the edges lowered.
std::vector<double> recorded_errors(std::span<const PrecisionRecord> records, const std::vector<PaintPoint>& points,
                                    double slack) {
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return points[a].x < points[b].x; });
    std::vector<double> xs(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        xs[i] = points[order[i]].x;
    std::vector<double> errors(points.size(), 0.0);
    if (points.empty())
        return errors;
    for (const PrecisionRecord& record : records) {
        auto it = std::lower_bound(xs.begin(), xs.end(), record.box.xmin - slack);
        for (; it != xs.end() && *it <= record.box.xmax + slack; ++it) {
            const std::size_t point = order[static_cast<std::size_t>(it - xs.begin())];
            if (points[point].y >= record.box.ymin - slack && points[point].y <= record.box.ymax + slack &&
                near_box_diagonal(record.box, points[point], slack))
                errors[point] = std::max(errors[point], record.input_error);
        }
    }
    return errors;
}

}  // namespace

PaintWedgeAssessment assess_paint_wedges(std::span<const PaintCommand> commands,
                                         std::span<const std::size_t> paint_positions,
                                         const std::vector<ReplayRegion>& raw, std::span<const Paths64* const> visible,
                                         const Paths64& coverage, const ReplayParams& params) {
    PaintWedgeAssessment assessment;
    for (const ReplayRegion& region : raw)
        assessment.raw_points = checked_size_sum(assessment.raw_points, total_point_count(region.paths));
    const double base = params.flattening_error / params.grid_quantum;
    const double unit = params.grid_quantum / params.scale;       // source units per grid unit
    const double error = params.flattening_error / params.scale;  // source units
    std::span<const PrecisionRecord> records;
    if (params.precision_records != nullptr)
        records = *params.precision_records;
    if (assessment.raw_points > kSecondPassRawPoints || paint_positions.size() > kSecondPassPaints)
        return assessment;
    // Straight edges with straight ends print exact: where no paint has chords, no wedge can move.
    std::vector<std::uint8_t> chorded(raw.size(), 0);
    for (std::size_t region = 0; region < raw.size() && region < paint_positions.size(); ++region)
        chorded[region] = paint_has_chords(commands[paint_positions[region]]) ? 1 : 0;
    if (std::find(chorded.begin(), chorded.end(), 1) == chorded.end())
        return assessment;
    const double contact_distance = 2.0 * base + 2.0;
    std::vector<double> shares(commands.size(), 1.0);
    std::vector<std::vector<ChordZone>> zones(commands.size());
    bool finer = false;
    const auto ask = [&](std::size_t position, double needed, const DoubleBox& zone) {
        if (needed < shares[position]) {
            shares[position] = needed;
            finer = true;
        }
        zones[position].push_back(ChordZone{zone, needed});
    };
    // The wedges between paints with chords, their tips in source units.
    struct Tip {
        PaintPoint at;
        double sine = 1.0;
        std::array<std::size_t, 2> positions{kNoPosition, kNoPosition};
    };
    std::vector<Tip> found;
    std::vector<const Paths64*> outputs{&coverage};
    outputs.insert(outputs.end(), visible.begin(), visible.end());
    // Found once a wedge or the first pass asks: a pass with finer chords rarely leaves any wedge.
    std::optional<std::vector<PaintContact>> contacts;
    std::optional<std::vector<AlongsideStretch>> alongside;
    const auto runs_alongside = [&](std::size_t a, std::size_t b, const IntBox& box) {
        if (!contacts)
            contacts = near_paint_contact_edges(raw, contact_distance, chorded);
        if (!alongside)
            alongside = alongside_stretches(*contacts);
        return std::any_of(alongside->begin(), alongside->end(), [&](const AlongsideStretch& stretch) {
            return stretch.first == std::min(a, b) && stretch.second == std::max(a, b) &&
                   box.xmin >= stretch.box.xmin && box.xmax <= stretch.box.xmax && box.ymin >= stretch.box.ymin &&
                   box.ymax <= stretch.box.ymax;
        });
    };
    for (const PaintWedge& wedge : find_paint_wedges(raw, outputs, base)) {
        // Sides that leave the tip along one line belong to edges lying on one another, not crossing.
        if (wedge.sine < kCoincidentSine)
            continue;
        if (runs_alongside(wedge.first_region, wedge.second_region,
                           IntBox{wedge.tip.x, wedge.tip.y, wedge.tip.x, wedge.tip.y, true}))
            continue;
        Tip tip{PaintPoint{params.origin_x + static_cast<double>(wedge.tip.x) * unit,
                           params.origin_y + static_cast<double>(wedge.tip.y) * unit},
                wedge.sine};
        bool any_chords = false;
        for (std::size_t side = 0; side < 2; ++side) {
            const std::size_t region = side == 0 ? wedge.first_region : wedge.second_region;
            if (region < chorded.size() && chorded[region] != 0) {
                tip.positions[side] = paint_positions[region];
                any_chords = true;
            }
        }
        if (any_chords)
            found.push_back(tip);
    }
    // A tip moves by the error of the edges through it over the sine (a crossing lies within half a grid
    // unit of both edges it rounds). Below the least share the wedge is a tangency, whose sides part
    // within as many errors as the share's inverse.
    std::vector<PaintPoint> tips;
    for (const Tip& tip : found)
        tips.push_back(tip.at);
    const std::vector<double> errors = recorded_errors(records, tips, unit);
    for (std::size_t t = 0; t < found.size(); ++t) {
        const Tip& tip = found[t];
        const double moved = errors[t] * params.scale / std::max(tip.sine, kMinPaintChordShare);
        if (moved > params.flattening_error)
            assessment.reached_error_mm = std::max(assessment.reached_error_mm, moved);
        else
            continue;  // its chords already hold this tip
        // Finer than the chords that made it, around where it may lie.
        const double reach = error * (1.0 + kTipZoneReach / std::max(tip.sine, kMinPaintChordShare));
        const DoubleBox zone{tip.at.x - reach, tip.at.y - reach, tip.at.x + reach, tip.at.y + reach};
        for (const std::size_t position : tip.positions) {
            if (position == kNoPosition)
                continue;
            ChordZones own;
            if (position < params.wedge_zones.size())
                own.zones = params.wedge_zones[position];
            const double share = own.share_at(tip.at);
            ask(position, std::max(share * kPaintShareMargin * tip.sine, kMinPaintChordShare), zone);
        }
    }
    // Edges of two paints that pass within their chords' error of each other without meeting in print
    // may cross in the exact outlines, at any angle: a small document resolves them with finer chords
    // around those edges.
    if (params.chord_shares.empty()) {
        if (!contacts)
            runs_alongside(0, 0, IntBox{});
        for (const PaintContact& contact : *contacts) {
            if (runs_alongside(contact.first, contact.second, contact.box))
                continue;
            const DoubleBox zone{params.origin_x + static_cast<double>(contact.box.xmin) * unit - error,
                                 params.origin_y + static_cast<double>(contact.box.ymin) * unit - error,
                                 params.origin_x + static_cast<double>(contact.box.xmax) * unit + error,
                                 params.origin_y + static_cast<double>(contact.box.ymax) * unit + error};
            // Chords whose errors together stay below the gap cannot cross where the exact outlines do not.
            const double needed = std::clamp(contact.gap / (kContactGapShares * base), kMinPaintChordShare, 1.0);
            for (const std::size_t region : {contact.first, contact.second}) {
                if (chorded[region] != 0 && needed < 1.0)
                    ask(paint_positions[region], needed, zone);
            }
        }
    }
    if (finer) {
        assessment.narrowest_share = *std::min_element(shares.begin(), shares.end());
        for (std::vector<ChordZone>& list : zones)
            coarsen_chord_zones(list, kMaxChordZones);
        assessment.shares = std::move(shares);
        assessment.zones = std::move(zones);
    }
    return assessment;
}

bool second_pass_affordable(const PaintWedgeAssessment& assessment, const ComplexityBudget& budget) {
    // Curves take points as the square root of their error's inverse: at most that many times the
    // points lowered so far, charged on top of them.
    const double growth = std::ceil(1.0 / std::sqrt(assessment.narrowest_share));
    const auto more = static_cast<std::uint64_t>(growth) * budget.lowered_points;
    if (more / static_cast<std::uint64_t>(growth) != budget.lowered_points)
        return false;
    try {
        require_budget_room(budget, BudgetCounter::lowered_points, more);
    } catch (const ComplexityLimitError&) {
        return false;
    }
    return true;
}

}  // namespace pavrix_svg_core
