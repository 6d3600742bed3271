#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace lumetra::train {

// Counts of syllables in the order each was first counted: the most
// counted first, the first counted on a tie.
class Counter {
public:
    void Add(std::uint16_t s, int n = 1)
    {
        for (auto& [k, v] : items_)
            if (k == s) {
                v += n;
                return;
            }
        items_.emplace_back(s, n);
    }
    // Adds another's counts, its new syllables after these.
    void AddAll(const Counter& other)
    {
        for (const auto& [k, v] : other.items_)
            Add(k, v);
    }
    int Of(std::uint16_t s) const
    {
        for (const auto& [k, v] : items_)
            if (k == s)
                return v;
        return 0;
    }
    bool Empty() const { return items_.empty(); }
    int Total() const
    {
        int n = 0;
        for (const auto& [k, v] : items_)
            n += v;
        return n;
    }
    std::pair<std::uint16_t, int> Top() const
    {
        std::pair<std::uint16_t, int> best{0, 0};
        for (const auto& item : items_)
            if (item.second > best.second)
                best = item;
        return best;
    }
    const std::vector<std::pair<std::uint16_t, int>>& Items() const { return items_; }

private:
    std::vector<std::pair<std::uint16_t, int>> items_;
};

} // namespace lumetra::train
