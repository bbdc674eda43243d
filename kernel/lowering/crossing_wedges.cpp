#include "kernel/lowering/crossing_wedges.h"

#include "kernel/lowering/dash_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

namespace pavrix_svg_core {

namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;
using Clipper2Lib::Point64;

// A slot's end is followed over at most this many short edges: its corners lie on one edge's error.
constexpr std::size_t kMaxSlotEdges = 3;

bool before(const Point64& a, const Point64& b) noexcept {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

}  // namespace

namespace {

// Appends the corners where `path` turns narrowly to its right (`side` 1: a notch outside it) or to its
// left (`side` -1: a spike of the region).
void append_narrow_corners(const Path64& path, std::size_t path_index, double side, double wide, double squared_base,
                           std::vector<double>& turns, const std::vector<double>& lengths,
                           std::vector<NarrowCorner>& corners) {
    const std::size_t n = path.size();
    // Turn at each vertex toward `side` (negative; 0 for turns the other way); `lengths` holds the
    // squared length of the edge after each. The turn's angle is only worked out where it can count: at
    // a corner sharp enough alone (its turn's cosine below -cos of the widest angle, loosened against
    // rounding), or beside a short edge, where turns add up.
    const double open = 2.0 * std::asin(std::min(wide, 1.0));
    const double sharp = std::cos(open) * (1.0 - 1e-6);
    turns.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const Point64& a = path[(i + n - 1) % n];
        const Point64& b = path[i];
        const Point64& c = path[(i + 1) % n];
        const double ux = static_cast<double>(b.x - a.x), uy = static_cast<double>(b.y - a.y);
        const double vx = static_cast<double>(c.x - b.x), vy = static_cast<double>(c.y - b.y);
        const double cross = side * (ux * vy - uy * vx);
        if (!(cross < 0.0))
            continue;
        const double dot = ux * vx + uy * vy;
        const double before = lengths[(i + n - 1) % n];
        const bool short_beside = before < squared_base || lengths[i] < squared_base;
        if (wide >= 1.0 || short_beside || (dot < 0.0 && dot * dot > sharp * sharp * before * lengths[i]))
            turns[i] = std::atan2(cross, dot);
        else
            turns[i] = -std::numeric_limits<double>::min();  // turns this way, too gently to count
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!(turns[i] < 0.0))
            continue;
        // Turns joined by edges shorter than `base` are one wedge: the end of a slot whose walls the
        // chords' error has parted.
        double turn = turns[i];
        std::size_t last = i;
        for (std::size_t k = 0; k < kMaxSlotEdges && lengths[last % n] < squared_base && turns[(last + 1) % n] < 0.0;
             ++k) {
            ++last;
            turn += turns[last % n];
        }
        // A wedge whose sides are shorter than `base` lies within that of its mouth wherever its tip goes:
        // the grid's rounding makes many such.
        if (lengths[(i + n - 1) % n] < squared_base || lengths[last % n] < squared_base)
            continue;
        const double open = std::numbers::pi + turn;
        const double sine = open > 0.0 ? std::sin(0.5 * open) : 0.0;
        if (!(sine < wide))
            continue;
        for (std::size_t j = i; j <= last; ++j)
            corners.push_back(NarrowCorner{path[j % n], sine, path_index, j % n});
    }
}

}  // namespace

std::vector<NarrowCorner> narrow_corners(const Paths64& output, double wide, double base, WedgeSides sides) {
    std::vector<NarrowCorner> corners;
    std::vector<double> turns;
    std::vector<double> lengths;
    // Outer rings turn one way and holes the other, so the filled side is on the left of both.
    for (std::size_t p = 0; p < output.size(); ++p) {
        const Path64& path = output[p];
        const std::size_t n = path.size();
        if (n < 3)
            continue;
        lengths.assign(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            const Point64& b = path[i];
            const Point64& c = path[(i + 1) % n];
            const double vx = static_cast<double>(c.x - b.x), vy = static_cast<double>(c.y - b.y);
            lengths[i] = vx * vx + vy * vy;
        }
        append_narrow_corners(output[p], p, 1.0, wide, base * base, turns, lengths, corners);
        if (sides == WedgeSides::notches_and_spikes)
            append_narrow_corners(output[p], p, -1.0, wide, base * base, turns, lengths, corners);
    }
    return corners;
}

std::vector<NarrowCorner> narrow_crossings(const Paths64& input, const Paths64& output, double wide, double base) {
    std::vector<NarrowCorner> corners = narrow_corners(output, wide, base, WedgeSides::notches);
    if (corners.empty())
        return corners;
    // A wedge counts where some corner of it is no input vertex: two input edges cross there.
    std::vector<std::uint8_t> on_input(corners.size(), 0);
    std::vector<std::size_t> order(corners.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return before(corners[a].at, corners[b].at); });
    for (const Path64& path : input) {
        for (const Point64& p : path) {
            auto it = std::lower_bound(order.begin(), order.end(), p,
                                       [&](std::size_t i, const Point64& q) { return before(corners[i].at, q); });
            for (; it != order.end() && corners[*it].at == p; ++it)
                on_input[*it] = 1;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (on_input[i] == 0)
            corners[kept++] = corners[i];
    }
    corners.resize(kept);
    return corners;
}

double narrowest_crossing_sine(const Paths64& input, const Paths64& output, double wide, double base) {
    double narrowest = 1.0;
    for (const NarrowCorner& corner : narrow_crossings(input, output, wide, base))
        narrowest = std::min(narrowest, corner.sine);
    return narrowest;
}

bool paint_has_chords(const PaintCommand& command) noexcept {
    const bool round_ends = command.kind == PaintCommandKind::stroke &&
                            (command.stroke.line_cap == LineCap::round || command.stroke.line_join == LineJoin::round);
    return round_ends || has_cubic(command);
}

}  // namespace pavrix_svg_core
