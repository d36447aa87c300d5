/*
 * Checks the captions that put sounds into words, from the single rule up to the finished screen.
 * The first tests call the direction rule and the caption board directly, with positions and times
 * passed in. The rest run the game's own content in an engine: a sound played by an audio source
 * reaches the view overlay, which writes it out as a line of text relative to the camera. The view
 * options are shared by the whole program and decide whether the overlay exists at all, so the
 * fixture resets them before and after each test.
 */
#include "GameFixture.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/UI.h"
#include "game/settings/ViewOptions.h"
#include "game/ui/CaptionBoard.h"
#include "game/ui/CaptionDisplay.h"
#include "game/ui/FrameRateCounter.h"
#include "game/ui/ViewOverlay.h"

using namespace fs;
using namespace fs::test;

namespace {

// ---- where a sound comes from ------------------------------------------------------------------

TEST(SoundDirection, IsSeenFromThePlayersView)
{
    struct Case
    {
        const char* what;
        float yaw; // where the player looks, degrees about up (0: +z)
        Vec3 sound;
        SoundDirection where;
    };
    const Vec3 ears{0, 1.6f, 0};
    // Yaw 0 looks along +z with +x on the right, and yaw 90 looks along +x, which puts +z on the
    // left. Height decides only when it outweighs the distance across: the lift is 10.4 up and 1.4
    // across, so it is above, while the step is 1.6 down and 6 ahead, so it stays ahead.
    const Case cases[] = {
        {"ahead", 0, {0.5f, 1.6f, 8}, SoundDirection::Ahead},
        {"behind", 0, {-1, 1.6f, -8}, SoundDirection::Behind},
        {"left", 0, {-6, 1.6f, 1}, SoundDirection::Left},
        {"right", 0, {6, 1.0f, -2}, SoundDirection::Right},
        {"looking right, +z is on the left", 90, {0, 1.6f, 8}, SoundDirection::Left},
        {"looking back, +z is behind", 180, {0, 1.6f, 8}, SoundDirection::Behind},
        {"looking left, +x is behind", -90, {8, 1.6f, 0}, SoundDirection::Behind},
        {"a lift far overhead", 0, {1, 12, 1}, SoundDirection::Above},
        {"a step down is still ahead", 0, {0, 0, 6}, SoundDirection::Ahead},
        {"a pit below", 0, {0.5f, -10, 0}, SoundDirection::Below},
        {"at the ears", 0, {0.1f, 1.7f, 0}, SoundDirection::Near},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DirectionOf(ears, AngleAxis(c.yaw, kUp), c.sound), c.where);
    }
}

// ---- the lines -----------------------------------------------------------------------------------

TEST(CaptionBoard, RepeatsMergeAtMostThreeShowAndEachGoesAfterItsTime)
{
    CaptionBoard board;
    board.Add("door", SoundDirection::Left, 0);
    board.Add("brute", SoundDirection::Ahead, 0.5);
    // The second door joins the first and moves to the end, which leaves the brute as the oldest
    // line although it was heard after the first door.
    board.Add("door", SoundDirection::Right, 1);
    ASSERT_EQ(board.Lines().size(), 2u) << "the door heard again is one line";
    EXPECT_EQ(board.Lines()[1].key, "door") << "and the newest";
    EXPECT_EQ(board.Lines()[1].count, 2);
    EXPECT_EQ(board.Lines()[1].where, SoundDirection::Right) << "where it was heard last";

    board.Add("lift", SoundDirection::Above, 1.5);
    // A fourth key on a full board: brute, door, lift becomes door, lift, rocket.
    board.Add("rocket", SoundDirection::Behind, 2);
    ASSERT_EQ(board.Lines().size(), 3u);
    EXPECT_EQ(board.Lines()[0].key, "door") << "the oldest, the brute, made room";

    // A line goes at exactly kSeconds after it was last heard. The door was last heard at 1 and is
    // due now; the lift, heard at 1.5, has half a second left.
    board.Expire(1 + CaptionBoard::kSeconds);
    ASSERT_EQ(board.Lines().size(), 2u) << "the door's time is over";
    EXPECT_EQ(board.Lines()[0].key, "lift");
    board.Expire(2 + CaptionBoard::kSeconds);
    EXPECT_TRUE(board.Lines().empty());
}

// ---- on screen -----------------------------------------------------------------------------------

// The game's own content: the overlay template, the caption list and the translation table.
class Captions : public ::testing::Test
{
protected:
    Captions()
    {
        // The options outlive a test, so one that switched the captions on would otherwise leave
        // them on for the next.
        ViewOptions::Current() = ViewOptions{};
        RegisterAudioTypes();
        RegisterUITypes();
        RegisterGameTypes();
        EngineConfig config;
        config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
        engine = std::make_unique<Engine>(config);
        audio = engine->AddSubsystem(std::make_unique<AudioService>(*engine, false));
        overlay = engine->AddSubsystem(std::make_unique<ViewOverlayService>(*engine));
        // Directions are told from this camera, which looks along +z from ear height until a test
        // turns it.
        camera = engine->GetScene().CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->SetPosition({0, 1.6f, 0});
    }
    ~Captions() override
    {
        engine.reset();
        ViewOptions::Current() = ViewOptions{};
        Log::SetEcho(true);
    }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            engine->Frame(0.02);
    }
    // The reach becomes the source's greatest distance, beyond which its sounds get no caption.
    AudioSource* SoundAt(Vec3 where, float reach = 40)
    {
        GameObject* o = engine->GetScene().CreateObject("Sound");
        o->SetPosition(where);
        AudioSource* s = o->AddComponent<AudioSource>();
        s->maxDistance = reach;
        return s;
    }
    std::shared_ptr<AudioClip> Clip(const std::string& path)
    {
        return engine->Assets().Load<AudioClip>(path);
    }
    /// The caption lines as shown, top to bottom (empty ones left out).
    std::vector<std::string> Shown()
    {
        std::vector<std::string> shown;
        GameObject* root = overlay->Root();
        // The overlay has no root while nothing is asked of it, and that counts as no lines shown.
        CaptionDisplay* display =
            root ? root->FindChild("Captions")->GetComponent<CaptionDisplay>() : nullptr;
        if (!display)
            return shown;
        for (const Ref<Text>& line : display->lines)
            if (line && !line->text.empty())
                shown.push_back(line->text);
        return shown;
    }

    std::unique_ptr<Engine> engine;
    AudioService* audio = nullptr;
    ViewOverlayService* overlay = nullptr;
    GameObject* camera = nullptr;
};

TEST_F(Captions, ASoundToTheLeftAndOneBehindAreCaptionedWithTheirDirections)
{
    // The option is read as frames run, so the overlay needs a step before it is up to caption
    // anything.
    ViewOptions::Current().captions = true;
    Step(2);
    ASSERT_NE(overlay->Root(), nullptr);

    SoundAt({-6, 1.6f, 0.5f})->PlayOneShot(Clip("sound/door_open.wav"));
    Step();
    EXPECT_EQ(Shown(), std::vector<std::string>{"A door opens to your left"});

    AudioSource* rocket = SoundAt({0.5f, 1.6f, -9});
    rocket->clip = Clip("sound/rocket_fly.wav");
    rocket->Play();
    Step();
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"A door opens to your left", "A rocket whistles behind you"}))
        << "the newest lowest";

    // Turned to face the door, the next door sound is ahead, and merges with the first.
    camera->SetRotation(AngleAxis(-90, kUp));
    // The camera now looks along -x, so the door's place at x -6 lies straight ahead.
    SoundAt({-6, 1.6f, 0.5f})->PlayOneShot(Clip("sound/door_open.wav"));
    Step();
    // The rocket's line keeps the direction it was heard from, though after the turn the rocket is
    // really on the left. The door's line has moved below it as the newer one.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A rocket whistles behind you", "A door opens ahead (x2)"}));

    // Frames last 0.02 s, so this is 50 for each second a line stays, and two more to be past the
    // end whatever the rounding.
    Step(static_cast<int>(CaptionBoard::kSeconds / 0.02) + 2);
    EXPECT_TRUE(Shown().empty()) << "a few seconds each";
}

TEST_F(Captions, OnlyListedSoundsWithinHearingGetALineAndNoneWhileTheOptionIsOff)
{
    Step();
    SoundAt({-6, 1.6f, 0})->PlayOneShot(Clip("sound/door_open.wav"));
    Step();
    EXPECT_EQ(overlay->Root(), nullptr) << "off by default: nothing is put up";

    ViewOptions::Current().captions = true;
    Step();
    SoundAt({3, 1.6f, 0})->PlayOneShot(Clip("sound/footstep_0.wav"));
    // At 50 away with a reach of 40 the brute is out of hearing; the same sound at 30 further down
    // gets its line.
    SoundAt({0, 1.6f, 50}, 40)->PlayOneShot(Clip("sound/brute_alert.wav"));
    Step();
    EXPECT_TRUE(Shown().empty()) << "footsteps are not listed; the brute is out of hearing";

    SoundAt({0, 1.6f, 30}, 40)->PlayOneShot(Clip("sound/brute_alert.wav"));
    Step();
    EXPECT_EQ(Shown(), std::vector<std::string>{"A brute growls ahead"});

    ViewOptions::Current().captions = false;
    Step(2);
    EXPECT_EQ(overlay->Root(), nullptr) << "taken down with the option";
    // Played again within reach, so only the option can be what keeps it from showing.
    SoundAt({0, 1.6f, 30}, 40)->PlayOneShot(Clip("sound/brute_alert.wav"));
    Step();
    EXPECT_TRUE(Shown().empty());
}

TEST_F(Captions, TheFrameRateCounterShowsInItsCornerWhileAskedFor)
{
    ViewOptions::Current().showFrameRate = true;
    // 0.8 s of frames, for the counter to have a rate to show: 1 / 0.02 is 50.
    Step(40);
    ASSERT_NE(overlay->Root(), nullptr);
    GameObject* counter = overlay->Root()->FindChild("FrameRate");
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->ActiveSelf());
    EXPECT_FALSE(overlay->Root()->FindChild("Captions")->ActiveSelf()) << "captions stay off";
    EXPECT_EQ(counter->GetComponent<Text>()->text, "50 FPS") << "frames of 0.02 s";
}

} // namespace
