/*
 * Drives the whole run: Frame advances clocks, ticks, updates, removals and rendering in a fixed
 * order, while LoadScene only queues a request that Frame carries out near its end. A load builds
 * the new objects next to the old ones, checks them, and then either swaps them in or destroys
 * them again, so a bad file leaves the running level in place. LoadSceneList has to succeed before
 * any scene can be loaded, because names and numbers are both looked up in sceneList_.
 * ValidateSceneFile uses the same builder and checks, but in a scene of its own.
 */
#include "engine/core/Engine.h"

#include "engine/core/Assets.h"
#include "engine/core/Brush.h"
#include "engine/core/Log.h"
#include "engine/core/SceneBuilder.h"
#include "engine/core/Storage.h"
#include "engine/core/Template.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fs {

namespace {
void RegisterCoreTypes()
{
    // The registry is shared by the whole process, so a second Engine must not register these
    // types again.
    static bool done = false;
    if (done)
        return;
    done = true;
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Brush>("Brush");
    r.Register<MapGrid>("MapGrid");
    r.Register<Material>("Material");
}
} // namespace

TypeRegistry& TypeRegistry::Global()
{
    // Built on the first call, so code that registers types during static initialisation finds it
    // ready, whatever order the source files are initialised in.
    static TypeRegistry registry;
    return registry;
}

// config_ is declared before random_ and so is filled first. The seed has to come from config_,
// since the parameter has been moved from by then.
Engine::Engine(EngineConfig config)
    : config_(std::move(config)), random_(config_.seed), sceneSettings_(std::make_unique<Json>())
{
    RegisterCoreTypes();
    time_.fixedDeltaTime = config_.fixedDeltaTime;
    assets_ = std::make_unique<AssetLibrary>(config_.contentDir, this);
    scene_ = std::make_unique<Scene>(*this);
    // Unnamed layers hold an empty text, which ReadContext::Layer never matches. LoadSceneList
    // replaces the whole list.
    layerNames_.assign(kLayerCount, "");
    layerNames_[0] = "Default";

    // The loader reads layerNames_ when a template is loaded, not when it is registered, so
    // templates loaded after LoadSceneList resolve layers by the new names. A null result means
    // failure, with the reasons in errors.
    assets_->RegisterLoader(
        typeid(Template),
        [this](const std::string& assetPath, const std::string& fullPath, AssetLibrary& library,
               LoadErrors& errors) -> std::shared_ptr<Asset> {
            JsonDocument doc;
            if (!ReadJsonFile(fullPath, assetPath, doc, errors))
                return nullptr;
            auto t = std::make_shared<Template>();
            if (!SceneBuilder::BuildTemplate(*t, library, layerNames_, doc, assetPath, errors))
                return nullptr;
            return t;
        });
}

// Left to themselves, members are destroyed in reverse order of declaration, which would take
// subsystems_ before scene_. The explicit calls turn that round.
Engine::~Engine()
{
    // Objects go before the services they may still talk to on the way out.
    scene_.reset();
    subsystems_.clear();
}

// ---- the frame --------------------------------------------------------------------------------

void Engine::Frame(double realDeltaSeconds)
{
    time_.inFrame = true;
    // 1. input
    if (pollInput)
        pollInput(*this);
    // Input gets the capped but unscaled frame time, so its clock keeps running while timeScale is
    // 0.
    input_.NewFrame(time_.frameCount,
                    static_cast<float>(std::min(std::max(0.0, realDeltaSeconds), Time::kMaxFrameTime)));

    // 2. clocks
    double realDelta = std::max(0.0, realDeltaSeconds);
    // With a real gap of 0.5 s, a cap of 1/3 s and a time scale of 0.5, unscaledDeltaTime is 0.333
    // and deltaTime 0.167, while realtimeSinceStartup still gains the full 0.5.
    double capped = std::min(realDelta, Time::kMaxFrameTime);
    time_.unscaledDeltaTime = static_cast<float>(capped);
    time_.deltaTime = static_cast<float>(capped * time_.timeScale);
    time_.time += time_.deltaTime;
    time_.realtimeSinceStartup += realDelta;
    // Set before Starts and updates run, so that timed debug lines added in this frame count from
    // the current time.
    debug_.now = time_.realtimeSinceStartup;

    // 3.
    scene_->RunPendingStarts();

    // 4. physics ticks, one per whole fixed step of accumulated game time
    time_.fixedAccumulator += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    if (step > 0) {
        const float frameDelta = time_.deltaTime;
        // The tolerance accepts a step that rounding left a hair short, such as 0.0199999999 of
        // 0.02. A frame of 0.05 s with a step of 0.02 runs two ticks and leaves 0.01 for the next
        // frame.
        while (time_.fixedAccumulator + step * 1e-6 >= step) {
            time_.fixedAccumulator -= step;
            time_.inFixedStep = true;
            // During a tick deltaTime reads as the fixed step, so code that runs in both kinds of
            // update sees the right length. The frame's own value is put back after each tick.
            time_.deltaTime = time_.fixedDeltaTime;
            // Repeated for each tick, so that an object made by an earlier tick of this frame gets
            // its Start before its first FixedUpdate.
            scene_->RunPendingStarts();
            scene_->RunFixedUpdates();
            for (auto& s : subsystems_)
                s->PhysicsTick(time_.fixedDeltaTime);
            ++time_.fixedTickCount;
            time_.inFixedStep = false;
            time_.deltaTime = frameDelta;
        }
        // A step accepted through the tolerance can leave the remainder just below 0.
        if (time_.fixedAccumulator < 0)
            time_.fixedAccumulator = 0;
    }

    // 5.
    scene_->RunPendingStarts();
    scene_->RunUpdates();
    for (auto& s : subsystems_)
        s->AfterUpdates(time_.deltaTime);

    // 6.
    scene_->ResumeRoutines();

    // 7.
    scene_->ProcessRemovals();
    if (requestedScene_) {
        int index = *requestedScene_;
        // Cleared before loading, so that a request made while the new scene starts is kept for
        // the next frame.
        requestedScene_.reset();
        DoLoad(index);
    }

    // 8.
    if (drawGizmos)
        scene_->DrawGizmos();
    for (auto& s : subsystems_)
        s->Render();
    // Comes after the render, so that one-frame lines have been drawn before they are dropped.
    debug_.EndFrame(time_.realtimeSinceStartup);

    ++time_.frameCount;
    time_.inFrame = false;
}

void Engine::NotifyApplicationQuit()
{
    if (quitNotified_)
        return;
    // Set before the call, so that a handler which leads back here does not start a second round.
    quitNotified_ = true;
    scene_->NotifyApplicationQuit();
}

// ---- scene list -------------------------------------------------------------------------------

bool Engine::LoadSceneList(const std::string& assetPath, LoadErrors* errors)
{
    LoadErrors local;
    LoadErrors& errs = errors ? *errors : local;
    // The caller's list may already hold entries, so only growth past this count means that this
    // scene list is bad.
    std::size_t before = errs.size();
    JsonDocument doc;
    if (!assets_->ReadJson(assetPath, doc, errs))
        return false;
    ReadContext ctx;
    ctx.errors = &errs;
    ctx.document = &doc;
    ctx.file = assetPath;
    const Json& root = doc.Root();
    if (!root.is_object() || !root.contains("scenes") || !root["scenes"].is_array()) {
        ctx.Error("the scene list is {\"scenes\": [{\"name\": ..., \"file\": ...}], \"layers\": [...]}");
        return false;
    }
    // Everything is read into locals and taken over at the very end, so a bad list leaves the old
    // scenes, layers and world as they were. Reading goes on after a bad entry, so that one run
    // reports many mistakes.
    std::vector<SceneEntry> scenes;
    {
        ReadContext::Step s(ctx, "scenes");
        for (std::size_t i = 0; i < root["scenes"].size(); ++i) {
            ReadContext::Step item(ctx, i);
            const Json& e = root["scenes"][i];
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
                !e["file"].is_string()) {
                ctx.Error("each scene is {\"name\": \"...\", \"file\": \"scenes/....json\"}");
                continue;
            }
            SceneEntry entry{e["name"].get<std::string>(), e["file"].get<std::string>()};
            if (e.contains("level")) {
                ReadContext::Step k(ctx, "level");
                if (!e["level"].is_boolean())
                    ctx.Error("expected true or false");
                else
                    entry.level = e["level"].get<bool>();
            }
            if (e.contains("title")) {
                ReadContext::Step k(ctx, "title");
                if (!e["title"].is_string())
                    ctx.Error("expected a text key of the translation table, in quotes");
                else
                    entry.title = e["title"].get<std::string>();
            }
            scenes.push_back(std::move(entry));
        }
    }
    std::vector<std::string> layers(kLayerCount, "");
    layers[0] = "Default";
    if (root.contains("layers")) {
        ReadContext::Step s(ctx, "layers");
        const Json& l = root["layers"];
        if (!l.is_array() || l.size() > static_cast<std::size_t>(kLayerCount))
            ctx.Error("layers are a list of at most 32 names, numbered from 0");
        else
            for (std::size_t i = 0; i < l.size(); ++i) {
                if (!l[i].is_string()) {
                    ReadContext::Step item(ctx, i);
                    ctx.Error("a layer name is a text in quotes (\"\" for an unused number)");
                } else {
                    layers[i] = l[i].get<std::string>();
                }
            }
    }
    // From here on ctx.Layer looks names up in the list just read, not in the old layerNames_. The
    // layers therefore have to be read before ignoreCollisions.
    ctx.layerNames = &layers;
    // Starts from the defaults, so a key left out goes back to its default and does not keep the
    // value of an earlier list.
    WorldSettings world;
    if (root.contains("world")) {
        ReadContext::Step s(ctx, "world");
        const Json& w = root["world"];
        auto number = [&](const char* key, float& out) {
            if (!w.contains(key))
                return;
            ReadContext::Step k(ctx, key);
            if (!w[key].is_number())
                ctx.Error("expected a number");
            else
                out = w[key].get<float>();
        };
        if (w.contains("gravity")) {
            ReadContext::Step k(ctx, "gravity");
            ReadFloats(w["gravity"], &world.gravity.x, 3, ctx);
        }
        number("agentRadius", world.agentRadius);
        number("agentHeight", world.agentHeight);
        number("stepHeight", world.stepHeight);
        number("walkableSlope", world.walkableSlope);
    }
    if (root.contains("ignoreCollisions")) {
        ReadContext::Step s(ctx, "ignoreCollisions");
        const Json& pairs = root["ignoreCollisions"];
        if (!pairs.is_array())
            ctx.Error("expected a list of layer pairs [[\"A\", \"B\"], ...]");
        else
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                ReadContext::Step item(ctx, i);
                if (!pairs[i].is_array() || pairs[i].size() != 2) {
                    ctx.Error("expected a pair of layers");
                    continue;
                }
                int a = ctx.Layer(pairs[i][0]), b = ctx.Layer(pairs[i][1]);
                // Layer has already reported a bad entry when it returns -1, and -1 must reach
                // neither the array index nor the shift.
                if (a >= 0 && b >= 0) {
                    // Both rows are set to keep the matrix symmetric: for layers 3 and 5, row 3
                    // gets bit 5 (0x20) and row 5 gets bit 3 (0x08).
                    world.ignoreLayers[a] |= 1u << b;
                    world.ignoreLayers[b] |= 1u << a;
                }
            }
    }
    if (errs.size() != before)
        return false;
    sceneList_ = std::move(scenes);
    layerNames_ = std::move(layers);
    world_ = world;
    return true;
}

int Engine::SceneIndex(std::string_view nameOrNumber) const
{
    // Names win over numbers: a scene named "2" is found by its name wherever it stands in the
    // list.
    for (std::size_t i = 0; i < sceneList_.size(); ++i)
        if (sceneList_[i].name == nameOrNumber)
            return static_cast<int>(i);
    int n = -1;
    auto [ptr, ec] = std::from_chars(nameOrNumber.data(), nameOrNumber.data() + nameOrNumber.size(), n);
    // The whole text has to be the number: "3" gives 3 when the list is long enough, while "3a"
    // stops early at the letter and gives -1.
    if (ec == std::errc() && ptr == nameOrNumber.data() + nameOrNumber.size() && n >= 0 &&
        n < static_cast<int>(sceneList_.size()))
        return n;
    return -1;
}

void Engine::LoadScene(int index)
{
    // Only notes the request. A second one in the same frame replaces the first, and the index is
    // not checked until LoadSceneNow runs.
    requestedScene_ = index;
}

void Engine::LoadScene(std::string_view name)
{
    int index = SceneIndex(name);
    // An unknown name is refused at once and leaves an earlier request of this frame standing.
    if (index < 0) {
        lastSceneError_ = "no scene named \"" + std::string(name) + "\"";
        Log::Error("scene: " + lastSceneError_);
        return;
    }
    requestedScene_ = index;
}

// ---- loading ----------------------------------------------------------------------------------

void Engine::DoLoad(int index)
{
    LoadErrors errors;
    // Scene 0 is the fallback only while no scene has ever become active; later on, the running
    // level simply continues. The test for index 0 avoids trying the same scene twice.
    if (!LoadSceneNow(index, &errors) && activeScene_ < 0 && index != 0 && !sceneList_.empty())
        LoadSceneNow(0, nullptr);
}

bool Engine::LoadSceneNow(int index, LoadErrors* errorsOut)
{
    LoadErrors local;
    LoadErrors& errors = errorsOut ? *errorsOut : local;
    std::size_t before = errors.size();
    if (index < 0 || index >= static_cast<int>(sceneList_.size())) {
        errors.push_back({"", 0, "", "", "there is no scene number " + std::to_string(index)});
    } else {
        const SceneEntry& entry = sceneList_[index];
        const auto loadStart = std::chrono::steady_clock::now();
        JsonDocument doc;
        if (assets_->ReadJson(entry.file, doc, errors)) {
            // Builds into the live scene while the old level is still there; the old level is not
            // unloaded until reading and checks have both passed without a new error.
            SceneBuilder::Result built =
                SceneBuilder::BuildScene(*scene_, *assets_, layerNames_, doc, entry.file, errors);
            if (errors.size() == before) {
                ValidateContext vctx;
                vctx.errors = &errors;
                vctx.file = entry.file;
                vctx.pathOf = [](const GameObject* o) { return o->Path(); };
                // Holds built by reference, so vctx must not be used beyond this block.
                vctx.lineOf = [&built](const GameObject* o) {
                    auto it = built.lines.find(o);
                    return it == built.lines.end() ? 0 : it->second;
                };
                SceneBuilder::RunComponentChecks(built.roots, vctx);
                for (auto& check : sceneChecks_)
                    check(*scene_, built.roots, vctx);
            }
            if (errors.size() == before) {
                // The new level is good: the old one goes, the new one starts.
                for (auto& s : subsystems_)
                    s->OnSceneUnloading(*scene_);
                // The new roots are already in the scene at this point, so they are passed along
                // to tell them apart from the level that has to go.
                scene_->UnloadNonPersistent(built.roots);
                *sceneSettings_ = built.settings;
                activeScene_ = index;
                activeSceneName_ = entry.name;
                lastSceneError_.clear();
                // Services are told of the new scene before CreateLoadedRoot is called on its
                // roots, so they can prepare for the objects first.
                for (auto& s : subsystems_)
                    s->OnSceneBuilt(*scene_);
                for (GameObject* r : built.roots)
                    scene_->CreateLoadedRoot(r);
                char line[160];
                std::snprintf(
                    line, sizeof line, "scene: %s (%s) loaded in %.0f ms, at %.1f s of play",
                    entry.name.c_str(), entry.file.c_str(),
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart)
                        .count(),
                    time_.realtimeSinceStartup);
                Log::Detail(line);
                return true;
            }
            // A failed build may still have put roots into the live scene. They are taken out
            // again here, and the removals are processed at once instead of at the end of the
            // frame.
            for (GameObject* r : built.roots)
                scene_->DestroyImmediate(r);
            scene_->ProcessRemovals();
        }
    }
    std::string message;
    // Starts at before, so that errors the caller already had do not show up in this scene's
    // message.
    for (std::size_t i = before; i < errors.size(); ++i)
        message += (message.empty() ? "" : "\n") + errors[i].ToString();
    lastSceneError_ = message;
    Log::Error("scene: cannot load scene " + std::to_string(index) + ":\n" + message);
    return false;
}

LoadErrors Engine::ValidateSceneFile(const std::string& filePath)
{
    LoadErrors errors;
    // Asset paths inside the content folder read as such; other files by the path given.
    std::string display = filePath;
    std::error_code ec;
    auto content = std::filesystem::weakly_canonical(config_.contentDir, ec).native();
    auto full = std::filesystem::weakly_canonical(filePath, ec).native();
    // The test for '/' keeps /game/content2/a.json from counting as inside /game/content. A file
    // /game/content/scenes/a.json is shown as scenes/a.json, the form that the scene list uses.
    if (!ec && full.size() > content.size() && full.compare(0, content.size(), content) == 0 &&
        full[content.size()] == '/')
        display = full.substr(content.size() + 1);
    JsonDocument doc;
    if (!ReadJsonFile(filePath, display, doc, errors))
        return errors;
    // A template file is one object; a scene file has "objects" (as has a part of a scene).
    const Json& root = doc.Root();
    bool isScene = root.is_object() && root.contains("objects");
    // A listed file is checked as a scene even when it has no "objects", so its mistakes are not
    // reported as those of a template.
    bool listed = std::any_of(sceneList_.begin(), sceneList_.end(),
                              [&](const SceneEntry& e) { return e.file == display; });
    if (root.is_object() && root.empty() && !listed) {
        errors.push_back({display, 1, "", "",
                          "neither a scene file ({\"objects\": [ ... ]}) nor a template (one object, "
                          "{\"name\": ..., \"components\": [ ... ]})"});
        return errors;
    }
    if (!isScene && !listed) {
        Template t;
        SceneBuilder::BuildTemplate(t, *assets_, layerNames_, doc, display, errors);
        return errors;
    }
    // A part is checked as a part: the level-wide checks belong to the scene that includes it.
    // (Only files of the content folder can be included.)
    const bool inContent = display != filePath;
    // A listed scene is never taken for a part, even if another scene includes it, so it keeps its
    // level-wide checks.
    bool isPart = !listed && (display.rfind("scenes/parts/", 0) == 0 ||
                              (inContent && IncludedParts().count(display) > 0));
    // A scene of its own, destroyed on return, keeps the objects under check out of the running
    // level.
    Scene sandbox(*this);
    SceneBuilder::Result built =
        SceneBuilder::BuildScene(sandbox, *assets_, layerNames_, doc, display, errors);
    ValidateContext vctx;
    vctx.errors = &errors;
    vctx.file = display;
    vctx.pathOf = [](const GameObject* o) { return o->Path(); };
    vctx.lineOf = [&built](const GameObject* o) {
        auto it = built.lines.find(o);
        return it == built.lines.end() ? 0 : it->second;
    };
    const std::size_t afterReading = errors.size(); // the builder has capped its own
    SceneBuilder::RunComponentChecks(built.roots, vctx);
    if (!isPart)
        for (auto& check : sceneChecks_)
            check(sandbox, built.roots, vctx);
    CapProblems(errors, afterReading, display);
    return errors;
}

// Follows includes from the listed scenes with an explicit stack of files still to open. A path is
// pushed only when insert reports it as new, so a part shared by several scenes is opened once and
// files that include each other cannot loop.
std::set<std::string> Engine::IncludedParts()
{
    std::set<std::string> parts;
    std::vector<std::pair<std::string, std::size_t>> files; // path, include depth
    for (const SceneEntry& e : sceneList_)
        files.emplace_back(e.file, 0);
    while (!files.empty()) {
        // Copies the entry, since pop_back destroys the original.
        auto [file, depth] = files.back();
        files.pop_back();
        JsonDocument doc;
        LoadErrors ignored;
        // Files nested more than 16 includes deep are passed over, and so are those that cannot be
        // read; their errors are dropped.
        if (depth > 16 || !assets_->ReadJson(file, doc, ignored) || !doc.Root().is_object() ||
            !doc.Root().contains("objects") || !doc.Root()["objects"].is_array())
            continue;
        for (const Json& entry : doc.Root()["objects"])
            if (entry.is_object() && entry.contains("include") && entry["include"].is_string())
                if (parts.insert(entry["include"].get<std::string>()).second)
                    files.emplace_back(entry["include"].get<std::string>(), depth + 1);
    }
    return parts;
}

} // namespace fs
