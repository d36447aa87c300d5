#pragma once
// The main menu's commands: a new game at a chosen skill, going on with the first unfinished
// level, the level select screen with each level's best figures, opening a scene, quitting.

#include "engine/core/Component.h"

#include <vector>

namespace fs {
class Text;
}

class MainMenu : public fs::Component
{
public:
    /// The level select screen, shown by OpenLevelSelect.
    fs::Ref<fs::GameObject> levelSelect;
    /// The level select screen's buttons, top to bottom; each shows one level it offers. A
    /// button's first Text (its own or a child's) is its caption.
    std::vector<fs::Ref<fs::GameObject>> levelButtons;
    /// Shown when the menu opens after the episode's last level.
    fs::Ref<fs::GameObject> closingMessage;

    void Start() override;

    void OpenScene(int sceneNumber);
    void QuitApplication();
    /// Stores `skill` (0 easiest, 1 normal, 2 hardest) and opens the episode's first level.
    void NewGame(int skill);
    /// Opens the first level not finished yet.
    void ContinueGame();
    /// Fills the level buttons with the finished levels and the next one, and shows the screen.
    void OpenLevelSelect();
    /// Opens the level the `slot`-th level button shows (nothing for an empty slot).
    void PlayLevelSlot(int slot);

    /// A level button's caption: the level's name as players see it and, once finished, its
    /// best figures. `index` is the level's number in the scene list.
    static std::string LevelCaption(fs::Engine& engine, int index);

    static void Describe(fs::TypeInfo<MainMenu>& t);

private:
    std::vector<int> shown_; ///< the scene index each level button opens
};
