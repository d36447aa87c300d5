/*
 * Keeps the episode's progress as single values in TinySaveSystem and works out from them which
 * levels can be played. RecordFinish writes a level's figures, Read returns them, and
 * FirstUnfinished and Unlocked walk the list from Levels, asking Read about each scene. Nothing is
 * cached here, so a result just recorded counts at the next call.
 */
#include "game/flow/Progression.h"

#include "game/save/TinySaveSystem.h"
#include "game/settings/StringLocalization.h"

#include <algorithm>

namespace fs {

// Scene "E1" with field "items" gives "level_E1_items"; a renamed scene therefore starts with no
// record.
std::string Progression::Key(const std::string& scene, const char* field)
{
    return "level_" + scene + "_" + field;
}

void Progression::RecordFinish(const std::string& scene, const LevelResult& result)
{
    if (scene.empty())
        return;
    // Read before the finished mark is set below: afterwards a first play would look like a
    // repeat, and its time would be compared with the default 0 and never kept.
    const LevelRecord old = Read(scene);
    const bool first = !old.finished;
    TinySaveSystem::SetBool(Key(scene, "finished"), true);
    if (first || result.time < old.bestTime)
        TinySaveSystem::SetFloat(Key(scene, "bestTime"), result.time);
    // A level maker may add pickups or secrets later: a new total replaces the old figure.
    if (first || result.itemsTotal != old.itemsTotal || result.items > old.items) {
        // The count and its total are replaced together. With 7 of 10 stored, 5 of 10 changes
        // nothing, but 5 of 12 is stored.
        TinySaveSystem::SetInt(Key(scene, "items"), result.items);
        TinySaveSystem::SetInt(Key(scene, "itemsOf"), result.itemsTotal);
    }
    if (first || result.secretsTotal != old.secretsTotal || result.secrets > old.secrets) {
        TinySaveSystem::SetInt(Key(scene, "secrets"), result.secrets);
        TinySaveSystem::SetInt(Key(scene, "secretsOf"), result.secretsTotal);
    }
    TinySaveSystem::SaveToDisk();
}

LevelRecord Progression::Read(const std::string& scene)
{
    LevelRecord r;
    r.finished = !scene.empty() && TinySaveSystem::GetBool(Key(scene, "finished"), false);
    if (!r.finished)
        return r;
    r.bestTime = TinySaveSystem::GetFloat(Key(scene, "bestTime"), 0.0f);
    r.items = TinySaveSystem::GetInt(Key(scene, "items"), 0);
    r.itemsTotal = TinySaveSystem::GetInt(Key(scene, "itemsOf"), 0);
    r.secrets = TinySaveSystem::GetInt(Key(scene, "secrets"), 0);
    r.secretsTotal = TinySaveSystem::GetInt(Key(scene, "secretsOf"), 0);
    return r;
}

std::string Progression::Title(Engine& engine, int index)
{
    const std::vector<SceneEntry>& scenes = engine.SceneList();
    if (index < 0 || index >= static_cast<int>(scenes.size()))
        return "";
    const SceneEntry& entry = scenes[static_cast<std::size_t>(index)];
    return entry.title.empty() ? entry.name : TranslatedCaption(engine, entry.title, entry.name);
}

std::vector<int> Progression::Levels(const std::vector<SceneEntry>& scenes)
{
    std::vector<int> out;
    // The first scene is the main menu, never a level.
    for (std::size_t i = 1; i < scenes.size(); ++i)
        if (scenes[i].level)
            out.push_back(static_cast<int>(i));
    return out;
}

int Progression::FirstUnfinished(const std::vector<SceneEntry>& scenes)
{
    const std::vector<int> levels = Levels(scenes);
    for (int i : levels)
        if (!Read(scenes[static_cast<std::size_t>(i)].name).finished)
            return i;
    return levels.empty() ? -1 : levels.front();
}

// With levels 1, 2 and 3 and just level 1 finished, the result is 1 and 2. The walk ends at the
// first unfinished level, so a finished one after it is not listed.
std::vector<int> Progression::Unlocked(const std::vector<SceneEntry>& scenes)
{
    std::vector<int> out;
    for (int i : Levels(scenes)) {
        out.push_back(i);
        if (!Read(scenes[static_cast<std::size_t>(i)].name).finished)
            break;
    }
    return out;
}

Skill Progression::GetSkill()
{
    const int stored = TinySaveSystem::GetInt(kSkillKey, static_cast<int>(Skill::Normal));
    // A stored number outside the enum is pulled to the nearest skill, so 9 reads as Hard.
    return static_cast<Skill>(std::clamp(stored, 0, 2));
}

void Progression::SetSkill(Skill skill)
{
    TinySaveSystem::SetInt(kSkillKey, static_cast<int>(skill));
}

float Progression::DamageFactor()
{
    switch (GetSkill()) {
    case Skill::Easy:
        return 0.5f;
    case Skill::Hard:
        return 1.5f;
    case Skill::Normal:
        break;
    }
    return 1.0f;
}

int Progression::AmmoFactor()
{
    return GetSkill() == Skill::Easy ? 2 : 1;
}

} // namespace fs
