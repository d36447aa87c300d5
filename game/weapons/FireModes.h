#pragma once
// How a weapon's fire button fires, and what its aim button does.

#include "engine/core/FieldCodecs.h"

/// There is no value 1.
enum class PrimaryFireMode : int
{
    Single = 0,
    Automatic = 2,
};

inline const fs::EnumTable& DescribeEnum(PrimaryFireMode)
{
    static const fs::EnumTable t{{"Single", 0}, {"Automatic", 2}};
    return t;
}

enum class SecondaryFireMode : int
{
    None = 0,
    Aim = 1,
};

inline const fs::EnumTable& DescribeEnum(SecondaryFireMode)
{
    static const fs::EnumTable t{{"None", 0}, {"Aim", 1}};
    return t;
}
