// The player's touch controls as the levels place them (templates/player.json), laid out on the
// screens of phones and tablets at every UI scale the settings offer: no control covers another
// or the status bar, all lie inside the screen, and a finger on each one reaches it (the
// interaction button included, which shows only beside something to use).

#include "app/GameModules.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/core/Template.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"
#include "game/player/PlayerMovement.h"
#include "game/settings/ViewSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace fs;

namespace {

struct Screen
{
    const char* name;
    int width, height;
};

// Landscape, in pixels: the usual phone shapes and a tablet's.
const Screen kScreens[] = {
    {"16:9", 1920, 1080}, {"18:9", 2160, 1080}, {"19.5:9", 2340, 1080},
    {"20:9", 2400, 1080}, {"21:9", 2520, 1080}, {"4:3", 2048, 1536},
};

// Rectangles that only share an edge do not overlap: one from x 0 to 10 and one starting at 10
// fail the test 10 < 10.
bool Overlap(const UiRect& a, const UiRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Describe(const UiRect& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
           std::to_string(r.height) + ")";
}

// Builds the player from its template in an otherwise empty scene and gathers its touch controls
// once. The tests then lay the same objects out again for each screen and scale.
class TouchLayout : public ::testing::Test
{
protected:
    TouchLayout()
    {
        app::RegisterTypes();
        Log::SetEcho(false);
        data =
            std::filesystem::temp_directory_path() / ("flatshot-touch-layout-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        Storage::SetDataDir(data.string());
        EngineConfig config;
        config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
        engine = std::make_unique<Engine>(config);
        app::AddServices(*engine, {.headless = true, .noAds = true});
        engine->GetInput().SetBindings(InputBindings::Defaults());
        ui = engine->Get<UISystem>();
        // The layer names must be known before the template is loaded, as its objects refer to
        // them.
        EXPECT_TRUE(engine->LoadSceneList("scenes.json", nullptr)); // the layers

        LoadErrors errors;
        auto player = engine->Assets().Load<Template>("templates/player.json", &errors);
        // Each load error becomes a failure with its own text, so a broken template says what is
        // wrong with it.
        for (const LoadError& e : errors)
            ADD_FAILURE() << e.ToString();
        // Leaves the canvas null, which is why each test checks it first and stops there.
        if (!player || !player->Root())
            return;
        GameObject* root = engine->GetScene().Instantiate(*player, Vec3(0), Identity());
        // Nothing to use is near: the player would hide the interaction button again.
        root->GetComponent<PlayerMovement>()->SetEnabled(false);
        canvas = root->FindChild("Canvas");
        canvas->FindChild("InteractButton")->SetActive(true);
        // The touch panel does not show on a desktop by itself, and the tests run on one.
        canvas->FindChild("TouchPanel")->GetComponent<TouchPanel>()->showOnDesktop = true;
        // Comes last, when the whole canvas is in place.
        Collect(*canvas);
    }
    ~TouchLayout() override
    {
        // Ends the engine before its data directory is removed.
        engine.reset();
        Log::SetEcho(true);
        std::filesystem::remove_all(data);
    }

    /// Every touch control under `o`: the stick and the buttons.
    void Collect(GameObject& o)
    {
        // The whole tree is walked, so a control nested inside a panel is found as well.
        if (o.GetComponent<TouchButton>() || o.GetComponent<TouchStick>())
            controls.push_back(&o);
        for (GameObject* child : o.Children())
            Collect(*child);
    }

    void Show(const Screen& screen, float uiScale)
    {
        // Size and scale are set first, then a frame runs and the draw list is built. Only after
        // that do the rectangles belong to this screen, so call this before asking for one.
        ui->SetScreenSize(screen.width, screen.height);
        ui->SetUiScale(uiScale);
        engine->Frame(1.0 / 60);
        ui->BuildDrawList();
    }

    std::filesystem::path data;
    std::unique_ptr<Engine> engine;
    // This and the pointers below belong to the engine and end with it.
    UISystem* ui = nullptr;
    GameObject* canvas = nullptr;
    std::vector<GameObject*> controls;
};

TEST_F(TouchLayout, NoControlCoversAnotherOrTheStatusBarAndAllStayOnScreen)
{
    ASSERT_NE(canvas, nullptr);
    std::vector<std::string> names;
    for (GameObject* c : controls)
        names.push_back(c->Name());
    // Guards the checks below: with a control missing from the list, they would pass without
    // having looked at it.
    for (const char* expected : {"Stick", "Fire", "Jump", "Reload", "NextWeapon", "Pause", "InteractButton"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    GameObject* statusBar = canvas->FindChild("StatusBar");
    ASSERT_NE(statusBar, nullptr);

    for (const Screen& screen : kScreens) {
        for (float uiScale : ViewSettings::UiScaleSteps()) {
            SCOPED_TRACE(std::string(screen.name) + " at UI scale " + std::to_string(uiScale));
            Show(screen, uiScale);
            const auto bar = ui->RectOf(*statusBar);
            ASSERT_TRUE(bar);
            std::vector<UiRect> rects;
            for (GameObject* c : controls) {
                // There is no rectangle for something that was not laid out, so a hidden control
                // stops the test here and is not skipped unnoticed.
                const auto r = ui->RectOf(*c);
                ASSERT_TRUE(r) << c->Name() << " was not laid out";
                EXPECT_TRUE(r->x >= 0 && r->y >= 0 && r->x + r->width <= static_cast<float>(screen.width) &&
                            r->y + r->height <= static_cast<float>(screen.height))
                    << c->Name() << " " << Describe(*r) << " leaves the screen";
                EXPECT_FALSE(Overlap(*r, *bar))
                    << c->Name() << " " << Describe(*r) << " covers the status bar";
                // Pushed in the order of the controls, so the same index names both the rectangle
                // and its owner in the messages below.
                rects.push_back(*r);
            }
            for (std::size_t i = 0; i < rects.size(); ++i)
                for (std::size_t j = i + 1; j < rects.size(); ++j)
                    EXPECT_FALSE(Overlap(rects[i], rects[j]))
                        << controls[i]->Name() << " " << Describe(rects[i]) << " and " << controls[j]->Name()
                        << " " << Describe(rects[j]) << " overlap";
        }
    }
}

TEST_F(TouchLayout, AFingerOnEachButtonPressesIt)
{
    ASSERT_NE(canvas, nullptr);
    // The extremes of the list stand for the rest: 16:9, the longest phone at 21:9, and the
    // squarest screen at 4:3.
    const Screen tightest[] = {kScreens[0], kScreens[4], kScreens[5]};
    for (const Screen& screen : tightest) {
        for (float uiScale : {0.5f, 1.0f, 1.5f}) {
            Show(screen, uiScale);
            for (GameObject* c : controls) {
                auto* button = c->GetComponent<TouchButton>();
                // The stick is among the controls but has no button to press.
                if (!button)
                    continue;
                SCOPED_TRACE(std::string(screen.name) + " at UI scale " + std::to_string(uiScale) + ": " +
                             c->Name());
                const auto r = ui->RectOf(*c);
                ASSERT_TRUE(r);
                Touch t;
                t.id = 1;
                // The finger lands in the middle of the control. If something else lay on top
                // there and took the touch, the button would not be pressed.
                t.position = Vec2(r->x + r->width / 2, r->y + r->height / 2);
                t.phase = TouchPhase::Began;
                engine->GetInput().SetTouches({t});
                engine->Frame(1.0 / 60);
                EXPECT_TRUE(button->pressed) << "the touch went past it";
                // The finger is lifted for a frame and then gone for another, so the next button
                // meets a new touch although the id is again 1.
                t.phase = TouchPhase::Ended;
                engine->GetInput().SetTouches({t});
                engine->Frame(1.0 / 60);
                engine->GetInput().SetTouches({});
                engine->Frame(1.0 / 60);
                // Frames have run since the last layout, so the rectangles are brought up to date
                // for the next control.
                ui->BuildDrawList();
            }
        }
    }
}

} // namespace
