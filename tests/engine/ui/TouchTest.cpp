// Touch controls feeding the input layer: the movement stick, the look area, the buttons; the
// panel that shows them only to touch players; and the cursor policy.

#include "UiFixtures.h"

#include <cmath>

using namespace fs;
using namespace fs::test;

namespace {

/// The level's touch panel: a stick at the bottom-left, a look area over the right half, and the
/// interaction and next-weapon buttons at the right.
class TouchControls : public UiScene
{
protected:
    void SetUp() override
    {
        GameObject* canvas = MakeCanvas();
        panelObject = MakeRect(canvas, "TouchPanel", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        panel = panelObject->AddComponent<TouchPanel>();

        // Looks first, so the buttons drawn after it lie on top of it.
        look = MakeRect(panelObject, "Look", {{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        look->AddComponent<Image>()->color = Color::Clear();
        look->AddComponent<TouchLookArea>();

        stickObject = MakeRect(panelObject, "Stick", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {200, 200}, {200, 200}});
        stickObject->AddComponent<Image>();
        stick = stickObject->AddComponent<TouchStick>();
        knob = MakeRect(stickObject, "Knob", At({0, 0}, {60, 60}));
        knob->AddComponent<Image>();
        stick->knob = knob;

        use = MakeRect(panelObject, "Use", {{1, 0}, {1, 0}, {0.5f, 0.5f}, {-100, 100}, {80, 80}});
        use->AddComponent<Image>();
        use->AddComponent<TouchButton>()->key = Key::E;

        nextWeapon =
            MakeRect(panelObject, "NextWeapon", {{1, 0}, {1, 0}, {0.5f, 0.5f}, {-100, 220}, {80, 80}});
        nextWeapon->AddComponent<Image>();
        auto* b = nextWeapon->AddComponent<TouchButton>();
        b->pulseAxis = "Mouse ScrollWheel";
        b->pulseValue = 0.1f;

        SetTouch(99, {5, 5}, TouchPhase::Began); // a touch far from everything: touch mode on
        Step();
        In().SetTouches({});
        Step();
    }

    /// The stick's centre in pixels (y down).
    Vec2 StickCentre() { return CentreOf(*stickObject); }

    GameObject* panelObject = nullptr;
    TouchPanel* panel = nullptr;
    GameObject* look = nullptr;
    GameObject* stickObject = nullptr;
    TouchStick* stick = nullptr;
    GameObject* knob = nullptr;
    GameObject* use = nullptr;
    GameObject* nextWeapon = nullptr;
};

TEST_F(TouchControls, TheStickGivesAxesClampedToTheUnitCircleAndReturnsToZero)
{
    struct Case
    {
        Vec2 offset; // pixels from the stick's centre, y down
        float h, v;
    };
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {{40, 0}, 0.5f, 0}, {{0, -80}, 0, 1},    {{-20, 60}, -0.25f, -0.75f},
        {{400, 0}, 1, 0},   {{300, -300}, d, d}, {{0, 0}, 0, 0},
    };
    Vec2 centre = StickCentre();
    SetTouch(1, centre, TouchPhase::Began);
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset.x << ", " << c.offset.y);
        SetTouch(1, centre + c.offset, TouchPhase::Moved);
        Step(2); // set after the updates, read by the next frame's input
        EXPECT_NEAR(In().GetAxis("Horizontal"), c.h, 1e-4f);
        EXPECT_NEAR(In().GetAxis("Vertical"), c.v, 1e-4f);
        Vec3 k = knob->LocalPosition();
        EXPECT_NEAR(k.x, c.h * stick->radius, 1e-3f);
        EXPECT_NEAR(k.y, c.v * stick->radius, 1e-3f);
    }
    SetTouch(1, centre + Vec2(40, 0), TouchPhase::Moved);
    Step(2);
    SetTouch(1, centre + Vec2(40, 0), TouchPhase::Ended);
    Step();
    In().SetTouches({});
    Step();
    EXPECT_EQ(In().GetAxis("Horizontal"), 0);
    EXPECT_EQ(knob->LocalPosition(), Vec3(0));
    EXPECT_EQ(stick->value, Vec2(0));
}

TEST_F(TouchControls, TheStickRadiusIsInCanvasUnitsOnEveryScreen)
{
    ui->SetScreenSize(2560, 1440); // canvas scale 2: the 80-unit radius is 160 pixels
    Step();
    Vec2 centre = StickCentre();
    SetTouch(1, centre + Vec2(80, 0), TouchPhase::Began);
    Step(2);
    EXPECT_NEAR(In().GetAxis("Horizontal"), 0.5f, 1e-4f);
}

TEST_F(TouchControls, OneFingerMovesWhileAnotherLooks)
{
    Vec2 centre = StickCentre();
    Vec2 lookStart(1000, 300);
    Touch move{1, centre + Vec2(0, -40), {0, 0}, TouchPhase::Began};
    Touch turn{2, lookStart, {0, 0}, TouchPhase::Began};
    In().SetTouches({move, turn});
    Step();
    move.phase = TouchPhase::Stationary;
    turn.phase = TouchPhase::Moved;
    turn.position = lookStart + Vec2(100, -20); // right and up
    In().SetTouches({move, turn});
    Step(); // the look delta is given this frame ...
    turn.phase = TouchPhase::Stationary;
    In().SetTouches({move, turn});
    Step(); // ... and read by the input of this one
    EXPECT_NEAR(In().GetAxis("Mouse X"), 100 * 0.25f, 1e-4f);
    EXPECT_NEAR(In().GetAxis("Mouse Y"), 20 * 0.25f, 1e-4f);
    EXPECT_NEAR(In().GetAxis("Vertical"), 0.5f, 1e-4f);
    Step();
    EXPECT_EQ(In().GetAxis("Mouse X"), 0) << "a finger that stays still does not turn";
    EXPECT_NEAR(In().GetAxis("Vertical"), 0.5f, 1e-4f);

    // A second finger landing on the stick does not take it over.
    Touch other{3, centre + Vec2(70, 0), {0, 0}, TouchPhase::Began};
    In().SetTouches({move, turn, other});
    Step(2);
    EXPECT_NEAR(In().GetAxis("Horizontal"), 0, 1e-4f);
    EXPECT_NEAR(In().GetAxis("Vertical"), 0.5f, 1e-4f);
}

TEST_F(TouchControls, TheInteractionButtonHoldsEWhileTouched)
{
    Vec2 at = CentreOf(*use);
    SetTouch(1, at, TouchPhase::Began);
    Step(2);
    EXPECT_TRUE(In().GetKeyDown(Key::E));
    EXPECT_TRUE(use->GetComponent<TouchButton>()->pressed);
    SetTouch(1, at, TouchPhase::Stationary);
    Step(3);
    EXPECT_TRUE(In().GetKey(Key::E));
    EXPECT_FALSE(In().GetKeyDown(Key::E));
    SetTouch(1, at, TouchPhase::Ended);
    Step(2);
    EXPECT_FALSE(In().GetKey(Key::E));

    // A tap that begins and ends within one frame still gives one frame of E.
    In().SetTouches({});
    Step();
    SetTouch(2, at, TouchPhase::Ended);
    Step();
    In().SetTouches({});
    Step();
    EXPECT_TRUE(In().GetKeyDown(Key::E));
    Step();
    EXPECT_FALSE(In().GetKey(Key::E));
}

TEST_F(TouchControls, TheNextWeaponButtonNudgesTheScrollWheelOncePerPress)
{
    Vec2 at = CentreOf(*nextWeapon);
    SetTouch(1, at, TouchPhase::Began);
    Step(2);
    EXPECT_NEAR(In().GetAxis("Mouse ScrollWheel"), 0.1f, 1e-6f);
    SetTouch(1, at, TouchPhase::Stationary);
    Step();
    EXPECT_EQ(In().GetAxis("Mouse ScrollWheel"), 0) << "held, it does not scroll on";
}

TEST_F(TouchControls, ControlsThatDisappearUnderAFingerLetGo)
{
    SetTouch(1, CentreOf(*use), TouchPhase::Began);
    Step(2);
    ASSERT_TRUE(In().GetKey(Key::E));
    panelObject->SetActive(false); // paused: the whole panel goes
    Step(2);
    EXPECT_FALSE(In().GetKey(Key::E));
    EXPECT_FALSE(use->GetComponent<TouchButton>()->pressed);
}

TEST_F(TouchControls, ThePanelShowsItsChildrenOnlyToTouchPlayers)
{
    EXPECT_TRUE(use->ActiveSelf()) << "a touch was seen in the set-up";
    In().NoteKeyboardOrMouseUsed();
    Step();
    EXPECT_FALSE(use->ActiveSelf());
    EXPECT_FALSE(stickObject->ActiveSelf());
    EXPECT_TRUE(panelObject->ActiveSelf()) << "the panel itself stays; pausing hides it";
    panel->showOnDesktop = true;
    Step();
    EXPECT_TRUE(use->ActiveSelf());
    panel->showOnDesktop = false;
    Step();
    EXPECT_FALSE(use->ActiveSelf());
    SetTouch(1, {5, 5}, TouchPhase::Began);
    Step();
    EXPECT_TRUE(use->ActiveSelf());
    EXPECT_TRUE(look->ActiveSelf());
}

TEST_F(TouchControls, TheMouseCanDriveTouchControlsOnADesktop)
{
    In().NoteKeyboardOrMouseUsed();
    panel->showOnDesktop = true;
    In().SetTouches({});
    Step();
    In().SetMousePosition(CentreOf(*use));
    In().Hold(Key::MouseLeft);
    Step(2);
    EXPECT_TRUE(In().GetKey(Key::E));
    In().Release(Key::MouseLeft);
    Step(2);
    EXPECT_FALSE(In().GetKey(Key::E));
}

TEST_F(TouchControls, AFireButtonHoldingMouseLeftIsNotTakenForAMouseClick)
{
    // The fire button holds MouseLeft. When the mouse comes back into use while a finger is on
    // it, a menu button under the mouse must not take that for a mouse press.
    GameObject* menu = MakeCanvas("Menu", 1);
    int clicks = 0;
    MakeButton(menu, "UnderTheMouse", At({0, 0}, {100, 100}), &clicks);
    GameObject* fire = MakeRect(panelObject, "Fire", {{1, 0}, {1, 0}, {0.5f, 0.5f}, {-220, 100}, {80, 80}});
    fire->AddComponent<Image>();
    fire->AddComponent<TouchButton>()->key = Key::MouseLeft;
    panel->showOnDesktop = true;
    In().SetMousePosition({640, 360});
    Step();
    SetTouch(1, CentreOf(*fire), TouchPhase::Began);
    Step();
    In().NoteKeyboardOrMouseUsed(); // the mouse moved: it is live again, the finger still down
    Step(2);
    EXPECT_TRUE(In().GetKey(Key::MouseLeft));
    In().SetTouches({}); // the finger lifts
    Step(3);
    EXPECT_FALSE(In().GetKey(Key::MouseLeft));
    EXPECT_EQ(clicks, 0);
}

// ---- the cursor ----

class CursorPolicy : public UiScene
{};

TEST_F(CursorPolicy, MenusFreeTheCursorAndThePlayerLocksIt)
{
    GameObject* player = GetScene().CreateObject("Player");
    player->AddComponent<CursorLock>();
    GameObject* canvas = MakeCanvas();
    GameObject* pause = MakeRect(canvas, "PauseScreen", At({0, 0}, {10, 10}));
    pause->AddComponent<ShowCursor>();
    pause->SetActive(false);
    Step();
    EXPECT_FALSE(In().CursorVisible());
    EXPECT_TRUE(In().CursorLocked());

    pause->SetActive(true);
    Step();
    EXPECT_TRUE(In().CursorVisible());
    EXPECT_FALSE(In().CursorLocked());

    pause->SetActive(false);
    Step();
    EXPECT_TRUE(In().CursorLocked());

    // Between changes the game may set the cursor itself (the end screen frees it).
    In().SetCursorLocked(false);
    In().SetCursorVisible(true);
    Step();
    EXPECT_FALSE(In().CursorLocked());

    // Leaving the level for a menu without a player gives the cursor back.
    GetScene().DestroyImmediate(player);
    In().SetCursorLocked(true);
    Step();
    EXPECT_FALSE(In().CursorLocked());
    EXPECT_TRUE(In().CursorVisible());
}

// The UI finds its components again only when the hierarchy changes; everything that changes it
// later must still be seen, among many objects that are not UI.
TEST_F(CursorPolicy, UiAddedMovedOrRemovedLaterIsFoundAmongManyOtherObjects)
{
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 200; ++i)
        crowd.push_back(GetScene().CreateObject("Enemy " + std::to_string(i)));
    GameObject* menus = GetScene().CreateObject("Menus");
    menus->SetActive(false);
    Step(3);
    EXPECT_FALSE(In().CursorLocked());

    // A component added to an object that was there all along.
    auto* lock = crowd[150]->AddComponent<CursorLock>();
    Step();
    EXPECT_TRUE(In().CursorLocked());

    // A new object; then moved under a switched-off parent, and out again.
    GameObject* pause = GetScene().CreateObject("Pause");
    pause->AddComponent<ShowCursor>();
    Step();
    EXPECT_FALSE(In().CursorLocked());
    pause->SetParent(menus);
    Step();
    EXPECT_TRUE(In().CursorLocked());
    pause->SetParent(nullptr);
    Step();
    EXPECT_FALSE(In().CursorLocked());

    // Removed: the object, then the lock alone.
    GetScene().DestroyImmediate(pause);
    Step();
    EXPECT_TRUE(In().CursorLocked());
    GetScene().Destroy(lock); // gone at the end of the frame
    Step(2);
    EXPECT_FALSE(In().CursorLocked());
}

} // namespace
