// UI components in level files: every field reads by the name the levels use, and malformed
// values are refused with a message naming the field.

#include "UiFixtures.h"

#include "engine/core/JsonDocument.h"

#include <filesystem>
#include <fstream>

using namespace fs;
using namespace fs::test;

namespace {

// Each test gets its own content folder on disk with two scenes. Scene 0 is a menu that loads
// cleanly, and scene 1 is rewritten by LoadLevel, so after a refused level the active index is
// still 0. The engine has no UISystem: the tests look at component fields, not at layout or input.
class UiLevelFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The types must be registered before a level is loaded, because the loader finds
        // components by their type names.
        RegisterUITypes();
        Log::SetEcho(false);
        // The process id keeps test processes running side by side out of each other's files.
        // Tests within one process share the name, so TearDown must remove the folder.
        dir = std::filesystem::temp_directory_path() / ("flatshot-ui-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Write(
            "scenes.json",
            R"({"scenes": [{"name": "Menu", "file": "menu.json"}, {"name": "Level", "file": "level.json"}]})");
        Write("menu.json", R"({"objects": [{"name": "Menu"}]})");
        EngineConfig config;
        config.contentDir = dir.string();
        engine = std::make_unique<Engine>(config);
        LoadErrors errors;
        ASSERT_TRUE(engine->LoadSceneList("scenes.json", &errors));
        ASSERT_TRUE(engine->LoadSceneNow(0));
    }
    void TearDown() override
    {
        // The engine goes first, so nothing in it outlives the content folder it was given.
        engine.reset();
        std::filesystem::remove_all(dir);
        Log::SetEcho(true);
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and the
    // engine can read it straight after. An existing file is overwritten.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    /// Loads a level made of one UI object with the given components; the load's errors.
    LoadErrors LoadLevel(const std::string& components)
    {
        // The text is pasted between the brackets of Thing's component array, so it may hold
        // several objects separated by commas. The object's path is always Canvas/Thing.
        Write("level.json",
              R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Thing", "components": [)" +
                  components + R"(]}]}]})");
        LoadErrors errors;
        engine->LoadSceneNow(1, &errors);
        return errors;
    }

    // Gives one line per error, and an empty string when there are none.
    static std::string All(const LoadErrors& errors)
    {
        std::string s;
        for (const LoadError& e : errors)
            s += e.ToString() + "\n";
        return s;
    }

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
};

TEST_F(UiLevelFile, EveryUiComponentReadsFromALevel)
{
    // All the components sit on one object, and the slider's call and the stick's knob name that
    // same object, so the level needs no other target.
    LoadErrors errors = LoadLevel(R"(
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [-20, 40]},
        {"type": "Image", "color": "#ff000080", "fit": "PreserveAspect", "raycastTarget": false},
        {"type": "Text", "text": "<b>100</b>", "fontSize": 30, "alignment": "LowerRight", "wrap": false},
        {"type": "Slider", "minValue": 0, "maxValue": 100, "value": 40, "wholeNumbers": true,
         "direction": "TopToBottom", "interactable": false, "pressedColor": [0.1, 0.2, 0.3, 1],
         "onValueChanged": [{"target": "Canvas/Thing", "method": "SetActive", "arg": true}]},
        {"type": "TouchButton", "key": "E", "pulseAxis": "Mouse ScrollWheel", "pulseValue": 0.1},
        {"type": "TouchStick", "radius": 60, "knob": "Canvas/Thing"},
        {"type": "TouchPanel", "showOnDesktop": true}, {"type": "ShowCursor"}, {"type": "RectClip"})");
    ASSERT_TRUE(errors.empty()) << All(errors);
    GameObject* o = engine->GetScene().Find("Canvas/Thing");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetComponent<RectTransform>()->sizeDelta, Vec2(-20, 40));
    EXPECT_EQ(o->GetComponent<Image>()->fit, ImageFit::PreserveAspect);
    EXPECT_FALSE(o->GetComponent<Image>()->raycastTarget);
    EXPECT_EQ(o->GetComponent<fs::Text>()->alignment, TextAnchor::LowerRight);
    Slider* s = o->GetComponent<Slider>();
    EXPECT_EQ(s->direction, SliderDirection::TopToBottom);
    EXPECT_FALSE(s->interactable);
    // Exact comparison works because 0.1 in the file must round to the same float as 0.1f. The
    // extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(s->pressedColor, (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(s->onValueChanged.calls.size(), 1u);
    EXPECT_EQ(o->GetComponent<TouchButton>()->key, Key::E);
    // The knob was written as a path and must resolve to the very object that carries the stick.
    EXPECT_EQ(o->GetComponent<TouchStick>()->knob.Get(), o);
    EXPECT_TRUE(o->GetComponent<TouchPanel>()->showOnDesktop);
}

TEST_F(UiLevelFile, MalformedUiValuesAreRefusedNamingTheField)
{
    struct Case
    {
        const char* components;
        const char* field;
    };
    // Each row breaks one rule: an unknown name, a number outside an enum, a size of zero or a
    // range turned round. For minValue 5 with maxValue 1, the error must name minValue.
    const Case cases[] = {
        {R"({"type": "TouchButton", "key": "Hyperspace"})", "key"},
        {R"({"type": "TouchButton", "key": 250})", "key"},
        {R"({"type": "Image", "fit": 7})", "fit"},
        {R"({"type": "Text", "alignment": 42})", "alignment"},
        {R"({"type": "Text", "fontSize": 0})", "fontSize"},
        {R"({"type": "Slider", "direction": -1})", "direction"},
        {R"({"type": "Slider", "minValue": 5, "maxValue": 1})", "minValue"},
        {R"({"type": "TouchStick", "radius": 0})", "radius"},
        {R"({"type": "Canvas", "referenceResolution": [0, 720]})", "referenceResolution"},
        {R"({"type": "Canvas", "matchWidthOrHeight": 2})", "matchWidthOrHeight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        LoadErrors errors = LoadLevel(c.components);
        // An accepted level ends the test here, since the later rows rely on scene 0 still being
        // active.
        ASSERT_FALSE(errors.empty()) << "accepted";
        std::string all = All(errors);
        EXPECT_NE(all.find(c.field), std::string::npos) << all;
        EXPECT_EQ(engine->ActiveSceneIndex(), 0) << "the bad level is refused whole";
    }
}

TEST_F(UiLevelFile, TheStateDumpWritesKeysAndEnumsByName)
{
    // The key is given by name and the fit by number, but both must come back as names: fit 1 is
    // written as PreserveAspect.
    ASSERT_TRUE(
        LoadLevel(R"({"type": "TouchButton", "key": "MouseLeft"}, {"type": "Image", "fit": 1})").empty());
    GameObject* o = engine->GetScene().Find("Canvas/Thing");
    WriteContext ctx;
    const TypeInfoBase& button = o->GetComponent<TouchButton>()->Type();
    EXPECT_EQ(FieldValue(*button.FindField("key"), button.Self(o->GetComponent<TouchButton>()), ctx),
              Json("MouseLeft"));
    const TypeInfoBase& image = o->GetComponent<Image>()->Type();
    EXPECT_EQ(FieldValue(*image.FindField("fit"), image.Self(o->GetComponent<Image>()), ctx),
              Json("PreserveAspect"));
}

} // namespace
