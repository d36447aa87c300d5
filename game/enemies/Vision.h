#pragma once
// The enemy's eyes, on its child "Vision": each frame they turn about the vertical axis toward
// where the navigation agent is heading, so the enemy looks where it goes.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <optional>

class EnemyStates;

class Vision : public fs::Component
{
public:
    /// The navigation destination, as copied on the last frame tick.
    fs::Vec3 destination{0};

    void Start() override;
    void Update() override;

    static void Describe(fs::TypeInfo<Vision>& t);

private:
    /// The facing last given, in world space: kept while the destination lies straight below
    /// or above the eyes (an enemy standing at its goal), where a look has no direction.
    fs::Quat facing_{1, 0, 0, 0};
    /// Where the eyes last looked toward, and from where (nothing before the first look).
    fs::Vec3 lookedAt_{0};
    std::optional<fs::Vec3> lookedFrom_;
    fs::Ref<EnemyStates> states_;
};
