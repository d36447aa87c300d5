// Frame time of a level loaded through the whole engine, at 1280x720 offscreen: a generated
// scene file of rooms made of brushes, 16 Light objects and 2,000 objects with SpriteRenderers
// is read by the scene loader, built into the level mesh by the render service, and each frame
// runs Engine::Frame (Updates, animators, the mirroring of components, drawing) and glFinish.
// Beside RenderBench's hand-fed renderer on the same layout, the difference is what the
// components and the engine cost.
//
// Variants: still sprites; billboards that turn to a swaying camera every frame (every sprite
// moves: the crowd re-sent each frame); sprites animated by Animators (a walk of 4 frames at
// 8 fps: a new picture for about 270 sprites a frame); and the billboards with no renderer at
// all (the engine's share alone). Run with LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen.

#include "BenchWindow.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonDocument.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderService.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

using namespace fs;

constexpr int kSprites = 2000;

// Sways the camera left and right a few degrees, as a player looking around does.
class BenchSway : public Component
{
public:
    void Update() override
    {
        phase += DeltaTime();
        Object().SetRotation(FromEuler({22, std::sin(phase * 3) * 5, 0}));
    }
    float phase = 0;
    static void Describe(TypeInfo<BenchSway>&) {}
};

// Turns its object to the camera's flattened view every frame, as the game's billboards do.
class BenchFaceCamera : public Component
{
public:
    void Start() override { camera = GetScene().FindWithTag("MainCamera"); }
    void Update() override
    {
        if (!camera)
            return;
        Vec3 forward = camera->Forward();
        forward.y = 0;
        Object().SetRotation(LookRotation(forward, kUp));
    }
    Ref<GameObject> camera;
    static void Describe(TypeInfo<BenchFaceCamera>&) {}
};

enum class Variant
{
    Still,
    Billboards,
    Animated,
    BillboardsOnly, // the billboards, camera and fog alone: no level, no lights
};

void Picture(const std::filesystem::path& file, int w, int h, Vec3 base, unsigned seed, bool ellipse)
{
    std::mt19937 rng(seed);
    render::Image image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float n = 0.75f + 0.25f * float(rng() % 256) / 255.0f;
            float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
            std::uint8_t a = !ellipse || dx * dx + dy * dy <= 1 ? 255 : 0;
            image.rgba.insert(image.rgba.end(),
                              {std::uint8_t(base.r * n * 255), std::uint8_t(base.g * n * 255),
                               std::uint8_t(base.b * n * 255), a});
        }
    std::filesystem::create_directories(file.parent_path());
    render::WritePngFile(file.string(), image);
}

Json Vec(Vec3 v)
{
    return Json::array({v.x, v.y, v.z});
}

Json BrushObject(const std::string& name, Vec3 centre, Vec3 size, const char* texture)
{
    return {{"name", name},
            {"position", Vec(centre)},
            {"components", Json::array({{{"type", "Brush"}, {"size", Vec(size)}, {"texture", texture}}})}};
}

// A 40 m hall, 6 m high, with pillars and four 10 m side rooms through doorways (the layout of
// RenderBench), and behind its far wall a block of 4 x 2 further rooms joined by doorways.
Json LevelObjects()
{
    Json level = Json::array();
    int n = 0;
    auto add = [&](Vec3 centre, Vec3 size, const char* texture) {
        level.push_back(BrushObject("Brush " + std::to_string(n++), centre, size, texture));
    };
    const float hallW = 24, hallL = 40, hallH = 6, t = 0.4f, room = 10, door = 3;
    const char* wall = "art/wall.png";
    add({0, -t / 2, hallL / 2}, {hallW + 2 * room + 2, t, hallL}, "art/floor.png");
    add({0, hallH + t / 2, hallL / 2}, {hallW + 2 * room + 2, t, hallL}, "art/ceiling.png");
    add({0, hallH / 2, -t / 2}, {hallW, hallH, t}, wall);
    for (float side : {-1.0f, 1.0f}) {
        float x = side * hallW / 2;
        for (auto [z0, z1] :
             {std::pair{0.0f, 10 - door / 2}, {10 + door / 2, 30 - door / 2}, {30 + door / 2, hallL}})
            add({x, hallH / 2, (z0 + z1) / 2}, {t, hallH, z1 - z0}, wall);
        for (float zc : {10.0f, 30.0f}) {
            float xo = x + side * room / 2;
            add({xo, hallH / 2, zc - room / 2}, {room, hallH, t}, wall);
            add({xo, hallH / 2, zc + room / 2}, {room, hallH, t}, wall);
            add({x + side * room, hallH / 2, zc}, {t, hallH, room}, wall);
        }
        for (float z : {12.0f, 24.0f, 36.0f})
            add({side * 6, hallH / 2, z}, {1, hallH, 1}, "art/pillar.png");
    }
    // The far wall has a doorway into the block of rooms behind it.
    add({-(hallW / 4 + door / 4), hallH / 2, hallL + t / 2}, {hallW / 2 - door / 2, hallH, t}, wall);
    add({hallW / 4 + door / 4, hallH / 2, hallL + t / 2}, {hallW / 2 - door / 2, hallH, t}, wall);
    const float cell = 12, z0 = hallL + t;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) {
            Vec3 c{(col - 1.5f) * cell, 0, z0 + (row + 0.5f) * cell};
            add({c.x, -t / 2, c.z}, {cell, t, cell}, "art/floor.png");
            add({c.x, hallH + t / 2, c.z}, {cell, t, cell}, "art/ceiling.png");
            // East and north walls of each cell, each with a doorway in the middle.
            for (float s : {-1.0f, 1.0f}) {
                add({c.x + cell / 2, hallH / 2, c.z + s * (cell + door) / 4}, {t, hallH, (cell - door) / 2},
                    wall);
                add({c.x + s * (cell + door) / 4, hallH / 2, c.z + cell / 2}, {(cell - door) / 2, hallH, t},
                    wall);
            }
        }
    return level;
}

Json SceneFile(Variant variant)
{
    bool level = variant != Variant::BillboardsOnly;
    Json objects = level ? LevelObjects() : Json::array();
    objects.push_back({{"name", "Camera"},
                       {"tag", "MainCamera"},
                       {"position", Vec({0, 4.5f, 1})},
                       {"rotation", Json::array({22, 0, 0})},
                       {"components", Json::array({{{"type", "Camera"}, {"farClipPlane", 100}},
                                                   {{"type", "BenchSway"}}})}});
    const float hallW = 24, room = 10;
    for (int i = 0; i < (level ? 16 : 0); ++i) {
        Vec3 p = i < 12 ? Vec3((i % 3 - 1) * 8.0f, 4.5f, 4 + (i / 3) * 10.0f)
                        : Vec3((i % 2 ? 1 : -1) * (hallW / 2 + room / 2), 4.5f, i < 14 ? 10.0f : 30.0f);
        objects.push_back({{"name", "Light " + std::to_string(i)},
                           {"position", Vec(p)},
                           {"components", Json::array({{{"type", "Light"},
                                                        {"color", Json::array({1, 0.9, 0.7})},
                                                        {"intensity", 1.2},
                                                        {"range", 12}}})}});
    }
    // Enemy-sized sprites spread evenly over the hall's floor inside the view, as RenderBench's.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < kSprites; ++i) {
        float depth = std::sqrt(16 + unit(rng) * (38 * 38 - 16));
        float across = (unit(rng) - 0.5f) * std::min(depth * 1.6f, hallW - 1);
        Json components =
            Json::array({{{"type", "SpriteRenderer"},
                          {"sprite", i % 2 ? "art/sprites/enemy.png" : "art/sprites/prop.png"}}});
        if (variant == Variant::Billboards || variant == Variant::BillboardsOnly)
            components.push_back({{"type", "BenchFaceCamera"}});
        if (variant == Variant::Animated)
            components.push_back({{"type", "Animator"}, {"controller", "anim/walk.json"}});
        objects.push_back({{"name", "Sprite " + std::to_string(i)},
                           {"position", Vec({across, 0, 1 + depth})},
                           {"components", components}});
    }
    return {{"settings",
             {{"ambient", Json::array({0.15, 0.15, 0.15})},
              {"fog", {{"color", Json::array({0.05, 0.05, 0.08})}, {"start", 15}, {"end", 60}}}}},
            {"objects", objects}};
}

// The content folder of one run: pictures, the walk, the scene list and the scene.
std::filesystem::path MakeContent(Variant variant)
{
    namespace sfs = std::filesystem;
    sfs::path dir = sfs::temp_directory_path() / ("flatshot-bench-render-" + std::to_string(::getpid()));
    sfs::remove_all(dir);
    Picture(dir / "art/wall.png", 64, 64, {0.6f, 0.55f, 0.5f}, 1, false);
    Picture(dir / "art/floor.png", 64, 64, {0.4f, 0.4f, 0.45f}, 2, false);
    Picture(dir / "art/ceiling.png", 64, 64, {0.3f, 0.3f, 0.3f}, 3, false);
    Picture(dir / "art/pillar.png", 64, 64, {0.5f, 0.3f, 0.25f}, 6, false);
    Picture(dir / "art/sprites/enemy.png", 32, 48, {0.8f, 0.3f, 0.2f}, 4, true);
    Picture(dir / "art/sprites/prop.png", 32, 48, {0.3f, 0.7f, 0.3f}, 5, true);
    Json walk = Json::array();
    for (int f = 0; f < 4; ++f) {
        std::string name = "art/sprites/walk" + std::to_string(f) + ".png";
        Picture(dir / name, 32, 48, {0.8f, 0.3f + 0.1f * f, 0.2f}, 10 + f, true);
        walk.push_back(name);
    }
    auto write = [&](const std::string& file, const Json& j) {
        sfs::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << j.dump();
    };
    write("art/sprites/sprites.json", {{"pixelsPerUnit", 32}, {"pivot", Json::array({0.5, 0})}});
    write("anim/walk.json", {{"states", Json::array({{{"name", "Walk"}, {"frames", walk}, {"fps", 8}}})}});
    write("scenes.json", {{"scenes", Json::array({{{"name", "Bench"}, {"file", "scenes/bench.json"}}})}});
    write("scenes/bench.json", SceneFile(variant));
    return dir;
}

void RunEngineFrames(benchmark::State& state, Variant variant, bool draw)
{
    if (draw && !bench::BenchWindow()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    RegisterRenderTypes();
    TypeRegistry::Global().Register<BenchSway>("BenchSway");
    TypeRegistry::Global().Register<BenchFaceCamera>("BenchFaceCamera");
    std::filesystem::path content = MakeContent(variant);
    {
        EngineConfig config;
        config.contentDir = content.string();
        Engine engine(config);
        auto renderer = draw ? render::Renderer::Create() : nullptr;
        RenderService* service =
            engine.AddSubsystem(std::make_unique<RenderService>(engine, std::move(renderer)));
        service->SetTargetSize(bench::kBenchWidth, bench::kBenchHeight);
        int quality = static_cast<int>(state.range(0));
        service->SetQualityLevel(quality);
        LoadErrors errors;
        if (!engine.LoadSceneList("scenes.json", &errors) || !engine.LoadSceneNow(0, &errors)) {
            state.SkipWithError(errors.empty() ? "the scene did not load"
                                               : errors.front().ToString().c_str());
            return;
        }
        render::Renderer* r = service->GetRenderer();
        engine.Frame(1.0 / 60); // first frame: uploads and shader builds
        if (r)
            r->Finish();
        long long spriteBytes = 0, frames = 0, movedSprites = 0, changedSprites = 0;
        for (auto _ : state) {
            engine.Frame(1.0 / 60);
            if (r) {
                r->Finish();
                spriteBytes += r->Stats().spriteBytesUploaded;
            }
            movedSprites += service->LastSync().spritesMoved;
            changedSprites += service->LastSync().spritesChanged;
            ++frames;
        }
        if (r) {
            const render::RenderStats& st = r->Stats();
            if (st.apiErrors > 0)
                state.SkipWithError("the driver reported OpenGL errors");
            state.counters["drawCalls"] = st.drawCalls;
            state.counters["sprites"] = st.spritesDrawn;
            state.counters["lights"] = st.lightsUsed;
            state.counters["uploadKB"] = double(spriteBytes) / 1024.0 / double(std::max(frames, 1LL));
            state.counters["renderScale"] = r->Settings().renderScale;
        }
        state.counters["moved"] = double(movedSprites) / double(std::max(frames, 1LL));
        state.counters["changed"] = double(changedSprites) / double(std::max(frames, 1LL));
        state.SetLabel(render::QualityLevels()[static_cast<std::size_t>(quality)].name);
    }
    std::filesystem::remove_all(content);
}

void BM_EngineLevelWith2000Sprites(benchmark::State& state)
{
    RunEngineFrames(state, Variant::Still, true);
}
void BM_EngineLevelWith2000Billboards(benchmark::State& state)
{
    RunEngineFrames(state, Variant::Billboards, true);
}
void BM_EngineLevelWith2000AnimatedSprites(benchmark::State& state)
{
    RunEngineFrames(state, Variant::Animated, true);
}
// Beside BareBillboardBench's loop: the sprite path alone.
void BM_EngineBillboardsOnly(benchmark::State& state)
{
    RunEngineFrames(state, Variant::BillboardsOnly, true);
}
void BM_EngineLevelWith2000BillboardsHeadless(benchmark::State& state)
{
    RunEngineFrames(state, Variant::Billboards, false);
}

// Argument: the quality level (1 Low, the game's, and 2 Medium).
BENCHMARK(BM_EngineLevelWith2000Sprites)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineLevelWith2000Billboards)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineLevelWith2000AnimatedSprites)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineBillboardsOnly)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineLevelWith2000BillboardsHeadless)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
