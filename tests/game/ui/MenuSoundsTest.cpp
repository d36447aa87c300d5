// A menu's clicks, heard through the audio service's listener (no device needed): a tick each time
// the player moves the focus to another of its controls, a click on each press, and silence for
// the focus a screen takes as it opens and for controls of other screens.

#include "tests/engine/ui/UiFixtures.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "game/GameTypes.h"
#include "game/ui/MenuSounds.h"

#include <memory>
#include <string>
#include <vector>

using namespace fs;
using namespace fs::test;

namespace {

std::shared_ptr<AudioClip> Clip(const std::string& name)
{
    auto clip = std::make_shared<AudioClip>();
    clip->path = name;
    return clip;
}

/// A menu of three buttons in a column with the sounds on its canvas, and beside it another
/// canvas with a button of its own and no sounds.
class MenuSoundsScene : public UiScene
{
protected:
    void SetUp() override
    {
        RegisterAudioTypes();
        RegisterGameTypes();
        AudioService* audio = engine->AddSubsystem(std::make_unique<AudioService>(*engine, false));
        audio->SetSoundListener(
            [this](const AudioSource&, const AudioClip& clip) { heard.push_back(clip.path); });
        menu = MakeCanvas("Menu");
        menu->SetActive(false);
        menu->AddComponent<AudioSource>();
        auto* sounds = menu->AddComponent<MenuSounds>();
        sounds->focusSound = Clip("tick");
        sounds->pressSound = Clip("click");
        play = MakeButton(menu, "Play", At({0, 100}, {240, 50}), &clicks);
        settings = MakeButton(menu, "Settings", At({0, 30}, {240, 50}), &clicks);
        quit = MakeButton(menu, "Quit", At({0, -40}, {240, 50}), &clicks);
        menu->SetActive(true);
        Step(2);
    }

    int Count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& h : heard)
            n += h == name;
        return n;
    }

    GameObject* menu = nullptr;
    Button* play = nullptr;
    Button* settings = nullptr;
    Button* quit = nullptr;
    int clicks = 0;
    std::vector<std::string> heard;
};

TEST_F(MenuSoundsScene, OpeningIsSilentEachMoveTicksEachPressClicks)
{
    ASSERT_EQ(ui->Focused(), play);
    EXPECT_TRUE(heard.empty()) << "the focus the menu takes as it opens";

    Press(Key::Down);
    EXPECT_EQ(ui->Focused(), settings);
    EXPECT_EQ(heard, std::vector<std::string>{"tick"});
    Press(Key::Down);
    EXPECT_EQ(ui->Focused(), quit);
    EXPECT_EQ(Count("tick"), 2);
    Step(20);
    EXPECT_EQ(Count("tick"), 2) << "resting on a control is silent";

    Press(Key::Enter);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Count("click"), 1);
    EXPECT_EQ(Count("tick"), 2) << "a press is no move";
    Press(Key::Space);
    EXPECT_EQ(Count("click"), 2);
}

// As the pause screen opens on the game's canvas: the focus jumps to the new screen's first button
// without a sound, and moving on from there ticks again.
TEST_F(MenuSoundsScene, AScreenOpeningOnTheCanvasTakesTheFocusSilently)
{
    GameObject* screen = MakeRect(menu, "Confirm", At({300, 0}, {300, 300}));
    Button* yes = MakeButton(screen, "Yes", At({0, 40}, {200, 50}));
    MakeButton(screen, "No", At({0, -40}, {200, 50}));
    screen->SetActive(false);
    Step(2);
    Press(Key::Down);
    heard.clear();
    screen->SetActive(true);
    Step(3);
    EXPECT_EQ(ui->Focused(), yes);
    EXPECT_TRUE(heard.empty());
    Press(Key::Down);
    EXPECT_NE(ui->Focused(), yes);
    EXPECT_EQ(heard, std::vector<std::string>{"tick"});
}

TEST_F(MenuSoundsScene, TheMouseTicksAsItMovesTheFocusAndClicksOnAPress)
{
    In().SetMousePosition(CentreOf(quit->Object()));
    Step(2);
    EXPECT_EQ(ui->Focused(), quit);
    EXPECT_EQ(heard, std::vector<std::string>{"tick"});
    Click(CentreOf(quit->Object()));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"tick", "click"}));
}

TEST_F(MenuSoundsScene, ControlsOfAnotherScreenAreNotItsOwn)
{
    GameObject* other = MakeCanvas("Other", 1);
    Button* elsewhere = MakeButton(other, "Elsewhere", At({400, 100}, {200, 50}));
    Step(2);
    heard.clear();
    Click(CentreOf(elsewhere->Object()));
    EXPECT_EQ(ui->Focused(), elsewhere);
    EXPECT_TRUE(heard.empty()) << "the other canvas has no sounds of its own";
    // Back to the menu by the mouse: that is a move onto one of its controls.
    In().SetMousePosition(CentreOf(play->Object()));
    Step(2);
    EXPECT_EQ(ui->Focused(), play);
    EXPECT_EQ(heard, std::vector<std::string>{"tick"});
}

} // namespace
