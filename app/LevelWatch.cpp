/*
 * Compares the modification times of the level files with those of the last look and reloads the
 * scene when they differ. AfterFrame paces the looks, FilesChanged compares, and Reload checks the
 * file before it replaces the running scene, carrying the player's place across. When the check or
 * the load fails, the errors are kept in problems_ and ShowProblems draws them over the scene that
 * is up.
 */
#include "LevelWatch.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"
#include "game/player/PlayerMovement.h"

#include <algorithm>

namespace fs::app {

namespace {

constexpr auto kLookEvery = std::chrono::milliseconds(250);
// The list on screen stops here; the log has every line.
constexpr std::size_t kProblemsShown = 14;
constexpr const char* kOverlayName = "Level problems";

} // namespace

// Yaw and pitch live apart: the object's rotation is taken as it is, while the pitch comes from
// PlayerMovement and stays 0 without one. With no player, found stays false and the other values
// are mere defaults.
PlayerPlace TakePlace(Scene& scene)
{
    PlayerPlace place;
    GameObject* player = scene.FindWithTag("Player");
    if (!player)
        return place;
    place.found = true;
    place.position = player->Position();
    place.rotation = player->Rotation();
    if (const PlayerMovement* move = player->GetComponent<PlayerMovement>())
        place.pitch = move->verticalRotation;
    return place;
}

bool PutPlace(Scene& scene, const PlayerPlace& place)
{
    GameObject* player = scene.FindWithTag("Player");
    if (!player)
        return false;
    player->SetPosition(place.position);
    player->SetRotation(place.rotation);
    if (PlayerMovement* move = player->GetComponent<PlayerMovement>())
        move->verticalRotation = place.pitch;
    // The pitch goes to the camera as well as to PlayerMovement, so both agree at once. Only
    // direct children of the player are searched.
    for (GameObject* child : player->Children())
        if (child->CompareTag("MainCamera"))
            child->SetLocalRotation(AngleAxis(place.pitch, kRight));
    return true;
}

// The first look sets the baseline, so files as they are now do not count as changed. Nothing is
// loaded here, and sceneIndex must be a valid index into the scene list, as it is used unchecked.
LevelWatch::LevelWatch(Engine& engine, int sceneIndex) : engine_(engine), scene_(sceneIndex)
{
    stamps_ = Look();
    lastLook_ = std::chrono::steady_clock::now();
    Log::Info("watch: watching " + std::to_string(stamps_.size()) + " level files of " +
              engine_.SceneList()[static_cast<std::size_t>(scene_)].file);
}

LevelWatch::Stamps LevelWatch::Look() const
{
    namespace sfs = std::filesystem;
    const sfs::path content = engine_.Config().contentDir;
    Stamps stamps;
    std::error_code ec;
    // A file whose time cannot be read gets no entry, so one that appears or disappears makes the
    // maps differ. Keys are paths relative to the content folder, so the scene file, noted by name
    // and again by the folder walk, takes one entry.
    auto note = [&](const sfs::path& p) {
        auto t = sfs::last_write_time(p, ec);
        if (!ec)
            stamps[sfs::relative(p, content, ec).generic_string()] = t;
    };
    note(content / "scenes.json");
    note(content / engine_.SceneList()[static_cast<std::size_t>(scene_)].file);
    for (const char* folder : {"scenes", "templates"}) {
        // Links are not followed: the watch stays inside the content folder, as level files do.
        for (sfs::recursive_directory_iterator it(content / folder, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".json")
                note(it->path());
    }
    return stamps;
}

bool LevelWatch::FilesChanged()
{
    Stamps now = Look();
    if (now == stamps_)
        return false;
    // Names the new and the altered files; a deleted one counts as a change through the comparison
    // above but gets no line here.
    for (const auto& [file, time] : now)
        if (auto old = stamps_.find(file); old == stamps_.end() || old->second != time)
            Log::Info("watch: " + file + " changed");
    stamps_ = std::move(now);
    return true;
}

void LevelWatch::AfterFrame(long long frame)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook_ < kLookEvery)
        return;
    // Set before the reload, so the next wait counts from this look. At 60 frames per second that
    // is a look about every 15 frames.
    lastLook_ = now;
    if (FilesChanged())
        Reload(frame);
}

bool LevelWatch::Reload(long long frame)
{
    // Templates and parts are read afresh, not taken from what the last load kept.
    engine_.Assets().ClearCache();
    const std::string file = engine_.SceneList()[static_cast<std::size_t>(scene_)].file;
    // The file is checked before anything is replaced: with errors here, LoadSceneNow is not
    // called and the running scene stays up.
    LoadErrors errors = engine_.ValidateSceneFile(engine_.Config().contentDir + "/" + file);
    // Taken before the load, which replaces the scene the player stands in.
    const PlayerPlace place = TakePlace(engine_.GetScene());
    // A load that fails without listing an error still gets one entry, so errors being empty means
    // success from here on.
    if (errors.empty() && !engine_.LoadSceneNow(scene_, &errors) && errors.empty())
        errors.push_back({file, 0, "", "", engine_.LastSceneError()});
    problems_ = errors;
    if (!errors.empty()) {
        for (const LoadError& e : errors)
            Log::Warning("watch: " + e.ToString());
        ShowProblems();
        return false;
    }
    // Without a player in the previous scene, the new one keeps the start its level gives it.
    if (place.found)
        PutPlace(engine_.GetScene(), place);
    Log::Info(frame < 0 ? "watch: loaded " + file
                        : "watch: reloaded " + file + " at frame " + std::to_string(frame));
    return true;
}

void LevelWatch::ShowProblems()
{
    Scene& scene = engine_.GetScene();
    // The old overlay goes first, so repeated failures do not stack panels, and an empty list just
    // clears it.
    if (GameObject* old = scene.Find(kOverlayName))
        scene.DestroyImmediate(old);
    const std::vector<LoadError>& errors = problems_;
    if (errors.empty())
        return;
    std::string text = "The level did not load: " + std::to_string(errors.size()) + " problem" +
                       (errors.size() == 1 ? "" : "s") +
                       " (what was up goes on; mend the file and it loads)\n";
    for (std::size_t i = 0; i < errors.size() && i < kProblemsShown; ++i)
        text += "\n" + errors[i].ToString();
    // With 20 errors, 14 are listed and this line says 6 more.
    if (errors.size() > kProblemsShown)
        text += "\n... and " + std::to_string(errors.size() - kProblemsShown) + " more (see flatshot.log)";
    GameObject* overlay = scene.CreateObject(kOverlayName);
    overlay->AddComponent<Canvas>()->sortOrder = 100;
    GameObject* panel = scene.CreateObject("Panel", overlay);
    RectTransform* rect = panel->AddComponent<RectTransform>();
    // The panel spans the full width and 55% of the height (0.45 to 1), less 40 units each way.
    rect->anchorMin = Vec2(0, 0.45f);
    rect->anchorMax = Vec2(1, 1);
    rect->sizeDelta = Vec2(-40, -40);
    panel->AddComponent<Image>()->color = Color{0.05f, 0.03f, 0.03f, 0.85f};
    // The panel takes no pointer hits, so the interface beneath it can still be used.
    panel->GetComponent<Image>()->raycastTarget = false;
    GameObject* label = scene.CreateObject("Problems", panel);
    RectTransform* labelRect = label->AddComponent<RectTransform>();
    labelRect->anchorMin = Vec2(0, 0);
    labelRect->anchorMax = Vec2(1, 1);
    labelRect->sizeDelta = Vec2(-32, -24);
    Text* t = label->AddComponent<Text>();
    t->text = text;
    t->fontSize = 18;
    t->color = Color{1, 0.9f, 0.6f, 1};
    t->richText = false; // a message's own "<" is shown as written
}

} // namespace fs::app
