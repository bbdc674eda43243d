#pragma once

// Where a command's chords must be finer than its flattening error: boxes in source units around the
// narrow wedges its outline leaves with other paints, each with the share of the error its chords may
// keep there. Elsewhere the chords keep the whole error, so that a second lowering costs what the
// wedges need rather than what the paint holds.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "kernel/commands/boxes.h"
#include "recorder/paint_command.h"

namespace pavrix_svg_core {

struct ChordZone {
    DoubleBox box;  // source units
    double share = 1.0;
};

// The least share of `zones`; 1 for none.
inline double chord_least(std::span<const ChordZone> zones) noexcept {
    double least = 1.0;
    for (const ChordZone& zone : zones)
        least = std::min(least, zone.share);
    return least;
}

// Zones beyond `limit` joined into fewer: each joins the zones whose centres share a cell of a grid,
// coarsened until at most `limit` are left, with their least share. Zones along a long edge stay along it,
// where one box around them all would make the whole paint fine.
inline void coarsen_chord_zones(std::vector<ChordZone>& zones, std::size_t limit) {
    if (zones.size() <= limit || limit == 0)
        return;
    double cell = 0.0;
    for (const ChordZone& zone : zones)
        cell = std::max({cell, zone.box.xmax - zone.box.xmin, zone.box.ymax - zone.box.ymin});
    if (!(cell > 0.0) || !std::isfinite(cell))
        cell = 1.0;
    while (zones.size() > limit) {
        std::map<std::pair<double, double>, ChordZone> cells;
        for (const ChordZone& zone : zones) {
            const std::pair<double, double> key{std::floor(0.5 * (zone.box.xmin + zone.box.xmax) / cell),
                                                std::floor(0.5 * (zone.box.ymin + zone.box.ymax) / cell)};
            const auto [it, fresh] = cells.try_emplace(key, zone);
            if (fresh)
                continue;
            ChordZone& joined = it->second;
            joined.box = DoubleBox{std::min(joined.box.xmin, zone.box.xmin), std::min(joined.box.ymin, zone.box.ymin),
                                   std::max(joined.box.xmax, zone.box.xmax), std::max(joined.box.ymax, zone.box.ymax)};
            joined.share = std::min(joined.share, zone.share);
        }
        zones.clear();
        for (const auto& [key, zone] : cells)
            zones.push_back(zone);
        cell *= 2.0;
    }
}

struct ChordZones {
    std::span<const ChordZone> zones;
    PaintMatrix matrix = kIdentityPaintMatrix;  // path units to source units
    // Source units: how far the command's outline reaches beyond its centre line (half a stroke's
    // width, stretched by the matrix, and the chords' error); 0 for fills.
    double reach = 0.0;
    // The least share of any zone: the command's flattening error already carries it.
    double least = 1.0;

    bool active() const noexcept { return !zones.empty() && least < 1.0; }

    // The least share of the zones that a curve with these control points (path units), or its outline,
    // comes near; 1 where it comes near none. A curve whose box is not finite takes the least share.
    double share_near(std::span<const PaintPoint> points) const noexcept {
        double xmin = kInfinity, ymin = kInfinity, xmax = -kInfinity, ymax = -kInfinity;
        for (const PaintPoint& p : points) {
            const double x = matrix[0] * p.x + matrix[2] * p.y + matrix[4];
            const double y = matrix[1] * p.x + matrix[3] * p.y + matrix[5];
            xmin = std::min(xmin, x);
            ymin = std::min(ymin, y);
            xmax = std::max(xmax, x);
            ymax = std::max(ymax, y);
        }
        if (!(std::isfinite(xmin) && std::isfinite(ymin) && std::isfinite(xmax) && std::isfinite(ymax)))
            return least;
        double share = 1.0;
        for (const ChordZone& zone : zones) {
            const DoubleBox& box = zone.box;
            if (!(xmin - reach > box.xmax || xmax + reach < box.xmin || ymin - reach > box.ymax ||
                  ymax + reach < box.ymin))
                share = std::min(share, zone.share);
        }
        return share;
    }

    // The least share of the zones holding a point (source units); 1 outside them all.
    double share_at(const PaintPoint& p) const noexcept {
        double share = 1.0;
        for (const ChordZone& zone : zones) {
            const DoubleBox& box = zone.box;
            if (p.x >= box.xmin && p.x <= box.xmax && p.y >= box.ymin && p.y <= box.ymax)
                share = std::min(share, zone.share);
        }
        return share;
    }

    // `tolerance` (which carries the least share) scaled to what a curve near these points needs.
    double tolerance_near(std::span<const PaintPoint> points, double tolerance) const noexcept {
        return active() ? tolerance * (share_near(points) / least) : tolerance;
    }

private:
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();
};

}  // namespace pavrix_svg_core
