// The mouse on buttons and sliders: only the topmost receiver gets a press, images block, disabled
// controls ignore, a click needs press and release over the same button.

#include "UiFixtures.h"

using namespace fs;
using namespace fs::test;

namespace {

class Pointer : public UiScene
{
protected:
    void SetUp() override
    {
        canvas = MakeCanvas();
        Step();
    }
    GameObject* canvas = nullptr;
};

TEST_F(Pointer, AClickOnOverlappingButtonsReachesOnlyTheTopmost)
{
    int below = 0, above = 0, onTopCanvas = 0;
    MakeButton(canvas, "Below", At({0, 0}, {200, 100}), &below);
    MakeButton(canvas, "Above", At({50, 0}, {200, 100}), &above); // later sibling: drawn over
    Step();

    Click({640, 360}); // inside both
    EXPECT_EQ(below, 0);
    EXPECT_EQ(above, 1);
    Click({560, 360}); // only inside the lower one
    EXPECT_EQ(below, 1);
    EXPECT_EQ(above, 1);

    // A canvas with a higher sort order is on top even though it comes first in the hierarchy.
    GameObject* top = MakeCanvas("Top", 5);
    MakeButton(top, "OnTop", At({0, 0}, {40, 40}), &onTopCanvas);
    Step();
    Click({640, 360});
    EXPECT_EQ(onTopCanvas, 1);
    EXPECT_EQ(above, 1);
}

TEST_F(Pointer, AnImageThatCatchesThePointerBlocksWhatIsBelow)
{
    int clicks = 0;
    MakeButton(canvas, "Button", At({0, 0}, {200, 100}), &clicks);
    GameObject* cover = MakeRect(canvas, "Cover", At({0, 0}, {400, 400}));
    Image* image = cover->AddComponent<Image>();
    image->color = Color::Clear(); // invisible still blocks
    Step();
    Click({640, 360});
    EXPECT_EQ(clicks, 0);

    image->raycastTarget = false; // a flash overlay lets presses through
    Click({640, 360});
    EXPECT_EQ(clicks, 1);

    image->raycastTarget = true;
    image->SetEnabled(false);
    Click({640, 360});
    EXPECT_EQ(clicks, 2);
}

TEST_F(Pointer, APressOnAButtonsChildImageClicksTheButton)
{
    int clicks = 0;
    Button* b = MakeButton(canvas, "Button", At({0, 0}, {200, 100}), &clicks);
    GameObject* icon = MakeRect(&b->Object(), "Icon", At({-60, 0}, {40, 40}));
    icon->AddComponent<Image>();
    Step();
    Click(CentreOf(*icon));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Pointer, DisabledButtonsIgnoreClicksAndShowTheirDisabledState)
{
    int clicks = 0, below = 0;
    MakeButton(canvas, "Below", At({0, 0}, {300, 300}), &below);
    Button* b = MakeButton(canvas, "Button", At({0, 0}, {200, 100}), &clicks);
    b->interactable = false;
    Step();
    Click({640, 360});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(below, 0) << "a disabled button still covers what is below it";
    EXPECT_EQ(b->state, SelectionState::Disabled);

    b->Press(); // from an event list: also ignored
    EXPECT_EQ(clicks, 0);

    b->interactable = true;
    Click({640, 360});
    EXPECT_EQ(clicks, 1);

    b->Object().SetActive(false);
    Click({640, 360});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(below, 1);
}

TEST_F(Pointer, AClickNeedsPressAndReleaseOverTheSameButton)
{
    int a = 0, b = 0;
    Button* first = MakeButton(canvas, "A", At({-200, 0}, {100, 100}), &a);
    MakeButton(canvas, "B", At({200, 0}, {100, 100}), &b);
    Step();

    In().SetMousePosition({440, 360});
    In().Hold(Key::MouseLeft);
    Step();
    EXPECT_EQ(first->state, SelectionState::Pressed);
    In().SetMousePosition({840, 360}); // dragged onto B, then let go
    Step();
    EXPECT_EQ(first->state, SelectionState::Normal) << "pressed only while the pointer is over it";
    In().Release(Key::MouseLeft);
    Step();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);

    // A press that began outside every button does not click the one it is released over.
    In().SetMousePosition({640, 600});
    In().Hold(Key::MouseLeft);
    Step();
    In().SetMousePosition({440, 360});
    Step();
    In().Release(Key::MouseLeft);
    Step();
    EXPECT_EQ(a, 0);
}

TEST_F(Pointer, HoveringHighlightsAndTheTintMultipliesTheImageWhenDrawn)
{
    MakeButton(canvas, "First", At({0, 200}, {200, 100})); // takes the focus when the menu opens
    Button* b = MakeButton(canvas, "Button", At({0, 0}, {200, 100}));
    b->highlightedColor = Color{0.5f, 0.5f, 0.5f, 1};
    b->Object().GetComponent<Image>()->color = Color{1, 0, 0, 1};
    In().SetMousePosition({10, 10});
    Step();
    EXPECT_EQ(b->state, SelectionState::Normal);
    In().SetMousePosition({640, 360});
    Step();
    EXPECT_EQ(b->state, SelectionState::Highlighted);
    int tinted = 0;
    for (const UiQuad& q : ui->DrawList())
        tinted += q.color == Color{0.5f, 0, 0, 1};
    EXPECT_EQ(tinted, 1);
    EXPECT_EQ(b->Object().GetComponent<Image>()->color, (Color{1, 0, 0, 1}))
        << "the field itself is left alone";
}

TEST_F(Pointer, TheMouseIsIgnoredWhileTheCursorIsLocked)
{
    int clicks = 0;
    MakeButton(canvas, "Button", At({0, 0}, {200, 100}), &clicks);
    GetScene().CreateObject("Player")->AddComponent<CursorLock>();
    Step();
    ASSERT_TRUE(In().CursorLocked());
    Click({640, 360});
    EXPECT_EQ(clicks, 0);
}

TEST_F(Pointer, PointerScaleTurnsWindowCoordinatesIntoPixels)
{
    int clicks = 0;
    ui->SetScreenSize(2560, 1440);
    ui->SetPointerScale(2);
    MakeButton(canvas, "Button", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}},
               &clicks); // bottom-left, 200 px
    Step();
    Click({50, 1300}); // a hit if window coordinates were taken as pixels; really (100, 2600)
    EXPECT_EQ(clicks, 0);
    Click({50, 670}); // window (50, 670) is pixel (100, 1340), inside the bottom 200 pixels
    EXPECT_EQ(clicks, 1);
}

TEST_F(Pointer, ThePartOfAButtonCutOffByARectClipCatchesNothing)
{
    int clicks = 0;
    GameObject* list = MakeRect(canvas, "List", At({0, 0}, {200, 100}));
    list->AddComponent<RectClip>();
    MakeButton(list, "Row", At({0, 60}, {200, 60}), &clicks); // its top 40 units stick out
    Step();
    Click({640, 290}); // on the row, above the list
    EXPECT_EQ(clicks, 0);
    Click({640, 320}); // on the row, inside the list
    EXPECT_EQ(clicks, 1);
}

// ---- sliders ----

class SliderInput : public Pointer
{
protected:
    void SetUp() override
    {
        Pointer::SetUp();
        GameObject* o = MakeRect(canvas, "Slider", At({0, 0}, {200, 20}));
        o->AddComponent<Image>();
        slider = o->AddComponent<Slider>();
        slider->maxValue = 10;
        slider->onValueChanged.AddListener([this](const MessageArg& a) {
            const float* v = std::get_if<float>(&a);
            ASSERT_NE(v, nullptr) << "onValueChanged passes the value as a float";
            changes.push_back(*v);
        });
        fill = MakeRect(o, "Fill", {{0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        fill->AddComponent<Image>();
        handle = MakeRect(o, "Handle", {{0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {10, 0}});
        slider->fillRect = fill;
        slider->handleRect = handle;
        Step();
    }
    Slider* slider = nullptr;
    GameObject* fill = nullptr;
    GameObject* handle = nullptr;
    std::vector<float> changes;
};

TEST_F(SliderInput, DraggingSetsTheValueAlongTheTrack)
{
    In().SetMousePosition({540 + 50, 360}); // a quarter along the 200-pixel track
    In().Hold(Key::MouseLeft);
    Step();
    EXPECT_FLOAT_EQ(slider->value, 2.5f);
    In().SetMousePosition({540 + 150, 365});
    Step();
    EXPECT_FLOAT_EQ(slider->value, 7.5f);
    In().SetMousePosition({2000, 360}); // past the end: clamped
    Step();
    EXPECT_FLOAT_EQ(slider->value, 10);
    In().Release(Key::MouseLeft);
    Step();
    EXPECT_EQ(changes, (std::vector<float>{2.5f, 7.5f, 10}));

    // The fill stretches to the value and the handle stands at it.
    slider->SetValueWithoutNotify(4);
    Step();
    auto track = ui->RectOf(slider->Object());
    auto f = ui->RectOf(*fill);
    auto h = ui->RectOf(*handle);
    ASSERT_TRUE(track && f && h);
    EXPECT_FLOAT_EQ(f->x, track->x);
    EXPECT_FLOAT_EQ(f->width, 80);
    EXPECT_FLOAT_EQ(h->x + h->width / 2, track->x + 80);
}

TEST_F(SliderInput, DirectionAndWholeNumbersShapeTheValue)
{
    struct Case
    {
        SliderDirection direction;
        bool wholeNumbers;
        Vec2 at; // pixel inside the slider's 200 x 20 rectangle around (640, 360)
        float value;
    };
    const Case cases[] = {
        {SliderDirection::LeftToRight, false, {540 + 52, 360}, 2.6f},
        {SliderDirection::LeftToRight, true, {540 + 52, 360}, 3},
        {SliderDirection::RightToLeft, false, {540 + 50, 360}, 7.5f},
        {SliderDirection::BottomToTop, false, {640, 355}, 7.5f},
        {SliderDirection::TopToBottom, false, {640, 355}, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "direction " << static_cast<int>(c.direction) << " whole " << c.wholeNumbers);
        slider->direction = c.direction;
        slider->wholeNumbers = c.wholeNumbers;
        slider->SetValueWithoutNotify(0);
        Click(c.at);
        EXPECT_NEAR(slider->value, c.value, 1e-4f);
    }
}

TEST_F(SliderInput, SetValueClampsRoundsAndNotifiesOnlyOnChange)
{
    slider->SetValue(12);
    EXPECT_FLOAT_EQ(slider->value, 10);
    slider->SetValue(10); // unchanged: silent
    slider->SetValueWithoutNotify(3);
    EXPECT_FLOAT_EQ(slider->value, 3);
    slider->wholeNumbers = true;
    slider->SetValue(6.5f);
    EXPECT_FLOAT_EQ(slider->value, 7);
    slider->SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider->value, 7);
    EXPECT_EQ(changes, (std::vector<float>{10, 7}));
}

TEST_F(SliderInput, ADisabledSliderIgnoresDrags)
{
    slider->interactable = false;
    Click({700, 360});
    EXPECT_FLOAT_EQ(slider->value, 0);
    EXPECT_TRUE(changes.empty());
}

} // namespace
