// The UI's share of a frame: a level's HUD and touch controls among many world objects, and a
// settings menu full of buttons and labels. Each frame is a whole engine frame (input, layout,
// pointer and focus routing, draw list with text).

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace fs;

namespace {

struct Bench
{
    Bench()
    {
        RegisterUITypes();
        EngineConfig config;
        config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
        engine = std::make_unique<Engine>(config);
        ui = engine->AddSubsystem(std::make_unique<UISystem>(*engine));
        canvas = engine->GetScene().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }

    GameObject* Rect(GameObject* parent, const std::string& name, Vec2 position, Vec2 size)
    {
        GameObject* o = engine->GetScene().CreateObject(name, parent);
        o->AddComponent<RectTransform>()->sizeDelta = size;
        o->SetLocalPosition(Vec3(position, 0));
        return o;
    }

    GameObject* Label(GameObject* parent, const std::string& text, Vec2 position)
    {
        GameObject* o = Rect(parent, "Label", position, {300, 40});
        o->AddComponent<Text>()->text = text;
        return o;
    }

    std::unique_ptr<Engine> engine;
    UISystem* ui = nullptr;
    GameObject* canvas = nullptr;
};

/// A level: `range` objects outside the UI with a component each, then the HUD (face,
/// two labels, four crosshair bars, flash overlay) and a touch panel of eight controls.
void BM_LevelHud(benchmark::State& state)
{
    Bench b;
    for (int i = 0; i < state.range(0); ++i)
        b.engine->GetScene().CreateObject("Prop " + std::to_string(i))->AddComponent<RectTransform>();
    b.Rect(b.canvas, "Face", {0, -300}, {96, 96})->AddComponent<Image>();
    GameObject* health = b.Label(b.canvas, "100", {-500, -300});
    GameObject* armor = b.Label(b.canvas, "<size=18>armour</size> 50", {-300, -300});
    for (const char* bar : {"TopPart", "BottomPart", "LeftPart", "RightPart"})
        b.Rect(b.canvas, bar, {0, 20}, {4, 12})->AddComponent<Image>();
    GameObject* flash = b.Rect(b.canvas, "Flash", {0, 0}, {1280, 720});
    auto* flashImage = flash->AddComponent<Image>();
    flashImage->raycastTarget = false;
    GameObject* panel = b.Rect(b.canvas, "TouchPanel", {0, 0}, {1280, 720});
    panel->AddComponent<TouchPanel>()->showOnDesktop = true;
    b.Rect(panel, "Look", {320, 0}, {640, 720})->AddComponent<TouchLookArea>();
    b.Rect(panel, "Stick", {-450, -200}, {200, 200})->AddComponent<TouchStick>();
    for (int i = 0; i < 6; ++i)
        b.Rect(panel, "Button", {500, -250.0f + i * 90}, {80, 80})->AddComponent<TouchButton>()->key = Key::E;
    Touch finger{1, {200, 520}, {0, 0}, TouchPhase::Began};
    int frame = 0;
    for (auto _ : state) {
        // Something changes every frame, as in play: the numbers, the flash, a finger on the stick.
        health->GetComponent<Text>()->text = std::to_string(100 - frame % 50);
        flashImage->color.a = (frame % 30) / 30.0f;
        finger.position.x = 200.0f + static_cast<float>(frame % 20);
        b.engine->GetInput().SetTouches({finger});
        b.engine->Frame(1.0 / 60);
        benchmark::DoNotOptimize(b.ui->DrawList().data());
        ++frame;
    }
    (void)armor;
    state.counters["quads"] = static_cast<double>(b.ui->DrawList().size());
}
BENCHMARK(BM_LevelHud)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

/// A settings menu: `rows` selector rows (arrows, a label, a value) with the focus moving.
void BM_Menu(benchmark::State& state)
{
    Bench b;
    for (int r = 0; r < state.range(0); ++r) {
        float y = 300.0f - r * 50;
        GameObject* row = b.Rect(b.canvas, "Row", {0, y}, {600, 44});
        b.Label(row, "Option " + std::to_string(r), {-150, 0});
        b.Rect(row, "Previous", {50, 0}, {40, 40})->AddComponent<Button>();
        b.Label(row, "Value " + std::to_string(r * 7), {150, 0});
        b.Rect(row, "Next", {250, 0}, {40, 40})->AddComponent<Button>();
    }
    int frame = 0;
    for (auto _ : state) {
        b.engine->GetInput().SetDeviceKey(Key::Down, frame % 2 == 0);
        b.engine->Frame(1.0 / 60);
        benchmark::DoNotOptimize(b.ui->DrawList().data());
        ++frame;
    }
    state.counters["quads"] = static_cast<double>(b.ui->DrawList().size());
}
BENCHMARK(BM_Menu)->Arg(12)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
