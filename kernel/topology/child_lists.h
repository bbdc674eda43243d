#pragma once

// A forest given as one parent slot per item, listed as the run of each parent's children by a
// counting sort: the nesting walks read their trees this way without recursion or per-node lists.

#include <cstddef>
#include <span>
#include <vector>

namespace pavrix_svg_core {

struct ChildLists {
    std::vector<std::size_t> offsets;  // children of slot s: listed[offsets[s]] up to listed[offsets[s + 1]]
    std::vector<std::size_t> listed;   // item indexes, in item order within each slot

    std::span<const std::size_t> children(std::size_t slot) const noexcept {
        return std::span<const std::size_t>(listed).subspan(offsets[slot], offsets[slot + 1] - offsets[slot]);
    }
};

// Items 0 to count - 1 under `slots` slots, item c under slot_of(c) (below `slots`).
template <typename SlotOf>
ChildLists list_children(std::size_t count, std::size_t slots, SlotOf&& slot_of) {
    ChildLists lists;
    lists.offsets.assign(slots + 1, 0);
    for (std::size_t c = 0; c < count; ++c) {
        ++lists.offsets[slot_of(c) + 1];
    }
    for (std::size_t slot = 0; slot < slots; ++slot) {
        lists.offsets[slot + 1] += lists.offsets[slot];
    }
    lists.listed.resize(count);
    std::vector<std::size_t> fill(lists.offsets.begin(), lists.offsets.end() - 1);
    for (std::size_t c = 0; c < count; ++c) {
        lists.listed[fill[slot_of(c)]++] = c;
    }
    return lists;
}

}  // namespace pavrix_svg_core
