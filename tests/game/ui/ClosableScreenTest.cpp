#include "GameFixture.h"

#include "game/ui/ClosableScreen.h"

using namespace fs;
using namespace fs::test;

namespace {

// The settings screen inside the pause screen.
class SettingsOverPause : public GameFixture
{
protected:
    SettingsOverPause()
    {
        pause = Make("PauseScreen");
        settings = Make("Settings", pause);
        Add<ClosableScreen>(settings);
        Create();
    }
    void PressEscape()
    {
        In().Hold(Key::Escape);
        Step();
        In().Release(Key::Escape);
        Step();
    }
    GameObject* pause = nullptr;
    GameObject* settings = nullptr;
};

TEST_F(SettingsOverPause, EscapeClosesIt)
{
    Step();
    ASSERT_TRUE(settings->ActiveInHierarchy());
    PressEscape();
    EXPECT_FALSE(settings->ActiveSelf());
    EXPECT_TRUE(pause->ActiveSelf()) << "the screen below stays";
}

TEST_F(SettingsOverPause, ItIsClosedWhenThePauseScreenComesBack)
{
    Step();
    pause->SetActive(false); // the game resumes
    Step();
    pause->SetActive(true); // and pauses again
    Step();
    EXPECT_TRUE(pause->ActiveInHierarchy());
    EXPECT_FALSE(settings->ActiveSelf());
    settings->SetActive(true); // the settings button opens it again
    Step();
    EXPECT_TRUE(settings->ActiveInHierarchy());
}

// A page of the settings (Controls) placed inside the settings screen, opened by its button.
class PageOfSettings : public SettingsOverPause
{
protected:
    PageOfSettings()
    {
        page = Make("Controls", settings);
        Add<ClosableScreen>(page);
        Create();
    }
    GameObject* page = nullptr;
};

TEST_F(PageOfSettings, OneEscapeClosesThePageAndTheNextTheSettings)
{
    Step();
    ASSERT_TRUE(page->ActiveInHierarchy());
    PressEscape();
    EXPECT_FALSE(page->ActiveSelf());
    EXPECT_TRUE(settings->ActiveSelf()) << "the settings screen stays for the next Escape";
    PressEscape();
    EXPECT_FALSE(settings->ActiveSelf());
    EXPECT_TRUE(pause->ActiveSelf());
}

} // namespace
