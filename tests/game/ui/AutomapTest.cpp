// The automap in a small room built from a map grid, with the real physics: which wall faces
// count as seen after the player looks about, and what the picture shows of them.
//
//     ####R####      row 0 (z 0 .. -2): R, a red door in an alcove of the north wall
//     #>....E.#      the player at ">" looks east; E, the way out
//     #...#...#      a pillar in the middle
//     #.......#
//     #########      row 4

#include "game/ui/Automap.h"
#include "app/GameModules.h"
#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/ui/UI.h"
#include "game/level/DoorScript.h"
#include "game/level/LevelManager.h"
#include "game/level/SecretScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace fs;

namespace {

// Each test writes the room out as scene files and loads it through a real engine, so the automap
// gets its walls from the map grid and its view from the camera. A test body starts after five
// frames, with the first look east already recorded.
class AutomapRoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scene names its components by type, so the types have to be registered before
        // anything is loaded.
        app::RegisterTypes();
        Log::SetEcho(false);
        // The process number in the name keeps test programs running side by side out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() / ("flatshot-automap-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "content");
        Storage::SetDataDir((dir / "data").string());
        // A layer's number is its place in this list, so the blank names hold places open: "Level"
        // is 10 and "Trigger" is 14. Removing a blank would shift each layer after it.
        Write("scenes.json", R"({"scenes": [{"name": "Room", "file": "room.json"}],
            "layers": ["Default", "", "", "", "", "UI", "", "", "Player", "Enemy", "Level", "", "", "", "Trigger"]})");
        // Cells are 2 wide: column c covers x from 2c to 2c + 2, and row r covers z from -2r down
        // to -2r - 2. The pillar in column 4 of row 2 thus fills x 8 to 10 and z -4 to -6, and the
        // gap in row 0 that the door closes is also x 8 to 10. The points the tests ask about come
        // from this sum.
        Write("room.json", R"({"objects": [
          {"name": "Map", "layer": "Level", "components": [{"type": "MapGrid", "cellSize": 2,
            "legend": [{"symbol": "#", "kind": "wall"}, {"symbol": ".", "kind": "floor"}],
            "rows": ["####.####", "#.......#", "#...#...#", "#.......#", "#########"]}]},
          {"name": "Eye", "tag": "MainCamera", "position": [3, 1.6, -3], "rotation": [0, 90, 0],
           "components": [{"type": "Camera", "fieldOfView": 60}]},
          {"name": "Red door", "position": [9, 0, -1.9],
           "components": [{"type": "DoorScript"}],
           "children": [{"name": "Door", "layer": "Level", "position": [0, 1.5, 0],
             "components": [{"type": "MeshRenderer", "size": [2, 3, 0.2]}, {"type": "BoxCollider", "size": [2, 3, 0.2]}]}]},
          {"name": "Exit", "layer": "Trigger", "position": [14, 0, -3],
           "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [1.5, 2, 1.5]},
                          {"type": "LevelExit", "onExit": [{"target": "Exit", "method": "SetActive", "arg": true}]}]},
          {"name": "Secret", "layer": "Trigger", "position": [3, 1, -7],
           "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "SecretScript"}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Map view", "components": [{"type": "RectTransform"}, {"type": "Image", "enabled": false},
                                                {"type": "Automap"}]}]}]})");
        EngineConfig config;
        config.contentDir = (dir / "content").string();
        engine = std::make_unique<Engine>(config);
        app::AddServices(*engine, {.headless = true, .noAds = true});
        engine->GetInput().SetBindings(InputBindings::Defaults());
        ASSERT_TRUE(engine->LoadSceneList("scenes.json", nullptr));
        LoadErrors errors;
        ASSERT_TRUE(engine->LoadSceneNow(0, &errors))
            << (errors.empty() ? engine->LastSceneError() : errors.front().ToString());
        map = Automap::Instance();
        ASSERT_NE(map, nullptr);
        // The level manager that keeps the secrets found (a whole one needs its end screen).
        GameObject* manager = engine->GetScene().CreateObject("GameManager");
        // Kept inactive while it is put together, so that the manager starts with its list of
        // secrets already filled in.
        manager->SetActive(false);
        LevelManager* level = manager->AddComponent<LevelManager>();
        level->SecretRoom = {Ref<SecretScript>(Find("Secret")->GetComponent<SecretScript>())};
        manager->SetActive(true);
        // Made red only now: the level checks want a whole level manager for a key door.
        Find("Red door")->GetComponent<DoorScript>()->keyType = KeyType::RedKey;
        // Gives the automap frames in which to look about; the first test reads the seen walls
        // without stepping again.
        Step(5);
    }
    void TearDown() override
    {
        // The engine goes first, while the directory it was given still exists. The removal below
        // takes an error code, so a failure there does not throw out of the teardown.
        engine.reset();
        Log::SetEcho(true);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the engine reads it.
        std::ofstream(dir / "content" / name) << text;
    }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            engine->Frame(0.02);
    }
    void Press(Key key)
    {
        // The key is down for one frame and up for the next, so that a second press of the same
        // key counts as a new one.
        engine->GetInput().Hold(key);
        Step();
        engine->GetInput().Release(key);
        Step();
    }
    /// Whether the wall face whose middle lies at (x, z) on the ground was seen.
    bool SeenAt(float x, float z)
    {
        // The index of a segment in the outline is also its index for Seen, so a face is first
        // found by place and then asked about by number.
        const std::vector<MapSegment>& s = map->Outline().Segments();
        for (std::size_t i = 0; i < s.size(); ++i)
            if (glm::length(s[i].Middle() - Vec2(x, z)) < 0.01f)
                return map->Seen(i);
        // A point that matches no face fails the test by itself. Otherwise a mistyped coordinate
        // would pass wherever "not seen" is expected.
        ADD_FAILURE() << "no wall face has its middle at " << x << ", " << z;
        return false;
    }
    GameObject* Find(const std::string& path) { return engine->GetScene().Find(path); }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    // Belongs to the scene, so it must not be used once the engine is gone.
    Automap* map = nullptr;
};

TEST_F(AutomapRoom, TheWallsInViewAreSeenButNotThoseHiddenOrBehindThePlayer)
{
    // Points are middles of wall faces, seen from the eye at (3, -3) looking along +x. The
    // pillar's west face spans z -4 to -6 at x 8, which gives (8, -5). For the hidden one, the
    // line from the eye to (16, -7) has come to z -4.5 at x 8, inside the pillar.
    struct Case
    {
        const char* what;
        float x, z;
        bool seen;
    } cases[] = {
        {"the pillar's west face, ahead on the right", 8, -5, true},
        {"the east wall straight ahead", 16, -3, true},
        {"the east wall hidden by the pillar", 16, -7, false},
        {"the west wall behind the player", 2, -3, false},
        {"the north wall ahead on the left", 15, -2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SeenAt(c.x, c.z), c.seen);
    }
    // Taken before the turn, so that the count can be shown to grow and not merely to differ from
    // zero.
    const int before = map->seenWalls;
    EXPECT_GT(before, 0);

    // Turning round shows the west wall; what was seen stays seen.
    Find("Eye")->SetEulerAngles(Vec3(0, -90, 0));
    Step(5);
    EXPECT_TRUE(SeenAt(2, -3));
    EXPECT_TRUE(SeenAt(8, -5));
    EXPECT_FALSE(SeenAt(16, -7)) << "never in view";
    EXPECT_GT(map->seenWalls, before);
}

TEST_F(AutomapRoom, TabCyclesOffOverlayAndFullScreenAndTheZoomKeysStayInTheirRange)
{
    Image* image = Find("Canvas/Map view")->GetComponent<Image>();
    EXPECT_EQ(map->mode, AutomapMode::Off);
    // The image starts disabled in the scene, and the map's mode is what switches it on and off.
    EXPECT_FALSE(image->Enabled());
    Press(Key::Tab);
    EXPECT_EQ(map->mode, AutomapMode::Overlay);
    EXPECT_TRUE(image->Enabled());
    EXPECT_FALSE(Automap::TakesWheel()) << "over the view the wheel still changes weapons";
    Press(Key::Tab);
    EXPECT_EQ(map->mode, AutomapMode::Full);
    EXPECT_TRUE(Automap::TakesWheel());

    const float zoom = map->zoom;
    Press(Key::Equals);
    EXPECT_FLOAT_EQ(map->zoom, zoom * 1.25f);
    // One wheel notch back undoes one key press, so both change the zoom by the same factor of
    // 1.25.
    engine->GetInput().AddWheel(-1);
    Step();
    EXPECT_FLOAT_EQ(map->zoom, zoom);
    // Forty steps of 1.25 would shrink the zoom more than 7000 times if nothing held it, so it is
    // sure to run into the lower limit.
    for (int i = 0; i < 40; ++i)
        Press(Key::Minus);
    EXPECT_FLOAT_EQ(map->zoom, map->minZoom);

    Press(Key::Tab);
    EXPECT_EQ(map->mode, AutomapMode::Off);
    EXPECT_FALSE(image->Enabled());
}

TEST_F(AutomapRoom, ThePictureShowsSeenWallsTheRedDoorTheExitTheFoundSecretAndThePlayer)
{
    map->Cycle();
    map->Cycle(); // full screen: an opaque background
    // Entry 0 stands for the first secret in the manager's SecretRoom list, the one set up with
    // the room.
    LevelManager::Instance()->FindSecret[0] = true;
    Step();
    const MapRaster& picture = map->Picture();
    ASSERT_GT(picture.Width(), 0);
    // Turns a place on the ground into the pixel drawn there, dropping the fractions, so the
    // checks hold whatever the picture's size and zoom.
    auto at = [&](float x, float z) {
        const Vec2 p = map->ToPicture(Vec2(x, z));
        return picture.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // The wall points lie on the faces themselves, half a unit from their middles. The player's
    // point is 0.2 ahead of the eye, inside the arrow, and the floor's point has nothing drawn on
    // it.
    const Color wall = at(8, -5.5f), hidden = at(16, -7.5f), door = at(9, -1.9f), secret = at(3, -7),
                player = at(3.2f, -3), floor = at(11, -3), exit = at(14, -3);
    EXPECT_GT(wall.r, 0.7f) << "a seen wall is drawn";
    EXPECT_LT(hidden.r, 0.2f) << "an unseen wall is not";
    EXPECT_GT(door.r, 0.8f);
    EXPECT_LT(door.g, 0.4f) << "the red door is red";
    EXPECT_GT(secret.b, secret.g + 0.1f) << "the found secret is purple";
    EXPECT_GT(exit.g, exit.r + 0.3f) << "the way out is green";
    EXPECT_GT(player.g, 0.8f) << "the player's arrow";
    EXPECT_LT(floor.r + floor.g + floor.b, 0.5f);
    EXPECT_GT(floor.a, 0.9f) << "the full-screen map hides the view";

    LevelManager::Instance()->FindSecret[0] = false;
    map->Cycle(); // off
    // No frame runs between this switch and the reading below, so the picture has to be redrawn as
    // the mode changes.
    map->Cycle(); // over the view: clear where there is nothing
    const Color clear = map->Picture().At(static_cast<int>(map->ToPicture(Vec2(11, -3)).x),
                                          static_cast<int>(map->ToPicture(Vec2(11, -3)).y));
    EXPECT_EQ(clear.a, 0);
}

TEST(MapOutline, BrushLevelsGiveTheUprightSidesOfTheirWallsButNotTheirFloors)
{
    Engine engine;
    Scene& scene = engine.GetScene();
    GameObject* wall = scene.CreateObject("Wall");
    Brush* w = wall->AddComponent<Brush>();
    w->size = Vec3(4, 3, 1);
    GameObject* floor = scene.CreateObject("Floor");
    floor->AddComponent<Brush>()->size = Vec3(20, 0.2f, 20);
    MapOutline outline;
    outline.Build(scene);
    // The wall's box gives its four upright sides; the slab, 0.2 thick, adds none.
    ASSERT_EQ(outline.Segments().size(), 4u);
    for (const MapSegment& s : outline.Segments()) {
        // Each side faces away from the wall's middle.
        EXPECT_GT(glm::dot(s.Middle(), s.normal), 0);
    }
}

} // namespace
