// A screen opening over another hides it while it is up and brings it back when it goes.

#include "GameFixture.h"

#include "game/ui/CoverScreens.h"

using namespace fs;
using namespace fs::test;

namespace {

// The cover sits on the screen that opens and acts as that screen is switched on and off. It has
// to remember which of its listed screens it hid itself, since the end screen was hidden already
// and must not appear when the pause is over.
TEST_F(GameFixture, ThePauseScreenHidesTheDeathScreenWhileItIsUpAndBringsItBack)
{
    GameObject* canvas = Make("Canvas");
    GameObject* death = Make("DeathScreen", canvas);
    GameObject* pause = Make("PauseScreen", canvas);
    GameObject* end = Make("EndScreen", canvas);
    auto* cover = Add<CoverScreens>(pause);
    cover->covers = {Ref<GameObject>(death), Ref<GameObject>(end)};
    pause->SetActive(false);
    Create();
    pause->SetActive(false);
    end->SetActive(false); // hidden before the pause: it stays hidden after
    Step();

    pause->SetActive(true);
    Step();
    EXPECT_FALSE(death->ActiveSelf()) << "no titles printed over each other";
    pause->SetActive(false);
    Step();
    EXPECT_TRUE(death->ActiveSelf());
    EXPECT_FALSE(end->ActiveSelf()) << "only what it hid comes back";

    // Paused while alive: nothing to hide, nothing brought back.
    death->SetActive(false);
    // The death screen was hidden and brought back in the first round. If the cover still
    // remembered it from then, closing the pause would wrongly show it now.
    pause->SetActive(true);
    pause->SetActive(false);
    EXPECT_FALSE(death->ActiveSelf());
}

TEST_F(GameFixture, ASettingsScreenAmongTheMenusButtonsHidesTheOthersAndBringsThemBack)
{
    GameObject* menu = Make("Canvas");
    GameObject* play = Make("Play", menu);
    GameObject* hidden = Make("Hidden", menu);
    GameObject* settings = Make("Settings", menu);
    GameObject* panel = Make("Panel", settings);
    GameObject* quit = Make("Quit", menu);
    auto* cover = Add<CoverScreens>(panel);
    // Here the screens to hide are not listed but found: the other children of the menu beside
    // Settings. Settings itself has to stay active, because the panel is its child and would
    // vanish with it.
    cover->coverSiblingsOf = Ref<GameObject>(settings);
    Create();
    panel->SetActive(false);
    hidden->SetActive(false);
    Step();

    panel->SetActive(true);
    // Checked with no frame in between: the buttons go at once, not a frame later.
    EXPECT_FALSE(play->ActiveSelf());
    EXPECT_FALSE(quit->ActiveSelf());
    EXPECT_TRUE(settings->ActiveSelf()) << "not the one holding the screen";
    panel->SetActive(false);
    EXPECT_TRUE(play->ActiveSelf());
    EXPECT_TRUE(quit->ActiveSelf());
    EXPECT_FALSE(hidden->ActiveSelf()) << "only what it hid comes back";
}

} // namespace
