// Keyboard and gamepad focus: arrows move between Selectables by position, Enter and Space press,
// sliders step, held arrows repeat in real time, and the game keeps its arrows when no menu is up.

#include "UiFixtures.h"

using namespace fs;
using namespace fs::test;

namespace {

/// A menu like the pause screen: three buttons in a column, and under them a left/right option
/// selector (two arrow buttons around a label) and a volume slider.
class Focus : public UiScene
{
protected:
    void SetUp() override
    {
        canvas = MakeCanvas();
        screen = MakeRect(canvas, "PauseScreen", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        resume = MakeButton(screen, "Resume", At({0, 150}, {240, 50}), &clicks["Resume"]);
        restart = MakeButton(screen, "Restart", At({0, 80}, {240, 50}), &clicks["Restart"]);
        quit = MakeButton(screen, "Quit", At({0, 10}, {240, 50}), &clicks["Quit"]);
        previous = MakeButton(screen, "Previous", At({-150, -70}, {50, 50}), &clicks["Previous"]);
        GameObject* label = MakeRect(screen, "Label", At({0, -70}, {200, 50}));
        label->AddComponent<Image>(); // a picture, not a Selectable: skipped by the focus
        next = MakeButton(screen, "Next", At({150, -70}, {50, 50}), &clicks["Next"]);
        GameObject* s = MakeRect(screen, "Volume", At({0, -150}, {300, 20}));
        s->AddComponent<Image>();
        volume = s->AddComponent<Slider>();
        volume->onValueChanged.AddListener(
            [this](const MessageArg& a) { values.push_back(std::get<float>(a)); });
        Step();
    }

    GameObject* canvas = nullptr;
    GameObject* screen = nullptr;
    Button* resume = nullptr;
    Button* restart = nullptr;
    Button* quit = nullptr;
    Button* previous = nullptr;
    Button* next = nullptr;
    Slider* volume = nullptr;
    std::map<std::string, int> clicks;
    std::vector<float> values;
};

TEST_F(Focus, AMenuThatOpensFocusesItsTopLeftSelectableAtOnce)
{
    EXPECT_EQ(ui->Focused(), resume);
    EXPECT_EQ(resume->state, SelectionState::Highlighted);

    // The top row's leftmost when the top row has several; the focused one going hands the
    // focus to the first on screen.
    resume->Object().SetActive(false);
    restart->Object().SetActive(false);
    quit->Object().SetActive(false);
    Step();
    EXPECT_EQ(ui->Focused(), previous);
}

TEST_F(Focus, AScreenOpeningOverAnotherTakesTheFocusToItsFirstButton)
{
    ui->SetFocus(quit);
    Step();
    // The pause screen over the death screen: the new screen's first button, not the old focus.
    GameObject* pause = MakeRect(canvas, "Over", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    Button* back = MakeButton(pause, "Back", At({0, -250}, {240, 50}), &clicks["Back"]);
    MakeButton(pause, "Leave", At({0, -310}, {240, 50}), &clicks["Leave"]);
    Step();
    EXPECT_EQ(ui->Focused(), back);
    Press(Key::Enter);
    EXPECT_EQ(clicks["Back"], 1) << "Enter acts at once on the screen that opened";
}

TEST_F(Focus, AButtonGivenTheFocusBeforeItsScreenShowsKeepsItWhenTheScreenComesBack)
{
    // A page over the menu closes: the menu comes back with the focus on the button that opened
    // the page, not on its first button.
    screen->SetActive(false);
    Step();
    ui->SetFocus(quit);
    screen->SetActive(true);
    Step();
    EXPECT_EQ(ui->Focused(), quit);
    Press(Key::Enter);
    EXPECT_EQ(clicks["Quit"], 1);

    // A request for a button that does not show within a frame or two is dropped: when its
    // screen opens later, that screen's first button takes the focus as usual.
    GameObject* other = MakeRect(canvas, "Other", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    Button* first = MakeButton(other, "First", At({0, 300}, {240, 50}), &clicks["First"]);
    Button* lower = MakeButton(other, "Lower", At({0, -300}, {240, 50}), &clicks["Lower"]);
    other->SetActive(false);
    Step();
    ui->SetFocus(lower);
    for (int i = 0; i < 3; ++i)
        Step();
    other->SetActive(true);
    Step();
    EXPECT_EQ(ui->Focused(), first);
}

TEST_F(Focus, TheFocusedButtonIsFramedInABrightColourWhenDrawn)
{
    auto framed = [&] {
        int bars = 0;
        for (const UiQuad& q : ui->DrawList())
            bars += q.color == kFocusFrameColor;
        return bars;
    };
    Step();
    EXPECT_EQ(framed(), 4);
    const std::size_t before = ui->DrawList().size();
    Press(Key::Down);
    EXPECT_EQ(ui->Focused(), restart);
    EXPECT_EQ(framed(), 4) << "one frame, moved with the focus";
    EXPECT_EQ(ui->DrawList().size(), before);
}

TEST_F(Focus, ArrowsMoveToTheNearestSelectableInTheirDirection)
{
    struct Move
    {
        Key key;
        const char* focused;
    };
    const Move moves[] = {
        {Key::Down, "Restart"}, // Resume had the focus when the menu opened
        {Key::Down, "Quit"},
        {Key::Down, "Previous"}, // the label between the
                                 // arrows is no Selectable
        {Key::Right, "Next"},
        {Key::Right, "Next"}, // nothing further right: stays
        {Key::Down, "Volume"},
        {Key::Up, "Previous"}, // straight up from the slider's centre: a tie
        {Key::Up, "Quit"},
        {Key::Up, "Restart"},
        {Key::Up, "Resume"},
        {Key::Up, "Resume"},
    };
    for (const Move& m : moves) {
        Press(m.key);
        Selectable* f = ui->Focused();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Object().Name(), m.focused) << "after " << KeyName(m.key);
    }
}

TEST_F(Focus, EnterAndSpacePressTheFocusedButton)
{
    Press(Key::Enter); // the menu's first button has the focus from the start
    EXPECT_EQ(clicks["Resume"], 1);
    Press(Key::Down);
    Press(Key::Enter);
    EXPECT_EQ(clicks["Restart"], 1);
    Press(Key::Space);
    EXPECT_EQ(clicks["Restart"], 2);

    // Held, it shows pressed.
    In().Hold(Key::Enter);
    Step();
    EXPECT_EQ(restart->state, SelectionState::Pressed);
    In().Release(Key::Enter);
    Step();
    EXPECT_EQ(restart->state, SelectionState::Highlighted);
    EXPECT_EQ(clicks["Restart"], 3);
    EXPECT_EQ(clicks["Resume"], 1);
    EXPECT_EQ(clicks["Quit"], 0);
}

TEST_F(Focus, LeftAndRightStepAFocusedSlider)
{
    ui->SetFocus(volume);
    Press(Key::Right);
    Press(Key::Right);
    EXPECT_NEAR(volume->value, 0.2f, 1e-5f);
    Press(Key::Left);
    EXPECT_NEAR(volume->value, 0.1f, 1e-5f);
    EXPECT_EQ(ui->Focused(), volume) << "stepping a slider keeps the focus on it";

    volume->wholeNumbers = true;
    volume->maxValue = 5;
    volume->SetValueWithoutNotify(2);
    Press(Key::Right);
    EXPECT_FLOAT_EQ(volume->value, 3);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FLOAT_EQ(values.back(), 3);

    // Up and down still move the focus away from a horizontal slider.
    Press(Key::Up);
    EXPECT_NE(ui->Focused(), volume);
}

TEST_F(Focus, HeldArrowsRepeatInRealTimeEvenWhileTheGameIsPaused)
{
    engine->GetTime().timeScale = 1e-7f;
    ui->SetFocus(resume);
    In().Hold(Key::Down);
    Step(); // the press: Restart
    EXPECT_EQ(ui->Focused(), restart);
    Step(20, 0.02); // 0.4 s: not yet repeating
    EXPECT_EQ(ui->Focused(), restart);
    Step(3, 0.02); // past 0.45 s
    EXPECT_EQ(ui->Focused(), quit);
    Step(6, 0.02); // every 0.12 s after that
    EXPECT_EQ(ui->Focused(), previous);
    In().Release(Key::Down);
    Step(30, 0.02);
    EXPECT_EQ(ui->Focused(), previous);
}

TEST_F(Focus, APadsDpadLeftStickAndAWorkTheMenuAsArrowsAndEnterDo)
{
    Press(Key::PadDown);
    EXPECT_EQ(ui->Focused(), restart);
    Press(Key::PadA);
    EXPECT_EQ(clicks["Restart"], 1);

    // The stick: one step each time it is pushed past half way, however long it stays there
    // (until the repeat, as a held arrow), none for a push that stays in the middle.
    In().SetPadSticks(0, {0, -0.4f}, {0, 0});
    Step();
    EXPECT_EQ(ui->Focused(), restart) << "under half way";
    In().SetPadSticks(0, {0.1f, -0.9f}, {0, 0});
    Step();
    EXPECT_EQ(ui->Focused(), quit);
    Step(5, 0.02);
    EXPECT_EQ(ui->Focused(), quit) << "held: no repeat yet";
    In().SetPadSticks(0, {0, -0.45f}, {0, 0}); // eased off a little, still down
    Step();
    EXPECT_EQ(ui->Focused(), quit);
    In().SetPadSticks(0, {0, 0}, {0, 0});
    Step();
    In().SetPadSticks(0, {0, -1}, {0, 0});
    Step();
    EXPECT_EQ(ui->Focused(), previous);
    Step(25, 0.02); // past the repeat delay: as a held arrow
    EXPECT_EQ(ui->Focused(), volume);
    In().SetPadSticks(0, {1, 0}, {0, 0}); // along a focused slider it steps the value
    Step();
    EXPECT_NEAR(volume->value, 0.1f, 1e-5f);
    In().RemovePad(0);
    Step();
}

TEST_F(Focus, AHiddenMenuTakesNoFocusAndLeavesTheArrowsToTheGame)
{
    screen->SetActive(false);
    In().Hold(Key::Up);
    Step(2);
    EXPECT_EQ(ui->Focused(), nullptr);
    EXPECT_FLOAT_EQ(In().GetAxis("Vertical"), 1) << "the player still walks with the arrows";
    In().Release(Key::Up);
    Step();

    // Shown again (the pause screen), its first button takes the focus; hidden, the focus goes.
    screen->SetActive(true);
    Step();
    EXPECT_EQ(ui->Focused(), resume);
    screen->SetActive(false);
    Step();
    EXPECT_EQ(ui->Focused(), nullptr);
}

TEST_F(Focus, DisabledSelectablesAreSkipped)
{
    restart->interactable = false;
    ui->SetFocus(resume);
    Press(Key::Down);
    EXPECT_EQ(ui->Focused(), quit);
}

TEST_F(Focus, TheMouseComingOverAButtonOrATouchOnItMovesTheFocusThere)
{
    ui->SetFocus(quit);
    Step();
    Click({10, 10}); // on nothing: the focus stays
    EXPECT_EQ(ui->Focused(), quit);
    In().SetMousePosition({640, 360 - 80}); // over Restart
    Step();
    EXPECT_EQ(ui->Focused(), restart);
    EXPECT_EQ(quit->state, SelectionState::Normal);
    Press(Key::Down); // the keyboard goes on from there
    EXPECT_EQ(ui->Focused(), quit);
}

} // namespace
