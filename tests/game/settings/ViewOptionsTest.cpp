/*
 * Checks the player's view options from the stored text up to what is seen: loading and limiting,
 * field of view, flashes, head bob, camera shake, crosshair, muzzle flash and the settings page.
 * The options live in one object reached through ViewOptions::Current(), shared by the whole
 * process. Tests therefore write to it directly, run some frames and look at the component, while
 * ViewOptionsReset puts the defaults back around them. The store tests and the page tests add a
 * preferences file in a temporary directory; there Load or the selectors fill the shared object,
 * and Store or the page writes it out.
 */
#include "weapons/WeaponScene.h"

#include "engine/platform/PreferencesService.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UISystem.h"
#include "game/player/FlashScreen.h"
#include "game/player/HeadBobbing.h"
#include "game/settings/ViewOptions.h"
#include "game/settings/ViewSettings.h"
#include "game/ui/HorizontalSelector.h"
#include "game/weapons/WeaponView.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace fs;
using namespace fs::test;

namespace {

// Every test starts and ends with the game's own look.
struct ViewOptionsReset
{
    // Current() hands out a reference to the shared object, so assigning to it replaces every
    // option at once. Without this a choice made in one test would still be in force in the next.
    ViewOptionsReset() { ViewOptions::Current() = ViewOptions{}; }
    ~ViewOptionsReset() { ViewOptions::Current() = ViewOptions{}; }
};

// ---- the store -------------------------------------------------------------------------------

class ViewStore : public GameFixture
{
protected:
    ViewStore()
    {
        // A writable array, because mkdtemp replaces the X characters in place and the result is
        // then read from it.
        char pattern[] = "/tmp/flatshot-view-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        file = dir + "/preferences.txt";
    }
    ~ViewStore() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    /// A new run reading the preferences file as it is now.
    void Run(const std::string& preferences = "")
    {
        // An empty argument leaves the file alone, so a second Run reads what the first one
        // stored. Other text replaces the whole file, and the temporary stream closes at the end
        // of the statement, before the store opens it.
        if (!preferences.empty())
            std::ofstream(file) << preferences;
        // The assignment ends the previous run, so prefs and ui point at nothing valid until the
        // next two lines set them again.
        runEngine = std::make_unique<Engine>();
        prefs = runEngine->AddSubsystem(std::make_unique<PreferencesService>(*runEngine, file));
        ui = runEngine->AddSubsystem(std::make_unique<UISystem>(*runEngine));
        // Comes after both services, since loading reads the preferences and also hands the
        // interface scale to the UI system.
        ViewOptions::Load(*runEngine);
    }
    // Declared first and so destroyed last: the defaults return after the engine has gone.
    ViewOptionsReset reset;
    std::string dir, file;
    std::unique_ptr<Engine> runEngine;
    PreferencesService* prefs = nullptr;
    UISystem* ui = nullptr;
};

TEST_F(ViewStore, AFirstRunHasTheGamesOwnLookAndWritesNothing)
{
    Run();
    const ViewOptions& o = ViewOptions::Current();
    EXPECT_EQ(o.FieldOfViewScale(), 1.0f) << "exactly: the levels' view is kept to the bit";
    EXPECT_EQ(o.BobScale(), 1.0f);
    EXPECT_TRUE(o.cameraShake);
    EXPECT_EQ(o.flashStrength, 1.0f);
    EXPECT_TRUE(o.crosshair);
    EXPECT_EQ(o.crosshairColor, 0);
    EXPECT_FALSE(o.showFrameRate);
    EXPECT_FALSE(o.captions) << "captions are off until asked for";
    EXPECT_EQ(ui->UiScale(), 1.0f);
    // Flush writes out what is pending. That no file appears shows that loading did not store the
    // defaults back.
    prefs->Flush();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ViewStore, ChoicesAreStoredAndTheNextRunStartsWithThemAndTheUiScale)
{
    Run();
    ViewOptions& o = ViewOptions::Current();
    // Each value set here differs from its default, so a field left out of Store or Load fails
    // below.
    o.fieldOfView = 110;
    o.headBob = false;
    o.headBobStrength = 0.5f;
    o.cameraShake = false;
    o.flashStrength = 0;
    o.crosshair = false;
    o.crosshairColor = 3;
    o.uiScale = 1.3f;
    o.showFrameRate = true;
    o.captions = true;
    ViewOptions::Store(*runEngine);
    EXPECT_FLOAT_EQ(ui->UiScale(), 1.3f) << "applied at once";
    // The next run reads the file, so the choices have to be on disk before it starts.
    prefs->Flush();

    // Wipes the choices from memory, so what comes back below was read from the file.
    ViewOptions::Current() = ViewOptions{};
    Run();
    const ViewOptions& back = ViewOptions::Current();
    EXPECT_FLOAT_EQ(back.fieldOfView, 110);
    EXPECT_FALSE(back.headBob);
    EXPECT_FLOAT_EQ(back.headBobStrength, 0.5f);
    EXPECT_FALSE(back.cameraShake);
    EXPECT_EQ(back.flashStrength, 0);
    EXPECT_FALSE(back.crosshair);
    EXPECT_EQ(back.crosshairColor, 3);
    EXPECT_TRUE(back.showFrameRate);
    EXPECT_TRUE(back.captions);
    EXPECT_FLOAT_EQ(ui->UiScale(), 1.3f);
}

TEST_F(ViewStore, StoredValuesOutOfRangeTakeTheNearestSoundOne)
{
    // One line of the preferences file, as type, key and value, with the options expected after
    // loading it.
    struct Case
    {
        const char* line;
        float fov, bob, flash, uiScale;
        int color;
    };
    // Field of view is held to 60 to 120, flash strength to 0 to 1, bob strength to at least 0.25
    // and interface scale to at most 1.5. Two kinds do not go to the nearest end: a value that is
    // not a number gives the default 97.1143, and a colour outside the list gives 0, the
    // crosshair's own.
    const Case cases[] = {
        {"float view_fov 10", 60, 1, 1, 1, 0},
        {"float view_fov 500", 120, 1, 1, 1, 0},
        {"float view_fov nan", 97.1143f, 1, 1, 1, 0},
        {"float view_bobStrength -3", 97.1143f, 0.25f, 1, 1, 0},
        {"float view_flash 7", 97.1143f, 1, 1, 1, 0},
        {"float view_flash -1", 97.1143f, 1, 0, 1, 0},
        {"float view_uiScale 40", 97.1143f, 1, 1, 1.5f, 0},
        {"int view_crosshairColor 99", 97.1143f, 1, 1, 1, 0},
        {"int view_crosshairColor -2", 97.1143f, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The options are not reset between cases, so Load also has to put defaults where a key is
        // absent. The case after "view_flash -1" expects strength 1 again, although the one before
        // left it at 0.
        Run(std::string(c.line) + "\n");
        const ViewOptions& o = ViewOptions::Current();
        EXPECT_FLOAT_EQ(o.fieldOfView, c.fov);
        EXPECT_FLOAT_EQ(o.headBobStrength, c.bob);
        EXPECT_FLOAT_EQ(o.flashStrength, c.flash);
        EXPECT_FLOAT_EQ(o.uiScale, c.uiScale);
        EXPECT_EQ(o.crosshairColor, c.color);
    }
}

// ---- field of view -----------------------------------------------------------------------------

TEST(ViewFieldOfView, HorizontalDegreesAt16By9BecomeTheCamerasVerticalOnes)
{
    struct Case
    {
        float horizontal, vertical;
    };
    // tan(v / 2) = tan(h / 2) x 9 / 16
    const Case cases[] = {{60, 35.98f}, {90, 58.72f}, {97.1143f, 65.0f}, {120, 88.51f}};
    // For 90 degrees: tan(45) is 1, times 9/16 is 0.5625, whose arctangent is 29.36, doubled
    // 58.72. The default 97.1143 is the horizontal angle that gives the levels' 65 vertical.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizontal);
        EXPECT_NEAR(ViewOptions::VerticalFromHorizontal(c.horizontal), c.vertical, 0.01f);
        // The way back has more room because the table's vertical angles are rounded to two
        // decimals, and near 60 degrees one vertical degree is worth about one and a half
        // horizontal ones.
        EXPECT_NEAR(ViewOptions::HorizontalFromVertical(c.vertical), c.horizontal, 0.02f);
    }
}

class ViewOnWeapons : public WeaponScene
{
protected:
    ViewOptionsReset reset;
};

TEST_F(ViewOnWeapons, TheFieldOfViewWidensTheCameraAndAimingNarrowsByTheSameRatio)
{
    // The levels' camera: 65 degrees vertical at rest, 40 aimed.
    HitscanWeapon* w = MakeHitscan(30, AmmoType::InfinityAmmo);
    w->SecondaryMode = SecondaryFireMode::Aim;
    w->baseFOV = 65;
    w->aimFOV = 40;
    view->fieldOfView = 65;
    // The weapon's two angles and the camera's are set before this, so the weapon starts with the
    // camera already at its resting view.
    Create();
    Step();
    EXPECT_FLOAT_EQ(view->fieldOfView, 65) << "the default keeps the level's view";

    // The narrowest, the widest and then the default again, which has to lead back to 65.
    for (float horizontal : {60.0f, 120.0f, 97.1143f}) {
        SCOPED_TRACE(horizontal);
        ViewOptions::Current().fieldOfView = horizontal;
        const float rest = ViewOptions::VerticalFromHorizontal(horizontal);
        // Thirty frames give the easing time to settle, both after a new option and after aiming.
        Step(30);
        EXPECT_NEAR(view->fieldOfView, rest, 0.01f) << "applied at once, eased like the aim";
        In().Hold(Key::MouseRight);
        Step(30);
        // Aiming keeps the level's ratio of 40 to 65. At 120 degrees the camera rests at 88.51 and
        // aims at 54.47; at 60 it goes from 35.98 to 22.14.
        EXPECT_NEAR(view->fieldOfView, rest * 40 / 65, 0.01f);
        // Letting go here means the next angle is first measured at rest.
        In().Release(Key::MouseRight);
    }
}

// ---- flashes, bob, shake -------------------------------------------------------------------------

class ViewFeedback : public GameFixture
{
protected:
    ViewOptionsReset reset;
};

TEST_F(ViewFeedback, FlashStrengthScalesEveryFlashAndZeroShowsNone)
{
    struct Case
    {
        float strength, alpha;
    };
    // The colours below have an alpha of 0.5, so the expected alpha is half the strength.
    const Case cases[] = {{1, 0.5f}, {0.5f, 0.25f}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        ViewOptions::Current().flashStrength = c.strength;
        GameObject* overlay = Make("Flash");
        Image* image = Add<Image>(overlay);
        image->color = {1, 1, 1, 0};
        FlashScreen* flash = Add<FlashScreen>(overlay);
        // All four colours and durations are the same, so one expected value serves each kind of
        // flash.
        flash->colorDamage = flash->colorHealth = flash->colorArmor = flash->colorAmmo = {1, 0, 0, 0.5f};
        flash->durationDamage = flash->durationHealth = flash->durationArmor = flash->durationAmmo = 2;
        Create();
        Step();
        // Pointers to the four methods that start a flash, so the loop can run the same check on
        // each.
        for (auto bonus : {&FlashScreen::TookDamage, &FlashScreen::HealthBonus, &FlashScreen::ArmorBonus,
                           &FlashScreen::AmmoBonus}) {
            (flash->*bonus)();
            // Read straight after the call with no frame between, before any fading can lower the
            // alpha.
            EXPECT_FLOAT_EQ(image->color.a, c.alpha);
        }
        Step();
        // With strength 0 a frame later the image must still be clear; at other strengths the
        // alpha is not checked here, since the flash may have begun to fade.
        if (c.strength == 0) {
            EXPECT_EQ(image->color.a, 0) << "nothing to fade";
        }
        // Removed at once, so the next strength starts with a fresh overlay and no flash under
        // way.
        engine.GetScene().DestroyImmediate(overlay);
    }
}

TEST_F(ViewFeedback, HeadBobFollowsItsStrengthAndRestsWhenOff)
{
    struct Case
    {
        bool on;
        float strength, amplitude;
    };
    // The full swing is 0.06 and scales with the strength: 0.5 gives 0.03 and 2 gives 0.12. With
    // bobbing off the strength of 1 has no effect.
    const Case cases[] = {{true, 1, 0.06f}, {true, 0.5f, 0.03f}, {true, 2, 0.12f}, {false, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.on) + " " + std::to_string(c.strength));
        ViewOptions::Current().headBob = c.on;
        ViewOptions::Current().headBobStrength = c.strength;
        HeadBobbing* bob = Add<HeadBobbing>(Make("Head"));
        bob->bobbingSpeed = 0.5f;
        Create();
        // Bobbing needs movement, so the forward axis is held for the whole measurement.
        In().SetDeviceAxis("Vertical", 1);
        float highest = 0;
        for (int i = 0; i < 40; ++i) {
            Step();
            // Takes the largest distance from the midpoint, up or down. The height is sampled once
            // a frame and can miss the exact peak, which the tolerance below allows for.
            highest = std::max(highest, std::abs(bob->Object().LocalPosition().y - bob->midpoint));
        }
        EXPECT_NEAR(highest, c.amplitude, 0.003f);
        In().ReleaseAll();
        engine.GetScene().DestroyImmediate(&bob->Object());
    }
}

TEST_F(ViewFeedback, ShakeOffKeepsTheCameraStillAndTheRestOfTheRunUnchanged)
{
    // The same run with shaking on and off: the camera stays at rest, and the random numbers
    // the rest of the game draws afterwards are the same.
    float next[2] = {};
    // Pass 0 shakes and pass 1 does not. Each has an engine of its own with the same seed, so a
    // difference between them comes from the option.
    for (int off = 0; off < 2; ++off) {
        ViewOptions::Current().cameraShake = off == 0;
        Engine run;
        run.GetRandom().Seed(7);
        GameObject* camera = run.GetScene().CreateObject("Camera");
        camera->SetLocalPosition({0, 1.6f, 0});
        CameraShake* shake = camera->AddComponent<CameraShake>();
        shake->duration = 0.5f;
        shake->curve = Curve::Constant(0.3f);
        // One frame before the shake lets the component start with the camera at rest.
        run.Frame(0.02);
        shake->ShakeCamera();
        bool moved = false;
        // Thirty frames of 0.02 are 0.6 seconds, longer than the 0.5 of the shake, so it is over
        // when the loop ends.
        for (int i = 0; i < 30; ++i) {
            moved = moved || camera->LocalPosition() != Vec3(0, 1.6f, 0);
            run.Frame(0.02);
        }
        EXPECT_EQ(moved, off == 0);
        // Holds in both passes: a finished shake returns the camera to exactly where it was, with
        // no drift left over.
        EXPECT_EQ(camera->LocalPosition(), Vec3(0, 1.6f, 0));
        // The next number drawn is the same only if both passes used up equally many, so the still
        // camera must draw the shake's numbers as well.
        next[off] = run.GetRandom().Value();
    }
    EXPECT_EQ(next[0], next[1]);
}

// ---- crosshair -----------------------------------------------------------------------------------

TEST_F(ViewFeedback, TheCrosshairHidesAndTakesTheChosenColourOrItsOwn)
{
    GameObject* hud = Make("Crosshair");
    const Color drawn{0.9f, 0.8f, 0.7f, 0.6f};
    std::vector<Image*> bars;
    for (const char* name : {"TopPart", "BottomPart", "LeftPart", "RightPart"}) {
        bars.push_back(Add<Image>(Make(name, hud)));
        bars.back()->color = drawn;
    }
    // Sits on a different object from the one it hides, and has to keep working while that one is
    // inactive in order to show it again below.
    DynamicCrosshair* crosshair = Add<DynamicCrosshair>(Make("HUD"));
    crosshair->crosshair = hud;
    Create();
    Step();
    EXPECT_TRUE(hud->ActiveSelf());
    EXPECT_EQ(bars[2]->color, drawn) << "the default leaves it as drawn";

    const auto colors = ViewOptions::CrosshairColors();
    // Starts at 1 because entry 0 is no colour of its own but stands for the crosshair as drawn.
    for (int i = 1; i < static_cast<int>(colors.size()); ++i) {
        SCOPED_TRACE(colors[i].key);
        ViewOptions::Current().crosshairColor = i;
        Step();
        for (Image* bar : bars)
            EXPECT_EQ(bar->color, colors[i].color);
    }
    // The bars now hold the last colour of the list, so going back to entry 0 works only if the
    // original was remembered. Hiding in the same step must not prevent that.
    ViewOptions::Current().crosshairColor = 0;
    ViewOptions::Current().crosshair = false;
    Step();
    EXPECT_FALSE(hud->ActiveSelf());
    EXPECT_EQ(bars[0]->color, drawn) << "back to its own colour";
    ViewOptions::Current().crosshair = true;
    Step();
    EXPECT_TRUE(hud->ActiveSelf());
}

} // namespace

namespace {

// The game's own weapon art: a firing frame has a twin without its muzzle flash.
TEST(ViewMuzzleFlash, LowFlashStrengthDrawsTheWeaponFiringWithoutItsFlash)
{
    // There is no fixture here, so the reset is a local. It comes first and therefore outlives the
    // engine.
    ViewOptionsReset reset;
    RegisterUITypes();
    RegisterGameTypes();
    EngineConfig config;
    // The real content directory, since the test depends on which frames have a calm twin on disk.
    config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
    Engine engine(config);
    GameObject* gun = engine.GetScene().CreateObject("Pistol");
    gun->AddComponent<RectTransform>();
    Image* image = gun->AddComponent<Image>();
    gun->AddComponent<WeaponView>();
    const std::string folder = "art/sprites/weapons/pistol/";

    struct Case
    {
        float strength;
        const char* frame;
        const char* shown;
    };
    // Strength 0.5 still shows the flash and 0.4 does not, so the limit lies between them. Frames
    // without a twin stay as they are even at 0.
    const Case cases[] = {
        {1, "shot_0.png", "shot_0.png"},
        {0.5f, "shot_1.png", "shot_1.png"},
        {0.4f, "shot_0.png", "shot_0_calm.png"},
        {0, "shot_1.png", "shot_1_calm.png"},
        {0, "shot_2.png", "shot_2.png"}, // no flash in it
        {0, "idle.png", "idle.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.strength) + " " + c.frame);
        ViewOptions::Current().flashStrength = c.strength;
        // Loaded again for each case, because the weapon view may have put the calm twin in the
        // image during the case before.
        image->sprite = engine.Assets().Load<Sprite>(folder + c.frame);
        // Stops the test on a missing frame, as the path is read through this pointer further
        // down.
        ASSERT_NE(image->sprite, nullptr);
        engine.Frame(0.02);
        ASSERT_NE(image->sprite, nullptr);
        EXPECT_EQ(image->sprite->path, folder + c.shown);
    }
}

} // namespace

namespace {

// The View page as the settings screen has it, on its own, with a preferences store.
class ViewPage : public ::testing::Test
{
protected:
    ViewPage()
    {
        RegisterAudioTypes();
        RegisterUITypes();
        RegisterGameTypes();
        char pattern[] = "/tmp/flatshot-viewpage-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        EngineConfig config;
        config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
        engine = std::make_unique<Engine>(config);
        prefs = engine->AddSubsystem(std::make_unique<PreferencesService>(*engine, dir + "/preferences.txt"));
        ui = engine->AddSubsystem(std::make_unique<UISystem>(*engine));
    }
    ~ViewPage() override
    {
        // The engine goes first, so its preferences service has ended before its directory is
        // removed. prefs and ui belong to the engine and are not to be used after this.
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Open()
    {
        LoadErrors errors;
        // The page comes from the game's own template, so the row names used by the tests are
        // those in that file.
        auto page = engine->Assets().Load<Template>("templates/settings_view.json", &errors);
        ASSERT_TRUE(page && page->Root()) << (errors.empty() ? "" : errors.front().ToString());
        root = engine->GetScene().Instantiate(*page, Vec3(0), Identity());
        root->SetActive(true);
        Step(2);
    }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            engine->Frame(0.02);
    }
    HorizontalSelector* Row(const char* name)
    {
        return root->FindChild(name)->GetComponent<HorizontalSelector>();
    }
    // A row shows its choice in a child named "Value", so this reads what the player sees rather
    // than the selector's index.
    std::string Shown(const char* name)
    {
        return root->FindChild(name)->FindChild("Value")->GetComponent<Text>()->text;
    }

    ViewOptionsReset reset;
    std::string dir;
    std::unique_ptr<Engine> engine;
    PreferencesService* prefs = nullptr;
    UISystem* ui = nullptr;
    GameObject* root = nullptr;
};

TEST_F(ViewPage, StartsAtTheOptionsInForceAndStoresNothingUntilTheyChange)
{
    Open();
    struct Case
    {
        const char* row;
        const char* shown;
    };
    // The two escaped bytes are the degree sign in UTF-8. The default of 97.1143 is shown rounded
    // to 97.
    const Case cases[] = {{"FieldOfView", "97\xC2\xB0"},
                          {"HeadBob", "On"},
                          {"HeadBobStrength", "100%"},
                          {"CameraShake", "On"},
                          {"Flashes", "100%"},
                          {"Crosshair", "On"},
                          {"CrosshairColour", "As drawn"},
                          {"InterfaceSize", "100%"},
                          {"FrameRate", "Off"},
                          {"Captions", "Off"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(Shown(c.row), c.shown);
    }
    // Setting the rows to their starting entries must not count as a choice, or opening the page
    // would write to the store.
    EXPECT_FALSE(prefs->HasKey("view_fov"));
    EXPECT_EQ(ViewOptions::Current().FieldOfViewScale(), 1.0f);
}

TEST_F(ViewPage, EachChoiceTakesEffectAtOnceAndIsStored)
{
    Open();
    // From the defaults this goes to 100 degrees. Two steps back bring the flashes to 80%,
    // Captions turns from Off to On and HeadBob from On to Off.
    Row("FieldOfView")->Next();
    Row("Flashes")->Previous();
    Row("Flashes")->Previous();
    Row("CrosshairColour")->Next();
    Row("InterfaceSize")->Next();
    Row("Captions")->Previous();
    Row("HeadBob")->Next();
    Step();
    // A reference, not a copy, so the last check of the test sees the change made just before it.
    const ViewOptions& o = ViewOptions::Current();
    EXPECT_FLOAT_EQ(o.fieldOfView, 100);
    EXPECT_FLOAT_EQ(o.flashStrength, 0.8f);
    EXPECT_EQ(o.crosshairColor, 1);
    EXPECT_FLOAT_EQ(ui->UiScale(), 1.1f) << "the menus grow at once";
    EXPECT_TRUE(o.captions);
    EXPECT_FALSE(o.headBob);
    EXPECT_EQ(Shown("FieldOfView"), "100\xC2\xB0");
    EXPECT_EQ(Shown("CrosshairColour"), "Green");
    // The fallback of 0 differs from the expected value, so a key that was not stored fails the
    // check.
    EXPECT_FLOAT_EQ(prefs->GetFloat("view_fov", 0), 100);
    EXPECT_FLOAT_EQ(prefs->GetFloat("view_flash", 0), 0.8f);
    EXPECT_EQ(prefs->GetInt("view_captions", 0), 1);

    Row("FieldOfView")->Previous();
    // The step has to give back the full 97.1143 and not the 97 on show, or the scale would not be
    // exactly 1.
    EXPECT_EQ(o.FieldOfViewScale(), 1.0f) << "back on the levels' own view exactly";
}

TEST_F(ViewPage, TheCameraTakesTheNewFieldOfViewAtOnceEvenWithTheGamePaused)
{
    GameObject* eyes = engine->GetScene().CreateObject("Main Camera");
    eyes->SetTag("MainCamera");
    Camera* camera = eyes->AddComponent<Camera>();
    // No weapon is here to move the camera, so any change to this value comes from the page.
    camera->fieldOfView = 40; // the levels' aimed view
    Open();
    // With time standing still nothing that eases over game time would arrive, so the page has to
    // set the camera itself.
    engine->GetTime().timeScale = 0;
    Row("FieldOfView")->Next(); // 100 degrees
    Step();
    // The camera's present angle is scaled, not replaced: 100 horizontal is about 67.67 vertical,
    // and 40 x 67.67 / 65 is about 41.64.
    EXPECT_NEAR(camera->fieldOfView, 40 * ViewOptions::VerticalFromHorizontal(100) / 65, 1e-3f);
    Row("FieldOfView")->Previous();
    // Checked without another frame: the camera is already back when Previous returns.
    EXPECT_NEAR(camera->fieldOfView, 40, 1e-4f);
}

TEST_F(ViewPage, AValueBetweenTheStepsIsShownAtTheNearestAndKeptUntilChanged)
{
    // Set before the page opens, since the rows take their start from the options then in force.
    ViewOptions::Current().fieldOfView = 83;
    Open();
    EXPECT_EQ(Shown("FieldOfView"), "85\xC2\xB0");
    EXPECT_FLOAT_EQ(ViewOptions::Current().fieldOfView, 83);
    // Steps on from the entry shown, 85, and not from the 83 still in force, so the next value is
    // 90.
    Row("FieldOfView")->Next();
    EXPECT_FLOAT_EQ(ViewOptions::Current().fieldOfView, 90);
}

} // namespace

namespace {

TEST(ViewInterfaceSize, TheWeaponKeepsItsSizeWhateverSizeTheInterfaceHas)
{
    RegisterUITypes();
    RegisterGameTypes();
    Engine engine;
    UISystem* ui = engine.AddSubsystem(std::make_unique<UISystem>(engine));
    GameObject* canvas = engine.GetScene().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* gun = engine.GetScene().CreateObject("Gun", canvas);
    RectTransform* rect = gun->AddComponent<RectTransform>();
    Image* image = gun->AddComponent<Image>();
    image->sprite = std::make_shared<Sprite>();
    // The sprite needs no file, as its rectangle alone gives the size: 256 x 170 at a pixel scale
    // of 2 is 512 x 340.
    image->sprite->rect = {0, 0, 256, 170};
    gun->AddComponent<WeaponView>()->pixelScale = 2;
    for (float scale : {1.0f, 1.5f, 0.5f}) {
        SCOPED_TRACE(scale);
        // Set on this engine's UI system directly, so the shared view options stay as they were.
        ui->SetUiScale(scale);
        engine.Frame(0.02);
        // sizeDelta is in canvas units, and the canvas scale turns it into pixels. The product has
        // to stay the same: at a canvas scale of 1.5 the rectangle would have to be about 341.33 x
        // 226.67.
        const Vec2 onScreen = rect->sizeDelta * ui->CanvasScale(*canvas->GetComponent<Canvas>());
        EXPECT_NEAR(onScreen.x, 512, 0.01f) << "pixels at 1280 x 720";
        EXPECT_NEAR(onScreen.y, 340, 0.01f);
    }
}

} // namespace
