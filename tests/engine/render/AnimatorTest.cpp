// Sprite animation as the game uses it: states played by name, frames at their rate, looping,
// holding or going on, parameters and transitions, all in scaled game time. These run through
// a render service without a renderer (as headless runs do), so they need no graphics context.

#include "RenderSceneFixture.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderService.h"
#include "engine/ui/UI.h"

namespace fs::render::test {
namespace {

// A sixteenth of a second: exact in binary, so frame boundaries fall where the sums say.
constexpr double kStep = 1.0 / 16.0;

// Each rate divides 16, so a picture lasts a whole number of kStep steps: 4 in Idle, 2 in Shot, 1
// in Dead and 8 in AimIdle. Shot names a next state and Dead does not, which gives the tests both
// ways a state without a loop can end.
const char* kPistol = R"({
    "states": [
        {"name": "Idle", "frames": ["art/f0.png", "art/f1.png"], "fps": 4, "loop": true},
        {"name": "Shot", "frames": ["art/f2.png", "art/f3.png", "art/f4.png"], "fps": 8, "loop": false,
         "next": "Idle"},
        {"name": "Dead", "frames": ["art/f5.png", "art/f4.png"], "fps": 16, "loop": false},
        {"name": "AimIdle", "frames": ["art/f3.png"], "fps": 2, "loop": true}
    ],
    "defaultState": "Idle",
    "parameters": [{"name": "aim", "value": false}],
    "transitions": [
        {"from": "Idle", "to": "AimIdle", "parameter": "aim", "value": true},
        {"from": "AimIdle", "to": "Idle", "parameter": "aim", "value": false}
    ]
})";

// Every test gets its own content folder and engine, so controllers, parameters and time scale do
// not carry over. Tests call MakeAnimated, move time on with Step and read the picture through
// Shown.
class Animation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs before every test, so registering the same types again in one process has to
        // be harmless.
        RegisterRenderTypes();
        RegisterUITypes();
        // The running test's name goes into the folder name, which keeps the tests' files apart.
        content = std::make_unique<TempFolder>(
            std::string("anim-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (int i = 0; i < 6; ++i)
            content->Picture("art/f" + std::to_string(i) + ".png", 2, 2, [i](int, int) {
                // Red tells the pictures apart, from 0 for f0 to 200 for f5, which still fits in a
                // byte.
                return std::array<std::uint8_t, 4>{std::uint8_t(i * 40), 0, 0, 255};
            });
        content->Write("anim/pistol.json", kPistol);
        EngineConfig config;
        config.contentDir = content->Path();
        engine = std::make_unique<Engine>(config);
        engine->AddSubsystem(std::make_unique<RenderService>(*engine));
    }
    void TearDown() override
    {
        // The engine goes first, while the folder it reads its content from still exists.
        engine.reset();
        content.reset();
    }

    // Without a sprite renderer sr stays null and Shown answers "none". A controller that fails to
    // load is reported with its first error, but the animator is still returned and the test goes
    // on.
    Animator* MakeAnimated(bool withSpriteRenderer = true)
    {
        GameObject* o = engine->GetScene().CreateObject("Pistol");
        if (withSpriteRenderer)
            sr = o->AddComponent<SpriteRenderer>();
        auto* a = o->AddComponent<Animator>();
        LoadErrors errors;
        a->controller = engine->Assets().Load<AnimatorController>("anim/pistol.json", &errors);
        EXPECT_TRUE(a->controller) << (errors.empty() ? "" : errors.front().ToString());
        return a;
    }

    // Runs whole engine frames of the given length in real time. Four default steps make 0.25 s,
    // before the time scale is applied.
    void Step(int frames = 1, double seconds = kStep)
    {
        for (int i = 0; i < frames; ++i)
            engine->Frame(seconds);
    }

    // Pictures are compared by asset path, so no pixels are needed.
    std::string Shown() const { return sr && sr->sprite ? sr->sprite->path : "none"; }

    std::unique_ptr<TempFolder> content;
    std::unique_ptr<Engine> engine;
    // Not owned here. It is set by MakeAnimated, or by a test that adds the renderer later.
    SpriteRenderer* sr = nullptr;
};

TEST_F(Animation, ControllerReadsThroughTheFieldTables)
{
    MakeAnimated();
    auto c = engine->Assets().Load<AnimatorController>("anim/pistol.json");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->states.size(), 4u);
    EXPECT_EQ(c->states[1].name, "Shot");
    EXPECT_FALSE(c->states[1].loop);
    EXPECT_EQ(c->states[1].next, "Idle");
    ASSERT_EQ(c->states[1].frames.size(), 3u);
    EXPECT_EQ(c->states[1].frames[2]->path, "art/f4.png");
    EXPECT_EQ(c->defaultState, "Idle");
    EXPECT_EQ(c->transitions.size(), 2u);
    EXPECT_TRUE(c->Problems().empty());
}

TEST_F(Animation, DefaultStateLoopsThroughItsFramesAtItsRate)
{
    Animator* a = MakeAnimated();
    EXPECT_EQ(a->CurrentStateName(), "Idle");
    // Idle: two frames at 4 a second, a quarter of a second each (four steps).
    const std::pair<int, const char*> shown[] = {{1, "art/f0.png"}, {3, "art/f0.png"}, {4, "art/f1.png"},
                                                 {7, "art/f1.png"}, {8, "art/f0.png"}, {12, "art/f1.png"}};
    // The table holds totals since the start, and done turns them into the steps still to run: 1,
    // 2, 1, 3, 1 and 4. Totals 3 and 4 lie on either side of the first picture change, 7 and 8 on
    // either side of the loop's end.
    int done = 0;
    for (auto [steps, picture] : shown) {
        Step(steps - done);
        done = steps;
        SCOPED_TRACE(testing::Message() << "after " << steps << " steps");
        EXPECT_EQ(Shown(), picture);
    }
    // By now 12 steps, 0.75 s, have passed in a state 0.5 s long, so a time that only grew would
    // fail here.
    EXPECT_LT(a->CurrentStateTime(), a->CurrentStateLength()) << "time wraps within the loop";
}

TEST_F(Animation, NonLoopingStateGoesToItsNextStateOrHoldsItsLastFrame)
{
    Animator* a = MakeAnimated();
    Step();
    a->Play("Shot"); // three frames at 8 a second: 0.375 s, then Idle
    EXPECT_EQ(Shown(), "art/f2.png") << "the first frame shows at once";
    // Two steps are 0.125 s, exactly where the second picture begins.
    Step(2);
    EXPECT_EQ(Shown(), "art/f3.png");
    // Five steps in all, 0.3125 s: inside the third picture, which starts at 0.25 s, and still
    // short of the end at 0.375 s.
    Step(3);
    EXPECT_EQ(a->CurrentStateName(), "Shot");
    EXPECT_EQ(Shown(), "art/f4.png");
    // The sixth step reaches 0.375 s exactly, and that frame must already show the first picture
    // of Idle.
    Step();
    EXPECT_EQ(a->CurrentStateName(), "Idle");
    EXPECT_EQ(Shown(), "art/f0.png");

    a->Play("Dead"); // no next: the last frame stays
    // Dead lasts 0.125 s and this runs 2.5 s, so the time has to stop at the state's length and
    // not run past it.
    Step(40);
    EXPECT_EQ(a->CurrentStateName(), "Dead");
    EXPECT_EQ(Shown(), "art/f4.png");
    EXPECT_FLOAT_EQ(a->CurrentStateTime(), a->CurrentStateLength());
}

TEST_F(Animation, CurrentStateLengthIsFramesOverFps)
{
    Animator* a = MakeAnimated();
    const std::pair<const char*, float> lengths[] = {
        {"Idle", 0.5f}, {"Shot", 0.375f}, {"Dead", 0.125f}, {"AimIdle", 0.5f}};
    for (auto [state, seconds] : lengths) {
        SCOPED_TRACE(state);
        // No frame is run in this loop, so the name and length must be right as soon as Play
        // returns. The lengths are 2/4, 3/8, 2/16 and 1/2.
        a->Play(state);
        EXPECT_EQ(a->CurrentStateName(), state);
        EXPECT_FLOAT_EQ(a->CurrentStateLength(), seconds);
    }
}

TEST_F(Animation, AskingForThePlayingStateLeavesItRunningUnlessRestarted)
{
    Animator* a = MakeAnimated();
    Step();
    a->Play("Shot");
    // Three steps are 0.1875 s, in the middle of Shot's second picture (0.125 to 0.25 s), so a
    // restart would show in both the picture and the time.
    Step(3);
    EXPECT_EQ(Shown(), "art/f3.png");
    // As billboards do every frame: the same state again changes nothing.
    for (int i = 0; i < 3; ++i) {
        a->Play("Shot");
        EXPECT_EQ(Shown(), "art/f3.png");
        EXPECT_FLOAT_EQ(a->CurrentStateTime(), 3 * float(kStep));
    }
    // The second argument forces the restart: the first picture and time zero are there before
    // another frame runs.
    a->Play("Shot", true);
    EXPECT_EQ(Shown(), "art/f2.png");
    EXPECT_FLOAT_EQ(a->CurrentStateTime(), 0);
    Step();
    EXPECT_FLOAT_EQ(a->CurrentStateTime(), float(kStep));
}

TEST_F(Animation, TransitionsFollowTheBooleanParameters)
{
    Animator* a = MakeAnimated();
    Step();
    EXPECT_FALSE(a->GetBool("aim"));
    // The value can be read back at once, while the new state is checked only after the next
    // frame.
    a->SetBool("aim", true);
    EXPECT_TRUE(a->GetBool("aim"));
    Step();
    EXPECT_EQ(a->CurrentStateName(), "AimIdle");
    EXPECT_EQ(Shown(), "art/f3.png");
    // The way back to Idle asks for aim to be false, so AimIdle keeps playing until the parameter
    // changes.
    Step(5);
    EXPECT_EQ(a->CurrentStateName(), "AimIdle") << "stays while the parameter holds";
    a->SetBool("aim", false);
    Step();
    EXPECT_EQ(a->CurrentStateName(), "Idle");

    // Transitions are checked only while in their "from" state.
    a->Play("Dead");
    // aim is true again, but the transition that asks for it starts from Idle, so Dead is left
    // alone.
    a->SetBool("aim", true);
    Step(3);
    EXPECT_EQ(a->CurrentStateName(), "Dead");
}

TEST_F(Animation, UnknownStatesAndParametersAreIgnoredWithOneWarningEach)
{
    std::vector<std::string> warnings;
    // The listener writes to the local vector by reference and Log is global, so it is removed
    // below before the vector goes out of scope.
    Log::SetListener([&](Log::Level level, std::string_view line) {
        if (level == Log::Level::Warning)
            warnings.emplace_back(line);
    });
    Animator* a = MakeAnimated();
    Step();
    // Three rounds make nine calls with unknown names but may give only two warnings, one for each
    // name. SetBool and GetBool share the one for "crouch".
    for (int i = 0; i < 3; ++i) {
        a->Play("Reload");
        a->SetBool("crouch", true);
        EXPECT_FALSE(a->GetBool("crouch"));
    }
    Log::SetListener({});
    EXPECT_EQ(a->CurrentStateName(), "Idle");
    ASSERT_EQ(warnings.size(), 2u);
    // The order is fixed because the first round calls Play before SetBool.
    EXPECT_NE(warnings[0].find("no state named \"Reload\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("no parameter named \"crouch\""), std::string::npos) << warnings[1];
}

TEST_F(Animation, AnimationsAdvanceInScaledGameTime)
{
    MakeAnimated();
    // This full-speed step already puts 0.0625 s on the clock. The next four at half speed bring
    // it to 0.1875 s, short of the change at 0.25 s, and four more to 0.3125 s, past it.
    Step();
    engine->GetTime().timeScale = 0.5f;
    Step(4); // a quarter of a second of real time, an eighth of game time
    EXPECT_EQ(Shown(), "art/f0.png");
    Step(4);
    EXPECT_EQ(Shown(), "art/f1.png");
    engine->GetTime().timeScale = 0.0000001f; // paused
    // Four seconds of real time add only 0.0000004 s of game time, so the picture cannot change.
    Step(64);
    EXPECT_EQ(Shown(), "art/f1.png");
}

TEST_F(Animation, DrivesAUiImageOnItsObject)
{
    // With no sprite renderer on the object, the image is the only place for the pictures to go.
    Animator* a = MakeAnimated(false);
    auto* image = a->Object().AddComponent<fs::Image>();
    Step();
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->path, "art/f0.png");
    // The new picture must reach the image inside Play, as no frame follows.
    a->Play("Shot");
    EXPECT_EQ(image->sprite->path, "art/f2.png");
}

TEST_F(Animation, FramesGoToTheRendererAndImageTheObjectHasAtThatMoment)
{
    // Between frames the object gains and loses the parts the frames are shown on.
    Animator* a = MakeAnimated(false);
    GameObject& o = a->Object();
    Step();
    auto* image = o.AddComponent<fs::Image>();
    // The animator has already run a frame without an image, so a list of targets gathered once at
    // the start would miss this one.
    a->Play("Shot");
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->path, "art/f2.png") << "an image added after the first frame";
    sr = o.AddComponent<SpriteRenderer>();
    Step(2); // Shot's second frame
    EXPECT_EQ(Shown(), "art/f3.png") << "a renderer added later";
    EXPECT_EQ(image->sprite->path, "art/f3.png");
    // The removed image stays on the object until the end of the next frame, so the new one is
    // added only after that Step.
    engine->GetScene().Destroy(image);
    Step(); // the image goes at the end of this frame
    fs::Image* second = o.AddComponent<fs::Image>();
    // Shot has now run 2 + 1 + 1 steps, 0.25 s, where its third picture begins.
    Step(); // Shot's last frame
    EXPECT_EQ(Shown(), "art/f4.png");
    ASSERT_TRUE(second->sprite) << "a new image in place of a removed one";
    EXPECT_EQ(second->sprite->path, "art/f4.png");
}

TEST_F(Animation, ReEnabledAnimatorStartsOverFromTheDefaultState)
{
    Animator* a = MakeAnimated();
    Step();
    // Both the parameter and the state are moved off their defaults, so that the reset of each can
    // be seen.
    a->SetBool("aim", true);
    a->Play("Dead");
    a->Object().SetActive(false);
    Step();
    // No frame runs between this and the checks, so the animator must be back at its defaults as
    // soon as it is asked.
    a->Object().SetActive(true);
    EXPECT_EQ(a->CurrentStateName(), "Idle");
    EXPECT_FALSE(a->GetBool("aim"));
}

TEST_F(Animation, BrokenControllersAreReportedWhenTheLevelLoads)
{
    // A controller's text and a part of the message that loading it must give.
    struct Case
    {
        const char* controller;
        const char* words;
    };
    const Case cases[] = {
        {R"({"states": [{"name": "Idle", "frames": ["art/f0.png"], "next": "Idel", "loop": false}]})",
         "there is no next state \"Idel\""},
        {R"({"states": [{"name": "Idle", "frames": ["art/f0.png"], "fps": 0}]})",
         "fps must be larger than 0"},
        {R"({"states": [{"name": "Idle", "frames": []}]})", "state \"Idle\" has no frames"},
        {R"({"states": [{"name": "A", "frames": ["art/f0.png"]}, {"name": "A", "frames": ["art/f1.png"]}]})",
         "two states are named \"A\""},
        {R"({"states": [{"name": "A", "frames": ["art/f0.png"]}], "defaultState": "B"})",
         "there is no default state \"B\""},
        {R"({"states": [{"name": "A", "frames": ["art/f0.png"]}],
             "transitions": [{"from": "A", "to": "C", "parameter": "aim"}]})",
         "there is no state \"C\" to go to"},
        {R"({"states": [{"name": "A", "frames": ["art/f0.png"], "fps": "fast"}]})", "expected a number"},
        {R"({"states": [{"name": "A", "frames": ["art/missing.png"]}]})", "missing asset"},
        {R"({"states": []})", "there are no states"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].controller);
        // Each case has a controller path of its own, so none asks the engine's assets for a path
        // used by an earlier case. The scene files are simply overwritten.
        std::string file = "anim/broken" + std::to_string(i) + ".json";
        content->Write(file, cases[i].controller);
        content->Write("scenes/s.json", R"({"objects": [{"name": "Thing", "components": [
            {"type": "SpriteRenderer"}, {"type": "Animator", "controller": ")" +
                                            file + R"("}]}]})");
        content->Write("scenes.json", R"({"scenes": [{"name": "S", "file": "scenes/s.json"}]})");
        LoadErrors errors;
        // The scene list itself is sound and must load. The fault has to come up while the scene
        // that uses the controller is loading.
        ASSERT_TRUE(engine->LoadSceneList("scenes.json", &errors));
        EXPECT_FALSE(engine->LoadSceneNow(0, &errors));
        std::string all;
        for (const LoadError& e : errors)
            all += e.ToString() + "\n";
        // All messages are joined before the search, so a case may raise others beside the one it
        // looks for.
        EXPECT_NE(all.find(cases[i].words), std::string::npos) << all;
    }
}

} // namespace
} // namespace fs::render::test
