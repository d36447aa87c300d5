#include "Runner.h"

#include "FieldDoc.h"
#include "GameModules.h"
#include "LevelWatch.h"

#include "engine/core/Assets.h"
#include "engine/core/BindingsFile.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/StateDump.h"
#include "engine/core/Storage.h"
#include "engine/platform/Display.h"
#include "engine/platform/InputBridge.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderService.h"
#include "engine/ui/UISystem.h"
#include "game/save/ProfileTool.h"

#include <SDL.h>

#if defined(__EMSCRIPTEN__)
#include "engine/core/Trig.h"
#include "engine/render/RenderComponents.h"

#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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
    AddServices(engine, {true, true, nullptr, true});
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
    // The game's own file makes the defaults (what the Controls page resets to); the player's
    // file goes over them.
    InputBindings bindings = InputBindings::Defaults();
    BindingsFile::Read(engine.Config().contentDir + "/config/input.json", "config/input.json", bindings,
                       false);
    engine.GetInput().SetDefaultBindings(bindings);
    BindingsFile::Read(Storage::DataPath("input.json"), Storage::DataPath("input.json"), bindings, true);
    engine.GetInput().SetBindings(bindings);
}

// What one run of the game holds. Members are built in this order and torn down in reverse: the
// window comes before the engine so that the renderer, which the engine's render service owns, goes
// before the graphics context.
struct Session
{
    explicit Session(const RunOptions& options) : o(options) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const RunOptions& o;
    std::unique_ptr<Window> window;
    std::unique_ptr<render::Renderer> renderer; ///< until the render service takes it
    std::unique_ptr<Engine> engine;
    std::unique_ptr<InputBridge> bridge;
    DisplayService* display = nullptr; ///< the engine's, once it has its services
    std::shared_ptr<InputScript> script;
    InputRecorder recorder;
    std::unique_ptr<LevelWatch> watch; ///< with --watch
};

// What the frame loop leaves for the end of the run.
struct FrameResults
{
    std::vector<double> frameMs; ///< timed frames of a benchmark, milliseconds
    render::Image shot;          ///< the last frame, when a screenshot was asked for
};

/// 0 when the data folder is ready, else the exit code.
int OpenDataFolder(const RunOptions& o)
{
    std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    if (!Storage::SetDataDir(dataDir)) {
        std::fprintf(stderr, "flatshot: cannot use the data folder %s\n", dataDir.c_str());
        return 2;
    }
    Log::OpenFile(Storage::DataPath("flatshot.log"));
    Log::Detail(std::string("flatshot ") + FLATSHOT_VERSION + " (" + FLATSHOT_BUILD + " build) on " +
                Window::PlatformDescription());
    return 0;
}

int ShowProfile(const std::string& file)
{
    bool ok = false;
    std::string text = ProfileShow(file.empty() ? Storage::DataPath("Profile.bin") : file, &ok);
    std::fputs(text.c_str(), ok ? stdout : stderr);
    if (!text.empty() && text.back() != '\n')
        std::fputc('\n', ok ? stdout : stderr);
    return ok ? 0 : 1;
}

int SetProfileValue(const std::string& keyValue)
{
    auto eq = keyValue.find('=');
    if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "--profile-set: expected KEY=VALUE\n");
        return 2;
    }
    std::string error;
    if (!ProfileSet(Storage::DataPath("Profile.bin"), keyValue.substr(0, eq), keyValue.substr(eq + 1),
                    &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

/// The exit code of the tool the options ask for, or nothing when they ask to play.
std::optional<int> RunTool(const RunOptions& o)
{
    if (o.profileShow)
        return ShowProfile(*o.profileShow);
    if (!o.profileSet.empty())
        return SetProfileValue(o.profileSet);
    return std::nullopt;
}

/// Windowed runs draw into their window; headless runs draw only for a screenshot or a benchmark,
/// into an offscreen one. False when that window or its renderer cannot be made.
bool OpenWindow(Session& s)
{
    const RunOptions& o = s.o;
    const bool draws = !o.headless || !o.screenshotFile.empty() || o.bench > 0;
    if (!draws)
        return true;
    WindowDesc desc;
    desc.width = o.width;
    desc.height = o.height;
    desc.resizable = !o.headless;
    desc.offscreen = o.headless;
    desc.vsync = false;
    std::string error;
    s.window = Window::Create(desc, &error); // says why itself when it cannot
    if (!s.window)
        return false;
    s.renderer = render::Renderer::Create(&error);
    if (!s.renderer) {
        Log::Error(error);
        return false;
    }
    Log::Detail("render: " + render::Renderer::DescribeContext());
    Log::Detail("screen: " + s.window->Describe() + "; " + Window::PlatformDescription());
    return true;
}

/// The engine with its scene list, bindings and services. False when the scene list is unusable.
bool StartEngine(Session& s)
{
    const RunOptions& o = s.o;
    EngineConfig config;
    config.contentDir = o.contentDir;
    config.seed = o.seed;
    s.engine = std::make_unique<Engine>(config);
    Engine& engine = *s.engine;

    LoadErrors listErrors;
    if (!engine.LoadSceneList("scenes.json", &listErrors)) {
        for (const LoadError& e : listErrors)
            Log::Error(e.ToString());
        return false;
    }
    LoadBindings(engine);
    AddServices(engine, {o.headless, o.noAds, s.window.get()}, std::move(s.renderer));
    s.display = engine.Get<DisplayService>();
    engine.drawGizmos = o.debugDraw;
    if (o.quality)
        engine.Get<RenderService>()->SetQualityLevel(*o.quality);
    return true;
}

/// A new file in the data folder's screenshots/ named by the local date and time
/// ("flatshot-2026-12-26_03-15-02.png"), with -2, -3 ... when that name is taken. Empty, with
/// `error`, when the folder cannot be made.
std::string NewScreenshotPath(std::string* error)
{
    namespace sfs = std::filesystem;
    const sfs::path dir = Storage::DataPath("screenshots");
    std::error_code ec;
    sfs::create_directories(dir, ec);
    if (ec || !sfs::is_directory(dir, ec)) {
        *error = "cannot make the folder " + dir.string();
        return "";
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "flatshot-%Y-%m-%d_%H-%M-%S", &local);
    for (int n = 1;; ++n) {
        std::string name = std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
        sfs::path path = dir / name;
        if (!sfs::exists(sfs::symlink_status(path, ec)))
            return path.string();
    }
}

/// Writes the frame to a new file in screenshots/ and says where, or why not, in one log line.
void SaveScreenshot(const render::Image& shot)
{
    std::string error;
    if (shot.rgba.empty()) {
        Log::Warning("screenshot: no frame was drawn, so there is nothing to write");
        return;
    }
    std::string path = NewScreenshotPath(&error);
    if (!path.empty() && render::WritePngFile(path, shot, &error))
        Log::Info("screenshot: wrote " + path);
    else
        Log::Warning("screenshot: " + error);
}

/// Window events reach the input; a windowed run polls them every frame and keeps its frame rate.
void ConnectWindow(Session& s)
{
    Engine& engine = *s.engine;
    s.bridge = std::make_unique<InputBridge>(engine.GetInput());
    if (!s.window)
        return;
    Window& window = *s.window;
    InputBridge& bridge = *s.bridge;
    auto fitToWindow = [&window, &bridge, render = engine.Get<RenderService>(), ui = engine.Get<UISystem>()] {
        render->SetTargetSize(window.DrawableWidth(), window.DrawableHeight());
        ui->SetPointerScale(window.PixelScale());
        bridge.SetWindowSize(window.Width(), window.Height());
    };
    fitToWindow();
    window.SetEventListener([&bridge, fitToWindow](const Event& e) {
        bridge.Handle(e);
        if (e.type == EventType::Resized)
            fitToWindow();
    });
    if (s.o.headless)
        return;
    engine.pollInput = [&window, &bridge](Engine& e) {
        bridge.BeginFrame();
        window.PollEvents();
        bridge.EndFrame();
        if (window.QuitRequested())
            e.Quit();
    };
    Input& input = engine.GetInput();
    input.onCursorChanged = [w = &window, in = &input](bool visible, bool locked) {
        // First-person look: relative motion while locked, raw when the player chose so.
        w->SetRelativeMouse(locked, in->GetMouseLook().raw);
        w->SetCursorVisible(visible && !locked);
    };
    input.onCursorChanged(input.CursorVisible(), input.CursorLocked());
    // Only the pad being played with rumbles; one lying by the keyboard stays still.
    input.onRumble = [w = &window, &bridge](float low, float high, float seconds) {
        if (int pad = bridge.PadInUse(); pad >= 0)
            w->RumbleGamepad(pad, low, high, static_cast<int>(seconds * 1000));
    };
    // 60 frames per second until the settings say otherwise.
    s.display->SetTargetFrameRate(60);
}

/// The input script played back and the recorder listening. False when the script cannot be read.
bool ConnectInputFiles(Session& s)
{
    Input& input = s.engine->GetInput();
    if (!s.o.inputFile.empty()) {
        s.script = std::make_shared<InputScript>();
        std::string error;
        if (!s.script->LoadFile(s.o.inputFile, &error)) {
            Log::Error("input: " + error);
            return false;
        }
        input.SetScript(s.script);
    }
    if (!s.o.recordFile.empty())
        input.SetRecorder(&s.recorder);
    return true;
}

/// 0 when a scene is running, else the exit code.
int LoadFirstScene(Session& s)
{
    Engine& engine = *s.engine;
    int start = s.o.scene.empty() ? 0 : engine.SceneIndex(s.o.scene);
    if (start < 0) {
        Log::Error("there is no scene \"" + s.o.scene + "\"");
        return 2;
    }
    if (s.o.watch) {
        // A level that does not load shows its problems over the menu until it is mended.
        s.watch = std::make_unique<LevelWatch>(engine, start);
        if (!s.watch->Reload(-1)) {
            if (start == 0 || !engine.LoadSceneNow(0))
                return 1;
            s.watch->ShowProblems();
        }
    } else if (!engine.LoadSceneNow(start)) {
        // The menu shows what went wrong; without a menu there is nothing to run.
        if (start == 0 || !engine.LoadSceneNow(0))
            return 1;
    }
    if (s.o.warp) {
        PlayerPlace place = TakePlace(engine.GetScene());
        place.position = Vec3((*s.o.warp)[0], (*s.o.warp)[1], (*s.o.warp)[2]);
        if (!place.found || !PutPlace(engine.GetScene(), place))
            Log::Warning("warp: the scene has no player to put there");
    }
    return 0;
}

// A benchmark first lets the level settle (starts, first uploads), then times every frame.
constexpr long long kBenchWarmUp = 30;
// A headless screenshot needs only its last frame drawn; one more before it makes sure nothing in
// it depends on having been drawn once already.
constexpr long long kScreenshotFramesDrawn = 2;

/// How many frames the run lasts; nothing = until the player quits.
std::optional<long long> FrameCount(const Session& s)
{
    const RunOptions& o = s.o;
    if (o.bench > 0)
        return kBenchWarmUp + o.bench;
    // Headless runs without --frames stop when the input script ends.
    if (!o.frames && o.headless && s.script)
        return static_cast<long long>(s.script->LastFrame()) + 1;
    return o.frames;
}

/// The keys for everyone that belong to the window: a screenshot of the frame just drawn, and
/// full screen on and off (windowed runs).
void HandleWindowKeys(Session& s, bool drawn)
{
    Input& input = s.engine->GetInput();
    // F12, or a gamepad's Back and Start together (the input layer tells them from the automap
    // and the pause).
    if (input.GetButtonDown("Screenshot")) {
        RenderService* render = s.engine->Get<RenderService>();
        if (!drawn) {
            // Headless runs draw only their last frames: this one is drawn now, as it stands.
            render->SetDrawing(true);
            render->Render();
            render->SetDrawing(false);
        }
        SaveScreenshot(render->ReadPixels());
    }
    if (s.o.headless || !s.display)
        return;
    const bool altEnter = input.GetKeyDown(Key::Enter) && input.GetKey(Key::LeftAlt);
    if (input.GetButtonDown("FullScreen") || altEnter) {
        s.display->SetFullScreen(!s.display->FullScreen());
        Log::Info(std::string("screen: ") + (s.display->FullScreen() ? "full screen" : "windowed"));
    }
}

FrameResults RunFrames(Session& s)
{
    const RunOptions& o = s.o;
    Engine& engine = *s.engine;
    RenderService* render = engine.Get<RenderService>();
    const std::optional<long long> frames = FrameCount(s);
    FrameResults results;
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
        bool drawn = true;
        if (o.headless && frames && o.bench == 0) {
            drawn = *frames - frame <= kScreenshotFramesDrawn;
            render->SetDrawing(drawn);
        }
        auto frameStart = std::chrono::steady_clock::now();
        engine.Frame(dt);
        if (o.bench > 0) {
            // Wait for the drawing itself, not only for its commands to be sent.
            if (render::Renderer* r = render->GetRenderer())
                r->Finish();
            if (frame >= kBenchWarmUp)
                results.frameMs.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart)
                        .count());
        }
        bool lastFrame = (frames && frame + 1 >= *frames) || engine.QuitRequested();
        if (!o.screenshotFile.empty() && lastFrame)
            results.shot = render->ReadPixels(); // before the swap, while the frame is still there
        if (s.window)
            HandleWindowKeys(s, drawn);
        if (s.window && !o.headless) {
            s.window->SwapBuffers();
            s.display->WaitForNextFrame();
        }
        if (s.watch) {
            s.watch->AfterFrame(frame);
            // A headless watch keeps to real time, so that files edited meanwhile are seen
            // between frames as they are in a window.
            if (o.headless)
                std::this_thread::sleep_until(frameStart +
                                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(o.dt)));
        }
    }
    engine.NotifyApplicationQuit();
    return results;
}

#if defined(__EMSCRIPTEN__)
// In a browser the page owns the loop: one frame each time the browser draws one. What the frames
// use lives on the heap for as long as the page, since Run returns before the first frame.
struct BrowserRun
{
    explicit BrowserRun(const RunOptions& options) : o(options), s(o) {}
    RunOptions o;
    Session s;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::string scene; ///< the scene the page was last told of
};

void BrowserFrame(void* arg)
{
    BrowserRun& run = *static_cast<BrowserRun*>(arg);
    Engine& engine = *run.s.engine;
    if (engine.QuitRequested()) {
        engine.NotifyApplicationQuit();
        emscripten_cancel_main_loop();
        return;
    }
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - run.last).count();
    run.last = now;
    engine.Frame(dt);
    run.s.window->SwapBuffers();
    const double workMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - now).count();
    EM_ASM(
        {
            if (Module.onFrame)
                Module.onFrame($0);
        },
        workMs);
    // The page learns of the first frame and of each scene change (its loading screen and its
    // tests follow them).
    const std::string& scene = engine.ActiveSceneName();
    if (scene != run.scene) {
        run.scene = scene;
        EM_ASM(
            {
                if (Module.onScene)
                    Module.onScene(UTF8ToString($0));
            },
            scene.c_str());
    }
}

BrowserRun* gBrowserRun = nullptr; ///< the page's one run, for what the page may read

} // namespace

/// What the page (and its tests) may read of the game: the player's position (metres) and where
/// the main camera looks (yaw from +z towards +x, pitch up, degrees), as one line of JSON;
/// {"player":false} while there is no player. Read-only; the text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* flatshot_view_state()
{
    static std::string text;
    text = "{\"player\":false}";
    if (!gBrowserRun || !gBrowserRun->s.engine)
        return text.c_str();
    const Scene& scene = gBrowserRun->s.engine->GetScene();
    GameObject* player = scene.FindWithTag("Player");
    Camera* camera = Camera::Main(scene);
    if (!player || !camera)
        return text.c_str();
    const Vec3 p = player->Position();
    const Vec3 f = camera->Forward();
    const double toDegrees = 180 / 3.14159265358979323846;
    const double yaw = Atan2(static_cast<double>(f.x), static_cast<double>(f.z)) * toDegrees;
    const double pitch = Asin(std::clamp(static_cast<double>(f.y), -1.0, 1.0)) * toDegrees;
    char line[160];
    std::snprintf(line, sizeof line,
                  "{\"player\":true,\"x\":%.4f,\"y\":%.4f,\"z\":%.4f,\"yaw\":%.4f,\"pitch\":%.4f}",
                  static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z), yaw, pitch);
    text = line;
    return text.c_str();
}

namespace {

int RunInBrowser(const RunOptions& o)
{
    auto* run = new BrowserRun(o); // kept: the page's frames use it until the page goes
    gBrowserRun = run;
    Session& s = run->s;
    if (!OpenWindow(s) || !StartEngine(s))
        return 1;
    ConnectWindow(s);
    if (!ConnectInputFiles(s))
        return 2;
    if (int code = LoadFirstScene(s))
        return code;
    run->last = std::chrono::steady_clock::now();
    emscripten_set_main_loop_arg(BrowserFrame, run, 0, false);
    return 0;
}
#endif

void PrintBench(const Session& s, const std::vector<double>& frameMs)
{
    if (frameMs.empty())
        return;
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double ms : sorted)
        sum += ms;
    auto at = [&](double q) { return sorted[static_cast<std::size_t>(q * (sorted.size() - 1))]; };
    const int quality = s.engine->Get<RenderService>()->QualityLevel();
    std::printf(
        "bench: scene %s, %zu frames at %dx%d, quality %s: median %.2f ms, mean %.2f ms, 90%% %.2f ms, "
        "worst %.2f ms (%.0f fps at the median)\n",
        s.engine->ActiveSceneName().c_str(), sorted.size(), s.o.width, s.o.height,
        render::QualityLevels()[static_cast<std::size_t>(quality)].name.c_str(), at(0.5),
        sum / static_cast<double>(sorted.size()), at(0.9), sorted.back(), 1000.0 / at(0.5));
}

/// Writes the state dump, the recording and the screenshot that were asked for; the exit code.
int WriteOutputs(Session& s, const render::Image& shot)
{
    const RunOptions& o = s.o;
    int code = 0;
    std::string error;
    if (!o.dumpStateFile.empty() && !WriteStateDump(*s.engine, o.dumpStateFile, &error)) {
        Log::Error("dump: " + error);
        code = 1;
    }
    if (!o.recordFile.empty() && !s.recorder.Save(o.recordFile, &error)) {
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
    RegisterTypes();
    if (o.docFields) {
        std::fputs(FieldDocMarkdown().c_str(), stdout);
        return 0;
    }
    // Checking level files reads content only: the data folder and its log stay as they are.
    if (!o.validate.empty())
        return Validate(o);
    if (int code = OpenDataFolder(o))
        return code;
    if (std::optional<int> code = RunTool(o))
        return *code;

#if defined(__EMSCRIPTEN__)
    if (!o.headless)
        return RunInBrowser(o);
#endif
    Session s(o);
    if (!OpenWindow(s) || !StartEngine(s))
        return 1;
    ConnectWindow(s);
    if (!ConnectInputFiles(s))
        return 2;
    if (int code = LoadFirstScene(s))
        return code;
    FrameResults results = RunFrames(s);
    PrintBench(s, results.frameMs);
    return WriteOutputs(s, results.shot);
}

} // namespace fs::app
