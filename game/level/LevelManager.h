#pragma once
// The progress of the current level: the coloured keys held, the secret areas found, the pickups
// there are and were taken, and the play time. At the way out it shows the end screen with the
// level's statistics, and its operations take the player on from there.

#include "engine/core/Component.h"
#include "game/level/KeyType.h"

#include <string>
#include <vector>

namespace fs {
class Text;
}

class BonusScript;
class SecretScript;

class LevelManager : public fs::Component
{
public:
    static fs::Ref<LevelManager> _instance;
    static LevelManager* Instance() { return _instance.Get(); }

    bool redKeys = false;
    bool blueKeys = false;
    bool yellowKeys = false;
    bool greenKeys = false;
    std::vector<fs::Ref<SecretScript>> SecretRoom; ///< the level's secret areas (level data)
    std::vector<fs::Ref<BonusScript>> Items;       ///< authored pickups plus every one that signs up
    std::vector<bool> FindSecret;                  ///< one per SecretRoom entry: found yet?
    fs::Ref<fs::GameObject> EndPanel;
    fs::Ref<fs::Text> NameTxt;
    fs::Ref<fs::Text> TrophyTxt;
    fs::Ref<fs::Text> TimeTxt;
    fs::Ref<fs::Text> ItemsTxt;
    fs::Ref<fs::Text> SecretsTxt;
    fs::Ref<fs::Text> KillsTxt;
    fs::Ref<fs::Text> PauseStatsTxt; ///< the pause screen's line of the statistics so far
    float timer = 0;                 ///< seconds of scaled game time played
    int foundSecret = 0;
    int foundItems = 0;
    bool EndLevel = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void TryFindSecret(SecretScript* secret);
    void GenerateEndStats();
    /// The level's enemies (every Enemy in the scene, dead ones too) and how many are dead.
    void CountEnemies(int* killed, int* total) const;
    /// The statistics so far in one line, as the pause screen shows them.
    std::string StatsLine();
    /// Keeps this play's figures in the profile when the scene is a level of the episode.
    void RecordProgress();
    /// Counts a collected pickup once for every entry of Items that refers to it.
    void CollectItem(const BonusScript* item);
    /// Whether the player holds `key` (None is always held: a door without a key needs none).
    bool HasKey(KeyType key) const;
    void GiveKey(KeyType key);

    /// The end screen's way on: the next level of the scene list, the main menu after the last.
    void NextLevel();

    /// Play time as the end screen shows it: whole seconds, split into "MM:SS" (59.7 -> "01:00").
    static std::string FormatTime(float seconds);
    /// `found` of `total` as the end screen shows it: "100%" when there is nothing to find.
    static std::string FormatShare(int found, std::size_t total);

    /// Where the end screen and its labels are, from the scene's roots.
    static constexpr const char* kEndScreenPath = "GameManager/Canvas/EndScreen";
    static constexpr const char* kNamePath = "GameManager/Canvas/EndScreen/Level Name Txt";
    static constexpr const char* kTrophyPath =
        "GameManager/Canvas/EndScreen/Button_Container/Trophy/Trophy_txt";
    static constexpr const char* kTimePath = "GameManager/Canvas/EndScreen/Button_Container/Time/Time_txt";
    static constexpr const char* kItemsPath = "GameManager/Canvas/EndScreen/Button_Container/Items/Items_txt";
    static constexpr const char* kSecretsPath =
        "GameManager/Canvas/EndScreen/Button_Container/Secrets/Secrets_txt";
    static constexpr const char* kKillsPath = "GameManager/Canvas/EndScreen/Button_Container/Kills/Kills_txt";
    static constexpr const char* kPauseStatsPath = "GameManager/Canvas/PauseScreen/Stats";
    /// The pause screen's line with the level's name.
    static constexpr const char* kPauseLevelPath = "GameManager/Canvas/PauseScreen/Level";

    static void Describe(fs::TypeInfo<LevelManager>& t);

private:
    fs::Ref<fs::Text> pauseLevelTxt_;
};
