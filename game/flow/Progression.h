#pragma once
/// The player's way through the episode, kept in the save store: which levels are finished and
/// their best figures, and the skill chosen at "New game". Levels are named by their scene name.
///
/// Keys (all beside the store's other keys, none of which they touch):
///   "skill"                      0 easiest, 1 normal, 2 hardest
///   "level_<scene>_finished"     1 once the level's end screen was reached
///   "level_<scene>_bestTime"     the shortest play time, seconds
///   "level_<scene>_items"        the most pickups taken in one play, with "..._itemsOf" the total
///   "level_<scene>_secrets"      the most secrets found in one play, with "..._secretsOf" the total

#include "engine/core/Engine.h"

#include <string>
#include <utility>
#include <vector>

namespace fs {

enum class Skill
{
    Easy = 0,
    Normal = 1,
    Hard = 2
};

/// What one play of a level ended with.
struct LevelResult
{
    float time = 0;
    int items = 0;
    int itemsTotal = 0;
    int secrets = 0;
    int secretsTotal = 0;
};

/// The best a level was finished with; `finished` false means the rest is unset.
struct LevelRecord
{
    bool finished = false;
    float bestTime = 0;
    int items = 0;
    int itemsTotal = 0;
    int secrets = 0;
    int secretsTotal = 0;
};

class Progression
{
public:
    Progression() = delete;

    /// Keeps the better figures of `result` for `scene` and marks it finished; the profile is
    /// written at once, so a finished level is not lost to a crash later on.
    static void RecordFinish(const std::string& scene, const LevelResult& result);
    static LevelRecord Read(const std::string& scene);

    /// Indices into `scenes` of the levels (test rooms left out), in order.
    static std::vector<int> Levels(const std::vector<SceneEntry>& scenes);
    /// The first level not finished yet; the first level when all are (or -1 with no levels).
    static int FirstUnfinished(const std::vector<SceneEntry>& scenes);
    /// The levels level select offers: every finished one and the first unfinished one.
    static std::vector<int> Unlocked(const std::vector<SceneEntry>& scenes);

    /// The name players see for scene `index`: its title in the player's language, else the
    /// scene's own name ("" for an index out of the list).
    static std::string Title(Engine& engine, int index);

    static Skill GetSkill();
    static void SetSkill(Skill skill);
    /// What the player's damage is multiplied by at the current skill.
    static float DamageFactor();
    /// What ammunition pickups are multiplied by at the current skill.
    static int AmmoFactor();

    /// Set as the last level's "Next level" returns to the menu; the menu takes it once to show
    /// its closing message.
    static void AnnounceEpisodeEnd() { episodeEnded = true; }
    static bool TakeEpisodeEnd() { return std::exchange(episodeEnded, false); }

    static std::string Key(const std::string& scene, const char* field);
    static constexpr const char* kSkillKey = "skill";

private:
    static inline bool episodeEnded = false;
};

} // namespace fs
