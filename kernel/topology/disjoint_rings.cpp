#include "kernel/topology/disjoint_rings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "kernel/exact/face_arithmetic.h"
#include "kernel/topology/child_lists.h"
#include "kernel/topology/region_boolean.h"

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;
using Clipper2Lib::Point64;
using Arithmetic = FaceArithmetic<std::int64_t>;

// Sweep order: bottom to top, left to right along a row.
bool sweeps_before(const Point64& p, const Point64& q) noexcept {
    return p.y != q.y ? p.y < q.y : p.x < q.x;
}

// An edge as the sweep holds it, its geometry beside its place so that ordering it touches no
// other memory.
struct SweepEdge {
    Point64 lower;  // the end the sweep meets first
    Point64 upper;
    std::uint32_t ring = 0;
    std::uint32_t index = 0;      // the edge from point `index` to the next one of its ring
    std::uint32_t ring_size = 0;  // the ring's point count
    bool down = false;            // the ring runs from `upper` to `lower`
};

SweepEdge make_edge(const Point64& from, const Point64& to, std::uint32_t ring, std::uint32_t index,
                    std::uint32_t ring_size) noexcept {
    const bool down = sweeps_before(to, from);
    return SweepEdge{down ? to : from, down ? from : to, ring, index, ring_size, down};
}

// A ring's point with both its edges, so that events read no ring's memory.
struct SweepVertex {
    SweepEdge before;           // from the previous point
    SweepEdge after;            // to the next point
    std::uint32_t edge_id = 0;  // id of `after`; `before` is the previous id of the ring
    std::uint32_t ring_first = 0;

    const Point64& point() const noexcept { return before.down ? before.lower : before.upper; }
};

// Sign of u x v, settled in double arithmetic where the result clears its rounding bound (each
// conversion and product rounds by half an ulp, the difference once more: less than 2^-50 of
// the products' magnitudes in all), exactly otherwise.
int cross_sign(const Point64& u, const Point64& v) noexcept {
    const double left = static_cast<double>(u.x) * static_cast<double>(v.y);
    const double right = static_cast<double>(u.y) * static_cast<double>(v.x);
    const double difference = left - right;
    const double bound = 0x1p-50 * (std::fabs(left) + std::fabs(right));
    if (difference > bound) {
        return 1;
    }
    if (difference < -bound) {
        return -1;
    }
    return Arithmetic::sign(Arithmetic::cross(u.x, u.y, v.x, v.y));
}

// Sign of (b - a) x (c - a); coordinate differences are exact inside kMaxDisjointCoordinate.
int orientation(const Point64& a, const Point64& b, const Point64& c) noexcept {
    return cross_sign(Point64(b.x - a.x, b.y - a.y), Point64(c.x - a.x, c.y - a.y));
}

Point64 direction(const SweepEdge& edge) noexcept {
    return Point64(edge.upper.x - edge.lower.x, edge.upper.y - edge.lower.y);
}

class DisjointSweep {
public:
    explicit DisjointSweep(const Paths64& rings) : rings_(rings), status_(StatusOrder{this}) {}

    std::optional<std::vector<std::size_t>> run();

private:
    // The status orders edges along the row just above the current event. Only the edge being
    // inserted is ever compared, with edges already in place; a contact met on the way ends the
    // sweep.
    struct StatusOrder {
        DisjointSweep* sweep;
        bool operator()(const SweepEdge& a, const SweepEdge& b) const noexcept {
            const SweepEdge& inserting = *sweep->inserting_;
            if (a.ring == inserting.ring && a.index == inserting.index) {
                return sweep->side_of_inserted(b) < 0;
            }
            if (b.ring == inserting.ring && b.index == inserting.index) {
                return sweep->side_of_inserted(a) > 0;
            }
            sweep->contact_ = true;  // never reached: edges in place are not compared
            return false;
        }
    };
    using Status = std::set<SweepEdge, StatusOrder>;

    bool edges_meet(const SweepEdge& a, const SweepEdge& b) const noexcept;
    int side_of_inserted(const SweepEdge& existing) noexcept;
    bool insert(const SweepEdge& edge, std::size_t id);
    bool remove(std::size_t id);

    const Paths64& rings_;
    Status status_;
    std::vector<Status::iterator> handles_;  // by edge id
    const SweepEdge* inserting_ = nullptr;
    bool contact_ = false;
};

bool DisjointSweep::edges_meet(const SweepEdge& a, const SweepEdge& b) const noexcept {
    const std::size_t count = a.ring_size;
    const bool consecutive = a.ring == b.ring && ((a.index + 1) % count == b.index || (b.index + 1) % count == a.index);
    if (!consecutive) {
        return segments_meet(a.lower, a.upper, b.lower, b.upper, orientation);
    }
    // Consecutive edges share one vertex; they meet elsewhere only by folding back along it.
    const Path64& ring = rings_[a.ring];
    const std::size_t later = (a.index + 1) % count == b.index ? b.index : a.index;
    const Point64& shared = ring[later];
    const Point64& before = ring[later == 0 ? count - 1 : later - 1];
    const Point64& after = ring[(later + 1) % count];
    if (orientation(shared, before, after) != 0) {
        return false;
    }
    return Arithmetic::sign(
               Arithmetic::dot(before.x - shared.x, before.y - shared.y, after.x - shared.x, after.y - shared.y)) > 0;
}

// -1 when the edge being inserted (it starts at the current event) lies left of `existing`
// along the row just above the event, +1 right of it, 0 when they touch.
int DisjointSweep::side_of_inserted(const SweepEdge& existing) noexcept {
    const SweepEdge& inserted = *inserting_;
    const Point64& event = inserted.lower;
    int side = 0;
    if (existing.lower == event) {
        // Both leave the event: the one turned counter-clockwise from the other lies left.
        side = -cross_sign(direction(existing), direction(inserted));
    } else if (existing.lower.y != existing.upper.y) {
        side = -orientation(existing.lower, existing.upper, event);
    }
    // A row edge still open at the event runs through it.
    if (side == 0) {
        contact_ = true;
    }
    return side;
}

bool DisjointSweep::insert(const SweepEdge& edge, std::size_t id) {
    inserting_ = &edge;
    const auto [position, inserted] = status_.insert(edge);
    inserting_ = nullptr;
    if (contact_ || !inserted) {
        return false;
    }
    handles_[id] = position;
    if (position != status_.begin() && edges_meet(*std::prev(position), *position)) {
        return false;
    }
    const auto next = std::next(position);
    return next == status_.end() || !edges_meet(*position, *next);
}

bool DisjointSweep::remove(std::size_t id) {
    const auto next = status_.erase(handles_[id]);
    return next == status_.begin() || next == status_.end() || !edges_meet(*std::prev(next), *next);
}

std::optional<std::vector<std::size_t>> DisjointSweep::run() {
    const std::size_t ring_count = rings_.size();
    std::size_t total = 0;
    for (const Path64& ring : rings_) {
        if (ring.size() < 3) {
            return std::nullopt;
        }
        total += ring.size();
    }
    // Ring and point indexes are held in 32 bits; the budget keeps lowered points far below.
    if (ring_count > UINT32_MAX || total > UINT32_MAX) {
        return std::nullopt;
    }
    std::vector<SweepVertex> vertices;
    vertices.reserve(total);
    std::vector<std::uint32_t> lowest(ring_count, 0);
    std::uint32_t first = 0;
    for (std::uint32_t r = 0; r < ring_count; ++r) {
        const Path64& ring = rings_[r];
        const auto size = static_cast<std::uint32_t>(ring.size());
        for (std::uint32_t i = 0; i < size; ++i) {
            const Point64& point = ring[i];
            if (point.x <= -kMaxDisjointCoordinate || point.x >= kMaxDisjointCoordinate ||
                point.y <= -kMaxDisjointCoordinate || point.y >= kMaxDisjointCoordinate) {
                return std::nullopt;
            }
            const std::uint32_t previous = i == 0 ? size - 1 : i - 1;
            const std::uint32_t next = i + 1 == size ? 0 : i + 1;
            vertices.push_back(SweepVertex{make_edge(ring[previous], point, r, previous, size),
                                           make_edge(point, ring[next], r, i, size), first + i, first});
            if (sweeps_before(point, ring[lowest[r]])) {
                lowest[r] = i;
            }
        }
        first += size;
    }
    // Sorting points with their vertex's place moves a third of the bytes the vertices would.
    std::vector<std::pair<Point64, std::uint32_t>> order(total);
    for (std::uint32_t k = 0; k < total; ++k) {
        order[k] = {vertices[k].point(), k};
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return sweeps_before(a.first, b.first); });
    for (std::size_t k = 1; k < order.size(); ++k) {
        if (order[k].first == order[k - 1].first) {
            return std::nullopt;  // a repeated point: rings touch, or one meets itself
        }
    }

    // At its lowest point a simple ring turns the way it runs.
    std::vector<bool> counter_clockwise(ring_count, false);
    for (std::size_t r = 0; r < ring_count; ++r) {
        const Path64& ring = rings_[r];
        const std::size_t i = lowest[r];
        const int turn = orientation(ring[i == 0 ? ring.size() - 1 : i - 1], ring[i], ring[(i + 1) % ring.size()]);
        if (turn == 0) {
            return std::nullopt;  // folds back at its lowest point
        }
        counter_clockwise[r] = turn > 0;
    }

    handles_.resize(total);
    std::vector<std::size_t> parents(ring_count, kNoParentRing);
    for (const auto& entry : order) {
        const SweepVertex& vertex = vertices[entry.second];
        const Point64& point = vertex.point();
        const SweepEdge* edges[2] = {&vertex.before, &vertex.after};
        const std::size_t ids[2] = {vertex.before.index + std::size_t{vertex.ring_first}, vertex.edge_id};
        for (int k = 0; k < 2; ++k) {
            if (edges[k]->upper == point && !remove(ids[k])) {
                return std::nullopt;
            }
        }
        for (int k = 0; k < 2; ++k) {
            if (edges[k]->lower == point && !insert(*edges[k], ids[k])) {
                return std::nullopt;
            }
        }
        const std::uint32_t ring = vertex.after.ring;
        if (vertex.after.index != lowest[ring]) {
            continue;
        }
        // The ring's lowest point: the nearest edge to its left, of another ring, tells whether
        // the ring lies inside that ring or beside it.
        const bool after_left = cross_sign(direction(vertex.before), direction(vertex.after)) > 0;
        const auto leftmost = handles_[ids[after_left ? 1 : 0]];
        if (leftmost == status_.begin()) {
            continue;
        }
        const SweepEdge& beside = *std::prev(leftmost);
        const bool inside = beside.down == counter_clockwise[beside.ring];
        parents[ring] = inside ? beside.ring : parents[beside.ring];
    }
    return parents;
}

// At its lowest point a simple ring turns the way it runs.
bool simple_ring_counter_clockwise(const Path64& ring) noexcept {
    std::size_t i = 0;
    for (std::size_t k = 1; k < ring.size(); ++k) {
        if (sweeps_before(ring[k], ring[i])) {
            i = k;
        }
    }
    return orientation(ring[i == 0 ? ring.size() - 1 : i - 1], ring[i], ring[(i + 1) % ring.size()]) > 0;
}

// Rings in an order that puts every parent before its children.
std::vector<std::size_t> parents_first_order(const std::vector<std::size_t>& parents) {
    const std::size_t count = parents.size();
    const ChildLists lists = list_children(
        count, count + 1, [&](std::size_t r) { return parents[r] == kNoParentRing ? count : parents[r]; });
    const std::span<const std::size_t> roots = lists.children(count);
    std::vector<std::size_t> order(roots.begin(), roots.end());
    order.reserve(count);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::span<const std::size_t> children = lists.children(order[k]);
        order.insert(order.end(), children.begin(), children.end());
    }
    return order;
}

bool covered(Clipper2Lib::FillRule rule, std::int64_t winding, std::size_t depth) noexcept {
    switch (rule) {
    case Clipper2Lib::FillRule::EvenOdd:
        return depth % 2 == 1;
    case Clipper2Lib::FillRule::NonZero:
        return winding != 0;
    case Clipper2Lib::FillRule::Positive:
        return winding > 0;
    case Clipper2Lib::FillRule::Negative:
        break;
    }
    return winding < 0;
}

}  // namespace

std::optional<std::vector<std::size_t>> disjoint_ring_parents(const Paths64& rings) {
    DisjointSweep sweep(rings);
    return sweep.run();
}

namespace {

// The two operands of a boolean: the subject's rings and the clip's.
constexpr std::size_t kOperands = 2;

// The winding each ring adds inside it and the rings it stands for (for even-odd depth), per operand.
struct RingWeights {
    std::vector<std::array<std::int64_t, kOperands>> winding;
    std::vector<std::array<std::size_t, kOperands>> copies;
};

// Coverage of the boolean where the subject's and the clip's own coverage are as given; a union
// of one operand sees no clip coverage anywhere.
bool combined(Clipper2Lib::ClipType type, bool subject, bool clip) noexcept {
    switch (type) {
    case Clipper2Lib::ClipType::Intersection:
        return subject && clip;
    case Clipper2Lib::ClipType::Difference:
        return subject && !clip;
    case Clipper2Lib::ClipType::Xor:
        return subject != clip;
    default:
        break;
    }
    return subject || clip;
}

Paths64 combine_weighted_rings(const Paths64& rings, const std::vector<std::size_t>& parents,
                               const RingWeights& weights, Clipper2Lib::ClipType type, Clipper2Lib::FillRule rule,
                               std::vector<std::size_t>* kept_parents) {
    const std::size_t count = rings.size();
    std::vector<std::array<std::int64_t, kOperands>> winding(count);  // inside each ring
    std::vector<std::array<std::size_t, kOperands>> depth(count);
    std::vector<bool> covered_inside(count, false);
    std::vector<bool> kept(count, false);
    // For the rings inside ring r: the nearest kept ring enclosing them (r itself when kept).
    std::vector<std::size_t> kept_enclosing(count, kNoParentRing);
    for (const std::size_t r : parents_first_order(parents)) {
        const std::size_t parent = parents[r];
        const bool top = parent == kNoParentRing;
        std::array<bool, kOperands> operand_covered{};
        for (std::size_t k = 0; k < kOperands; ++k) {
            winding[r][k] = (top ? 0 : winding[parent][k]) + weights.winding[r][k];
            depth[r][k] = (top ? 0 : depth[parent][k]) + weights.copies[r][k];
            operand_covered[k] = covered(rule, winding[r][k], depth[r][k]);
        }
        covered_inside[r] = combined(type, operand_covered[0], operand_covered[1]);
        kept[r] = covered_inside[r] != (!top && covered_inside[parent]);
        const std::size_t enclosing = top ? kNoParentRing : kept_enclosing[parent];
        kept_enclosing[r] = kept[r] ? r : enclosing;
    }
    std::vector<std::size_t> output_index(count, kNoParentRing);
    Paths64 united;
    for (std::size_t r = 0; r < count; ++r) {
        if (!kept[r]) {
            continue;
        }
        output_index[r] = united.size();
        united.push_back(rings[r]);
        if (simple_ring_counter_clockwise(rings[r]) != covered_inside[r]) {
            std::reverse(united.back().begin(), united.back().end());
        }
    }
    if (kept_parents != nullptr) {
        kept_parents->clear();
        for (std::size_t r = 0; r < count; ++r) {
            if (!kept[r]) {
                continue;
            }
            const std::size_t parent = parents[r];
            const std::size_t enclosing = parent == kNoParentRing ? kNoParentRing : kept_enclosing[parent];
            kept_parents->push_back(enclosing == kNoParentRing ? kNoParentRing : output_index[enclosing]);
        }
    }
    return united;
}

// Where the ring, read from its least point in the direction of its smaller neighbour, starts
// and which way it runs: copies of one ring read alike whichever way and wherever they start.
struct RingReading {
    std::size_t start = 0;
    bool forward = true;
};

RingReading canonical_reading(const Path64& ring) noexcept {
    const std::size_t n = ring.size();
    std::size_t start = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (sweeps_before(ring[k], ring[start])) {
            start = k;
        }
    }
    return RingReading{start, !sweeps_before(ring[start == 0 ? n - 1 : start - 1], ring[(start + 1) % n])};
}

const Point64& read_point(const Path64& ring, const RingReading& reading, std::size_t k) noexcept {
    const std::size_t n = ring.size();
    return ring[reading.forward ? (reading.start + k) % n : (reading.start + n - k % n) % n];
}

bool same_ring(const Path64& a, const RingReading& ra, const Path64& b, const RingReading& rb) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (read_point(a, ra, k) != read_point(b, rb, k)) {
            return false;
        }
    }
    return true;
}

std::uint64_t ring_hash(const Path64& ring, const RingReading& reading) noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const Point64& point = read_point(ring, reading, k);
        for (const std::int64_t value : {point.x, point.y}) {
            hash = (hash ^ static_cast<std::uint64_t>(value)) * 1099511628211ull;
        }
    }
    return hash;
}

// Each ring once, with the windings of its copies per operand (the first `subject_count` rings are
// the subject's): rings cut to one rectangle (paint clipped around the viewport) become that
// rectangle, and copies would otherwise touch.
Paths64 distinct_rings(const Paths64& rings, std::size_t subject_count, RingWeights& weights) {
    const std::size_t count = rings.size();
    std::vector<RingReading> readings(count);
    std::vector<std::pair<std::uint64_t, std::size_t>> keys(count);
    for (std::size_t r = 0; r < count; ++r) {
        readings[r] = canonical_reading(rings[r]);
        keys[r] = {ring_hash(rings[r], readings[r]), r};
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::size_t> copy_of(count);
    for (std::size_t r = 0; r < count; ++r) {
        copy_of[r] = r;
    }
    std::vector<std::size_t> representatives;  // of the rings sharing one hash
    for (std::size_t k = 0; k < count;) {
        std::size_t end = k + 1;
        while (end < count && keys[end].first == keys[k].first) {
            ++end;
        }
        representatives.clear();
        for (std::size_t i = k; i < end; ++i) {
            const std::size_t a = keys[i].second;
            const auto same = std::find_if(representatives.begin(), representatives.end(), [&](std::size_t b) {
                return same_ring(rings[a], readings[a], rings[b], readings[b]);
            });
            if (same == representatives.end()) {
                representatives.push_back(a);
            } else {
                copy_of[a] = *same;  // keys run in input order within a hash: the first copy stands
            }
        }
        k = end;
    }
    Paths64 distinct;
    std::vector<std::size_t> slot(count, kNoParentRing);
    weights.winding.clear();
    weights.copies.clear();
    for (std::size_t r = 0; r < count; ++r) {
        const std::size_t first = copy_of[r];
        if (first == r) {
            slot[r] = distinct.size();
            distinct.push_back(rings[r]);
            weights.winding.push_back({});
            weights.copies.push_back({});
        }
        const std::size_t s = slot[first];
        const std::size_t operand = r < subject_count ? 0 : 1;
        // Rings with three or more points that read alike but run apart are reversed copies.
        const bool reversed = readings[r].forward != readings[first].forward;
        const bool ccw = simple_ring_counter_clockwise(distinct[s]);
        weights.winding[s][operand] += (ccw != reversed) ? 1 : -1;
        ++weights.copies[s][operand];
    }
    return distinct;
}

// The boolean of the rings (the first `subject_count` the subject's, the rest the clip's) by their
// nesting, std::nullopt where a ring has fewer than three points or rings touch.
std::optional<Paths64> combine_if_disjoint(const Paths64& rings, std::size_t subject_count, Clipper2Lib::ClipType type,
                                           Clipper2Lib::FillRule rule, std::vector<std::size_t>* kept_parents) {
    if (std::any_of(rings.begin(), rings.end(), [](const Path64& ring) { return ring.size() < 3; })) {
        return std::nullopt;
    }
    RingWeights weights;
    const Paths64 distinct = distinct_rings(rings, subject_count, weights);
    const std::optional<std::vector<std::size_t>> parents = disjoint_ring_parents(distinct);
    if (!parents) {
        return std::nullopt;
    }
    return combine_weighted_rings(distinct, *parents, weights, type, rule, kept_parents);
}

}  // namespace

Paths64 union_disjoint_rings(const Paths64& rings, const std::vector<std::size_t>& parents, Clipper2Lib::FillRule rule,
                             std::vector<std::size_t>* kept_parents) {
    RingWeights weights;
    weights.copies.assign(rings.size(), {1, 0});
    weights.winding.resize(rings.size());
    for (std::size_t r = 0; r < rings.size(); ++r) {
        weights.winding[r] = {simple_ring_counter_clockwise(rings[r]) ? 1 : -1, 0};
    }
    return combine_weighted_rings(rings, parents, weights, Clipper2Lib::ClipType::Union, rule, kept_parents);
}

std::optional<Paths64> union_if_disjoint(const Paths64& rings, Clipper2Lib::FillRule rule,
                                         std::vector<std::size_t>* kept_parents) {
    // Rings a sweep crosses at little cost per point leave nothing to gain: only nested or stacked
    // ones, whose edges stay active across one another's rows, are worth the proof.
    if (!sweep_worth_nesting(bound_sweep(rings))) {
        return std::nullopt;
    }
    return combine_if_disjoint(rings, rings.size(), Clipper2Lib::ClipType::Union, rule, kept_parents);
}

std::optional<Paths64> boolean_if_disjoint(Clipper2Lib::ClipType type, Clipper2Lib::FillRule rule,
                                           const Paths64& subject, const Paths64* clip) {
    if (clip == nullptr || clip->empty()) {
        return combine_if_disjoint(subject, subject.size(), type, rule, nullptr);
    }
    Paths64 rings;
    rings.reserve(subject.size() + clip->size());
    rings.insert(rings.end(), subject.begin(), subject.end());
    rings.insert(rings.end(), clip->begin(), clip->end());
    return combine_if_disjoint(rings, subject.size(), type, rule, nullptr);
}

bool nest_disjoint_union(const Paths64& rings, Clipper2Lib::FillRule rule, FaceNode& root) {
    std::vector<std::size_t> enclosing;
    const std::optional<Paths64> united = union_if_disjoint(rings, rule, &enclosing);
    if (!united) {
        return false;
    }
    std::vector<FaceLoop> loops(united->size());
    for (std::size_t r = 0; r < united->size(); ++r) {
        loops[r].ring = (*united)[r];
        loops[r].box = ring_box(loops[r].ring);
        loops[r].area = doubled_area_192(loops[r].ring);
    }
    nest_faces_enclosed_by(std::move(loops), enclosing, root);
    return true;
}

}  // namespace pavrix_svg_core
