#pragma once
// What kind of pickup a BonusScript is, for the level maker: collecting goes by the pickup's tag.

#include "engine/core/FieldCodecs.h"

enum class BonusType : int
{
    Health = 0,
    Armor = 1,
    Ammo = 2,
    Key = 3,
};

inline const fs::EnumTable& DescribeEnum(BonusType)
{
    static const fs::EnumTable t{{"Health", 0}, {"Armor", 1}, {"Ammo", 2}, {"Key", 3}};
    return t;
}
