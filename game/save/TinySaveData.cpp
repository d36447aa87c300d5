/*
 * Stores both strings as given; callers scramble the value beforehand.
 */
#include "game/save/TinySaveData.h"

namespace fs {

TinySaveData::TinySaveData(std::u16string key, std::u16string value)
    : Key(std::move(key)), Value(std::move(value))
{}

} // namespace fs
