#pragma once

#include <deque>
#include <optional>
#include <utility>

namespace sim {

// Scripted outcomes of a simulator, taken in order: each serves `times` requests, or every
// request until cleared when `times` is negative. Not locked: its owner's lock guards it.
template<class T> class ScriptQueue
{
public:
    void push(T item, int times)
    {
        if (times != 0)
            m_items.emplace_back(std::move(item), times);
    }

    // GCC 12 at -O3 takes the copy of an item holding an optional Qt member for a read of
    // uninitialised memory; the item is always fully built.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    std::optional<T> take()
    {
        if (m_items.empty())
            return std::nullopt;
        auto &[item, times] = m_items.front();
        std::optional<T> taken = item;
        if (times > 0 && --times == 0)
            m_items.pop_front();
        return taken;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    void clear()
    {
        m_items.clear();
    }

private:
    std::deque<std::pair<T, int>> m_items;
};

} // namespace sim
