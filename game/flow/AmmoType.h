#pragma once
// The ammunition pools every weapon draws on. InfinityAmmo has no pool.

#include "engine/core/FieldCodecs.h"

enum class AmmoType : int
{
    Bullet = 0,
    Shell = 1,
    Clip = 2,
    Grenade = 3,
    Rocket = 4,
    EnergyCell = 5,
    InfinityAmmo = 666,
};

inline const fs::EnumTable& DescribeEnum(AmmoType)
{
    static const fs::EnumTable t{{"Bullet", 0}, {"Shell", 1},      {"Clip", 2},          {"Grenade", 3},
                                 {"Rocket", 4}, {"EnergyCell", 5}, {"InfinityAmmo", 666}};
    return t;
}
