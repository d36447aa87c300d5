// The advertisement the local ad service shows: a poster over everything, with a close control,
// blocking what is below until the player closes it.

#include "UiFixtures.h"

#include "engine/platform/Ads.h"

#include <algorithm>

using namespace fs;
using namespace fs::test;

namespace {

// Drives the local ad service and the UI's overlay together, frame by frame. The fixture adds the
// service to the engine, connects it to the UI's presenter and puts a restart button underneath,
// so a click that leaks through the ad shows up in a counter. A test shows an ad, steps a frame,
// closes the overlay by click or key, and then checks what the callback reported. Before another
// ad is shown, the tests call Initialize again and step once to load it. The last test builds its
// own engine because it needs other UI options.
class AdOverlayScreen : public UiScene
{
protected:
    void SetUp() override
    {
        // The service's clock holds this plain pointer, so the engine must stay alive for as long
        // as the service reads the time.
        Engine* e = engine.get();
        ads = engine->AddSubsystem(
            std::make_unique<LocalAdsService>([e] { return e->GetTime().realtimeSinceStartup; }));
        // Without a loading time one frame after Initialize is enough, which the assertion at the
        // end of the setup relies on.
        ads->loadSeconds = 0;
        ads->SetPresenter(ui->AdPresenter());
        // The death screen under it, with its restart button.
        GameObject* canvas = MakeCanvas("Canvas", 100);
        // Centred on the 1280 x 720 screen it covers x 490 to 790 and y 210 to 510, so a click at
        // (640, 360) hits its middle.
        restart = MakeButton(canvas, "Restart", At({0, 0}, {300, 300}), &restartClicks);
        ads->Initialize();
        Step();
        ASSERT_TRUE(ads->IsInterstitialReady());
    }

    void ShowInterstitial()
    {
        ads->ShowInterstitial([this] { ++closed; });
        Step();
        ASSERT_NE(ui->AdOverlayRoot(), nullptr);
    }

    // Looked up anew on each call, since a closed overlay is removed and the next ad has another.
    // The overlay must be up, because the root is used without a check.
    GameObject* CloseControl() { return ui->AdOverlayRoot()->FindChild("Close"); }

    LocalAdsService* ads = nullptr;
    Button* restart = nullptr;
    int restartClicks = 0;
    // A count, not a flag, so that reporting the same close twice would be noticed.
    int closed = 0;
};

TEST_F(AdOverlayScreen, AnInterstitialShowsAPosterOverEverythingWithACloseControl)
{
    ShowInterstitial();
    GameObject* root = ui->AdOverlayRoot();
    EXPECT_TRUE(root->Persistent()) << "it stays up across a scene load";
    EXPECT_TRUE(ads->Showing());

    GameObject* poster = root->FindChild("Poster");
    ASSERT_NE(poster, nullptr);
    Image* image = poster->GetComponent<Image>();
    ASSERT_NE(image->sprite, nullptr);
    // rfind with start position 0 can match just at the beginning, so a result of 0 means that the
    // path starts with this prefix.
    EXPECT_EQ(image->sprite->path.rfind("art/ui/poster_", 0), 0u) << image->sprite->path;
    ASSERT_NE(image->sprite->texture, nullptr);

    GameObject* close = CloseControl();
    ASSERT_NE(close, nullptr);
    EXPECT_NE(close->GetComponent<Button>(), nullptr);
    fs::Text* label = close->FindChild("Label")->GetComponent<fs::Text>();
    EXPECT_EQ(label->text, "Close");
    auto closeRect = ui->RectOf(*close);
    ASSERT_TRUE(closeRect);
    // 640 is half the screen width. y grows downwards here, so a small value is near the top.
    EXPECT_GT(closeRect->x, 640) << "at the top right";
    EXPECT_LT(closeRect->y, 100);

    // Drawn last: the poster's texture and the close button's label are at the end of the list.
    const auto& quads = ui->DrawList();
    auto posterQuad = std::find_if(quads.begin(), quads.end(),
                                   [&](const UiQuad& q) { return q.texture == image->sprite->texture; });
    ASSERT_NE(posterQuad, quads.end());
    // Identifies the button by its rectangle: (1280 - 300) / 2 = 490 and (720 - 300) / 2 = 210.
    auto restartQuad = std::find_if(quads.begin(), quads.end(), [](const UiQuad& q) {
        return q.rect == UiRect{490, 210, 300, 300};
    });
    ASSERT_NE(restartQuad, quads.end());
    // The distance from the start is the place in drawing order, and a later quad covers an
    // earlier one.
    EXPECT_LT(restartQuad - quads.begin(), posterQuad - quads.begin())
        << "the death screen is under the poster";
    EXPECT_EQ(quads.back().kind, UiTextureKind::GlyphAtlas); // the close button's label
    EXPECT_TRUE(In().CursorVisible());
}

TEST_F(AdOverlayScreen, ItBlocksWhatIsBelowAndClosesWithItsButton)
{
    ShowInterstitial();
    Click({640, 360}); // the restart button under the poster
    EXPECT_EQ(restartClicks, 0);
    EXPECT_EQ(closed, 0);

    Click(CentreOf(*CloseControl()));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ads->Showing());
    // The callback has run by now, but the overlay's object is checked after one more frame.
    Step();
    EXPECT_EQ(ui->AdOverlayRoot(), nullptr);
    EXPECT_EQ(GetScene().Find("Advertisement"), nullptr) << "removed once closed";

    // The same click now counts, which proves that it was the overlay that stopped it before.
    Click({640, 360});
    EXPECT_EQ(restartClicks, 1);
}

TEST_F(AdOverlayScreen, EscapeOrEnterOnTheFocusedCloseButtonCloseIt)
{
    ShowInterstitial();
    Press(Key::Escape);
    EXPECT_EQ(closed, 1);

    // The ad just shown is used up, so another has to be loaded before the second half.
    ads->Initialize();
    Step();
    ShowInterstitial();
    Step();
    EXPECT_EQ(ui->Focused(), CloseControl()->GetComponent<Button>()) << "the close button takes the focus";
    Press(Key::Enter);
    // One close by Escape and one by Enter. The restart counter below shows that Enter did not
    // reach the button underneath.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(restartClicks, 0);
}

TEST_F(AdOverlayScreen, PostersTakeTurns)
{
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        ads->Initialize();
        Step();
        ShowInterstitial();
        shown.push_back(ui->AdOverlayRoot()->FindChild("Poster")->GetComponent<Image>()->sprite->path);
        Press(Key::Escape);
    }
    // Just neighbours are compared, so two posters taking turns are enough to pass.
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
}

TEST_F(AdOverlayScreen, ARewardedVideoCountsAsWatchedOnlyAfterItsTime)
{
    std::vector<bool> results;
    ads->ShowRewardedVideo([&](bool watched) { results.push_back(watched); });
    Step();
    Press(Key::Escape); // at once: not watched
    ads->Initialize();
    Step();
    ads->ShowRewardedVideo([&](bool watched) { results.push_back(watched); });
    // Six frames of one second each take the video past its five seconds.
    Step(6, 1.0); // five seconds and more
    fs::Text* caption = ui->AdOverlayRoot()->FindChild("Caption")->GetComponent<fs::Text>();
    EXPECT_NE(caption->text.find("earned"), std::string::npos) << caption->text;
    Click(CentreOf(*CloseControl()));
    // Comparing the whole list checks the order too, and that each video reported exactly once.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

TEST_F(AdOverlayScreen, ItsCaptionsComeFromTheGamesTextLookup)
{
    // The lookup gets a key and the English text. Other keys return the English in brackets, so a
    // caption that bypassed the lookup would show up without them.
    ui->SetTextLookup([](const std::string& key, const std::string& english) {
        if (key == "ads.close")
            return std::string("Schließen");
        if (key == "ads.reward_in")
            return std::string("Belohnung in {0}");
        return "[" + english + "]";
    });
    ShowInterstitial();
    EXPECT_EQ(CloseControl()->FindChild("Label")->GetComponent<fs::Text>()->text, "Schließen");
    EXPECT_EQ(ui->AdOverlayRoot()->FindChild("Caption")->GetComponent<fs::Text>()->text, "[Advertisement]");
    Click(CentreOf(*CloseControl()));
    ads->Initialize();
    Step();
    ads->ShowRewardedVideo([](bool) {});
    Step(2, 1.0);
    // Two one-second frames of the five have passed, so 3 takes the place of {0}.
    EXPECT_EQ(ui->AdOverlayRoot()->FindChild("Caption")->GetComponent<fs::Text>()->text, "Belohnung in 3");
}

TEST_F(AdOverlayScreen, AnOverlayRemovedBySomeoneElseStillReportsClosed)
{
    ShowInterstitial();
    // Removes the overlay without its close control. The service would otherwise wait for a close
    // that cannot come any more.
    GetScene().DestroyImmediate(ui->AdOverlayRoot());
    Step();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ads->Showing());
}

TEST(AdOverlayPosters, WithoutPostersTheOverlayIsStillShownAndClosable)
{
    RegisterUITypes();
    // The echo setting is global, so it is switched back on at the end of the test.
    Log::SetEcho(false);
    EngineConfig config;
    config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
    Engine engine(config);
    UISystemOptions options;
    options.posterFolder = "no/such/folder";
    UISystem* ui = engine.AddSubsystem(std::make_unique<UISystem>(engine, options));
    bool closed = false;
    // Calls the presenter directly, so no ad service takes part in this test.
    ui->AdPresenter()(false, [&](bool) { closed = true; });
    engine.Frame(kFrame);
    ASSERT_NE(ui->AdOverlayRoot(), nullptr);
    // The poster object still exists, just without a picture, so code that looks it up keeps
    // working.
    EXPECT_EQ(ui->AdOverlayRoot()->FindChild("Poster")->GetComponent<Image>()->sprite, nullptr);
    engine.GetInput().Hold(Key::Escape);
    engine.Frame(kFrame);
    EXPECT_TRUE(closed);

    // A folder outside the content folder is refused, not read.
    options.posterFolder = "../..";
    UISystem outside(engine, options);
    outside.AdPresenter()(false, [](bool) {});
    // No frame has run since the presenter was called, so the overlay must exist as soon as that
    // call returns.
    EXPECT_EQ(outside.AdOverlayRoot()->FindChild("Poster")->GetComponent<Image>()->sprite, nullptr);
    Log::SetEcho(true);
}

} // namespace
