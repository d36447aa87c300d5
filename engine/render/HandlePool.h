#pragma once
// A table of values reached by generation-checked handles (internal to the renderer).

#include "engine/render/Renderer.h"

#include <cassert>
#include <vector>

namespace fs::render {

template <typename T, typename Tag> class HandlePool
{
public:
    using Id = Handle<Tag>;

    HandlePool() { slots.emplace_back(); } // slot 0 is "none"

    Id Add(T value)
    {
        std::uint32_t index;
        if (!freeList.empty()) {
            index = freeList.back();
            freeList.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots.size());
            slots.emplace_back();
        }
        Slot& s = slots[index];
        s.value = std::move(value);
        s.alive = true;
        ++liveCount;
        return Id{index, s.generation};
    }

    /// Null for none, stale or destroyed handles.
    T* Get(Id id)
    {
        if (id.index == 0 || id.index >= slots.size())
            return nullptr;
        Slot& s = slots[id.index];
        return s.alive && s.generation == id.generation ? &s.value : nullptr;
    }
    const T* Get(Id id) const { return const_cast<HandlePool*>(this)->Get(id); }

    /// Removes the value; false when the handle was not live.
    bool Remove(Id id)
    {
        if (!Get(id))
            return false;
        Slot& s = slots[id.index];
        s.alive = false;
        s.value = T{};
        ++s.generation;
        freeList.push_back(id.index);
        --liveCount;
        return true;
    }

    std::size_t Size() const { return liveCount; }

    /// Calls f(id, value) for every live value, in slot order.
    template <typename F> void ForEach(F&& f)
    {
        for (std::uint32_t i = 1; i < slots.size(); ++i) {
            if (slots[i].alive)
                f(Id{i, slots[i].generation}, slots[i].value);
        }
    }

private:
    struct Slot
    {
        T value{};
        std::uint32_t generation = 1;
        bool alive = false;
    };
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeList;
    std::size_t liveCount = 0;
};

} // namespace fs::render
