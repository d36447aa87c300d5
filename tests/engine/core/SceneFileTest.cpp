/*
 * Drives the engine from small JSON content files and checks what it builds, refuses and reports.
 * The fixture writes a scene list, a menu scene, a template and a picture into a temporary folder;
 * a test adds the scene it needs, makes an engine over that folder, then loads or validates. Good
 * files cover fields, templates, includes, map grids and the state dump. Faulty ones check the
 * reported file, line, object and field, and that the running scene survives. Files have to be
 * written before the load that reads them.
 */
#include "CoreFixtures.h"

#include "engine/core/Assets.h"
#include "engine/core/Brush.h"
#include "engine/core/Log.h"
#include "engine/core/StateDump.h"
#include "engine/core/Template.h"

#include <gtest/gtest.h>

using namespace fs;
using namespace fs::test;

namespace {

/// A component with one field of every kind level files use.
enum class Mood
{
    Calm = 0,
    // The gap at 1 makes a value differ from its place in the table, so mixing the two up would
    // show.
    Angry = 2
};
// The argument is there to pick the overload by type; its value is not used. The table supplies
// the words a level file may give and the state dump prints.
inline const EnumTable& DescribeEnum(Mood)
{
    static const EnumTable t{{"Calm", 0}, {"Angry", 2}};
    return t;
}

struct Row
{
    std::string key;
    std::vector<std::string> words;
    static void Describe(TypeInfo<Row>& t) { t.Field("key", &Row::key).Field("words", &Row::words); }
};

class Everything : public Component
{
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    Mood mood = Mood::Calm;
    std::string text;
    Vec3 offset{0};
    Color tint;
    Curve curve;
    LayerMask mask;
    std::vector<Ref<GameObject>> targets;
    // The file gives the path of an object and the loader looks for a Probe on it; an object
    // without one is an error.
    Ref<Probe> probe;
    std::shared_ptr<Texture> picture;
    std::shared_ptr<Template> spawn;
    std::vector<Row> rows;
    EventList onUse;
    // One value for the class rather than per object: it is registered with Static below and
    // appears in the dump under "classes".
    static float shared;

    static void Describe(TypeInfo<Everything>& t)
    {
        t.Field("count", &Everything::count)
            .Field("speed", &Everything::speed)
            .Field("flag", &Everything::flag)
            .Field("mood", &Everything::mood)
            .Field("text", &Everything::text)
            .Field("offset", &Everything::offset)
            .Field("tint", &Everything::tint)
            .Field("curve", &Everything::curve)
            .Field("mask", &Everything::mask)
            .Field("targets", &Everything::targets)
            .Field("probe", &Everything::probe)
            .Field("picture", &Everything::picture)
            .Field("spawn", &Everything::spawn)
            .Field("rows", &Everything::rows)
            .Field("onUse", &Everything::onUse)
            .Static("shared", &Everything::shared);
    }
};
float Everything::shared = 1.5f;

// A 1x1 PNG.
const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                              0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                              0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
                              0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
                              0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00,
                              0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class SceneFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestTypes();
        // Has to come before any load, since "type" in a file is looked up by this registered
        // name.
        TypeRegistry::Global().Register<Everything>("Everything");
        Log::SetEcho(false);
        // Binary mode keeps the bytes from being altered on platforms that translate line ends.
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything loads it.
        std::ofstream(content.Dir() + "/pic.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
        // Position gives the number in both lists: Menu is scene 0 and Level is scene 1, while the
        // empty layer names hold places so that Player is layer 8 and Enemy is layer 9.
        content.Write(
            "scenes.json",
            R"({"scenes": [{"name": "Menu", "file": "menu.json"}, {"name": "Level", "file": "level.json"}],
            "layers": ["Default", "", "", "", "", "", "", "", "Player", "Enemy"]})");
        content.Write("menu.json", R"({"objects": [{"name": "Menu"}]})");
        // The two probes refer to each other: "Eyes" is a path from the template's root, and "."
        // is that root itself, even when written on the child.
        content.Write("templates/guard.json", R"({
            "name": "Guard", "tag": "Enemy",
            "components": [{"type": "Probe", "label": "guard", "other": "Eyes"}],
            "children": [{"name": "Eyes", "position": [0, 1.5, 0], "components": [{"type": "Probe", "label": "eyes", "other": "."}]}]
        })");
    }
    void TearDown() override { Log::SetEcho(true); }

    // Replaces the engine of an earlier call, so a reference returned before must not be used
    // again.
    Engine& MakeEngine()
    {
        EngineConfig config;
        config.contentDir = content.Dir();
        engine = std::make_unique<Engine>(config);
        LoadErrors errors;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and will
        // not compile in a function that returns one.
        EXPECT_TRUE(engine->LoadSceneList("scenes.json", &errors));
        return *engine;
    }

    // Declared before the engine so that it is destroyed after it.
    TempContent content{"scenefiles"};
    std::unique_ptr<Engine> engine;
};

TEST_F(SceneFiles, EveryKindOfFieldReadsFromTheFile)
{
    // A comes first yet refers to B and B/C further down, so a reference has to work even when its
    // target has not been reached yet.
    content.Write("level.json", R"({"objects": [
        {"name": "A", "layer": "Enemy", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Everything", "count": 3, "speed": 2.5, "flag": true, "mood": "Angry",
            "text": "hi", "offset": [1, 0, -1], "tint": "#ff000080", "curve": [[0, 0], [1, 2]],
            "mask": ["Player", "Enemy"], "targets": ["B", "B/C"], "probe": "B/C", "picture": "pic.png",
            "spawn": "templates/guard.json", "rows": [{"key": "k", "words": ["x", "y"]}],
            "onUse": [{"target": "B", "method": "SetActive", "arg": false}, {"target": "B/C", "method": "Hit", "arg": 4}]}]},
        {"name": "B", "children": [{"name": "C", "components": [{"type": "Probe", "label": "c"}]}]}
    ]})");
    Engine& e = MakeEngine();
    LoadErrors errors;
    ASSERT_TRUE(e.LoadSceneNow(1, &errors)) << (errors.empty() ? "" : errors[0].ToString());
    GameObject* a = e.GetScene().Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Layer(), 9);
    auto* ev = a->GetComponent<Everything>();
    EXPECT_EQ(ev->count, 3);
    EXPECT_FLOAT_EQ(ev->speed, 2.5f);
    EXPECT_TRUE(ev->flag);
    EXPECT_EQ(ev->mood, Mood::Angry);
    EXPECT_EQ(ev->text, "hi");
    // The last two hex digits are alpha: 0x80 is 128 of 255.
    EXPECT_NEAR(ev->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(ev->curve.Evaluate(0.5f), 1.0f);
    // Layer numbers become bit positions: 8 and 9 give 256 + 512 = 768.
    EXPECT_EQ(ev->mask.bits, (1u << 8) | (1u << 9));
    ASSERT_EQ(ev->targets.size(), 2u);
    EXPECT_EQ(ev->targets[1]->Path(), "B/C");
    ASSERT_TRUE(ev->probe);
    EXPECT_EQ(ev->probe->label, "c");
    ASSERT_TRUE(ev->picture);
    EXPECT_EQ(ev->picture->width, 1);
    ASSERT_TRUE(ev->spawn);
    EXPECT_EQ(ev->rows.at(0).words.at(1), "y");

    // Find skips inactive objects, so B is gone from it once SetActive has run with false. The
    // probe on B's child is still held by reference and shows the 4 passed to Hit.
    ev->onUse.Invoke();
    EXPECT_FALSE(e.GetScene().Find("B"));
    EXPECT_FLOAT_EQ(ev->probe->received, 4);
}

TEST_F(SceneFiles, TemplatesCopyWithInnerReferencesPointingAtTheCopy)
{
    // "set" overrides single fields by component type: Guard 1 gets a new label but keeps the
    // template's "other", and Guard 2 keeps both.
    content.Write("level.json", R"({"objects": [
        {"template": "templates/guard.json", "name": "Guard 1", "position": [5, 0, 0],
         "set": {"Probe": {"label": "first"}}},
        {"template": "templates/guard.json", "name": "Guard 2"}
    ]})");
    Engine& e = MakeEngine();
    ASSERT_TRUE(e.LoadSceneNow(1));
    GameObject* g1 = e.GetScene().Find("Guard 1");
    GameObject* g2 = e.GetScene().Find("Guard 2");
    ASSERT_TRUE(g1 && g2);
    EXPECT_EQ(g1->Tag(), "Enemy");
    EXPECT_EQ(g1->GetComponent<Probe>()->label, "first");
    EXPECT_EQ(g2->GetComponent<Probe>()->label, "guard");
    EXPECT_EQ(g1->GetComponent<Probe>()->other.Get(), g1->FindChild("Eyes"));
    EXPECT_EQ(g2->FindChild("Eyes")->GetComponent<Probe>()->other.Get(), g2);
    EXPECT_NEAR(g1->FindChild("Eyes")->Position().x, 5, 1e-5);

    // Instantiating at run time makes one more independent copy.
    auto tmpl = e.Assets().Load<Template>("templates/guard.json");
    ASSERT_TRUE(tmpl);
    GameObject* g3 = e.GetScene().Instantiate(*tmpl, {0, 0, 9}, FromEuler({0, 180, 0}));
    EXPECT_EQ(g3->GetComponent<Probe>()->other.Get(), g3->FindChild("Eyes"));
    // A half turn about y leaves height alone, so the eyes stay at 1.5.
    EXPECT_NEAR(g3->FindChild("Eyes")->Position().y, 1.5, 1e-5);
    EXPECT_TRUE(g3->ActiveInHierarchy());
}

struct BadCase
{
    const char* name;
    const char* file;
    // Counted from 1; for a bad field it is the line of that field, not of the object's start.
    int line;
    const char* expectInMessage;
};

TEST_F(SceneFiles, BadFilesAreRefusedWholeWithFileLineObjectAndField)
{
    const BadCase cases[] = {
        {"syntax error", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}", 2, "syntax error"},
        {"misspelt field",
         "{\"objects\": [\n {\"name\": \"A\", \"components\": [\n  {\"type\": \"Probe\",\n   \"lable\": "
         "\"x\"}]}]}",
         4, "did you mean \"label\""},
        {"dangling reference",
         "{\"objects\": [\n {\"name\": \"A\", \"components\": [{\"type\": \"Probe\",\n \"other\": "
         "\"Nowhere/At/All\"}]}]}",
         3, "no object at \"Nowhere/At/All\""},
        {"unknown component",
         "{\"objects\": [{\"name\": \"A\",\n \"components\": [{\"type\": \"Probee\"}]}]}", 2,
         "unknown component type"},
        {"wrong value type",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Everything\",\n \"count\": "
         "\"three\"}]}]}",
         2, "expected a whole number"},
        {"missing asset",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Everything\",\n \"picture\": "
         "\"nope.png\"}]}]}",
         2, "missing asset"},
        {"path outside content",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Everything\",\n \"picture\": "
         "\"../../etc/passwd\"}]}]}",
         2, "outside the content folder"},
        {"wrong component for a reference",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Everything\",\n \"probe\": "
         "\"A\"}]}]}",
         2, "has no component"},
        {"unknown layer", "{\"objects\": [{\"name\": \"A\",\n \"layer\": \"Lava\"}]}", 2, "unknown layer"},
        {"misspelt event-list operation",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Everything\", \"onUse\": [\n"
         " {\"target\": \"B\", \"method\": \"SetActive\"},\n {\"target\": \"B\", \"method\": \"Hti\"}]}]},\n"
         " {\"name\": \"B\", \"components\": [{\"type\": \"Probe\"}]}]}",
         3, "object \"B\" has no component with an operation \"Hti\" (did you mean \"Hit\"?)"},
        {"event-list operation of another component",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Everything\", \"onUse\": [\n"
         " {\"target\": \"A\", \"component\": \"Everything\", \"method\": \"Ping\"}]},\n"
         " {\"type\": \"Probe\"}]}]}",
         2, "has no Everything with an operation \"Ping\""},
        {"the object's own operation asked of a component",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Everything\", \"onUse\": [\n"
         " {\"target\": \"A\", \"component\": \"Everything\", \"method\": \"SetActive\"}]}]}]}",
         2, "has no Everything with an operation \"SetActive\""},
        {"event list aimed at nothing",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Everything\", \"onUse\": [\n"
         " {\"target\": \"Nobody\", \"method\": \"Ping\"}]}]}]}",
         2, "no object at \"Nobody\""},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        content.Write("level.json", c.file);
        // A new engine for each row, so LastSceneError cannot be left over from the row before.
        Engine& e = MakeEngine();
        // The menu has to be running first, so that there is a scene for the refused load to leave
        // alone.
        ASSERT_TRUE(e.LoadSceneNow(0));
        LoadErrors errors;
        EXPECT_FALSE(e.LoadSceneNow(1, &errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].file, "level.json");
        EXPECT_EQ(errors[0].line, c.line) << errors[0].ToString();
        EXPECT_NE(errors[0].ToString().find(c.expectInMessage), std::string::npos) << errors[0].ToString();
        // Refused whole: the menu stays, nothing of the level is left, and the message is kept.
        EXPECT_EQ(e.ActiveSceneIndex(), 0);
        EXPECT_NE(e.GetScene().Find("Menu"), nullptr);
        EXPECT_EQ(e.GetScene().Roots().size(), 1u);
        EXPECT_FALSE(e.LastSceneError().empty());
    }
}

TEST_F(SceneFiles, ValidateReportsEveryProblemOfAFile)
{
    std::string path = content.Write("broken.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Probe", "lable": "x"}]},
        {"name": "B", "components": [{"type": "Probe", "other": "Missing"}]},
        {"name": "C", "components": [{"type": "Everything", "onUse": [{"target": "B", "method": "ping"}]}]}
    ]})");
    Engine& e = MakeEngine();
    LoadErrors errors = e.ValidateSceneFile(path);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].line, 2);
    EXPECT_EQ(errors[0].objectPath, "A");
    // Component type and field, joined by a dot. For a bad event entry it is the list's field, not
    // the "method" inside it.
    EXPECT_EQ(errors[0].field, "Probe.lable");
    EXPECT_EQ(errors[1].line, 3);
    EXPECT_EQ(errors[2].line, 4);
    EXPECT_EQ(errors[2].objectPath, "C");
    EXPECT_EQ(errors[2].field, "Everything.onUse");
    EXPECT_NE(errors[2].message.find("(did you mean \"Ping\"?)"), std::string::npos) << errors[2].ToString();
    EXPECT_TRUE(e.ValidateSceneFile(content.Dir() + "/menu.json").empty());
}

TEST_F(SceneFiles, SceneLoadsHappenAtTheEndOfTheFrameAndKeepPersistentObjects)
{
    content.Write("level.json",
                  R"({"objects": [{"name": "Level", "components": [{"type": "Probe", "label": "level"}]}]})");
    content.Write("menu.json", R"({"objects": [{"name": "Menu"}, {"name": "Music", "persistent": true}]})");
    Engine& e = MakeEngine();
    ASSERT_TRUE(e.LoadSceneNow(0));
    // Requests the change and returns; the menu is still there until the frame ends.
    e.LoadScene("Level");
    EXPECT_NE(e.GetScene().Find("Menu"), nullptr);
    // Empties the log, so the later check sees what was logged during the frame alone.
    TakeLog();
    e.Frame(0.02);
    EXPECT_EQ(e.GetScene().Find("Menu"), nullptr);
    EXPECT_NE(e.GetScene().Find("Music"), nullptr);
    EXPECT_NE(e.GetScene().Find("Level"), nullptr);
    EXPECT_EQ(e.ActiveSceneName(), "Level");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"level:Awake", "level:OnEnable"}));
}

TEST_F(SceneFiles, MapGridsExpandIntoMergedBrushes)
{
    // The grid is 4 by 3 cells of 2 units. Its middle row has two floor cells of 2 x 2, which
    // gives the 8 square units expected below.
    content.Write("level.json",
                  R"({"objects": [{"name": "Map", "components": [{"type": "MapGrid", "cellSize": 2,
        "legend": [{"symbol": "#", "kind": "wall", "wall": "pic.png"}, {"symbol": ".", "kind": "floor", "floor": "pic.png"}],
        "rows": ["####",
                 "#..#",
                 "####"]}]}]})");
    Engine& e = MakeEngine();
    ASSERT_TRUE(e.LoadSceneNow(1));
    std::vector<BrushBox> boxes = CollectStaticBrushes(e.GetScene());
    // Walls merge into a top row, a bottom row, and two one-cell sides; the floor is one slab with a ceiling.
    EXPECT_EQ(boxes.size(), 6u);
    float floorArea = 0;
    // The ceiling is a box over the same area; not being walkable it is left out, or the sum would
    // be 16.
    for (const BrushBox& b : boxes)
        if (b.brush->walkable)
            floorArea += b.size.x * b.size.z;
    EXPECT_FLOAT_EQ(floorArea, 8.0f);
}

TEST_F(SceneFiles, StateDumpListsObjectsComponentsAndClassValues)
{
    content.Write("level.json",
                  R"({"objects": [{"name": "A", "components": [{"type": "Everything", "count": 7}],
        "children": [{"name": "B", "components": [{"type": "Probe", "other": "A"}]}]}]})");
    Engine& e = MakeEngine();
    ASSERT_TRUE(e.LoadSceneNow(1));
    e.Frame(0.02);
    Json dump = DumpState(e);
    EXPECT_EQ(dump["frame"], 1);
    EXPECT_FLOAT_EQ(dump["classes"]["Everything"]["shared"].get<float>(), 1.5f);
    // Objects come as one flat list, a parent before its child, each named by its full path.
    const Json& objects = dump["objects"];
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["path"], "A");
    EXPECT_EQ(objects[0]["components"][0]["fields"]["count"], 7);
    // Not set in the file: default values are dumped too, and enums by name.
    EXPECT_EQ(objects[0]["components"][0]["fields"]["mood"], "Calm");
    EXPECT_EQ(objects[1]["path"], "A/B");
    EXPECT_EQ(objects[1]["components"][0]["fields"]["other"], "A");
    EXPECT_EQ(DumpState(e).dump(), dump.dump()) << "same state, same text";
}

} // namespace

namespace {

TEST_F(SceneFiles, IncludedFilesAddTheirObjectsAndReferToTheWholeScene)
{
    // An include stands in the list where an object would. Its objects join the same scene, so
    // "Target", defined in the outer file, resolves from the inner one.
    content.Write("level.json", R"({"objects": [
        {"name": "Target", "components": [{"type": "Probe", "label": "target"}]},
        {"include": "parts/extra.json"}
    ]})");
    content.Write(
        "parts/extra.json",
        "{\"objects\": [\n"
        "  {\"name\": \"Pointer\", \"components\": [{\"type\": \"Probe\", \"other\": \"Target\"}]}\n"
        "]}");
    Engine& e = MakeEngine();
    LoadErrors errors;
    ASSERT_TRUE(e.LoadSceneNow(1, &errors)) << (errors.empty() ? "" : errors[0].ToString());
    GameObject* pointer = e.GetScene().Find("Pointer");
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetComponent<Probe>()->other.Get(), e.GetScene().Find("Target"));

    // Problems inside the included file name that file and its line; an include of itself is refused.
    content.Write("parts/extra.json", "{\"objects\": [\n  {\"name\": \"Pointer\",\n   \"colour\": 1}\n]}");
    errors.clear();
    // The same engine has to read the rewritten file, so included text must not be kept from the
    // load before.
    EXPECT_FALSE(e.LoadSceneNow(1, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].file, "parts/extra.json");
    EXPECT_EQ(errors[0].line, 3);
    // Following this without a check would never end.
    content.Write("parts/extra.json", R"({"objects": [{"include": "parts/extra.json"}]})");
    errors.clear();
    EXPECT_FALSE(e.LoadSceneNow(1, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message.find("includes itself"), std::string::npos);
}

} // namespace
