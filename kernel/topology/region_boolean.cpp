#include "kernel/topology/region_boolean.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kernel/exact/face_arithmetic.h"
#include "kernel/topology/disjoint_rings.h"
#include "kernel/topology/union_find.h"

namespace pavrix_svg_core {
namespace {

using Clipper2Lib::Path64;
using Clipper2Lib::Paths64;

// The rings of subject and clip in groups whose boxes meet, directly or through others of the group:
// rings of two groups neither touch nor enclose one another (an enclosing ring's box holds the other's),
// so every boolean of them all is the boolean of each group apart, side by side. Empty where one group
// would hold most rings, or where finding the groups would cost more than kGroupBoxTestsPerRing tests a
// ring (rings nested deep keep every box open at once).
std::vector<std::vector<std::size_t>> separate_ring_groups(const Paths64& subject, const Paths64* clip) {
    const std::size_t count = subject.size() + (clip != nullptr ? clip->size() : 0);
    const auto ring = [&](std::size_t i) -> const Path64& {
        return i < subject.size() ? subject[i] : (*clip)[i - subject.size()];
    };
    std::vector<FaceBox<std::int64_t>> boxes(count);
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        boxes[i] = ring_box(ring(i));
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].xmin < boxes[b].xmin; });
    UnionFind sets(count);
    std::vector<std::size_t> open;  // boxes that may still meet one further right
    std::uint64_t tests = 0;
    const std::uint64_t test_cap = static_cast<std::uint64_t>(count) * kGroupBoxTestsPerRing;
    for (const std::size_t i : order) {
        std::erase_if(open, [&](std::size_t j) { return boxes[j].xmax < boxes[i].xmin; });
        tests += open.size();
        if (tests > test_cap)
            return {};
        for (const std::size_t j : open) {
            if (face_boxes_meet(boxes[i], boxes[j]))
                sets.unite(j, i);
        }
        open.push_back(i);
    }
    std::uint64_t group_count = 0;
    const std::vector<std::uint64_t> group_of = number_groups(sets, count, group_count);
    std::vector<std::vector<std::size_t>> groups(group_count);
    for (std::size_t i = 0; i < count; ++i)
        groups[group_of[i]].push_back(i);
    const std::size_t largest = std::max_element(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
                                    return a.size() < b.size();
                                })->size();
    if (largest * kLargestGroupShare > count)
        return {};
    return groups;
}

}  // namespace

bool sweep_worth_nesting(const SweepForecast& forecast) noexcept {
    return forecast.points > 0 && forecast.work / kNestingSweepWorkPerPoint >= forecast.points;
}

Clipper2Lib::Paths64 region_boolean(ComplexityBudget& budget, Clipper2Lib::ClipType clip_type,
                                    Clipper2Lib::FillRule fill_rule, const Clipper2Lib::Paths64& subject,
                                    const Clipper2Lib::Paths64* clip) {
    const SweepForecast forecast = forecast_sweep(subject, clip);
    if (sweep_worth_nesting(forecast)) {
        if (std::optional<Clipper2Lib::Paths64> nested = boolean_if_disjoint(clip_type, fill_rule, subject, clip))
            return std::move(*nested);
    }
    const std::size_t rings = subject.size() + (clip != nullptr ? clip->size() : 0);
    if (rings >= kMinGroupedRings && forecast.points > 0 &&
        forecast.work / kGroupSweepWorkPerPoint >= forecast.points) {
        const std::vector<std::vector<std::size_t>> groups = separate_ring_groups(subject, clip);
        if (!groups.empty()) {
            Paths64 result;
            Paths64 group_subject;
            Paths64 group_clip;
            for (const std::vector<std::size_t>& group : groups) {
                group_subject.clear();
                group_clip.clear();
                for (const std::size_t i : group) {
                    if (i < subject.size())
                        group_subject.push_back(subject[i]);
                    else
                        group_clip.push_back((*clip)[i - subject.size()]);
                }
                Paths64 part = clipper_boolean(budget, clip_type, fill_rule, group_subject,
                                               clip != nullptr ? &group_clip : nullptr);
                result.insert(result.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
            }
            return result;
        }
    }
    return clipper_boolean(budget, forecast, clip_type, fill_rule, subject, clip);
}

}  // namespace pavrix_svg_core
