#include "game/save/TinyData.h"

namespace fs {

void TinyData::AddItem(TinySaveData item)
{
    items.push_back(std::move(item));
    // The counter wraps as the list's does; it only tells readers that the list changed.
    itemsVersion = static_cast<std::int32_t>(static_cast<std::uint32_t>(itemsVersion) + 1u);
}

} // namespace fs
