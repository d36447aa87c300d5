// What the player sees of scenes made of render components, drawn headless through the whole
// engine frame and checked pixel by pixel.

#include "RenderSceneFixture.h"

#include "engine/core/Brush.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"

namespace fs::render::test {
namespace {

using Pixel = std::array<int, 4>;

// Compares red, green and blue and leaves alpha out. The tolerance is inclusive and counts per
// channel: with the default of 4, a 96 passes for an expected 100 and a 95 does not.
bool Near(const Pixel& p, std::array<int, 3> rgb, int tolerance = 4)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[std::size_t(i)] - rgb[std::size_t(i)]) > tolerance)
            return false;
    return true;
}

// Gives failure messages the same three channels that Near compares, so the printed colour is the
// one that was judged.
std::string Show(const Pixel& p)
{
    return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]);
}

// ---- the level and its lights --------------------------------------------------------------------

TEST_F(RenderScene, LitBrushWallIsBrighterNearALightAndTheLightFollowsItsObject)
{
    // With ambient light and background both black, the lamp is the only source of brightness. The
    // wall is 0.2 thick and centred at z = 5, so the side facing the camera is at z = 4.9, 0.9 in
    // front of the lamp's depth.
    ASSERT_TRUE(LoadSceneFile(R"({
        "settings": {"ambient": [0, 0, 0], "background": [0, 0, 0]},
        "objects": [
            {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "nearClipPlane": 0.1}]},
            {"name": "Wall", "position": [0, 0, 5],
             "components": [{"type": "Brush", "size": [40, 20, 0.2], "texture": "art/grey.png"}]},
            {"name": "Lamp", "position": [-3, 0, 4],
             "components": [{"type": "Light", "intensity": 1.5, "range": 6}]}
        ]})"));
    auto left = Project({-3, 0, 4.9f});
    // From the lamp at (-3, 0, 4) this point is sqrt(36 + 0.81), about 6.07, away, just past the
    // range of 6. It should get next to nothing until the lamp moves.
    auto right = Project({3, 0, 4.9f});
    Image image = Frame();
    EXPECT_GT(Brightness(image, left[0], left[1]), 100);
    EXPECT_GT(Brightness(image, left[0], left[1]), Brightness(image, right[0], right[1]) + 60);

    // Mirrors the lamp to the other side, so the same two pixels must swap roles. The move goes
    // through the object alone; the light component is not touched.
    GetScene().Find("Lamp")->SetPosition({3, 0, 4});
    image = Frame();
    EXPECT_GT(Brightness(image, right[0], right[1]), Brightness(image, left[0], left[1]) + 60);
    // LastSync describes the latest frame only, so this counts the one light that was moved, and
    // the next Frame has to bring it back to zero.
    EXPECT_EQ(service->LastSync().lightsChanged, 1);

    // Nothing changed: nothing is sent again.
    Frame();
    EXPECT_EQ(service->LastSync().lightsChanged, 0);
    EXPECT_EQ(GetRenderer().Stats().bytesUploaded, 0);
}

// Each case loads a whole new scene with the same camera and wall, so nothing set by one case may
// linger: the third case gives no background and must show the default again, not the blue of the
// case before it.
TEST_F(RenderScene, SceneSettingsGiveAmbientLightFogAndBackgroundAndBadOnesKeepTheDefaults)
{
    struct Case
    {
        const char* settings;
        // Texture times ambient light. With ambient 0.5 the grey gives 200 * 0.5 = 100; the
        // default shows as 40, 40, 44, which is an ambient light of 0.2, 0.2, 0.22.
        std::array<int, 3> wall;       // the grey (200) wall in the middle, no lights
        std::array<int, 3> background; // a corner, where nothing is drawn
    };
    // A bad value costs only its own setting: the text given as ambient falls back to the default
    // while the blue background beside it still applies. Fog from 1 to 2 ends before the wall's
    // face at 4.9, so the wall turns fully red, yet the background stays unfogged. Fog that ends
    // before it starts is ignored, which leaves the wall at 200.
    const Case cases[] = {
        {R"({"ambient": [0.5, 0.5, 0.5], "background": [0, 0, 1]})", {100, 100, 100}, {0, 0, 255}},
        {R"({"ambient": "bright", "background": [0, 0, 1]})", {40, 40, 44}, {0, 0, 255}},
        {R"({"ambient": [1, 1, 1], "fog": {"color": [1, 0, 0], "start": 1, "end": 2}})",
         {255, 0, 0},
         {5, 5, 8}},
        {R"({"ambient": [1, 1, 1], "fog": {"color": [1, 0, 0], "start": 3, "end": 2}})",
         {200, 200, 200},
         {5, 5, 8}},
        {R"({})", {40, 40, 44}, {5, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The wall is only 2 x 2. At a depth of 4.9 a 60 degree view reaches about 2.8 up and
        // down, so the corner pixel sees past the wall to the background.
        ASSERT_TRUE(LoadSceneFile(std::string(R"({"settings": )") + c.settings + R"(, "objects": [
            {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
            {"name": "Wall", "position": [0, 0, 5],
             "components": [{"type": "Brush", "size": [2, 2, 0.2], "texture": "art/grey.png"}]}]})"));
        Image image = Frame();
        Pixel wall = PixelAt(image, kWidth / 2, kHeight / 2);
        Pixel corner = PixelAt(image, 2, 2);
        EXPECT_TRUE(Near(wall, c.wall)) << Show(wall);
        EXPECT_TRUE(Near(corner, c.background)) << Show(corner);
    }
}

// Loads two scenes one after the other into the same engine and looks at the same middle pixel,
// which only the first scene's wall can colour.
TEST_F(RenderScene, LoadingAnotherSceneTakesTheOldLevelAway)
{
    const char* withWall = R"({"settings": {"ambient": [1, 1, 1], "background": [0, 0, 0]}, "objects": [
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Wall", "position": [0, 0, 5], "components": [{"type": "Brush", "size": [2, 2, 0.2],
         "texture": "art/red.png"}]}]})";
    // Keeps a camera, so the view is still drawn, and names no ambient light. The default of about
    // 0.2 would still show a left-over red wall as roughly 51, 0, 0, well outside the tolerance
    // around black.
    const char* empty = R"({"settings": {"background": [0, 0, 0]}, "objects": [
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})";
    ASSERT_TRUE(LoadSceneFile(withWall));
    EXPECT_TRUE(Near(PixelAt(Frame(), kWidth / 2, kHeight / 2), {255, 0, 0}));
    ASSERT_TRUE(LoadSceneFile(empty));
    EXPECT_TRUE(Near(PixelAt(Frame(), kWidth / 2, kHeight / 2), {0, 0, 0}));
}

// The brush names a colour but no texture. Full ambient light leaves that colour unchanged, so
// blue must arrive as 0, 0, 255.
TEST_F(RenderScene, BrushFacesWithoutAPictureShowTheBrushColour)
{
    ASSERT_TRUE(LoadSceneFile(R"({"settings": {"ambient": [1, 1, 1], "background": [0, 0, 0]}, "objects": [
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Wall", "position": [0, 0, 5], "components": [{"type": "Brush", "size": [2, 2, 0.2],
         "color": [0, 0, 1]}]}]})"));
    EXPECT_TRUE(Near(PixelAt(Frame(), kWidth / 2, kHeight / 2), {0, 0, 255}));
}

// ---- boxes that move ---------------------------------------------------------------------------

TEST_F(RenderScene, MovingBrushesAndMeshRenderersFollowTheirObjects)
{
    AddMainCamera();
    // Full ambient light shows a texture at its own colours without a lamp. It replaces the black
    // that PixelExact set for every test.
    GetRenderer().SetAmbient(Vec3(1));
    // Both kinds of box must behave alike, so one body checks them in turn. Each pass destroys its
    // door at the end, or the next pass would find the old box at the spot it expects to be empty.
    for (const char* kind : {"Brush", "MeshRenderer"}) {
        SCOPED_TRACE(kind);
        GameObject* door = GetScene().CreateObject(std::string("Door ") + kind);
        door->SetPosition({-2, 0, 6});
        if (std::string(kind) == "Brush") {
            auto* b = door->AddComponent<Brush>();
            // Set before the first Frame, so the service meets this brush as a moving one from the
            // start.
            b->isStatic = false;
            b->texture = LoadTexture("art/red.png");
        } else {
            auto* m = door->AddComponent<MeshRenderer>();
            // The fs:: prefix matters: inside fs::render the plain name Material finds the
            // renderer's own material type, which has different fields.
            m->material = std::make_shared<fs::Material>();
            m->material->texture = LoadTexture("art/red.png");
        }
        // The objects stand at z = 6, and 5.5 is the near side of a box one metre deep. Projecting
        // the face and not the centre keeps the sampled pixel in the middle of what is seen.
        auto before = Project({-2, 0, 5.5f});
        auto after = Project({2, 0, 5.5f});
        Image image = Frame();
        EXPECT_TRUE(Near(PixelAt(image, before[0], before[1]), {255, 0, 0}));
        EXPECT_TRUE(Near(PixelAt(image, after[0], after[1]), {0, 0, 0}));

        door->SetPosition({2, 0, 6});
        image = Frame();
        EXPECT_TRUE(Near(PixelAt(image, before[0], before[1]), {0, 0, 0}));
        EXPECT_TRUE(Near(PixelAt(image, after[0], after[1]), {255, 0, 0}));
        // A move must be sent as a new placement of the same box. If it rebuilt the box, the
        // picture would look the same and only these counters would tell.
        EXPECT_EQ(service->LastSync().boxesMoved, 1);
        EXPECT_EQ(service->LastSync().boxesChanged, 0); // moved, not rebuilt

        GetScene().DestroyImmediate(door);
        image = Frame();
        EXPECT_TRUE(Near(PixelAt(image, after[0], after[1]), {0, 0, 0}));
    }
}

// The door exists, without a brush, through a whole frame before the component arrives, so the
// service has to notice components that come and go on objects it has already passed over.
TEST_F(RenderScene, MovingBrushGivenOrTakenFromAnObjectLaterAmongManyShowsAndGoes)
{
    AddMainCamera();
    GetRenderer().SetAmbient(Vec3(1));
    // These objects carry nothing to draw. They make the door one object among many, so finding
    // its change cannot rest on it being the first or only one.
    for (int i = 0; i < 200; ++i)
        GetScene().CreateObject("Filler " + std::to_string(i));
    GameObject* door = GetScene().CreateObject("Door");
    door->SetPosition({0, 0, 6});
    auto at = Project({0, 0, 5.5f});
    EXPECT_TRUE(Near(PixelAt(Frame(), at[0], at[1]), {0, 0, 0}));

    auto* b = door->AddComponent<Brush>();
    b->isStatic = false;
    b->texture = LoadTexture("art/red.png");
    EXPECT_TRUE(Near(PixelAt(Frame(), at[0], at[1]), {255, 0, 0}));
    // Deactivating the object must hide the brush although the component itself stays enabled, and
    // activating it again must bring the same brush back with no further setup.
    door->SetActive(false);
    EXPECT_TRUE(Near(PixelAt(Frame(), at[0], at[1]), {0, 0, 0}));
    door->SetActive(true);
    EXPECT_TRUE(Near(PixelAt(Frame(), at[0], at[1]), {255, 0, 0}));

    GetScene().Destroy(b); // the component alone, at the end of the frame
    // The removal is only carried out during this frame, so its picture is not checked. The next
    // frame is the first that must be without the door.
    Frame();
    EXPECT_TRUE(Near(PixelAt(Frame(), at[0], at[1]), {0, 0, 0}));
}

// Two boxes start from one shared material, and one of them then asks for an instance of its own.
// The picture shows that the other box is unaffected, and the last check that the shared material
// was not written to.
TEST_F(RenderScene, MeshRendererMaterialInstanceChangesOnlyItsOwnBox)
{
    AddMainCamera();
    GetRenderer().SetAmbient(Vec3(1));
    auto shared = std::make_shared<fs::Material>();
    shared->texture = LoadTexture("art/white.png");
    MeshRenderer* boxes[2];
    for (int i = 0; i < 2; ++i) {
        GameObject* o = GetScene().CreateObject("Box");
        o->SetPosition({i == 0 ? -2.0f : 2.0f, 0, 6});
        boxes[i] = o->AddComponent<MeshRenderer>();
        boxes[i]->material = shared;
    }
    // Must come after the shared material is assigned, because the instance starts from it: the
    // white texture has to carry over for green times white to give pure green.
    boxes[0]->MaterialInstance().color = Color::Green();
    Image image = Frame();
    auto left = Project({-2, 0, 5.5f});
    auto right = Project({2, 0, 5.5f});
    EXPECT_TRUE(Near(PixelAt(image, left[0], left[1]), {0, 255, 0}));
    EXPECT_TRUE(Near(PixelAt(image, right[0], right[1]), {255, 255, 255}));
    EXPECT_EQ(shared->color, Color::White());
}

// ---- sprites ---------------------------------------------------------------------------------

TEST_F(RenderScene, SpriteRendererAppearsWhereItsObjectProjectsAndFollowsIt)
{
    AddMainCamera();
    SpriteRenderer* sr = AddSprite("art/white.png", {0, 0, 5});
    // There is neither a lamp nor ambient light here, so a lit sprite would be black on black and
    // could not be found.
    sr->lit = false;
    // The picture is one metre wide, so the sprite becomes 0.4 wide and at x = 1.2 covers 1.0 to
    // 1.4. That leaves the mirrored spot around -1.2 empty.
    sr->Object().SetLocalScale(Vec3(0.4f));
    const Vec3 places[] = {{1.2f, 0.6f, 5}, {-1.2f, 0.6f, 5}, {1.2f, -0.6f, 5}, {-1.2f, -0.6f, 5}};
    for (Vec3 place : places) {
        SCOPED_TRACE(testing::Message() << "sprite at " << place.x << ", " << place.y);
        sr->Object().SetPosition(place);
        Image image = Frame();
        auto p = Project(place);
        EXPECT_TRUE(Near(PixelAt(image, p[0], p[1]), {255, 255, 255}));
        // Mirrors the column about the middle of the picture: column 0 maps to kWidth - 1. A
        // sprite drawn with left and right swapped would light up here.
        EXPECT_TRUE(Near(PixelAt(image, kWidth - 1 - p[0], p[1]), {0, 0, 0})) << "only there";
    }
    // Speaks of the last pass only, where the sprite went to the fourth place. Moving counts as a
    // move and never as a change of the sprite itself.
    EXPECT_EQ(service->LastSync().spritesMoved, 1);
    EXPECT_EQ(service->LastSync().spritesChanged, 0);
}

TEST_F(RenderScene, SpriteChangesWhenItsSpriteChangesAndTheSameSpriteAgainCostsNothing)
{
    AddMainCamera();
    SpriteRenderer* sr = AddSprite("art/red.png", {0, 0, 4});
    sr->lit = false;
    auto centre = Project({0, 0, 4});
    EXPECT_TRUE(Near(PixelAt(Frame(), centre[0], centre[1]), {255, 0, 0}));

    // As an enemy billboard does every frame: the same picture, and the same turn.
    for (int i = 0; i < 3; ++i) {
        // Assigning the same picture and rotation again must be recognised as no change. Game code
        // can then set them every frame without causing any upload.
        sr->sprite = LoadSprite("art/red.png");
        sr->Object().SetRotation(Identity());
        Frame();
        EXPECT_EQ(service->LastSync().spritesChanged, 0);
        EXPECT_EQ(service->LastSync().spritesMoved, 0);
        EXPECT_EQ(GetRenderer().Stats().spriteBytesUploaded, 0);
    }

    sr->sprite = LoadSprite("art/green.png");
    EXPECT_TRUE(Near(PixelAt(Frame(), centre[0], centre[1]), {0, 255, 0}));
    EXPECT_EQ(service->LastSync().spritesChanged, 1);

    // The sprite's colour multiplies its picture: 255 * 0.5 = 127.5 in green. The tolerance is
    // wider here because the value falls between two bytes.
    sr->color = Color{1, 1, 1, 1} * 0.5f;
    EXPECT_TRUE(Near(PixelAt(Frame(), centre[0], centre[1]), {0, 128, 0}, 6));

    // A renderer without a sprite is a valid state: it draws nothing, and the object and its
    // component stay in the scene.
    sr->sprite = nullptr;
    EXPECT_TRUE(Near(PixelAt(Frame(), centre[0], centre[1]), {0, 0, 0}));
}

TEST_F(RenderScene, FlipXMirrorsThePicture)
{
    AddMainCamera();
    SpriteRenderer* sr = AddSprite("art/halves.png", {0, 0, 4});
    sr->lit = false;
    // The sprite is one metre wide, so a quarter of a metre to either side of its centre is the
    // middle of each half, well away from the seam between red and green.
    auto left = Project({-0.25f, 0, 4});
    auto right = Project({0.25f, 0, 4});
    Image image = Frame();
    EXPECT_TRUE(Near(PixelAt(image, left[0], left[1]), {255, 0, 0}));
    EXPECT_TRUE(Near(PixelAt(image, right[0], right[1]), {0, 255, 0}));
    // Only the picture is mirrored. The same two pixels are read again, so the sprite must still
    // cover the same area with its colours swapped.
    sr->flipX = true;
    image = Frame();
    EXPECT_TRUE(Near(PixelAt(image, left[0], left[1]), {0, 255, 0}));
    EXPECT_TRUE(Near(PixelAt(image, right[0], right[1]), {255, 0, 0}));
}

// Works in two stages with both sprites on one material: first everything must be dark, so that
// any brightness afterwards can only come from the emission set on the lamp's own instance.
TEST_F(RenderScene, EmissionMapSpriteGlowsInTheDarkAndOnlyItsOwnMaterialInstance)
{
    AddMainCamera();
    auto shared = std::make_shared<fs::Material>();
    shared->shader = "Sprite";
    SpriteRenderer* lamp = AddSprite("art/white.png", {-1, 0, 4}, "Lamp");
    SpriteRenderer* plain = AddSprite("art/white.png", {1, 0, 4}, "Plain");
    lamp->material = shared;
    plain->material = shared;
    Image image = Frame();
    auto lampCentre = Project({-1, 0, 4});
    EXPECT_LT(Brightness(image, lampCentre[0], lampCentre[1]), 3) << "no light, no ambient light: dark";

    // The first call gives the lamp a material of its own and puts it in lamp->material, as the
    // last check confirms. Writing through lamp->material before this call would change the shared
    // material and make both sprites glow.
    fs::Material& own = lamp->MaterialInstance();
    own.emissionColor = Color::White();
    own.emissionMap = LoadTexture("art/dot.png"); // white in the middle, nothing at the edges
    image = Frame();
    // This is 0.4 left of the lamp's centre, about column 3 of the 32 in the picture. The white
    // square of the map begins at column 8, so this part of the sprite must stay dark.
    auto lampEdge = Project({-1.4f, 0, 4});
    auto plainCentre = Project({1, 0, 4});
    EXPECT_GT(Brightness(image, lampCentre[0], lampCentre[1]), 250);
    EXPECT_LT(Brightness(image, lampEdge[0], lampEdge[1]), 3);
    EXPECT_LT(Brightness(image, plainCentre[0], plainCentre[1]), 3);
    EXPECT_EQ(shared->emissionColor, Color::Black());
    EXPECT_EQ(lamp->material.get(), &own);
}

TEST_F(RenderScene, DisabledDeactivatedAndRemovedSpritesAreNotDrawn)
{
    AddMainCamera();
    auto centre = Project({0, 0, 4});
    struct Case
    {
        const char* what;
        // Takes the sprite out of view in the way the case is about; show undoes it. An empty show
        // means that there is nothing left to bring back.
        std::function<void(SpriteRenderer&)> hide;
        std::function<void(SpriteRenderer&)> show;
    };
    const Case cases[] = {
        {"component disabled", [](SpriteRenderer& s) { s.SetEnabled(false); },
         [](SpriteRenderer& s) { s.SetEnabled(true); }},
        {"object deactivated", [](SpriteRenderer& s) { s.Object().SetActive(false); },
         [](SpriteRenderer& s) { s.Object().SetActive(true); }},
        {"object removed", [this](SpriteRenderer& s) { GetScene().DestroyImmediate(&s.Object()); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new sprite at the same spot, since the one before it has been
        // destroyed by then.
        SpriteRenderer* sr = AddSprite("art/white.png", {0, 0, 4});
        sr->lit = false;
        EXPECT_TRUE(Near(PixelAt(Frame(), centre[0], centre[1]), {255, 255, 255}));
        c.hide(*sr);
        EXPECT_TRUE(Near(PixelAt(Frame(), centre[0], centre[1]), {0, 0, 0}));
        // A black pixel could also come from a sprite drawn dark; the count shows that none was
        // drawn at all.
        EXPECT_EQ(GetRenderer().Stats().spritesDrawn, 0);
        // After the case that destroys the object, sr points to nothing and must not be used, so
        // everything that still needs it stays inside this test.
        if (c.show) {
            c.show(*sr);
            EXPECT_TRUE(Near(PixelAt(Frame(), centre[0], centre[1]), {255, 255, 255}));
            // Without this the white sprite would stay at the centre and the next case could never
            // see black there.
            GetScene().DestroyImmediate(&sr->Object());
        }
    }
}

// Forty sprites in a grid of 8 columns and 5 rows: x runs from -4 to 3 and y from -2 to 2. For
// example, i = 39 gives 39 % 8 - 4 = 3 and 39 / 8 - 2 = 2, the latter by whole-number division.
TEST_F(RenderScene, EachPictureIsUploadedOnceHoweverManySpritesShowIt)
{
    AddMainCamera();
    for (int i = 0; i < 40; ++i)
        AddSprite("art/white.png", {float(i % 8) - 4, float(i / 8) - 2, 8})->lit = false;
    Frame();
    // AddSprite loads the picture anew for each sprite, so one upload for forty sprites means that
    // they all ended up sharing a single texture.
    EXPECT_EQ(service->LastSync().texturesUploaded, 1);
    EXPECT_EQ(GetRenderer().Stats().spritesDrawn, 40);
    Frame();
    EXPECT_EQ(service->LastSync().texturesUploaded, 0);
    // A scene that stands still must cost no upload at all from its second frame on.
    EXPECT_EQ(GetRenderer().Stats().bytesUploaded, 0);
}

// ---- the camera --------------------------------------------------------------------------------

TEST_F(RenderScene, TheCameraTaggedMainCameraIsUsedAndItsFieldOfViewFollowsTheGame)
{
    // An untagged camera that looks away comes first; the tagged one sees the sprite.
    GameObject* other = GetScene().CreateObject("Other Camera");
    other->AddComponent<fs::Camera>();
    // Turned half round, this camera looks along -z, away from the sprite. If it were used by
    // mistake, the picture would be empty.
    other->SetRotation(FromEuler({0, 180, 0}));
    GameObject* main = AddMainCamera();
    SpriteRenderer* sr = AddSprite("art/white.png", {0, 0, 4});
    sr->lit = false;
    EXPECT_EQ(service->MainCamera(), main->GetComponent<fs::Camera>());
    EXPECT_EQ(fs::Camera::Main(GetScene()), main->GetComponent<fs::Camera>());

    // Measures how wide the white sprite looks by counting the bright pixels along the middle row,
    // which crosses it because camera and sprite are both at height 0.
    auto width = [](const Image& image) {
        int n = 0;
        for (int x = 0; x < image.width; ++x)
            n += PixelAt(image, x, kHeight / 2)[0] > 128 ? 1 : 0;
        return n;
    };
    int wide = width(Frame());
    EXPECT_GT(wide, 0);
    main->GetComponent<fs::Camera>()->fieldOfView = 30; // aiming narrows the view
    int narrow = width(Frame());
    // Size on the screen goes with 1 / tan(half the angle): tan 30 / tan 15 is about 2.15. Asking
    // for more than 1.5 times leaves room for whole pixels.
    EXPECT_GT(narrow, wide * 3 / 2);

    // Without the tag the first camera is the main one, and it sees nothing here.
    main->SetTag("Untagged");
    EXPECT_EQ(service->MainCamera(), other->GetComponent<fs::Camera>());
    EXPECT_EQ(width(Frame()), 0);
}

// ---- the overlay and the UI ----------------------------------------------------------------------

TEST_F(RenderScene, F3TogglesTheOverlayWithTheDebugLinesAndTheFrameTimeGraph)
{
    AddMainCamera();
    GetRenderer().SetClearColour({0, 0, 1});
    // Added once, before the overlay is first switched on. The line has to be kept while it is
    // hidden, as the frames checked below come later.
    engine->Debug().Line({-1, 0, 3}, {1, 0, 3}, Color::Green(), 100);
    // The graph is recognised by the darker ground it lays over the corner: the clear colour alone
    // gives a blue of 255 there, and anything below 200 means that something was drawn over it.
    auto graphShows = [](const Image& image) { return PixelAt(image, 4, 4)[2] < 200; }; // darkened corner
    auto centre = Project({0, 0, 3});
    auto greenAt = [&](const Image& image) {
        // The line is one pixel thick; look a pixel up and down too.
        for (int dy = -1; dy <= 1; ++dy)
            if (PixelAt(image, centre[0], centre[1] + dy)[1] > 200)
                return true;
        return false;
    };
    EXPECT_FALSE(greenAt(Frame()));
    // The first press switches everything on and the second switches it off. Releasing the key at
    // the end of each press is what makes the second pass a new press.
    for (bool expected : {true, false}) {
        engine->GetInput().Hold(Key::F3);
        Image image = Frame();
        engine->GetInput().Release(Key::F3);
        EXPECT_EQ(engine->drawGizmos, expected);
        EXPECT_EQ(greenAt(image), expected);
        EXPECT_EQ(graphShows(image), expected);
        EXPECT_EQ(greenAt(Frame()), expected) << "holding F3 toggles once";
    }
}

TEST_F(RenderScene, TextLabelGlyphsAndImagesOfTheUiAppearOverTheWorld)
{
    RegisterUITypes();
    // Added after the render service on purpose: the service then builds the draw list itself.
    UISystemOptions options;
    UISystem* ui = engine->AddSubsystem(std::make_unique<UISystem>(*engine, std::move(options)));
    // SetUp gave the size before there was a UI. It is given again so that the UI learns it too;
    // the layout below only makes sense when ScreenSize matches the picture.
    service->SetTargetSize(kWidth, kHeight);
    ASSERT_EQ(ui->ScreenSize(), Vec2(kWidth, kHeight));
    // Drawing text needs a font from the machine. Without one the test is skipped and not failed,
    // since nothing can then be said about the glyphs.
    if (!ui->GetTextSystem())
        GTEST_SKIP() << "no font could be loaded here";
    AddMainCamera();
    AddSprite("art/white.png", {0, 0, 4})->lit = false; // the world behind the UI

    GameObject* canvasObject = GetScene().CreateObject("Canvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    // Equal to the target size, so one canvas unit is one pixel and the sizes below can be checked
    // directly in the picture.
    canvas->referenceResolution = {kWidth, kHeight};
    GameObject* label = GetScene().CreateObject("Label", canvasObject);
    auto* rect = label->AddComponent<RectTransform>();
    // UI heights run upwards, so anchor and pivot at (0, 1) pin the label to the top left corner.
    // In the picture, whose rows run downwards, it covers columns 0 to 59 and rows 0 to 29.
    rect->anchorMin = rect->anchorMax = {0, 1};
    rect->pivot = {0, 1};
    rect->sizeDelta = {60, 30};
    auto* text = label->AddComponent<Text>();
    text->text = "HH";
    text->fontSize = 24;
    text->color = Color::Red();
    GameObject* panel = GetScene().CreateObject("Panel", canvasObject);
    auto* panelRect = panel->AddComponent<RectTransform>();
    // Pins the panel to the bottom right corner in the same way, so it fills the last 20 columns
    // and rows, and the pixel 5 in from each edge is inside it.
    panelRect->anchorMin = panelRect->anchorMax = {1, 0};
    panelRect->pivot = {1, 0};
    panelRect->sizeDelta = {20, 20};
    panel->AddComponent<fs::Image>()->color = Color::Blue();

    Image image = Frame();
    int red = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Pixel p = PixelAt(image, x, y);
            // Counts only clearly red pixels. The soft edges of glyphs blend towards the
            // background and would make an exact colour miss most of them.
            if (p[0] > 150 && p[1] < 60 && p[2] < 60) {
                ++red;
                EXPECT_TRUE(x < 60 && y < 30) << "a red pixel outside the label at " << x << ", " << y;
            }
        }
    EXPECT_GT(red, 30) << "the glyphs of \"HH\" should colour some pixels";
    EXPECT_TRUE(Near(PixelAt(image, kWidth - 5, kHeight - 5), {0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2, kHeight / 2), {255, 255, 255})) << "the world still shows";
    // Two glyphs and the panel make at least three quads.
    EXPECT_GT(service->LastSync().uiQuads, 2);
}

} // namespace
} // namespace fs::render::test
