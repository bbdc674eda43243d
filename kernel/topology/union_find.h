#pragma once

// Elements joined into sets, and each set numbered: regions whose boxes overlap, rings whose boxes meet.

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace pavrix_svg_core {

// Union-find with full path compression and union by rank; on equal ranks the first
// operand's root wins, so results do not depend on anything but the call order.
class UnionFind {
public:
    explicit UnionFind(std::uint64_t count) : parent_(count), rank_(count, 0) {
        for (std::uint64_t i = 0; i < count; ++i)
            parent_[i] = i;
    }

    std::uint64_t find(std::uint64_t element) {
        std::uint64_t root = element;
        while (parent_[root] != root)
            root = parent_[root];
        while (parent_[element] != root) {
            const std::uint64_t next = parent_[element];
            parent_[element] = root;
            element = next;
        }
        return root;
    }

    void unite(std::uint64_t first, std::uint64_t second) {
        std::uint64_t a = find(first);
        std::uint64_t b = find(second);
        if (a == b)
            return;
        if (rank_[a] < rank_[b])
            std::swap(a, b);
        parent_[b] = a;
        if (rank_[a] == rank_[b])
            ++rank_[a];
    }

private:
    std::vector<std::uint64_t> parent_;
    std::vector<std::uint8_t> rank_;
};

// Group number of every element, numbered by first appearance of its root in element order.
inline std::vector<std::uint64_t> number_groups(UnionFind& sets, std::uint64_t count, std::uint64_t& group_count) {
    constexpr std::uint64_t kUnnumbered = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> root_group(count, kUnnumbered);
    std::vector<std::uint64_t> group_of(count);
    group_count = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t root = sets.find(i);
        if (root_group[root] == kUnnumbered)
            root_group[root] = group_count++;
        group_of[i] = root_group[root];
    }
    return group_of;
}

}  // namespace pavrix_svg_core
