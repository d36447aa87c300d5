#pragma once
// The enemy's eyes, on its child "Vision": each frame they turn about the vertical axis toward
// where the navigation agent is heading, so the enemy looks where it goes.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <optional>

class EnemyStates;
namespace fs {
class NavMeshAgent;
}

class Vision : public fs::Component
{
public:
    /// The navigation destination, as copied on the last frame tick.
    fs::Vec3 destination{0};

    void Start() override;
    void Update() override;
    /// Gives the eyes their own facing again if the main object has turned them since the last
    /// look (a billboard turns it every frame before the sight test). The sight test calls it, so
    /// an enemy sees where its eyes look from its very first frame.
    void HoldFacing();

    static void Describe(fs::TypeInfo<Vision>& t);

private:
    /// The agent the eyes follow, or null when there is none or it is off (the eyes are left alone).
    fs::NavMeshAgent* Agent();

    /// The facing last given, in world space: kept while the destination lies straight below
    /// or above the eyes (an enemy standing at its goal), where a look has no direction.
    fs::Quat facing_{1, 0, 0, 0};
    /// Where the eyes last looked toward, and from where (nothing before the first look).
    fs::Vec3 lookedAt_{0};
    std::optional<fs::Vec3> lookedFrom_;
    fs::Ref<EnemyStates> states_;
};
