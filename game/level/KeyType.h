#pragma once
// The coloured keys: given by key pickups, held by the level manager, asked for by doors.

#include "engine/core/FieldCodecs.h"

enum class KeyType : int
{
    None = 0,
    RedKey = 1,
    BlueKey = 2,
    YellowKey = 3,
    GreenKey = 4,
};

inline const fs::EnumTable& DescribeEnum(KeyType)
{
    static const fs::EnumTable t{
        {"None", 0}, {"RedKey", 1}, {"BlueKey", 2}, {"YellowKey", 3}, {"GreenKey", 4}};
    return t;
}
