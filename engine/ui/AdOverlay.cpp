/*
 * Covers the screen with a poster and a close button, and reports through a callback whether the
 * advertisement was watched to the end. Show builds the scene objects, Update refreshes the
 * countdown and notices when the objects have vanished, and Close judges the time; these endings
 * all pass through Finish, which calls the callback. Scene objects are held through Ref and looked
 * up before use, because the scene may destroy them first.
 */
#include "engine/ui/AdOverlay.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace fs {

namespace {

// The limit applies while the folder is being listed, before the names are sorted.
constexpr std::size_t kMaxPosters = 64;

GameObject* Child(Scene& scene, GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax,
                  Vec2 pivot, Vec2 position, Vec2 size)
{
    GameObject* o = scene.CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->sizeDelta = size;
    o->SetLocalPosition(Vec3(position, 0));
    return o;
}

GameObject* Stretched(Scene& scene, GameObject* parent, const char* name, Vec2 anchorMin = Vec2(0),
                      Vec2 anchorMax = Vec2(1))
{
    return Child(scene, parent, name, anchorMin, anchorMax, Vec2(0.5f), Vec2(0), Vec2(0));
}

Text* Label(GameObject* o, const std::string& text, float size, TextAnchor alignment, Color color)
{
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->alignment = alignment;
    t->color = color;
    t->wrap = false;
    return t;
}

} // namespace

// An infinite wait could never be completed, so a value that is not finite becomes 5 seconds; a
// negative one becomes 0.
AdOverlay::AdOverlay(Engine& engine, std::string posterFolder, float rewardSeconds)
    : engine_(engine), posterFolder_(std::move(posterFolder)),
      rewardSeconds_(std::isfinite(rewardSeconds) ? std::max(0.0f, rewardSeconds) : 5.0f)
{}

// Unlike Finish, destruction while showing drops the pending callback without calling it.
AdOverlay::~AdOverlay()
{
    // The close button's listener points here; the objects may outlive this (not the scene).
    if (Button* b = closeButton_.Get())
        b->onClick.RemoveAllListeners();
    if (GameObject* root = root_.Get())
        engine_.GetScene().Destroy(root);
}

// Reads the folder on the first call only. An empty or failed result is kept as well, so its
// warning appears once and files added later are not noticed.
std::vector<std::string> AdOverlay::Posters()
{
    if (postersRead_)
        return posters_;
    postersRead_ = true;
    std::string why;
    std::string folder = engine_.Assets().Resolve(posterFolder_, &why);
    if (folder.empty()) {
        Log::Warning("ui: advertisement posters: " + posterFolder_ + ": " + why);
        return posters_;
    }
    std::error_code ec;
    // These overloads report through `ec` instead of throwing; an error ends the listing and keeps
    // the posters found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("poster_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".png" &&
            it->is_regular_file(ec))
            posters_.push_back(posterFolder_ + "/" + name);
        if (posters_.size() >= kMaxPosters)
            break;
    }
    // Directory order is unspecified, so sorting gives the posters a fixed rotation.
    std::sort(posters_.begin(), posters_.end());
    if (posters_.empty())
        Log::Warning("ui: no advertisement posters (poster_*.png) in " + posterFolder_);
    return posters_;
}

// A call while another advertisement is up first ends that one as not watched, and its callback
// runs before anything new is built.
void AdOverlay::Show(bool rewarded, std::function<void(bool)> close)
{
    if (showing_)
        Finish(false);
    Scene& scene = engine_.GetScene();

    std::shared_ptr<Sprite> poster;
    std::vector<std::string> posters = Posters();
    if (!posters.empty()) {
        const std::string& path = posters[static_cast<std::size_t>(nextPoster_) % posters.size()];
        // Moves on before loading, so a poster that cannot be read is not tried again on the very
        // next call. With three posters, index 2 is followed by 0.
        nextPoster_ = (nextPoster_ + 1) % static_cast<int>(posters.size());
        LoadErrors errors;
        poster = engine_.Assets().Load<Sprite>(path, &errors);
        if (!poster)
            Log::Warning("ui: advertisement poster " + path + ": " +
                         (errors.empty() ? std::string("cannot be read") : errors.front().ToString()));
    }
    // Missing button art is not logged; plain colours replace it below.
    LoadErrors ignored;
    std::shared_ptr<Sprite> buttonArt =
        engine_.Assets().Load<Sprite>(posterFolder_ + "/button.png", &ignored);
    std::shared_ptr<Sprite> closeArt =
        engine_.Assets().Load<Sprite>(posterFolder_ + "/button_close.png", &ignored);

    GameObject* root = scene.CreateObject("Advertisement");
    scene.DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = INT_MAX;
    root->AddComponent<ShowCursor>();

    // Dark and catching every press: nothing below can be used while the advertisement is up.
    auto* backdrop = Stretched(scene, root, "Backdrop")->AddComponent<Image>();
    backdrop->color = Color{0.02f, 0.02f, 0.04f, 0.92f};

    GameObject* posterObject = Stretched(scene, root, "Poster", Vec2(0.06f, 0.08f), Vec2(0.94f, 0.86f));
    auto* posterImage = posterObject->AddComponent<Image>();
    posterImage->fit = ImageFit::PreserveAspect;
    posterImage->raycastTarget = false;
    if (poster) {
        posterImage->sprite = poster;
    } else {
        posterImage->color = Color{0.16f, 0.1f, 0.2f, 1};
        Label(Stretched(scene, posterObject, "Message"),
              "FLATSHOT\n<size=28>" + Caption("ads.more_levels", "More levels are coming") + "</size>", 64,
              TextAnchor::MiddleCenter, Color::White());
    }

    GameObject* caption =
        Child(scene, root, "Caption", Vec2(0, 1), Vec2(0, 1), Vec2(0, 1), Vec2(24, -18), Vec2(800, 40));
    // The rewarded caption starts empty because the Update at the end of this method fills it in.
    caption_ = Ref<Text>(Label(caption, rewarded ? "" : Caption("ads.title", "Advertisement"), 22,
                               TextAnchor::MiddleLeft, Color{0.75f, 0.75f, 0.8f, 1}));

    GameObject* closeObject =
        Child(scene, root, "Close", Vec2(1, 1), Vec2(1, 1), Vec2(1, 1), Vec2(-20, -14), Vec2(168, 42));
    auto* closeImage = closeObject->AddComponent<Image>();
    closeImage->sprite = buttonArt;
    if (!buttonArt)
        closeImage->color = Color{0.25f, 0.27f, 0.32f, 1};
    auto* button = closeObject->AddComponent<Button>();
    // The listener captures `this`, so both Finish and the destructor remove it.
    button->onClick.AddListener([this](const MessageArg&) { Close(); });
    GameObject* icon = Child(scene, closeObject, "Icon", Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(0, 0.5f),
                             Vec2(8, 0), Vec2(28, 28));
    auto* iconImage = icon->AddComponent<Image>();
    iconImage->sprite = closeArt;
    iconImage->raycastTarget = false;
    if (!closeArt)
        iconImage->color = Color{0.8f, 0.2f, 0.2f, 1};
    GameObject* label =
        Child(scene, closeObject, "Label", Vec2(0, 0), Vec2(1, 1), Vec2(0.5f), Vec2(18, 0), Vec2(-36, 0));
    Label(label, Caption("ads.close", "Close"), 24, TextAnchor::MiddleCenter, Color::White());

    root_ = Ref<GameObject>(root);
    closeButton_ = Ref<Button>(button);
    showing_ = true;
    rewarded_ = rewarded;
    shownAt_ = engine_.GetTime().realtimeSinceStartup;
    close_ = std::move(close);
    // Runs after `showing_`, `shownAt_` and `caption_` are set, since it returns early when not
    // showing and needs the others for the first countdown text.
    Update();
}

// Uses the English text when no translation function is set.
std::string AdOverlay::Caption(const std::string& key, const std::string& english) const
{
    return translate ? translate(key, english) : english;
}

void AdOverlay::Update()
{
    if (!showing_)
        return;
    // The objects were destroyed from elsewhere. Finishing here still delivers the callback, with
    // no reward.
    if (!root_.Get()) {
        Finish(false);
        return;
    }
    if (rewarded_) {
        if (Text* caption = caption_.Get()) {
            double left = rewardSeconds_ - (engine_.GetTime().realtimeSinceStartup - shownAt_);
            if (left > 0) {
                std::string text = Caption("ads.reward_in", "Reward in {0}");
                // Rounding up shows 3 with 2.1 seconds left and never shows 0 while time remains.
                // A translation without the {0} mark is displayed unchanged.
                const std::string seconds = std::to_string(static_cast<int>(std::ceil(left)));
                if (auto at = text.find("{0}"); at != std::string::npos)
                    text.replace(at, 3, seconds);
                caption->text = text;
            } else {
                caption->text = Caption("ads.reward_earned", "Reward earned: close to collect it");
            }
        }
    }
}

// Closing early is allowed but does not count: with a wait of 5 seconds, 4.9 reports false and 5
// reports true. An advertisement without a reward counts as watched at any time.
void AdOverlay::Close()
{
    if (!showing_)
        return;
    bool watched = !rewarded_ || engine_.GetTime().realtimeSinceStartup - shownAt_ >= rewardSeconds_;
    Finish(watched);
}

// All state is cleared and the callback moved out before it is called, so the callback may start
// another Show at once without its new state being wiped here.
void AdOverlay::Finish(bool watched)
{
    showing_ = false;
    if (GameObject* root = root_.Get()) {
        if (Button* b = closeButton_.Get())
            b->onClick.RemoveAllListeners();
        root->SetActive(false);
        engine_.GetScene().Destroy(root);
    }
    root_.Reset();
    closeButton_.Reset();
    caption_.Reset();
    auto close = std::move(close_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    close_ = nullptr;
    if (close)
        close(watched);
}

} // namespace fs
