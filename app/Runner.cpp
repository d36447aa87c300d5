#include "Runner.h"

#include "GameModules.h"

#include "engine/core/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/StateDump.h"
#include "engine/core/Storage.h"
#include "engine/platform/InputBridge.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderService.h"
#include "engine/ui/UISystem.h"
#include "game/save/ProfileTool.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fs::app {

namespace {

std::string DefaultDataDir()
{
    char* pref = SDL_GetPrefPath("Flatshot", "Flatshot");
    if (!pref)
        return ".flatshot";
    std::string dir = pref;
    SDL_free(pref);
    return dir;
}

int Validate(const RunOptions& o)
{
    EngineConfig config;
    config.contentDir = o.contentDir;
    Engine engine(config);
    LoadErrors listErrors;
    if (!engine.LoadSceneList("scenes.json", &listErrors)) {
        for (const LoadError& e : listErrors)
            std::printf("%s\n", e.ToString().c_str());
        return 1;
    }
    AddServices(engine, {true, true});
    int problems = 0;
    for (const std::string& file : o.validate) {
        LoadErrors errors = engine.ValidateSceneFile(file);
        for (const LoadError& e : errors)
            std::printf("%s\n", e.ToString().c_str());
        if (errors.empty())
            std::printf("%s: ok\n", file.c_str());
        problems += static_cast<int>(errors.size());
    }
    if (problems > 0)
        std::printf("%d problem%s found\n", problems, problems == 1 ? "" : "s");
    return problems > 0 ? 1 : 0;
}

void LoadBindings(Engine& engine)
{
    InputBindings bindings = InputBindings::Defaults();
    auto readInto = [&](const std::string& path, const std::string& display) {
        if (!Storage::FileExists(path))
            return;
        JsonDocument doc;
        LoadErrors errors;
        std::string error;
        if (!ReadJsonFile(path, display, doc, errors)) {
            Log::Warning("input: " + errors.front().ToString() + "; keeping the other bindings");
            return;
        }
        if (!bindings.Parse(doc.Root(), &error))
            Log::Warning("input: " + display + ": " + error + "; keeping the other bindings");
    };
    readInto(engine.Config().contentDir + "/config/input.json", "config/input.json");
    readInto(Storage::DataPath("input.json"), Storage::DataPath("input.json"));
    engine.GetInput().SetBindings(bindings);
}

} // namespace

std::string FindContentDir(const std::string& option, const char* argv0)
{
    if (!option.empty())
        return option;
    namespace sfs = std::filesystem;
    std::error_code ec;
    sfs::path exe = sfs::canonical("/proc/self/exe", ec);
    if (ec)
        exe = sfs::absolute(argv0, ec);
    for (sfs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (sfs::exists(p / "content" / "scenes.json", ec))
            return (p / "content").string();
    }
    return std::string(FLATSHOT_SOURCE_DIR) + "/content";
}

int Run(const RunOptions& o)
{
    std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    if (!Storage::SetDataDir(dataDir)) {
        std::fprintf(stderr, "flatshot: cannot use the data folder %s\n", dataDir.c_str());
        return 2;
    }
    Log::OpenFile(Storage::DataPath("flatshot.log"));
    RegisterTypes();

    if (!o.validate.empty())
        return Validate(o);
    if (o.profileShow) {
        bool ok = false;
        std::string text =
            ProfileShow(o.profileShow->empty() ? Storage::DataPath("Profile.bin") : *o.profileShow, &ok);
        std::fputs(text.c_str(), ok ? stdout : stderr);
        if (!text.empty() && text.back() != '\n')
            std::fputc('\n', ok ? stdout : stderr);
        return ok ? 0 : 1;
    }
    if (!o.profileSet.empty()) {
        auto eq = o.profileSet.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "--profile-set: expected KEY=VALUE\n");
            return 2;
        }
        std::string error;
        if (!ProfileSet(Storage::DataPath("Profile.bin"), o.profileSet.substr(0, eq),
                        o.profileSet.substr(eq + 1), &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    // Windowed runs draw into their window; headless runs draw only for a screenshot, into an
    // offscreen one. The window comes before the engine so that the renderer, which the engine's
    // render service owns, goes before the graphics context.
    std::unique_ptr<Window> window;
    std::unique_ptr<render::Renderer> renderer;
    const bool draws = !o.headless || !o.screenshotFile.empty() || o.bench > 0;
    if (draws) {
        WindowDesc desc;
        desc.width = o.width;
        desc.height = o.height;
        desc.resizable = !o.headless;
        desc.offscreen = o.headless;
        desc.vsync = false;
        std::string error;
        window = Window::Create(desc, &error); // says why itself when it cannot
        if (!window)
            return 1;
        renderer = render::Renderer::Create(&error);
        if (!renderer) {
            Log::Error(error);
            return 1;
        }
    }

    EngineConfig config;
    config.contentDir = o.contentDir;
    config.seed = o.seed;
    Engine engine(config);

    LoadErrors listErrors;
    if (!engine.LoadSceneList("scenes.json", &listErrors)) {
        for (const LoadError& e : listErrors)
            Log::Error(e.ToString());
        return 1;
    }
    LoadBindings(engine);
    AddServices(engine, {o.headless, o.noAds}, std::move(renderer));
    engine.drawGizmos = o.debugDraw;

    RenderService* render = engine.Get<RenderService>();
    UISystem* ui = engine.Get<UISystem>();
    InputBridge bridge(engine.GetInput());
    Screen screen;
    if (window) {
        auto fitToWindow = [&] {
            render->SetTargetSize(window->DrawableWidth(), window->DrawableHeight());
            ui->SetPointerScale(window->PixelScale());
            bridge.SetWindowSize(window->Width(), window->Height());
        };
        fitToWindow();
        window->SetEventListener([&](const Event& e) {
            bridge.Handle(e);
            if (e.type == EventType::Resized)
                fitToWindow();
        });
    }
    if (window && !o.headless) {
        engine.pollInput = [&](Engine& e) {
            bridge.BeginFrame();
            window->PollEvents();
            bridge.EndFrame();
            if (window->QuitRequested())
                e.Quit();
        };
        Input& input = engine.GetInput();
        input.onCursorChanged = [w = window.get()](bool visible, bool locked) {
            w->SetRelativeMouse(locked); // first-person look: relative motion while locked
            w->SetCursorVisible(visible && !locked);
        };
        input.onCursorChanged(input.CursorVisible(), input.CursorLocked());
        screen.SetTargetFrameRate(60);
    }

    std::shared_ptr<InputScript> script;
    if (!o.inputFile.empty()) {
        script = std::make_shared<InputScript>();
        std::string error;
        if (!script->LoadFile(o.inputFile, &error)) {
            Log::Error("input: " + error);
            return 2;
        }
        engine.GetInput().SetScript(script);
    }
    InputRecorder recorder;
    if (!o.recordFile.empty())
        engine.GetInput().SetRecorder(&recorder);

    int start = o.scene.empty() ? 0 : engine.SceneIndex(o.scene);
    if (start < 0) {
        Log::Error("there is no scene \"" + o.scene + "\"");
        return 2;
    }
    if (!engine.LoadSceneNow(start)) {
        // The menu shows what went wrong; without a menu there is nothing to run.
        if (start == 0 || !engine.LoadSceneNow(0))
            return 1;
    }

    // Headless runs without --frames stop when the input script ends.
    std::optional<long long> frames = o.frames;
    if (!frames && o.headless && script)
        frames = static_cast<long long>(script->LastFrame()) + 1;
    // A benchmark first lets the level settle (starts, first uploads), then times every frame.
    constexpr long long kBenchWarmUp = 30;
    if (o.bench > 0)
        frames = kBenchWarmUp + o.bench;
    std::vector<double> frameMs;

    // A headless screenshot needs only its last frame drawn; one more before it makes sure
    // nothing in it depends on having been drawn once already.
    constexpr long long kScreenshotFramesDrawn = 2;
    render::Image shot;
    auto last = std::chrono::steady_clock::now();
    for (long long frame = 0; !frames || frame < *frames; ++frame) {
        if (engine.QuitRequested())
            break;
        double dt = o.dt;
        if (!o.headless) {
            auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        if (o.headless && frames && o.bench == 0)
            render->SetDrawing(*frames - frame <= kScreenshotFramesDrawn);
        auto frameStart = std::chrono::steady_clock::now();
        engine.Frame(dt);
        if (o.bench > 0) {
            // Wait for the drawing itself, not only for its commands to be sent.
            if (render::Renderer* r = render->GetRenderer())
                r->Finish();
            if (frame >= kBenchWarmUp)
                frameMs.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart)
                        .count());
        }
        bool lastFrame = (frames && frame + 1 >= *frames) || engine.QuitRequested();
        if (!o.screenshotFile.empty() && lastFrame)
            shot = render->ReadPixels(); // before the swap, while the frame is still there
        if (window && !o.headless) {
            window->SwapBuffers();
            screen.WaitForNextFrame();
        }
    }
    engine.NotifyApplicationQuit();

    if (!frameMs.empty()) {
        std::vector<double> sorted = frameMs;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double ms : sorted)
            sum += ms;
        auto at = [&](double q) { return sorted[static_cast<std::size_t>(q * (sorted.size() - 1))]; };
        std::printf("bench: scene %s, %zu frames at %dx%d: median %.2f ms, mean %.2f ms, 90%% %.2f ms, "
                    "worst %.2f ms (%.0f fps at the median)\n",
                    engine.ActiveSceneName().c_str(), sorted.size(), o.width, o.height, at(0.5),
                    sum / static_cast<double>(sorted.size()), at(0.9), sorted.back(), 1000.0 / at(0.5));
    }

    int code = 0;
    std::string error;
    if (!o.dumpStateFile.empty() && !WriteStateDump(engine, o.dumpStateFile, &error)) {
        Log::Error("dump: " + error);
        code = 1;
    }
    if (!o.recordFile.empty() && !recorder.Save(o.recordFile, &error)) {
        Log::Error("record: " + error);
        code = 1;
    }
    if (!o.screenshotFile.empty()) {
        if (shot.rgba.empty()) {
            Log::Error("screenshot: no frame was drawn, so there is nothing to write");
            code = 1;
        } else if (!render::WritePngFile(o.screenshotFile, shot, &error)) {
            Log::Error("screenshot: " + error);
            code = 1;
        }
    }
    return code;
}

} // namespace fs::app
