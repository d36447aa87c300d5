// Canvas scale and rectangles: anchors, pivot, size delta and position under several screens.

#include "UiFixtures.h"

#include <cmath>
#include <functional>

using namespace fs;
using namespace fs::test;

namespace {

// Adds nothing to UiScene; it only gives the layout tests a suite name of their own. The tests
// share the fixture's ui and scene, and each builds its own canvases.
class Layout : public UiScene
{};

// Compares in pixels with a tolerance of 0.01, since the scaled values are floats. The ASSERT
// guards the dereferences below it, but it leaves only this helper: the calling test goes on to
// its next check.
void ExpectRect(const std::optional<UiRect>& got, UiRect want)
{
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->x, want.x, 0.01f);
    EXPECT_NEAR(got->y, want.y, 0.01f);
    EXPECT_NEAR(got->width, want.width, 0.01f);
    EXPECT_NEAR(got->height, want.height, 0.01f);
}

// The expected scale is 2 raised to a blend of log2(width / 1280) and log2(height / 720), with
// match 0 taking the width alone and match 1 the height alone. For 2560x720 the logarithms are 1
// and 0, so match 0.5 gives 2^0.5, about 1.414, where a plain average would give 1.5.
TEST_F(Layout, CanvasScaleBlendsWidthAndHeightLogarithmically)
{
    struct Case
    {
        Vec2 screen;
        float match;
        float scale;
    };
    const Case cases[] = {
        {{1280, 720}, 0.5f, 1},
        {{2560, 1440}, 0.5f, 2},
        {{640, 360}, 0.0f, 0.5f},
        // Twice as wide, as high: by width 2, by height 1, halfway in logarithms sqrt(2).
        {{2560, 720}, 0.0f, 2},
        {{2560, 720}, 1.0f, 1},
        {{2560, 720}, 0.5f, std::sqrt(2.0f)},
        // A phone held upright: narrow and tall.
        {{720, 1280}, 0.5f, std::sqrt((720.0f / 1280) * (1280.0f / 720))},
        {{720, 1280}, 0.0f, 720.0f / 1280},
    };
    GameObject* c = MakeCanvas();
    Canvas* canvas = c->GetComponent<Canvas>();
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.screen.x << "x" << k.screen.y << " match " << k.match);
        canvas->matchWidthOrHeight = k.match;
        // No Step follows, so CanvasScale has to answer for the new size and match at once,
        // without waiting for a frame.
        ui->SetScreenSize(static_cast<int>(k.screen.x), static_cast<int>(k.screen.y));
        EXPECT_NEAR(ui->CanvasScale(*canvas), k.scale, 1e-4f);
    }
    // The UI scale setting multiplies it.
    ui->SetScreenSize(1280, 720);
    // At 1280x720 both ratios are 1, so the match left over from the last case has no effect and
    // the result is the setting alone.
    ui->SetUiScale(1.5f);
    EXPECT_NEAR(ui->CanvasScale(*canvas), 1.5f, 1e-4f);
}

TEST_F(Layout, RectanglesFollowAnchorsPivotSizeAndPositionOnEveryScreen)
{
    struct Case
    {
        const char* what;
        // In order: lower anchor, upper anchor, pivot, position, size delta. These count y upwards
        // in canvas units, while the expected rectangles count it downwards in pixels, hence the
        // sign changes in the cases.
        RectLayout layout;
        // The expected rectangle for canvas scale s on a screen w x h (pixels, top-left, y down).
        std::function<UiRect(float s, float w, float h)> expected;
    };
    const Case cases[] = {
        {"centred", At({0, 0}, {100, 50}),
         [](float s, float w, float h) {
             return UiRect{w / 2 - 50 * s, h / 2 - 25 * s, 100 * s, 50 * s};
         }},
        {"centred and moved up-right", At({30, 40}, {100, 50}),
         [](float s, float w, float h) {
             return UiRect{w / 2 + (30 - 50) * s, h / 2 - (40 + 25) * s, 100 * s, 50 * s};
         }},
        {"top-left corner, pivot top-left",
         {{0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 40}},
         [](float s, float, float) {
             return UiRect{10 * s, 20 * s, 200 * s, 40 * s};
         }},
        {"bottom-right corner, pivot bottom-right",
         {{1, 0}, {1, 0}, {1, 0}, {-5, 5}, {50, 60}},
         [](float s, float w, float h) {
             // The pivot corner lies 5 units in from the right and 5 up from the bottom. The left
             // edge is then 5 + 50 = 55 units from the right, and the top edge 5 + 60 = 65 from
             // the bottom.
             return UiRect{w - 55 * s, h - 65 * s, 50 * s, 60 * s};
         }},
        {"top edge, pivot at the bottom",
         {{0.5f, 1}, {0.5f, 1}, {0.5f, 0}, {0, -100}, {80, 20}},
         [](float s, float w, float) {
             // The pivot is the bottom edge, 100 units below the top of the screen, so a height of
             // 20 puts the top edge at 80.
             return UiRect{w / 2 - 40 * s, 80 * s, 80 * s, 20 * s};
         }},
        {"stretched with a margin",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}},
         [](float s, float w, float h) {
             // With the anchors apart, the size delta is added to the span between them: -20 takes
             // 10 units off each side, because the pivot is central.
             return UiRect{10 * s, 20 * s, w - 20 * s, h - 40 * s};
         }},
        {"stretched with its pivot at a corner still fills",
         {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}},
         [](float, float w, float h) {
             return UiRect{0, 0, w, h};
         }},
        {"stretched across the bottom, fixed height",
         {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 90}},
         [](float s, float w, float h) {
             return UiRect{0, h - 90 * s, w, 90 * s};
         }},
        {"a negative size is empty", At({0, 0}, {-10, 20}),
         [](float s, float w, float h) {
             // The width is clamped to 0 before the pivot offset is applied, so x stays at w / 2.
             // Offsetting by half of -10 first would move it 5 units to the right.
             return UiRect{w / 2, h / 2 - 10 * s, 0, 20 * s};
         }},
    };
    struct Screen
    {
        int w, h;
        float match;
    };
    // These give scales of 1, 2, 1.5, about 1.78 and about 1.41, so an expected rectangle that
    // left out the scale could pass only on the first.
    const Screen screens[] = {
        {1280, 720, 0.5f}, {2560, 1440, 0.5f}, {1920, 1080, 0}, {800, 1280, 1}, {2560, 720, 0.5f}};

    GameObject* canvasObject = MakeCanvas();
    Canvas* canvas = canvasObject->GetComponent<Canvas>();
    // Kept in the order of the cases, because the loop below pairs the two by index. The same
    // objects are laid out again for each screen.
    std::vector<GameObject*> objects;
    for (const Case& k : cases)
        objects.push_back(MakeRect(canvasObject, k.what, k.layout));

    for (const Screen& screen : screens) {
        canvas->matchWidthOrHeight = screen.match;
        ui->SetScreenSize(screen.w, screen.h);
        Step();
        // The scale comes from the engine itself, so this test checks only how rectangles use it;
        // the test above checks its value.
        float s = ui->CanvasScale(*canvas);
        ExpectRect(ui->RectOf(*canvasObject), UiRect{0, 0, float(screen.w), float(screen.h)});
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(::testing::Message() << cases[i].what << " on " << screen.w << "x" << screen.h);
            ExpectRect(ui->RectOf(*objects[i]), cases[i].expected(s, float(screen.w), float(screen.h)));
        }
    }
}

// The panel's centre is (640, 360), which puts its top-left at (440, 260). The corner child sits
// on the panel's bottom edge, so its top is 260 + 200 - 50 = 410.
TEST_F(Layout, ChildrenLayOutInTheirParentAndScaleWithIt)
{
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect(canvas, "Panel", At({0, 0}, {400, 200}));
    GameObject* corner = MakeRect(panel, "Corner", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 50}});
    GameObject* filler = GetScene().CreateObject("Filler", panel); // no RectTransform: fills its parent
    GameObject* badge = MakeRect(canvas, "Badge", At({200, 0}, {40, 40}));
    GameObject* mark = MakeRect(badge, "Mark", At({10, 0}, {10, 10}));
    badge->SetLocalScale(Vec3(2, 2, 1));
    Step();

    ExpectRect(ui->RectOf(*panel), UiRect{440, 260, 400, 200});
    ExpectRect(ui->RectOf(*corner), UiRect{440, 410, 100, 50});
    ExpectRect(ui->RectOf(*filler), UiRect{440, 260, 400, 200});
    // Scaled about its pivot, and its child with it (the child's offset doubles too).
    ExpectRect(ui->RectOf(*badge), UiRect{640 + 200 - 40, 360 - 40, 80, 80});
    // The badge's centre is x = 640 + 200 = 840. Its scale of 2 turns the mark's offset of 10 into
    // 20 and its size of 10 into 20, so the left edge is 840 + 20 - 10 = 850.
    ExpectRect(ui->RectOf(*mark), UiRect{840 + 20 - 10, 360 - 10, 20, 20});
}

// An object that is not laid out has no rectangle at all, which differs from an empty one.
// "Inside" is active itself and drops out through its parent; "NotUnderACanvas" has a
// RectTransform but no canvas above it.
TEST_F(Layout, InactiveObjectsAndDisabledCanvasesAreNotLaidOut)
{
    GameObject* canvas = MakeCanvas();
    GameObject* shown = MakeRect(canvas, "Shown", At({0, 0}, {10, 10}));
    GameObject* hidden = MakeRect(canvas, "Hidden", At({0, 0}, {10, 10}));
    GameObject* inside = MakeRect(hidden, "Inside", At({0, 0}, {10, 10}));
    hidden->SetActive(false);
    GameObject* other = MakeCanvas("Other");
    GameObject* onOther = MakeRect(other, "OnOther", At({0, 0}, {10, 10}));
    // Only the component is disabled. The object stays active, so this case is separate from the
    // inactive one above.
    other->GetComponent<Canvas>()->SetEnabled(false);
    GameObject* loose = GetScene().CreateObject("NotUnderACanvas");
    loose->AddComponent<RectTransform>();
    Step();

    EXPECT_TRUE(ui->RectOf(*shown));
    EXPECT_FALSE(ui->RectOf(*hidden));
    EXPECT_FALSE(ui->RectOf(*inside));
    EXPECT_FALSE(ui->RectOf(*onOther));
    EXPECT_FALSE(ui->RectOf(*loose));
}

TEST_F(Layout, ACanvasUnderAWorldObjectIgnoresThatObjectsTransform)
{
    // The player's HUD canvas is a child of the player, which moves and turns in the world.
    GameObject* player = GetScene().CreateObject("Player");
    player->SetLocalPosition(Vec3(12, 1, -40));
    // If this scale leaked in, the canvas would no longer measure exactly 1280x720 and the face
    // would not stay 64 pixels wide.
    player->SetLocalScale(Vec3(3));
    GameObject* hud = MakeCanvas("Canvas", 0, player);
    GameObject* face = MakeRect(hud, "Face", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 10}, {64, 64}});
    Step();
    ExpectRect(ui->RectOf(*hud), UiRect{0, 0, 1280, 720});
    // Anchored and pivoted at the bottom centre, 10 units up: x is 640 - 32 = 608, and the top is
    // 10 + 64 = 74 above the bottom edge.
    ExpectRect(ui->RectOf(*face), UiRect{608, 720 - 74, 64, 64});
}

// Each object must still have a rectangle, with finite numbers in the fields checked. A NaN or
// infinity would otherwise carry through the arithmetic into whatever uses the rectangle.
TEST_F(Layout, BadNumbersInTheLayoutGiveEmptyRectanglesNotGarbage)
{
    GameObject* canvasObject = MakeCanvas();
    Canvas* canvas = canvasObject->GetComponent<Canvas>();
    canvas->referenceResolution = Vec2(0, -5); // refused by level checks; the layout copes anyway
    GameObject* a = MakeRect(canvasObject, "A", At({0, 0}, {100, 100}));
    a->GetComponent<RectTransform>()->pivot = Vec2(std::nanf(""), 0.5f);
    // The size and the scale each fit in a float, but their product, 1e76, is far past its limit
    // of about 3.4e38 and would become infinity.
    GameObject* b = MakeRect(canvasObject, "B", At({0, 0}, {1e38f, 1e38f}));
    b->SetLocalScale(Vec3(1e38f));
    Step();
    // A reference size that cannot be divided by sensibly falls back to a scale of 1.
    EXPECT_FLOAT_EQ(ui->CanvasScale(*canvas), 1.0f);
    auto ra = ui->RectOf(*a);
    ASSERT_TRUE(ra);
    EXPECT_TRUE(std::isfinite(ra->x) && std::isfinite(ra->y));
    auto rb = ui->RectOf(*b);
    ASSERT_TRUE(rb);
    EXPECT_TRUE(std::isfinite(rb->x) && std::isfinite(rb->width));
}

} // namespace
