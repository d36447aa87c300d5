/*
 * Keeps the running figures of one level and turns them into text for the pause and end screens.
 * Awake claims the shared _instance, Start finds the screen objects by path, and Update then
 * advances the timer and refreshes the pause lines. Keys, pickups and secrets report in through
 * GiveKey, CollectItem and TryFindSecret. GenerateEndStats closes the level by setting EndLevel,
 * filling the labels and recording the result; NextLevel leaves the scene.
 */
#include "game/level/LevelManager.h"

#include "engine/core/Engine.h"
#include "engine/core/NumberFormat.h"
#include "engine/ui/UI.h"
#include "game/enemies/Enemy.h"
#include "game/flow/Progression.h"
#include "game/level/BonusScript.h"
#include "game/level/SecretScript.h"
#include "game/player/PlayerDown.h"
#include "game/settings/StringLocalization.h"

#include <cmath>

using namespace fs;

Ref<LevelManager> LevelManager::_instance;

namespace {

// Walks the path one name at a time, first among the roots, then among the children of the last
// match, without asking whether an object is active. "GameManager/Canvas" takes two steps. Among
// siblings with the same name the last one wins, and a name that is not found gives null, as does
// an empty path.
GameObject* FindEvenHidden(Scene& scene, std::string_view path)
{
    const std::vector<GameObject*>* level = &scene.Roots();
    GameObject* at = nullptr;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        at = nullptr;
        for (GameObject* o : *level)
            if (o->Name() == name)
                at = o;
        if (!at || slash == std::string_view::npos)
            return at;
        path.remove_prefix(slash + 1);
        level = &at->Children();
    }
    return at;
}

} // namespace

void LevelManager::Describe(TypeInfo<LevelManager>& t)
{
    t.Field("redKeys", &LevelManager::redKeys)
        .Field("blueKeys", &LevelManager::blueKeys)
        .Field("yellowKeys", &LevelManager::yellowKeys)
        .Field("greenKeys", &LevelManager::greenKeys)
        .Field("SecretRoom", &LevelManager::SecretRoom)
        .Field("Items", &LevelManager::Items)
        .Field("FindSecret", &LevelManager::FindSecret)
        .Field("EndPanel", &LevelManager::EndPanel)
        .Field("NameTxt", &LevelManager::NameTxt)
        .Field("TrophyTxt", &LevelManager::TrophyTxt)
        .Field("TimeTxt", &LevelManager::TimeTxt)
        .Field("ItemsTxt", &LevelManager::ItemsTxt)
        .Field("SecretsTxt", &LevelManager::SecretsTxt)
        .Field("KillsTxt", &LevelManager::KillsTxt)
        .Field("PauseStatsTxt", &LevelManager::PauseStatsTxt)
        .Field("timer", &LevelManager::timer)
        .Field("foundSecret", &LevelManager::foundSecret)
        .Field("foundItems", &LevelManager::foundItems)
        .Field("EndLevel", &LevelManager::EndLevel)
        .Static("_instance", &LevelManager::_instance)
        .Operation("GenerateEndStats", &LevelManager::GenerateEndStats)
        .Operation("NextLevel", &LevelManager::NextLevel);
}

void LevelManager::Awake()
{
    LevelManager* existing = _instance.Get();
    // A second manager removes its whole object and leaves the first one's reference and counts
    // alone.
    if (existing && existing != this) {
        GetScene().Destroy(&Object());
        return;
    }
    _instance = Ref<LevelManager>(this);
    // FindSecret runs parallel to SecretRoom, so it is sized from it here, before any secret can
    // be marked; whatever the level data held is cleared.
    FindSecret.assign(SecretRoom.size(), false);
}

void LevelManager::Start()
{
    Scene& scene = GetScene();
    // This lookup sees active objects only, so the panel and its labels must all be found before
    // the panel is hidden at the end of this method.
    EndPanel = scene.Find(kEndScreenPath);
    auto label = [&](const char* path) -> Text* {
        GameObject* o = scene.Find(path);
        return o ? o->GetComponent<Text>() : nullptr;
    };
    NameTxt = label(kNamePath);
    TrophyTxt = label(kTrophyPath);
    TimeTxt = label(kTimePath);
    ItemsTxt = label(kItemsPath);
    SecretsTxt = label(kSecretsPath);
    KillsTxt = label(kKillsPath);
    // The pause screen is hidden as the level starts, so its line is looked up hidden or not.
    if (GameObject* o = FindEvenHidden(scene, kPauseStatsPath))
        PauseStatsTxt = o->GetComponent<Text>();
    if (GameObject* o = FindEvenHidden(scene, kPauseLevelPath))
        pauseLevelTxt_ = o->GetComponent<Text>();
    if (GameObject* panel = EndPanel.Get())
        panel->SetActive(false);
}

// Scaled game time: a paused game adds next to nothing, the death screen does not stop it.
void LevelManager::Update()
{
    // Stops the clock at the way out, so time spent on the end screen does not count.
    if (!EndLevel)
        timer += DeltaTime();
    // The line is built only while it can be seen, which spares the scene-wide enemy search on
    // other frames.
    if (Text* t = PauseStatsTxt.Get(); t && t->Object().ActiveInHierarchy())
        t->text = StatsLine();
    // Refreshed while shown, as the pause screen's settings may change the language.
    if (Text* t = pauseLevelTxt_.Get(); t && t->Object().ActiveInHierarchy())
        t->text = Progression::Title(Context(), Context().ActiveSceneIndex());
}

void LevelManager::CountEnemies(int* killed, int* total) const
{
    const std::vector<Enemy*> enemies = GetScene().FindComponents<Enemy>(true);
    *total = static_cast<int>(enemies.size());
    *killed = 0;
    // Enemies are counted afresh on each call and no tally is kept, so an enemy that regains
    // health would no longer count as killed.
    for (const Enemy* e : enemies)
        if (e->health <= 0)
            ++*killed;
}

std::string LevelManager::StatsLine()
{
    Engine& engine = Context();
    int killed = 0, total = 0;
    CountEnemies(&killed, &total);
    return TranslatedCaption(engine, "end.time", "TIME") + " " + FormatTime(timer) + "     " +
           TranslatedCaption(engine, "end.kills", "KILLS") + " " +
           FormatShare(killed, static_cast<std::size_t>(total)) + "     " +
           TranslatedCaption(engine, "end.items", "ITEMS") + " " + FormatShare(foundItems, Items.size()) +
           "     " + TranslatedCaption(engine, "end.secrets", "SECRETS") + " " +
           FormatShare(foundSecret, SecretRoom.size());
}

void LevelManager::TryFindSecret(SecretScript* secret)
{
    if (!secret)
        return;
    // Secrets are matched by secret_id, not by object, so two entries that share an id are both
    // marked by one visit and add 2. The FindSecret flag keeps a repeat visit from counting again.
    // Both sizes bound the loop because both lists are fields that data can fill.
    for (std::size_t i = 0; i < SecretRoom.size() && i < FindSecret.size(); ++i) {
        SecretScript* s = SecretRoom[i].Get();
        if (s && s->secret_id == secret->secret_id && !FindSecret[i]) {
            FindSecret[i] = true;
            ++foundSecret;
        }
    }
}

void LevelManager::CollectItem(const BonusScript* item)
{
    // Nothing remembers which pickups were counted, so this must be called once per pickup. One
    // that is not listed in Items adds nothing.
    for (const Ref<BonusScript>& entry : Items)
        if (entry.Get() == item)
            ++foundItems;
}

bool LevelManager::HasKey(KeyType key) const
{
    switch (key) {
    case KeyType::None:
        return true;
    case KeyType::RedKey:
        return redKeys;
    case KeyType::BlueKey:
        return blueKeys;
    case KeyType::YellowKey:
        return yellowKeys;
    case KeyType::GreenKey:
        return greenKeys;
    }
    // A number outside the enum, as a cast could produce, counts as a key that is not held.
    return false;
}

void LevelManager::GiveKey(KeyType key)
{
    switch (key) {
    case KeyType::RedKey:
        redKeys = true;
        break;
    case KeyType::BlueKey:
        blueKeys = true;
        break;
    case KeyType::YellowKey:
        yellowKeys = true;
        break;
    case KeyType::GreenKey:
        greenKeys = true;
        break;
    case KeyType::None:
        break;
    }
}

std::string LevelManager::FormatTime(float seconds)
{
    // Whole seconds first, so 59.7 s reads "01:00" rather than "00:60".
    const long long whole = std::llround(static_cast<double>(seconds));
    return Format00(static_cast<double>(whole / 60)) + ":" + Format00(static_cast<double>(whole % 60));
}

std::string LevelManager::FormatShare(int found, std::size_t total)
{
    // Also keeps the division below from dividing by zero. Otherwise 3 of 4 gives 300 / 4 = "75%".
    if (total == 0)
        return "100%";
    const float share = static_cast<float>(found) * 100.0f / static_cast<float>(total);
    return FormatGeneral(share) + "%";
}

// Runs again if called again: the timer has stopped, so the labels come out the same.
void LevelManager::GenerateEndStats()
{
    // The level may end while time is slowed or paused; normal speed is restored and the cursor is
    // freed for the end screen.
    Context().GetTime().timeScale = 1;
    Input& input = Context().GetInput();
    input.SetCursorVisible(true);
    input.SetCursorLocked(false);

    PutPlayerDown(GetScene());

    EndLevel = true;
    if (GameObject* panel = EndPanel.Get())
        panel->SetActive(true);
    if (Text* t = NameTxt.Get())
        t->text = "Next Update :(";
    if (Text* t = TrophyTxt.Get())
        t->text = "Next Update :(";
    if (Text* t = TimeTxt.Get())
        t->text = FormatTime(timer);
    if (Text* t = ItemsTxt.Get())
        t->text = FormatShare(foundItems, Items.size());
    if (Text* t = SecretsTxt.Get())
        t->text = FormatShare(foundSecret, SecretRoom.size());
    if (Text* t = KillsTxt.Get()) {
        int killed = 0, total = 0;
        CountEnemies(&killed, &total);
        t->text = FormatShare(killed, static_cast<std::size_t>(total));
    }
    // Comes after EndLevel is set and uses the same timer and counts as the labels, so the profile
    // agrees with the screen.
    RecordProgress();
}

void LevelManager::RecordProgress()
{
    Engine& engine = Context();
    const int index = engine.ActiveSceneIndex();
    const std::vector<SceneEntry>& scenes = engine.SceneList();
    // The index is checked before it is used on the list. A scene outside the list, or one not
    // marked as a level, leaves the profile untouched.
    if (index < 0 || index >= static_cast<int>(scenes.size()) ||
        !scenes[static_cast<std::size_t>(index)].level)
        return;
    LevelResult result;
    result.time = timer;
    result.items = foundItems;
    result.itemsTotal = static_cast<int>(Items.size());
    result.secrets = foundSecret;
    result.secretsTotal = static_cast<int>(SecretRoom.size());
    Progression::RecordFinish(scenes[static_cast<std::size_t>(index)].name, result);
}

void LevelManager::NextLevel()
{
    Engine& engine = Context();
    engine.GetTime().timeScale = 1;
    const std::vector<SceneEntry>& scenes = engine.SceneList();
    // Scenes that are not levels are skipped: from scene 1, with 2 unmarked and 3 a level, scene 3
    // loads. The test i > 0 covers an active index of -1: i starts at 0, the loop ends at once and
    // the menu loads instead of the first level.
    for (int i = engine.ActiveSceneIndex() + 1; i > 0 && i < static_cast<int>(scenes.size()); ++i)
        if (scenes[static_cast<std::size_t>(i)].level) {
            engine.LoadScene(i);
            return;
        }
    // Past the last level: the menu thanks the player for the whole episode.
    const int here = engine.ActiveSceneIndex();
    // Only leaving a real level announces the end; from another scene the menu simply opens. The
    // announcement must precede the load so that the menu can find it.
    if (here > 0 && here < static_cast<int>(scenes.size()) && scenes[static_cast<std::size_t>(here)].level)
        Progression::AnnounceEpisodeEnd();
    engine.LoadScene(0);
}
