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

    void clear() { m_items.clear(); }

private:
    std::deque<std::pair<T, int>> m_items;
};

} // namespace sim
