#pragma once
// Puts its object in the level only at the skills it names ("easy", "normal", "hard"): an enemy
// with `skills: ["hard"]` is met on the hardest skill alone. At the other skills the object is
// removed as the level starts, before anything else on it starts, so it counts nowhere.

#include "engine/core/Component.h"
#include "game/flow/Progression.h"

#include <optional>
#include <string>
#include <vector>

class SkillFilter : public fs::Component
{
public:
    std::vector<std::string> skills;

    void Awake() override;

    /// Whether an object with this list appears at `skill` (an empty list: at every skill).
    static bool AppearsAt(const std::vector<std::string>& skills, fs::Skill skill);
    /// The skill a name stands for; nothing for a name that is none.
    static std::optional<fs::Skill> Parse(const std::string& name);

    static void Describe(fs::TypeInfo<SkillFilter>& t);
};
