#pragma once
// One record of the save store: a key in clear and its value's text, scrambled.

#include <string>

namespace fs {

class TinySaveData
{
public:
    std::u16string Key;
    std::u16string Value;

    TinySaveData() = default;
    TinySaveData(std::u16string key, std::u16string value);
};

} // namespace fs
