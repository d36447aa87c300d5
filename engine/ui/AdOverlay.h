#pragma once
/// The advertisement on screen: a full-screen poster from the game's own art with a close
/// button, built from UI components at run time on a root object that survives scene loads.
/// Part of fs_ui, not its public API.

#include "engine/core/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace fs {

class Button;
class Engine;
class GameObject;
class Text;

class AdOverlay
{
public:
    /// Posters are every "poster_*.png" in `posterFolder` (inside the content folder), shown
    /// in turn by name.
    AdOverlay(Engine& engine, std::string posterFolder, float rewardSeconds);
    /// Takes the overlay down (without telling anyone) if it is still up.
    ~AdOverlay();
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    /// Puts an advertisement up (closing one already up, as not watched).
    void Show(bool rewarded, std::function<void(bool watchedToEnd)> close);
    /// The player closed it: it goes, and `close` is told whether a rewarded one was watched.
    void Close();
    /// Once a frame: the countdown of a rewarded one; notices an overlay removed by someone
    /// else (then `close` is told it was not watched).
    void Update();

    /// The caption of `key` in the player's language (see UISystem::SetTextLookup).
    std::function<std::string(const std::string& key, const std::string& english)> translate;

    bool Showing() const { return showing_; }
    GameObject* Root() const { return root_.Get(); }
    Button* CloseButton() const { return closeButton_.Get(); }

private:
    std::vector<std::string> Posters();
    void Finish(bool watched);
    std::string Caption(const std::string& key, const std::string& english) const;

    Engine& engine_;
    std::string posterFolder_;
    float rewardSeconds_;
    std::vector<std::string> posters_;
    bool postersRead_ = false;
    int nextPoster_ = 0;

    bool showing_ = false;
    bool rewarded_ = false;
    double shownAt_ = 0;
    std::function<void(bool)> close_;
    Ref<GameObject> root_;
    Ref<Button> closeButton_;
    Ref<Text> caption_;
};

} // namespace fs
