#pragma once
// How an enemy attacks, and how it picks its next patrol waypoint.

#include "engine/core/FieldCodecs.h"

// "Melle" (and EnemyStates::melleDelay) is spelt as level data spells it; keep it.
enum class EnemyAttackType : int
{
    Melle = 0,
    Range = 1,
    MelleAndRange = 2
};

inline const fs::EnumTable& DescribeEnum(EnemyAttackType)
{
    static const fs::EnumTable t{{"Melle", 0}, {"Range", 1}, {"MelleAndRange", 2}};
    return t;
}

enum class TargetSelectType : int
{
    Numerically = 0,
    Random = 1
};

inline const fs::EnumTable& DescribeEnum(TargetSelectType)
{
    static const fs::EnumTable t{{"Numerically", 0}, {"Random", 1}};
    return t;
}
