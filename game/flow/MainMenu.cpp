/*
 * Starts levels from the main menu and fills its level select screen, taking the level order and
 * the records from Progression and opening scenes by their number in the engine's scene list.
 * OpenLevelSelect must run before PlayLevelSlot, since it builds shown_, the scene numbers the
 * slots are looked up in. The skill is stored before a new game's level loads, so objects waking
 * in that level can read it.
 */
#include "game/flow/MainMenu.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"
#include "game/flow/Progression.h"
#include "game/level/LevelManager.h"
#include "game/save/TinySaveSystem.h"
#include "game/settings/StringLocalization.h"

#include <algorithm>

using namespace fs;

void MainMenu::Describe(TypeInfo<MainMenu>& t)
{
    t.Field("levelSelect", &MainMenu::levelSelect)
        .Field("levelButtons", &MainMenu::levelButtons)
        .Field("closingMessage", &MainMenu::closingMessage)
        .Operation("OpenScene", &MainMenu::OpenScene)
        .Operation("QuitApplication", &MainMenu::QuitApplication)
        .Operation("NewGame", &MainMenu::NewGame)
        .Operation("ContinueGame", &MainMenu::ContinueGame)
        .Operation("OpenLevelSelect", &MainMenu::OpenLevelSelect)
        .Operation("PlayLevelSlot", &MainMenu::PlayLevelSlot);
}

void MainMenu::Start()
{
    // Taking the flag also clears it, so the message shows for one opening of the menu; the flag
    // is used up even when no closingMessage is set.
    if (!Progression::TakeEpisodeEnd())
        return;
    if (GameObject* message = closingMessage.Get())
        message->SetActive(true);
}

void MainMenu::OpenScene(int sceneNumber)
{
    Context().LoadScene(sceneNumber);
}

// Unlike the game manager's exit, this does not write the save store itself; the save managers
// still write it as the application quits.
void MainMenu::QuitApplication()
{
    Context().Quit();
}

// Any number is accepted: 7 is stored as 2 and -1 as 0. The skill is saved before the level list
// is looked at, so it is kept even when there is no level to start. The records of finished levels
// stay.
void MainMenu::NewGame(int skill)
{
    Progression::SetSkill(static_cast<Skill>(std::clamp(skill, 0, 2)));
    TinySaveSystem::SaveToDisk();
    const std::vector<int> levels = Progression::Levels(Context().SceneList());
    if (levels.empty()) {
        Log::Warning("menu: the scene list has no level to start");
        return;
    }
    Context().LoadScene(levels.front());
}

void MainMenu::ContinueGame()
{
    // With every level finished this is the first level again; it is negative just when the scene
    // list holds no level.
    const int next = Progression::FirstUnfinished(Context().SceneList());
    if (next < 0) {
        Log::Warning("menu: the scene list has no level to go on with");
        return;
    }
    Context().LoadScene(next);
}

namespace {

Text* Caption(GameObject& button)
{
    if (Text* t = button.GetComponent<Text>())
        return t;
    // Direct children are searched in order; a Text nested deeper is not found.
    for (GameObject* child : button.Children())
        if (Text* t = child->GetComponent<Text>())
            return t;
    return nullptr;
}

} // namespace

// `index` must lie within the scene list: Title checks the range, the record lookup after it does
// not.
std::string MainMenu::LevelCaption(Engine& engine, int index)
{
    const std::string title = Progression::Title(engine, index);
    const LevelRecord r = Progression::Read(engine.SceneList()[static_cast<std::size_t>(index)].name);
    if (!r.finished)
        return title + "   " + TranslatedCaption(engine, "levels.new", "New");
    return title + "   " + TranslatedCaption(engine, "end.time", "TIME") + " " +
           LevelManager::FormatTime(r.bestTime) + "   " + TranslatedCaption(engine, "end.items", "ITEMS") +
           " " + std::to_string(r.items) + "/" + std::to_string(r.itemsTotal) + "   " +
           TranslatedCaption(engine, "end.secrets", "SECRETS") + " " + std::to_string(r.secrets) + "/" +
           std::to_string(r.secretsTotal);
}

void MainMenu::OpenLevelSelect()
{
    Engine& engine = Context();
    const std::vector<SceneEntry>& scenes = engine.SceneList();
    const std::vector<int> unlocked = Progression::Unlocked(scenes);
    shown_.clear();
    for (std::size_t slot = 0; slot < levelButtons.size(); ++slot) {
        GameObject* button = levelButtons[slot].Get();
        if (!button)
            continue;
        const bool used = slot < unlocked.size();
        // With three unlocked levels and five buttons, slots 0 to 2 are shown and slots 3 and 4
        // hidden.
        button->SetActive(used);
        if (!used)
            continue;
        const int index = unlocked[slot];
        shown_.push_back(index);
        if (Text* t = Caption(*button))
            t->text = LevelCaption(engine, index);
    }
    if (unlocked.size() > levelButtons.size())
        Log::Warning("menu: level select has " + std::to_string(levelButtons.size()) + " buttons for " +
                     std::to_string(unlocked.size()) + " levels; the last ones are not offered");
    if (GameObject* screen = levelSelect.Get())
        screen->SetActive(true);
}

void MainMenu::PlayLevelSlot(int slot)
{
    // Until OpenLevelSelect has run, shown_ is empty and every slot is refused.
    if (slot < 0 || slot >= static_cast<int>(shown_.size()))
        return;
    Context().LoadScene(shown_[static_cast<std::size_t>(slot)]);
}
