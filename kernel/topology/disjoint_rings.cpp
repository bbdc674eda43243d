#include "kernel/topology/disjoint_rings.h"

#include <algorithm>
#include <set>
#include <utility>

#include "kernel/exact/face_arithmetic.h"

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

struct SweepEdge {
    Point64 lower;  // the end the sweep meets first
    Point64 upper;
    std::size_t ring = 0;
    std::size_t index = 0;  // the edge from point `index` to the next one of its ring
    bool downward = false;  // the ring runs from `upper` to `lower`
};

struct SweepVertex {
    Point64 point;
    std::size_t ring = 0;
    std::size_t index = 0;
};

int cross_sign(const Point64& a, const Point64& b) noexcept {
    return Arithmetic::sign(Arithmetic::cross(a.x, a.y, b.x, b.y));
}

Point64 direction(const SweepEdge& edge) noexcept {
    return Point64(edge.upper.x - edge.lower.x, edge.upper.y - edge.lower.y);
}

bool within_box(const Point64& p, const Point64& a, const Point64& b) noexcept {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether two segments share any point.
bool segments_meet(const Point64& p1, const Point64& p2, const Point64& q1, const Point64& q2) noexcept {
    const int o1 = face_orientation(p1, p2, q1);
    const int o2 = face_orientation(p1, p2, q2);
    const int o3 = face_orientation(q1, q2, p1);
    const int o4 = face_orientation(q1, q2, p2);
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        return true;
    }
    return (o1 == 0 && within_box(q1, p1, p2)) || (o2 == 0 && within_box(q2, p1, p2)) ||
           (o3 == 0 && within_box(p1, q1, q2)) || (o4 == 0 && within_box(p2, q1, q2));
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
        bool operator()(std::size_t a, std::size_t b) const noexcept {
            if (a == b) {
                return false;
            }
            if (a == sweep->inserting_) {
                const int side = sweep->side_of_inserted(b);
                return side < 0;
            }
            if (b == sweep->inserting_) {
                const int side = sweep->side_of_inserted(a);
                return side > 0;
            }
            sweep->contact_ = true;  // never reached: existing edges are not compared
            return false;
        }
    };
    using Status = std::set<std::size_t, StatusOrder>;

    std::size_t edge_id(std::size_t ring, std::size_t index) const noexcept { return ring_first_[ring] + index; }
    std::size_t previous_edge(const SweepVertex& vertex) const noexcept {
        const std::size_t count = rings_[vertex.ring].size();
        return edge_id(vertex.ring, vertex.index == 0 ? count - 1 : vertex.index - 1);
    }
    bool ring_neighbours(const SweepEdge& a, const SweepEdge& b) const noexcept;
    bool edges_meet(std::size_t a, std::size_t b) const noexcept;
    int side_of_inserted(std::size_t existing) noexcept;
    bool insert(std::size_t edge);
    bool remove(std::size_t edge);
    bool check_neighbours(Status::iterator position);

    const Paths64& rings_;
    std::vector<std::size_t> ring_first_;
    std::vector<SweepEdge> edges_;
    Status status_;
    std::vector<Status::iterator> handles_;
    std::size_t inserting_ = static_cast<std::size_t>(-1);
    bool contact_ = false;
};

bool DisjointSweep::ring_neighbours(const SweepEdge& a, const SweepEdge& b) const noexcept {
    if (a.ring != b.ring) {
        return false;
    }
    const std::size_t count = rings_[a.ring].size();
    return (a.index + 1) % count == b.index || (b.index + 1) % count == a.index;
}

bool DisjointSweep::edges_meet(std::size_t a, std::size_t b) const noexcept {
    const SweepEdge& first = edges_[a];
    const SweepEdge& second = edges_[b];
    if (!ring_neighbours(first, second)) {
        return segments_meet(first.lower, first.upper, second.lower, second.upper);
    }
    // Consecutive edges share one vertex; they meet elsewhere only by folding back along it.
    const Path64& ring = rings_[first.ring];
    const std::size_t count = ring.size();
    const std::size_t later = (first.index + 1) % count == second.index ? second.index : first.index;
    const Point64& shared = ring[later];
    const Point64& before = ring[later == 0 ? count - 1 : later - 1];
    const Point64& after = ring[(later + 1) % count];
    if (face_orientation(shared, before, after) != 0) {
        return false;
    }
    return Arithmetic::sign(
               Arithmetic::dot(before.x - shared.x, before.y - shared.y, after.x - shared.x, after.y - shared.y)) > 0;
}

// -1 when the edge being inserted (it starts at the current event) lies left of `existing`
// along the row just above the event, +1 right of it, 0 when they touch.
int DisjointSweep::side_of_inserted(std::size_t existing) noexcept {
    const SweepEdge& inserted = edges_[inserting_];
    const SweepEdge& other = edges_[existing];
    const Point64& event = inserted.lower;
    int side = 0;
    if (other.lower == event) {
        // Both leave the event: the one turned counter-clockwise from the other lies left.
        side = -cross_sign(direction(other), direction(inserted));
    } else if (other.lower.y != other.upper.y) {
        side = -face_orientation(other.lower, other.upper, event);
    }
    // A row edge still open at the event runs through it.
    if (side == 0) {
        contact_ = true;
    }
    return side;
}

bool DisjointSweep::check_neighbours(Status::iterator position) {
    if (position != status_.begin() && edges_meet(*std::prev(position), *position)) {
        return false;
    }
    const auto next = std::next(position);
    return next == status_.end() || !edges_meet(*position, *next);
}

bool DisjointSweep::insert(std::size_t edge) {
    inserting_ = edge;
    const auto [position, inserted] = status_.insert(edge);
    inserting_ = static_cast<std::size_t>(-1);
    if (contact_ || !inserted) {
        return false;
    }
    handles_[edge] = position;
    return check_neighbours(position);
}

bool DisjointSweep::remove(std::size_t edge) {
    const auto position = handles_[edge];
    const auto next = status_.erase(position);
    return next == status_.begin() || next == status_.end() || !edges_meet(*std::prev(next), *next);
}

std::optional<std::vector<std::size_t>> DisjointSweep::run() {
    const std::size_t ring_count = rings_.size();
    ring_first_.reserve(ring_count);
    std::size_t total = 0;
    for (const Path64& ring : rings_) {
        if (ring.size() < 3) {
            return std::nullopt;
        }
        ring_first_.push_back(total);
        total += ring.size();
    }
    edges_.reserve(total);
    std::vector<SweepVertex> vertices;
    vertices.reserve(total);
    std::vector<std::size_t> lowest(ring_count, 0);
    for (std::size_t r = 0; r < ring_count; ++r) {
        const Path64& ring = rings_[r];
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Point64& from = ring[i];
            const Point64& to = ring[(i + 1) % ring.size()];
            if (from.x <= -kMaxDisjointCoordinate || from.x >= kMaxDisjointCoordinate ||
                from.y <= -kMaxDisjointCoordinate || from.y >= kMaxDisjointCoordinate) {
                return std::nullopt;
            }
            const bool down = sweeps_before(to, from);
            edges_.push_back(SweepEdge{down ? to : from, down ? from : to, r, i, down});
            vertices.push_back(SweepVertex{from, r, i});
            if (sweeps_before(from, ring[lowest[r]])) {
                lowest[r] = i;
            }
        }
    }
    std::sort(vertices.begin(), vertices.end(),
              [](const SweepVertex& a, const SweepVertex& b) { return sweeps_before(a.point, b.point); });
    for (std::size_t k = 1; k < vertices.size(); ++k) {
        if (vertices[k].point == vertices[k - 1].point) {
            return std::nullopt;  // a repeated point: rings touch, or one meets itself
        }
    }

    // At its lowest point a simple ring turns the way it runs.
    std::vector<bool> counter_clockwise(ring_count, false);
    for (std::size_t r = 0; r < ring_count; ++r) {
        const Path64& ring = rings_[r];
        const std::size_t i = lowest[r];
        const int turn = face_orientation(ring[i == 0 ? ring.size() - 1 : i - 1], ring[i], ring[(i + 1) % ring.size()]);
        if (turn == 0) {
            return std::nullopt;  // folds back at its lowest point
        }
        counter_clockwise[r] = turn > 0;
    }

    handles_.resize(total);
    std::vector<std::size_t> parents(ring_count, kNoParentRing);
    for (const SweepVertex& vertex : vertices) {
        const std::size_t edges[2] = {previous_edge(vertex), edge_id(vertex.ring, vertex.index)};
        for (const std::size_t edge : edges) {
            if (edges_[edge].upper == vertex.point && !remove(edge)) {
                return std::nullopt;
            }
        }
        for (const std::size_t edge : edges) {
            if (edges_[edge].lower == vertex.point && !insert(edge)) {
                return std::nullopt;
            }
        }
        if (vertex.index != lowest[vertex.ring]) {
            continue;
        }
        // The ring's lowest point: the nearest edge to its left, of another ring, tells whether
        // the ring lies inside that ring or beside it.
        const bool second_left = cross_sign(direction(edges_[edges[0]]), direction(edges_[edges[1]])) > 0;
        const auto leftmost = handles_[edges[second_left ? 1 : 0]];
        if (leftmost == status_.begin()) {
            continue;
        }
        const SweepEdge& beside = edges_[*std::prev(leftmost)];
        const bool inside = beside.downward == counter_clockwise[beside.ring];
        parents[vertex.ring] = inside ? beside.ring : parents[beside.ring];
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
    return face_orientation(ring[i == 0 ? ring.size() - 1 : i - 1], ring[i], ring[(i + 1) % ring.size()]) > 0;
}

// Rings in an order that puts every parent before its children.
std::vector<std::size_t> parents_first_order(const std::vector<std::size_t>& parents) {
    const std::size_t count = parents.size();
    std::vector<std::size_t> offsets(count + 2, 0);
    auto slot_of = [&](std::size_t r) { return parents[r] == kNoParentRing ? count : parents[r]; };
    for (std::size_t r = 0; r < count; ++r) {
        ++offsets[slot_of(r) + 1];
    }
    for (std::size_t slot = 0; slot <= count; ++slot) {
        offsets[slot + 1] += offsets[slot];
    }
    std::vector<std::size_t> children(count);
    {
        std::vector<std::size_t> fill(offsets.begin(), offsets.end() - 1);
        for (std::size_t r = 0; r < count; ++r) {
            children[fill[slot_of(r)]++] = r;
        }
    }
    std::vector<std::size_t> order(children.begin() + static_cast<std::ptrdiff_t>(offsets[count]),
                                   children.begin() + static_cast<std::ptrdiff_t>(offsets[count + 1]));
    order.reserve(count);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t r = order[k];
        order.insert(order.end(), children.begin() + static_cast<std::ptrdiff_t>(offsets[r]),
                     children.begin() + static_cast<std::ptrdiff_t>(offsets[r + 1]));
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

Paths64 union_disjoint_rings(const Paths64& rings, const std::vector<std::size_t>& parents, Clipper2Lib::FillRule rule,
                             std::vector<std::size_t>* kept_parents) {
    const std::size_t count = rings.size();
    std::vector<bool> counter_clockwise(count, false);
    for (std::size_t r = 0; r < count; ++r) {
        counter_clockwise[r] = simple_ring_counter_clockwise(rings[r]);
    }
    std::vector<std::int64_t> winding(count, 0);  // inside each ring
    std::vector<std::size_t> depth(count, 0);
    std::vector<bool> covered_inside(count, false);
    std::vector<bool> kept(count, false);
    // For the rings inside ring r: the nearest kept ring enclosing them (r itself when kept).
    std::vector<std::size_t> kept_enclosing(count, kNoParentRing);
    for (const std::size_t r : parents_first_order(parents)) {
        const std::size_t parent = parents[r];
        const bool top = parent == kNoParentRing;
        winding[r] = (top ? 0 : winding[parent]) + (counter_clockwise[r] ? 1 : -1);
        depth[r] = (top ? 0 : depth[parent]) + 1;
        covered_inside[r] = covered(rule, winding[r], depth[r]);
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
        if (counter_clockwise[r] != covered_inside[r]) {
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

std::optional<Paths64> union_if_disjoint(const Paths64& rings, Clipper2Lib::FillRule rule,
                                         std::vector<std::size_t>* kept_parents) {
    if (rings.size() < kDisjointNestingMinRings) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::size_t>> parents = disjoint_ring_parents(rings);
    if (!parents) {
        return std::nullopt;
    }
    return union_disjoint_rings(rings, *parents, rule, kept_parents);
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
