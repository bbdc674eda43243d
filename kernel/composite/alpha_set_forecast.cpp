#include "kernel/composite/alpha_set_forecast.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "kernel/common/complexity_budget.h"

namespace pavrix_svg_core {
namespace {

constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

std::int64_t saturating_add(std::int64_t value, std::int64_t step) noexcept {
    if (step > 0 && value > kMost - step)
        return kMost;
    if (step < 0 && value < kLeast - step)
        return kLeast;
    return value + step;
}

// A leaf's share of a set's hash: sets hash to the sum of their members' keys, so a point's set
// follows the crossings in constant time each.
std::uint64_t leaf_key(std::uint64_t leaf) noexcept {
    std::uint64_t z = leaf + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

struct Span {
    std::int64_t first;
    std::int64_t last;
};

// Relative rounding of the few double operations placing an edge along the line, many times over.
constexpr double kForecastRelativeSlack = 0x1p-40;
// Coordinates across the line below this are exact in doubles, and so are their differences with
// the line's half-unit offset; farther out an edge is taken near the line all along its span.
constexpr std::int64_t kForecastExactAcross = std::int64_t{1} << 50;

bool exact_across(std::int64_t value) noexcept {
    return value > -kForecastExactAcross && value < kForecastExactAcross;
}

// Where along the line the part of the edge (a, b) within kSetForecastClearance of the line
// lies: every point of the line that near to the edge is near to this part, within the clearance
// along the line. An edge crossing the line steeply has a short part, so the bands of nested rings
// stay apart on a line across them. Computed in doubles, widened by more than their rounding.
Span part_near_line(std::int64_t a_across, std::int64_t a_along, std::int64_t b_across, std::int64_t b_along,
                    std::int64_t at) {
    if (a_across == b_across || !exact_across(a_across) || !exact_across(b_across) || !exact_across(at))
        return {std::min(a_along, b_along), std::max(a_along, b_along)};
    const double line = static_cast<double>(at) + 0.5;
    const double low_end = std::max(static_cast<double>(std::min(a_across, b_across)), line - kSetForecastClearance);
    const double high_end = std::min(static_cast<double>(std::max(a_across, b_across)), line + kSetForecastClearance);
    const double a_at = static_cast<double>(a_across);
    const double slope =
        (static_cast<double>(b_along) - static_cast<double>(a_along)) / (static_cast<double>(b_across) - a_at);
    const double u = static_cast<double>(a_along) + (low_end - a_at) * slope;
    const double v = static_cast<double>(a_along) + (high_end - a_at) * slope;
    const double slack =
        (std::abs(static_cast<double>(a_along)) + std::abs(static_cast<double>(b_along))) * kForecastRelativeSlack +
        1.0;
    // Kept within the edge's own span, so that the part never passes what the edge reaches.
    const std::int64_t least = std::min(a_along, b_along);
    const std::int64_t most = std::max(a_along, b_along);
    const auto to_grid = [&](double value) {
        if (!(value > static_cast<double>(least)))
            return least;
        if (!(value < static_cast<double>(most)))
            return most;
        return std::clamp(static_cast<std::int64_t>(value), least, most);
    };
    return {to_grid(std::floor(std::min(u, v) - slack)), to_grid(std::ceil(std::max(u, v) + slack))};
}

// An item edge crossing the line, placed at the start of its part near the line: it lies within
// that part's near span, which no probed point enters, so it sorts on the same side of every point
// as the true crossing.
struct Crossing {
    std::int64_t at;
    std::uint32_t slot;
    std::int32_t winding;
};

struct SetSeen {
    std::uint64_t hash;
    std::uint64_t size;
};

// One leaf's area inside the rectangle probed (a leaf may come in several).
struct LeafArea {
    std::size_t leaf;
    const Clipper2Lib::Paths64* paths;
};

class LineProbe {
public:
    LineProbe(const IntBox& rect, const std::vector<LeafArea>& items, const std::vector<std::uint32_t>& item_slots,
              std::size_t slot_count, std::uint64_t cover_count, std::vector<SetSeen>& seen)
        : rect_(rect),
          items_(items),
          item_slots_(item_slots),
          cover_count_(cover_count),
          seen_(seen),
          slot_keys_(slot_count),
          winding_(slot_count, 0) {
        for (std::size_t i = 0; i < items.size(); ++i)
            slot_keys_[item_slots[i]] = leaf_key(items[i].leaf);
    }

    // The line at across = `at` + 1/2, parallel to the x axis when `across_is_y`: no grid point
    // lies on it, so every edge is wholly on one side or crosses it.
    void probe(bool across_is_y, std::int64_t at) {
        const auto across = [&](const Clipper2Lib::Point64& p) { return across_is_y ? p.y : p.x; };
        const auto along = [&](const Clipper2Lib::Point64& p) { return across_is_y ? p.x : p.y; };
        near_.clear();
        crossings_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            for (const Clipper2Lib::Path64& ring : *items_[i].paths) {
                for (std::size_t k = 0; k < ring.size(); ++k) {
                    const Clipper2Lib::Point64& p = ring[k];
                    const Clipper2Lib::Point64& q = ring[k + 1 == ring.size() ? 0 : k + 1];
                    const std::int64_t p_across = across(p);
                    const std::int64_t q_across = across(q);
                    if (std::max(p_across, q_across) < saturating_add(at, 1 - kSetForecastClearance) ||
                        std::min(p_across, q_across) > saturating_add(at, kSetForecastClearance))
                        continue;
                    const Span part = part_near_line(p_across, along(p), q_across, along(q), at);
                    near_.push_back({saturating_add(part.first, -kSetForecastClearance),
                                     saturating_add(part.last, kSetForecastClearance)});
                    if ((p_across <= at) != (q_across <= at))
                        crossings_.push_back({part.first, item_slots_[i], q_across > p_across ? 1 : -1});
                }
            }
        }
        std::sort(near_.begin(), near_.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
        std::sort(crossings_.begin(), crossings_.end(),
                  [](const Crossing& a, const Crossing& b) { return a.at < b.at; });
        std::fill(winding_.begin(), winding_.end(), 0);
        hash_ = 0;
        size_ = 0;
        next_crossing_ = 0;

        // Points strictly between the near spans, kept off the tile's sides.
        const std::int64_t first = saturating_add(across_is_y ? rect_.xmin : rect_.ymin, kSetForecastClearance);
        const std::int64_t last = saturating_add(across_is_y ? rect_.xmax : rect_.ymax, -kSetForecastClearance);
        std::int64_t point = first;
        for (const Span& span : near_) {
            if (point > last)
                return;
            if (span.first > point)
                record(point);
            if (span.last >= point)
                point = saturating_add(span.last, 1);
            if (span.last == kMost)
                return;
        }
        if (point <= last)
            record(point);
    }

private:
    // The set at `point`: every crossing before it counted into its item's winding.
    void record(std::int64_t point) {
        for (; next_crossing_ < crossings_.size() && crossings_[next_crossing_].at < point; ++next_crossing_) {
            const Crossing& crossing = crossings_[next_crossing_];
            std::int64_t& winding = winding_[crossing.slot];
            const bool was_inside = winding != 0;
            winding += crossing.winding;
            const bool inside = winding != 0;
            if (inside && !was_inside) {
                hash_ += slot_keys_[crossing.slot];
                ++size_;
            } else if (was_inside && !inside) {
                hash_ -= slot_keys_[crossing.slot];
                --size_;
            }
        }
        const std::uint64_t size = checked_size_sum(cover_count_, size_);
        if (size > 0)
            seen_.push_back({hash_, size});
    }

    const IntBox& rect_;
    const std::vector<LeafArea>& items_;
    const std::vector<std::uint32_t>& item_slots_;
    std::uint64_t cover_count_;
    std::vector<SetSeen>& seen_;
    std::vector<std::uint64_t> slot_keys_;
    std::vector<std::int64_t> winding_;
    std::vector<Span> near_;
    std::vector<Crossing> crossings_;
    std::uint64_t hash_ = 0;
    std::uint64_t size_ = 0;
    std::size_t next_crossing_ = 0;
};

std::uint64_t certain_set_entries(const IntBox& rect, const std::vector<LeafArea>& items, std::uint64_t cover_count) {
    if (!rect.valid)
        return 0;
    // Items of one leaf share its slot: the leaf covers a point where their windings sum to non-zero.
    std::vector<std::size_t> leaves;
    leaves.reserve(items.size());
    for (const LeafArea& item : items)
        leaves.push_back(item.leaf);
    std::sort(leaves.begin(), leaves.end());
    leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
    if (leaves.size() > std::numeric_limits<std::uint32_t>::max())
        throw ComplexityLimitError("size_sum_overflow");
    std::vector<std::uint32_t> item_slots;
    item_slots.reserve(items.size());
    for (const LeafArea& item : items)
        item_slots.push_back(
            static_cast<std::uint32_t>(std::lower_bound(leaves.begin(), leaves.end(), item.leaf) - leaves.begin()));

    std::vector<SetSeen> seen;
    LineProbe line(rect, items, item_slots, leaves.size(), cover_count, seen);
    for (const bool across_is_y : {true, false}) {
        const std::int64_t low = across_is_y ? rect.ymin : rect.xmin;
        const std::int64_t high = across_is_y ? rect.ymax : rect.xmax;
        // Probed points keep the clearance from the tile's sides across the line too. Widths are
        // unsigned: a box may span more than half the coordinate range.
        const std::uint64_t width = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
        if (width < 2 * kSetForecastClearance + 1)
            continue;
        const std::uint64_t step = width / (kSetForecastLinesPerAxis + 1);
        for (std::uint64_t k = 1; k <= kSetForecastLinesPerAxis; ++k) {
            const std::uint64_t offset =
                std::clamp<std::uint64_t>(step * k, kSetForecastClearance, width - kSetForecastClearance - 1);
            line.probe(across_is_y, static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + offset));
        }
    }
    std::sort(seen.begin(), seen.end(), [](const SetSeen& a, const SetSeen& b) { return a.hash < b.hash; });
    std::uint64_t entries = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (i == 0 || seen[i].hash != seen[i - 1].hash)
            entries = checked_size_sum(entries, seen[i].size);
    }
    return entries;
}

}  // namespace

std::uint64_t certain_tile_set_entries(const CompositeTile& tile, std::uint64_t cover_count) {
    std::vector<LeafArea> items;
    items.reserve(tile.items.size());
    for (const TileItem& item : tile.items)
        items.push_back({item.region, &item.paths});
    return certain_set_entries(tile.rect, items, cover_count);
}

std::uint64_t certain_page_set_entries(const std::vector<Clipper2Lib::Paths64>& leaf_paths) {
    std::vector<LeafArea> items;
    IntBox page;
    for (std::size_t p = 0; p < leaf_paths.size(); ++p) {
        if (leaf_paths[p].empty())
            continue;
        items.push_back({p, &leaf_paths[p]});
        const IntBox box = box_paths_bounds(leaf_paths[p]);
        if (box.valid) {
            grow_int_box(page, {box.xmin, box.ymin});
            grow_int_box(page, {box.xmax, box.ymax});
        }
    }
    return certain_set_entries(page, items, 0);
}

}  // namespace pavrix_svg_core
