/*
 * Removes its object on waking unless the stored skill is in the object's list. Awake asks
 * AppearsAt, which turns names into skills through Parse, the same test the validation uses to
 * report unknown names. The skill is read once, so a later change does not bring a removed object
 * back.
 */
#include "game/flow/SkillFilter.h"

#include "engine/core/Engine.h"

using namespace fs;

void SkillFilter::Describe(TypeInfo<SkillFilter>& t)
{
    t.Field("skills", &SkillFilter::skills).Validate([](const SkillFilter& f, ValidateContext& ctx) {
        for (const std::string& name : f.skills)
            if (!Parse(name))
                ctx.Error("SkillFilter.skills",
                          "\"" + name +
                              "\" is not a skill; the skills are \"easy\", \"normal\" and \"hard\"");
    });
}

// Case matters: "Hard" gives nothing.
std::optional<Skill> SkillFilter::Parse(const std::string& name)
{
    if (name == "easy")
        return Skill::Easy;
    if (name == "normal")
        return Skill::Normal;
    if (name == "hard")
        return Skill::Hard;
    return std::nullopt;
}

bool SkillFilter::AppearsAt(const std::vector<std::string>& skills, Skill skill)
{
    if (skills.empty())
        return true;
    // An unknown name parses to nothing, which equals no skill; a list of unknown names alone
    // keeps the object out at every skill.
    for (const std::string& name : skills)
        if (Parse(name) == skill)
            return true;
    return false;
}

void SkillFilter::Awake()
{
    if (AppearsAt(skills, Progression::GetSkill()))
        return;
    GameObject& o = Object();
    o.SetActive(false);
    GetScene().Destroy(&o);
}
