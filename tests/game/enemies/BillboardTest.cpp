// Flat sprites in the 3-D level: turning to the camera, the four pictures of an enemy by its
// facing and of a still object by the side it is seen from, and sprite animations.

#include "GameFixture.h"

#include "engine/render/RenderComponents.h"
#include "game/enemies/DeleteAfterAnimation.h"
#include "game/enemies/DynamicBillboardChange.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/FaceCamera.h"
#include "game/enemies/ProceduralAnimation.h"
#include "game/enemies/StaticBillboardChange.h"

#include <functional>

using namespace fs;
using namespace fs::test;

namespace {

// Builds small scenes, turns or moves a tagged camera, steps the engine and reads which sprite or
// animator state came out. Sprites here carry nothing but a path, so a picture is recognised by
// its name. Two pure index functions are checked directly with angles and directions; the other
// tests go through live components, where objects are made, components added and filled, Create
// called, and then the camera placed and a tick run before the result is read. The flip-book tests
// drive time themselves with explicit frame lengths, because their results depend on exact
// moments.
std::shared_ptr<Sprite> Picture(const std::string& name)
{
    auto s = std::make_shared<Sprite>();
    s->path = name;
    return s;
}

// Keeps the order of the names, since the components under test pick by index: from {"front",
// "back", "right", "left"} index 2 gives "right".
std::vector<std::shared_ptr<Sprite>> Pictures(const std::vector<std::string>& names)
{
    std::vector<std::shared_ptr<Sprite>> out;
    for (const std::string& n : names)
        out.push_back(Picture(n));
    return out;
}

// Gives a word even when the renderer holds no sprite, so a failed check prints "(none)" and no
// null pointer is followed.
std::string Shown(const SpriteRenderer* r)
{
    return r->sprite ? r->sprite->path : "(none)";
}

/// An animator controller with one looping state per name, each `seconds` long.
std::shared_ptr<AnimatorController> Controller(const std::vector<std::string>& names, float seconds = 1)
{
    auto c = std::make_shared<AnimatorController>();
    for (const std::string& n : names) {
        AnimatorState s;
        s.name = n;
        s.frames = {Picture(n + "_0"), Picture(n + "_1")};
        // A state has two frames, so 2 / seconds makes one pass last `seconds`: for 0.5 that is 4
        // frames a second, two frames of 0.25 s.
        s.fps = 2 / seconds;
        c->states.push_back(s);
    }
    return c;
}

// Base for the tests that need a viewer. The camera starts untouched at its default place, so a
// test calls Look before the Step whose result it reads.
class Billboards : public GameFixture
{
protected:
    void SetUp() override
    {
        camera = Make("Main Camera");
        // The components find the camera by this tag, not by its name: a later test takes the tag
        // off and the picture then follows another camera that carries it.
        camera->SetTag("MainCamera");
    }
    /// The camera at `at`, looking along yaw and pitch (degrees; a positive pitch looks down).
    void Look(Vec3 at, float yaw, float pitch = 0)
    {
        camera->SetPosition(at);
        camera->SetRotation(FromEuler({pitch, yaw, 0}));
    }
    GameObject* camera = nullptr;
};

TEST_F(Billboards, FaceCameraTurnsOnlyAboutTheVerticalToTheCamerasViewingDirection)
{
    GameObject* lamp = Make("Lamp");
    auto* face = Add<FaceCamera>(lamp);
    Create();
    Look({0, 2, -5}, 30, 40);
    Step();
    EXPECT_NEAR(lamp->Forward().y, 0, 1e-5f) << "it stays upright";
    // A dot product above 0.99999 allows about a quarter of a degree between the two directions.
    EXPECT_GT(glm::dot(lamp->Forward(), AngleAxis(30, kUp) * kForward), 0.99999f);
    // The camera's unit direction loses its vertical part and is kept as it is: pitched 40 degrees
    // down, a length of cos 40, about 0.766, remains.
    EXPECT_NEAR(glm::length(face->cameraDirection), std::cos(40 * kDegToRad), 1e-4f)
        << "not made unit length";

    Look({0, 2, -5}, 0, 90); // straight down: no direction to turn to
    // Taken after the first tick, so it holds the turn to yaw 30. If the tick below fell back to
    // yaw 0, the camera's new yaw, the comparison would fail.
    const Quat before = lamp->Rotation();
    Step();
    // The absolute value is needed because a quaternion and its negative are the same rotation.
    EXPECT_GT(std::abs(glm::dot(lamp->Rotation(), before)), 0.99999f) << "it keeps its last turn";
}

TEST_F(Billboards, EverySpriteFollowsTheCameraAsItTurnsFromFrameToFrame)
{
    // The turn for a camera direction is worked out once and shared: it must follow each new
    // direction, a return to an earlier one, and sprites made later.
    std::vector<GameObject*> lamps;
    for (int i = 0; i < 3; ++i) {
        lamps.push_back(Make("Lamp " + std::to_string(i)));
        Add<FaceCamera>(lamps.back());
    }
    Create();
    // 30 twice repeats a direction, 75 and -120 change it, the third 30 returns to an earlier one,
    // and 179.5 lies next to the half turn.
    for (float yaw : {30.0f, 30.0f, 75.0f, -120.0f, 30.0f, 179.5f}) {
        SCOPED_TRACE(yaw);
        // The late lamp joins before the camera turns to -120, so it must be right on its first
        // tick, and the remaining yaws check four lamps.
        if (yaw == -120.0f) {
            lamps.push_back(Make("Late lamp"));
            Add<FaceCamera>(lamps.back());
            Create();
        }
        Look({0, 2, -5}, yaw, 20);
        Step();
        for (GameObject* lamp : lamps)
            EXPECT_GT(glm::dot(lamp->Forward(), AngleAxis(yaw, kUp) * kForward), 0.99999f) << lamp->Name();
    }
}

TEST_F(Billboards, TheEnemysPictureIndexFollowsTheAngleBetweenItsFacingAndTheCamera)
{
    // One right vector serves all the cases, because the pitched cameras are turned about this
    // same axis, which leaves it unchanged.
    const Vec3 right{1, 0, 0};
    struct Case
    {
        const char* what;
        Vec3 camera;
        Vec3 facing;
        int index;
    };
    auto along = [](float degrees) { return AngleAxis(degrees, kUp) * kForward; };
    // k is the dot product of camera direction and facing. Below -0.5 the front (0) shows, above
    // 0.5 the back (1); from -0.5 to 0.5 it is a side, 2 or 3 by the facing's part along `right`.
    // Pitch shrinks k: at 70 degrees down a facing enemy has k = -cos 70, about -0.34, hence a
    // side, while 55 degrees gives -0.57, still the front. In the 70 degree case the facing has no
    // part along `right`, and that tie goes to 2.
    const Case cases[] = {
        {"facing the camera", {0, 0, 1}, {0, 0, -1}, 0},
        {"facing away", {0, 0, 1}, {0, 0, 1}, 1},
        {"facing the viewer's right", {0, 0, 1}, {1, 0, 0}, 2},
        {"facing the viewer's left", {0, 0, 1}, {-1, 0, 0}, 3},
        {"k exactly -0.5 (120 degrees) shows a side", {0, 0, 1}, {0.8660254f, 0, -0.5f}, 2},
        {"k exactly 0.5 (60 degrees) shows a side", {0, 0, 1}, {-0.8660254f, 0, 0.5f}, 3},
        {"just past 120 degrees is the front", {0, 0, 1}, along(121), 0},
        {"just inside 60 degrees is the back", {0, 0, 1}, along(-59), 1},
        {"a camera pitched 70 degrees down sees a side of a facing enemy",
         AngleAxis(70, kRight) * kForward,
         {0, 0, -1},
         2},
        {"a camera pitched 55 degrees still sees the front", AngleAxis(55, kRight) * kForward, {0, 0, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DynamicBillboardChange::IndexFor(c.camera, c.facing, right), c.index);
    }
}

// Adds an enemy with a billboard and a child for its eyes. The eyes' rotation is what these tests
// mostly turn, while the camera keeps looking along +z.
class Dynamic : public Billboards
{
protected:
    // Create is left to the tests, so that they can still rename the eyes, shorten the picture
    // list or add an animator before anything starts.
    void SetUp() override
    {
        Billboards::SetUp();
        enemy = Make("Grunt");
        renderer = Add<SpriteRenderer>(enemy);
        board = Add<DynamicBillboardChange>(enemy);
        // The order is the one IndexFor counts in: 0 front, 1 back, 2 right, 3 left. The death
        // picture has no place in this list.
        board->sprites = Pictures({"front", "back", "right", "left"});
        board->deathSprite = Picture("death");
        // The child's name matters: the billboard takes the facing from a child called "Vision"
        // and falls back to the enemy's own rotation when there is none.
        eyes = Make("Vision", enemy);
    }
    GameObject* enemy = nullptr;
    GameObject* eyes = nullptr;
    SpriteRenderer* renderer = nullptr;
    DynamicBillboardChange* board = nullptr;
};

TEST_F(Dynamic, TheCameraSeesTheFrontWhenTheEnemyWalksTowardItAndTheBackWhenItWalksAway)
{
    Create();
    Look({0, 1.6f, -6}, 0);
    struct Case
    {
        float eyesYaw;
        const char* shown;
    };
    // The camera looks along +z, so eyes at 180 look back at it and k is -1. At 90 they look along
    // +x, the viewer's right. At 150 k is cos 150, about -0.87, past the -0.5 limit and so still
    // the front.
    for (Case c :
         {Case{180, "front"}, Case{0, "back"}, Case{90, "right"}, Case{270, "left"}, Case{150, "front"}}) {
        SCOPED_TRACE(c.eyesYaw);
        eyes->SetRotation(AngleAxis(c.eyesYaw, kUp));
        Step();
        EXPECT_EQ(Shown(renderer), c.shown);
    }
    // The picture goes by the eyes, not by the main object (which a FaceCamera turns).
    enemy->SetRotation(AngleAxis(90, kUp));
    // Set after the enemy's turn, because a child is carried along when its parent turns. The
    // enemy's own 90 degrees would give "right", so "front" can only come from the eyes.
    eyes->SetRotation(AngleAxis(180, kUp));
    Step();
    EXPECT_EQ(Shown(renderer), "front");
}

TEST_F(Dynamic, WithoutEyesTheEnemysOwnFacingCounts)
{
    // Under another name the child no longer counts as eyes. Its unturned rotation could not give
    // "front" by itself.
    eyes->SetName("Eyes");
    Create();
    Look({0, 1.6f, -6}, 0);
    enemy->SetRotation(AngleAxis(180, kUp));
    Step();
    EXPECT_EQ(Shown(renderer), "front");
}

TEST_F(Dynamic, TheEyesAndTheCameraAreFoundAfreshWhenTheSceneChangesBetweenFrames)
{
    // The enemy's own object faces away from the camera (the back), its eyes face the camera (the
    // front): the picture tells which of the two gave the facing, frame after frame.
    GameObject* elsewhere = Make("Elsewhere");
    Create();
    Look({0, 1.6f, -6}, 0);
    eyes->SetRotation(AngleAxis(180, kUp));
    Step();
    ASSERT_EQ(Shown(renderer), "front");

    struct Change
    {
        const char* what;
        std::function<void()> make;
        const char* shown;
    };
    GameObject* second = nullptr;
    // The changes build on one another and must stay in this order: each starts from the scene the
    // one before has left, and "named back" or "moved back" undoes its predecessor.
    const Change changes[] = {
        {"the eyes renamed", [&] { eyes->SetName("Eyes"); }, "back"},
        {"named back", [&] { eyes->SetName("Vision"); }, "front"},
        {"moved to another parent", [&] { eyes->SetParent(elsewhere); }, "back"},
        {"moved back", [&] { eyes->SetParent(enemy); }, "front"},
        {"removed", [&] { engine.GetScene().DestroyImmediate(eyes); }, "back"},
        {"new eyes made, looking to the viewer's right",
         [&] {
             // Assigns the fixture's own pointer, which after the removal no longer points to a
             // living object; later uses of `eyes` need the new one.
             eyes = Make("Vision", enemy);
             eyes->SetRotation(AngleAxis(90, kUp));
         },
         "right"},
        {"a later camera",
         [&] {
             // The second camera is not turned yet, so both look along +z and agree on "right".
             // They differ from the next change on.
             second = Make("Second Camera");
             second->SetTag("MainCamera");
         },
         "right"},
        {"the first camera switched off, the second looks the other way",
         [&] {
             // Turned by 180 degrees, this camera has -x on its right. The eyes look along +x, so
             // it sees the left side where the first camera sees the right; the picture tells
             // which camera was used.
             second->SetRotation(AngleAxis(180, kUp));
             camera->SetActive(false);
         },
         "left"},
        {"the first camera back on", [&] { camera->SetActive(true); }, "right"},
        {"the first camera untagged", [&] { camera->SetTag("Untagged"); }, "left"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        Step();
        EXPECT_EQ(Shown(renderer), c.shown);
        // A second tick without a change shows that the new answer lasts and is not replaced by
        // something remembered from before.
        Step();
        EXPECT_EQ(Shown(renderer), c.shown) << "and on the frame after";
    }
}

TEST_F(Dynamic, ADeadEnemyShowsItsDeathPictureWhateverTheAngleAndAnEmptyBodyNeverDies)
{
    Create();
    Look({0, 1.6f, -6}, 0);
    Step();
    // The eyes are still unturned and look along +z as the camera does, so the back shows while no
    // body is set.
    EXPECT_EQ(Shown(renderer), "back");
    // A body of its own, at 0 health (its own ticks are not needed here).
    GameObject* other = Make("Body");
    Enemy* body = Add<Enemy>(other);
    Create();
    other->SetActive(false);
    body->health = 0;
    // From here on the billboard reads this body's health, although the body sits on another
    // object; 0 already counts as dead.
    board->enemy = body;
    for (float yaw : {0.0f, 90.0f, 180.0f}) {
        eyes->SetRotation(AngleAxis(yaw, kUp));
        Step();
        EXPECT_EQ(Shown(renderer), "death");
        // Clearing the sprite makes the next pass prove that the tick sets the death picture
        // again, rather than finding the old one.
        renderer->sprite = nullptr;
    }
    // The eyes are still at 180 degrees from the last pass, so the choice by angle must give
    // "front" again.
    board->enemy = nullptr;
    Step();
    EXPECT_EQ(Shown(renderer), "front") << "with no body it never shows death";
}

TEST_F(Dynamic, AnimatedPicturesPlayTheirStatesAndKeepAPlayingStateRunning)
{
    auto* anim = Add<Animator>(enemy);
    // No state names are set on the billboard, so these have to match the ones it asks for by
    // default, in whatever order the controller lists them.
    anim->controller = Controller({"Forward", "Backward", "Right", "Left", "Death"});
    board->isAnimated = true;
    Create();
    Look({0, 1.6f, -6}, 0);
    eyes->SetRotation(AngleAxis(90, kUp));
    Step();
    EXPECT_EQ(anim->CurrentStateName(), "Right");
    // Moves the state's clock by hand, since Step leaves it alone. The state lasts 1 s, so 0.3 s
    // stays inside the first pass, and a restart would show as 0.
    anim->Advance(0.3f);
    Step();
    EXPECT_NEAR(anim->CurrentStateTime(), 0.3f, 1e-5f) << "asked again every tick, it is not restarted";
    // Index -1 stands for death, outside the four sides. Called directly, it needs no body to be
    // set.
    board->ChangeSprite(-1);
    EXPECT_EQ(anim->CurrentStateName(), "Death");
}

TEST_F(Dynamic, AShortPictureListLeavesThePictureAlone)
{
    board->sprites = Pictures({"front"});
    Create();
    Look({0, 1.6f, -6}, 0);
    eyes->SetRotation(AngleAxis(180, kUp));
    Step();
    EXPECT_EQ(Shown(renderer), "front");
    // This facing asks for index 1, which a list of one does not have; the renderer then keeps
    // what the tick before put there.
    eyes->SetRotation(AngleAxis(0, kUp));
    Step();
    EXPECT_EQ(Shown(renderer), "front") << "there is no back picture";
}

TEST_F(Billboards, AStillObjectsIndexFollowsTheCompassSideWithItsExactBoundaries)
{
    struct Case
    {
        float angle;
        int index;
    };
    // Index 0 covers 225 to 315 with both ends, 2 covers 45 to 135 with both ends, and 1 the open
    // range between them. 3 takes what lies beyond 315 and below 45, except exactly 0 and 360,
    // which give -1: no choice at all.
    const Case cases[] = {{270, 0}, {225, 0}, {315, 0},   {224.9f, 1}, {180, 1},    {135.1f, 1}, {135, 2},
                          {90, 2},  {45, 2},  {44.9f, 3}, {10, 3},     {315.1f, 3}, {0, -1},     {360, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(StaticBillboardChange::IndexFor(c.angle), c.index);
    }
}

TEST_F(Billboards, AStillObjectShowsThePictureOfTheSideItIsSeenFromWhateverItsOwnTurn)
{
    GameObject* statue = Make("Statue");
    statue->SetPosition({10, 0, 10});
    statue->SetRotation(AngleAxis(77, kUp));
    auto* r = Add<SpriteRenderer>(statue);
    auto* board = Add<StaticBillboardChange>(statue);
    // Listed by index from 0 to 3. These are world directions, so the statue's own turn of 77
    // degrees must not shift them.
    board->sprites = Pictures({"seen from +z", "seen from +x", "seen from -z", "seen from -x"});
    Create();
    struct Case
    {
        Vec3 camera;
        const char* shown;
        float angle;
    };
    // The angle is that of the line from camera to statue on the ground, counted from +x towards
    // +z. From (20, 10) to (10, 10) it runs along -x: 180. From (0, 11) it is (10, -1), about
    // -5.7, kept as 354.3. The last case gives no index and relies on the picture left by the one
    // before.
    const Case cases[] = {{{10, 1.6f, 20}, "seen from +z", 270},
                          {{20, 1.6f, 10}, "seen from +x", 180},
                          {{10, 1.6f, 0}, "seen from -z", 90},
                          {{0, 1.6f, 11}, "seen from -x", 354.3f},
                          {{0, 1.6f, 10}, "seen from -x", 360}}; // exactly -x: unchanged
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The yaw stays 0 even where the camera then looks away from the statue: its position
        // decides, not its view.
        Look(c.camera, 0);
        Step();
        EXPECT_EQ(Shown(r), c.shown);
        EXPECT_NEAR(board->angle, c.angle, 0.1f);
    }
    // The camera still stands exactly on the -x side, so a tick that chose anything would
    // overwrite this picture.
    r->sprite = Picture("set by hand");
    Step();
    EXPECT_EQ(Shown(r), "set by hand") << "exactly on the -x side nothing is chosen";
}

TEST_F(Billboards, AnAnimatedStillObjectPlaysTheStateNamedForTheSide)
{
    GameObject* statue = Make("Statue");
    auto* anim = Add<Animator>(statue);
    anim->controller = Controller({"North", "East", "South", "West"});
    Add<SpriteRenderer>(statue);
    auto* board = Add<StaticBillboardChange>(statue);
    board->isAnimated = true;
    board->anims = {"North", "East", "South", "West"};
    Create();
    // From (5, 0) to the statue at the origin the line runs along -x, an angle of 180 and so index
    // 1, "East".
    Look({5, 1.6f, 0}, 270);
    Step();
    EXPECT_EQ(anim->CurrentStateName(), "East");
}

// Holds the parts of the flip-book made last. A second Make3 in a test points them at the new
// object and leaves the old one in the scene.
class Flipbook : public GameFixture
{
protected:
    ProceduralAnimation* Make3(float interval, bool destroyAfter, int count = 3)
    {
        object = Make("Torch");
        renderer = Add<SpriteRenderer>(object);
        auto* p = Add<ProceduralAnimation>(object);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back("frame " + std::to_string(i));
        p->sprites = Pictures(names);
        p->interval = interval;
        p->destroyAfter = destroyAfter;
        // Comes after the list and the interval are filled in, because the first picture is
        // already shown at creation.
        Create();
        // A Ref turns false once its object is destroyed; the raw pointer could not be asked.
        held = object;
        return p;
    }
    GameObject* object = nullptr;
    Ref<GameObject> held;
    SpriteRenderer* renderer = nullptr;
};

TEST_F(Flipbook, FramesFollowTheIntervalAndLoop)
{
    Make3(0.25f, false);
    EXPECT_EQ(Shown(renderer), "frame 0") << "shown from creation";
    std::vector<std::string> shown;
    for (int i = 0; i < 8; ++i) {
        // 0.125 and 0.25 are exact in binary, so changes fall exactly on ticks: picture 1 at 0.25
        // s, 2 at 0.5 s, 0 again at 0.75 s and 1 at 1 s.
        engine.Frame(0.125);
        shown.push_back(Shown(renderer));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"frame 0", "frame 1", "frame 1", "frame 2", "frame 2",
                                               "frame 0", "frame 0", "frame 1"}));
}

TEST_F(Flipbook, ALongFrameIsCaughtUpOnePictureAPerTickKeepingThePhase)
{
    // Eight pictures keep the index from wrapping, so it equals the number of changes made.
    ProceduralAnimation* p = Make3(0.1f, false, 8);
    engine.Frame(0.3); // 0.3 s at once: one picture on
    EXPECT_EQ(p->index, 1);
    // The next change moves on by one interval from its old value, 0.1 to 0.2, and not from the
    // present 0.3. Hence 0.31 s and 0.32 s bring one picture each, and at 0.33 s the next change,
    // 0.4, lies ahead.
    EXPECT_NEAR(p->nextTimeChange, 0.2f, 1e-6f);
    engine.Frame(0.01);
    EXPECT_EQ(p->index, 2);
    engine.Frame(0.01);
    EXPECT_EQ(p->index, 3) << "still behind: one more";
    engine.Frame(0.01);
    EXPECT_EQ(p->index, 3) << "caught up with 0.4 s";
    EXPECT_NEAR(p->nextTimeChange, 0.4f, 1e-6f);
}

TEST_F(Flipbook, OnePassWithDestroyAfterLivesItsLengthAndShowsTheLastPictureToTheEnd)
{
    Make3(0.25f, true);
    for (int i = 0; i < 5; ++i)
        engine.Frame(0.125);
    // At 0.625 s the last picture, due at 0.5 s, is showing. The change at 0.75 s would go back to
    // picture 0; the object is removed instead.
    EXPECT_EQ(Shown(renderer), "frame 2");
    ASSERT_TRUE(held);
    engine.Frame(0.125); // 0.75 s: three pictures of 0.25 s
    EXPECT_FALSE(held);
}

TEST_F(Flipbook, OneSpriteKeepsShowingOrGoesAfterOneInterval)
{
    Make3(0.5f, false, 1);
    for (int i = 0; i < 10; ++i)
        engine.Frame(0.25);
    EXPECT_EQ(Shown(renderer), "frame 0");
    EXPECT_TRUE(held);
    // `held` now follows this new object. It is made 2.5 s into the run and still lives a full 0.5
    // s, so its time counts from its own creation.
    Make3(0.5f, true, 1);
    engine.Frame(0.25);
    EXPECT_TRUE(held);
    engine.Frame(0.25);
    EXPECT_FALSE(held);
}

TEST_F(Flipbook, AnIntervalOfZeroAdvancesOneFrameEveryTickAndAnEmptyListDoesNothing)
{
    ProceduralAnimation* p = Make3(0, false, 4);
    for (int i = 1; i <= 6; ++i) {
        engine.Frame(0.02);
        // With no interval to wait for, the index after tick i is i % 4: tick 4 wraps to 0 and
        // tick 6 stands at 2.
        EXPECT_EQ(p->index, i % 4);
    }
    // destroyAfter is set on purpose: with no pictures there is no pass to finish, so after 1 s
    // the object is still there.
    ProceduralAnimation* empty = Make3(0.1f, true, 0);
    for (int i = 0; i < 10; ++i)
        engine.Frame(0.1);
    EXPECT_TRUE(held);
    EXPECT_EQ(empty->index, 0);
}

TEST_F(Flipbook, DeleteAfterAnimationRemovesTheObjectAfterTheStateItStartsWithAndTheDelay)
{
    GameObject* splash = Make("Splash");
    Add<SpriteRenderer>(splash);
    auto* anim = Add<Animator>(splash);
    anim->controller = Controller({"Splash"}, 0.5f);
    Add<DeleteAfterAnimation>(splash)->delay = 0.25f;
    Create();
    Ref<GameObject> kept(splash);
    // The count starts at its first frame tick (0.125 s): 0.5 s of animation and 0.25 s more.
    for (int i = 1; i <= 6; ++i) {
        engine.Frame(0.125);
        ASSERT_TRUE(kept) << "frame " << i;
    }
    // Counting starts at 0.125 s and 0.75 s is added, so the end falls on the seventh frame; the
    // sixth, at 0.75 s, is too early.
    engine.Frame(0.125); // 0.875 s
    EXPECT_FALSE(kept);

    GameObject* still = Make("Still");
    Add<DeleteAfterAnimation>(still)->delay = 0.25f;
    Create();
    Ref<GameObject> alone(still);
    engine.Frame(0.125);
    engine.Frame(0.125);
    EXPECT_TRUE(alone);
    // The third frame is at 0.375 s: the first tick at 0.125 s plus the delay of 0.25 s.
    engine.Frame(0.125);
    EXPECT_FALSE(alone) << "without an animator only the delay counts";
}

} // namespace
