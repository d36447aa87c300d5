#pragma once
// The save store's contents: every record in the order it was first added.

#include "game/save/TinySaveData.h"

#include <cstdint>
#include <vector>

namespace fs {

class TinyData
{
public:
    std::vector<TinySaveData> items;
    /// The list's change counter, kept as the profile holds it ("_version"); each AddItem counts.
    std::int32_t itemsVersion = 0;

    void AddItem(TinySaveData item);
};

} // namespace fs
