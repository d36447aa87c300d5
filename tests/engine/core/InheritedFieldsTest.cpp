// Field tables that take a base class's fields: a derived component reads, copies, dumps,
// receives and is checked through its base's table as if it had declared it itself.

#include "CoreFixtures.h"

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/StateDump.h"
#include "engine/core/Template.h"

#include <gtest/gtest.h>

using namespace fs;
using namespace fs::test;

namespace {

/// A base that is never a component of its own (abstract), like a weapon's common part.
class Gadget : public Component
{
public:
    int charges = 0;
    // Two tests rely on this starting value: the Beacon must leave it at 1, and the state dump
    // shows 1 when the file gives no range.
    float range = 1;
    Ref<GameObject> aim;
    // Not in the field table, so level files cannot set it; it changes through the Recharge
    // message alone, and a test can read from it whether the message arrived.
    int recharged = 0;

    void Recharge(int amount) { recharged += amount; }
    virtual int Kind() const = 0;

    static void Describe(TypeInfo<Gadget>& t)
    {
        t.Field("charges", &Gadget::charges)
            .Field("range", &Gadget::range)
            .Field("aim", &Gadget::aim)
            .Message("Recharge", &Gadget::Recharge)
            .Validate([](const Gadget& g, ValidateContext& ctx) {
                // Written against Gadget, yet it is expected to run for derived components too.
                // Zero charges pass, so a component that leaves the field out is valid.
                if (g.charges < 0)
                    ctx.Error("charges", "must be 0 or more");
            });
    }
};

class Torch : public Gadget
{
public:
    float brightness = 0;
    int Kind() const override { return 1; }
    // Takes over the whole table of the base, fields, message and check, then adds its own field.
    static void Describe(TypeInfo<Torch>& t) { t.Base<Gadget>().Field("brightness", &Torch::brightness); }
};

/// A second kind that names one base field again: its entry replaces the base's in place.
class Beacon : public Gadget
{
public:
    // An int, where the base's range is a float: the replacing entry brings its own member and its
    // own type.
    int rangeReads = 0;
    int Kind() const override { return 2; }
    static void Describe(TypeInfo<Beacon>& t)
    {
        t.Base<Gadget>().Field("range", &Beacon::rangeReads).Field("colour", &Beacon::brightness);
    }

private:
    // Set from the key "colour", not from its member name. Describe is a member of the class, so
    // it may take the address of this private field.
    float brightness = 0;
};

/// Plain fields in a second base that does not sit at the start of the object: the base's
/// table must be given the address of that part, not of the whole component.
struct Labelled
{
    std::string label = "none";
    std::vector<int> marks;
    static void Describe(TypeInfo<Labelled>& t)
    {
        t.Field("label", &Labelled::label).Field("marks", &Labelled::marks);
    }
};

class Sign : public Component, public Labelled
{
public:
    double height = 0;
    // Its own field comes before the base here, the other way round from Torch, so both orders of
    // the calls are covered.
    static void Describe(TypeInfo<Sign>& t) { t.Field("height", &Sign::height).Base<Labelled>(); }
};

// Registers the derived types and writes a scene list and one template. A test passes its level
// text to Load, then reads `loaded` and the scene.
class InheritedFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestTypes();
        // Gadget and Labelled are left out on purpose: their tables have to be reached through the
        // derived types.
        TypeRegistry::Global().Register<Torch>("Torch");
        TypeRegistry::Global().Register<Beacon>("Beacon");
        TypeRegistry::Global().Register<Sign>("Sign");
        Log::SetEcho(false);
        content.Write("scenes.json", R"({"scenes": [{"name": "Level", "file": "level.json"}]})");
        // "aim" names the lamp's own child, so every copy of the template has a reference that
        // must be turned to its own Bulb.
        content.Write("templates/lamp.json", R"({
            "name": "Lamp",
            "components": [{"type": "Torch", "charges": 3, "range": 8, "aim": "Bulb", "brightness": 0.5}],
            "children": [{"name": "Bulb", "components": [{"type": "Sign", "label": "bulb", "marks": [1, 2], "height": 2}]}]
        })");
    }
    void TearDown() override { Log::SetEcho(true); }

    // Writes the level, builds a new engine on the folder and loads scene 0. The result is kept in
    // `loaded` without a check, because some tests expect a refusal.
    Engine& Load(const std::string& level, LoadErrors* errors = nullptr)
    {
        content.Write("level.json", level);
        EngineConfig config;
        config.contentDir = content.Dir();
        // Replaces and destroys the engine of an earlier call, so references and object pointers
        // taken from that one must not be used after a second Load.
        engine = std::make_unique<Engine>(config);
        LoadErrors listErrors;
        EXPECT_TRUE(engine->LoadSceneList("scenes.json", &listErrors));
        loaded = engine->LoadSceneNow(0, errors);
        return *engine;
    }

    // Declared before the engine and so destroyed after it.
    TempContent content{"inheritedfields"};
    std::unique_ptr<Engine> engine;
    bool loaded = false;
};

TEST_F(InheritedFields, BaseAndOwnFieldsReadFromTheLevelFile)
{
    LoadErrors errors;
    // T aims at S, which comes later in the file, so references have to be resolved after all the
    // objects exist.
    Engine& e = Load(R"({"objects": [
        {"name": "T", "components": [{"type": "Torch", "charges": 4, "range": 12.5, "aim": "S", "brightness": 2}]},
        {"name": "B", "components": [{"type": "Beacon", "charges": 1, "range": 7, "colour": 3}]},
        {"name": "S", "components": [{"type": "Sign", "label": "exit", "marks": [4, 5, 6], "height": 1.25}]}
    ]})",
                     &errors);
    ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors[0].ToString());
    auto* torch = e.GetScene().Find("T")->GetComponent<Torch>();
    EXPECT_EQ(torch->charges, 4);
    EXPECT_FLOAT_EQ(torch->range, 12.5f);
    EXPECT_EQ(torch->aim.Get(), e.GetScene().Find("S"));
    EXPECT_FLOAT_EQ(torch->brightness, 2);

    auto* beacon = e.GetScene().Find("B")->GetComponent<Beacon>();
    EXPECT_EQ(beacon->charges, 1);
    EXPECT_EQ(beacon->rangeReads, 7) << "the derived entry of the same name wins";
    EXPECT_FLOAT_EQ(beacon->range, 1) << "and the base member is left alone";

    auto* sign = e.GetScene().Find("S")->GetComponent<Sign>();
    EXPECT_EQ(sign->label, "exit");
    EXPECT_EQ(sign->marks, (std::vector<int>{4, 5, 6}));
    EXPECT_DOUBLE_EQ(sign->height, 1.25);

    const TypeInfoBase* beaconType = TypeRegistry::Global().Find("Beacon");
    ASSERT_NE(beaconType, nullptr);
    // Adds 1 for each entry named "range": a base entry left beside the new one would make 2.
    int ranges = 0;
    for (const FieldDesc& f : beaconType->fields)
        ranges += f.name == "range";
    EXPECT_EQ(ranges, 1) << "a field named again is listed once";
}

TEST_F(InheritedFields, AFieldNeitherTheBaseNorTheClassHasIsRefused)
{
    LoadErrors errors;
    Load(R"({"objects": [{"name": "T", "components": [{"type": "Torch", "charge": 4}]}]})", &errors);
    EXPECT_FALSE(loaded);
    ASSERT_FALSE(errors.empty());
    // The file says "charge", so "charges" cannot come from echoing the wrong key: the message has
    // to mention the field inherited from Gadget.
    EXPECT_NE(errors[0].ToString().find("charges"), std::string::npos) << errors[0].ToString();
}

TEST_F(InheritedFields, TemplateCopiesCarryBaseFieldsWithInnerReferencesOnTheCopy)
{
    Engine& e = Load(R"({"objects": [{"template": "templates/lamp.json", "name": "Lamp 1"}]})");
    ASSERT_TRUE(loaded);
    auto tmpl = e.Assets().Load<Template>("templates/lamp.json");
    ASSERT_TRUE(tmpl);
    // The second way to make a copy, at run time. The loop puts it through the same checks as the
    // lamp placed by the level file.
    GameObject* copy = e.GetScene().Instantiate(*tmpl, {0, 0, 4}, Identity());
    for (GameObject* lamp : {e.GetScene().Find("Lamp 1"), copy}) {
        ASSERT_NE(lamp, nullptr);
        auto* torch = lamp->GetComponent<Torch>();
        EXPECT_EQ(torch->charges, 3);
        EXPECT_FLOAT_EQ(torch->range, 8);
        EXPECT_FLOAT_EQ(torch->brightness, 0.5f);
        // Both lamps have a child of that name, so comparing with this lamp's own child tells a
        // correct reference from one into the template or the other lamp.
        EXPECT_EQ(torch->aim.Get(), lamp->FindChild("Bulb")) << "the base's reference points into the copy";
        auto* sign = lamp->FindChild("Bulb")->GetComponent<Sign>();
        EXPECT_EQ(sign->label, "bulb");
        EXPECT_EQ(sign->marks, (std::vector<int>{1, 2}));
        EXPECT_DOUBLE_EQ(sign->height, 2);
    }
}

TEST_F(InheritedFields, TheStateDumpShowsBaseFieldsUnderTheDerivedType)
{
    Engine& e = Load(R"({"objects": [
        {"name": "T", "components": [{"type": "Torch", "charges": 2, "aim": "S"}]},
        {"name": "S", "components": [{"type": "Sign", "label": "here"}]}
    ]})");
    ASSERT_TRUE(loaded);
    e.Frame(0.02);
    Json dump = DumpState(e);
    // The indexes follow the order of the level text: T is object 0 and S is object 1.
    const Json& torch = dump["objects"][0]["components"][0];
    EXPECT_EQ(torch["type"], "Torch");
    EXPECT_EQ(torch["fields"]["charges"], 2);
    EXPECT_EQ(torch["fields"]["aim"], "S");
    EXPECT_FLOAT_EQ(torch["fields"]["range"].get<float>(), 1);
    EXPECT_TRUE(torch["fields"].contains("brightness"));
    const Json& sign = dump["objects"][1]["components"][0];
    EXPECT_EQ(sign["fields"]["label"], "here");
    // The list was not given in the file; it shows as an empty list instead of being left out.
    EXPECT_EQ(sign["fields"]["marks"], Json::array());
    EXPECT_FALSE(dump["classes"].contains("Gadget")) << "an unregistered base has no entry of its own";
}

TEST_F(InheritedFields, BaseMessagesReachAndBaseChecksRunOnDerivedComponents)
{
    Engine& e = Load(R"({"objects": [{"name": "T", "components": [{"type": "Torch"}]},
                                     {"name": "B", "components": [{"type": "Beacon"}]}]})");
    ASSERT_TRUE(loaded);
    for (const char* name : {"T", "B"}) {
        GameObject* o = e.GetScene().Find(name);
        o->SendMessage("Recharge", 3);
        // Looks the component up by its base class, so one line serves both Torch and Beacon.
        EXPECT_EQ(o->GetComponent<Gadget>()->recharged, 3) << name;
    }

    LoadErrors errors;
    // Destroys the first engine; `e` must not be used from here on.
    Load(R"({"objects": [{"name": "T", "components": [{"type": "Torch", "charges": -1}]}]})", &errors);
    EXPECT_FALSE(loaded);
    // One bad value gives one error: the inherited check runs once, not once for each class.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].ToString().find("must be 0 or more"), std::string::npos) << errors[0].ToString();
    EXPECT_NE(errors[0].ToString().find("T"), std::string::npos) << errors[0].ToString();
}

} // namespace
