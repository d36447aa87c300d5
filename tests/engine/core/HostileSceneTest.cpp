// Level files written to hurt: deep nesting, templates that fan out, huge grids, includes that
// lead nowhere. Each is refused with a message naming file and line, and nothing crashes.
#include "CoreFixtures.h"

#include "engine/core/Brush.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

using namespace fs;
using namespace fs::test;

namespace {

// Gives each test a fresh content folder and an engine whose scene list is already loaded. Scene 0
// is the menu and scene 1 is level.json, which SetUp does not write: a test writes it before it
// calls LoadSceneNow(1).
class HostileScenes : public ::testing::Test
{
protected:
    // The test types are registered first because the level files name components such as Probe
    // and Counter. The log's echo is off since these tests provoke errors on purpose; TearDown
    // turns it on again for the tests that follow.
    void SetUp() override
    {
        RegisterTestTypes();
        Log::SetEcho(false);
        content.Write("scenes.json", R"({"scenes": [{"name": "Menu", "file": "menu.json"},
                                                    {"name": "Level", "file": "level.json"}]})");
        content.Write("menu.json", R"({"objects": [{"name": "Menu"}]})");
        EngineConfig config;
        config.contentDir = content.Dir();
        engine = std::make_unique<Engine>(config);
        LoadErrors errors;
        EXPECT_TRUE(engine->LoadSceneList("scenes.json", &errors));
    }
    void TearDown() override { Log::SetEcho(true); }

    /// Problems of validating `relative` (a file of the content folder), as one text.
    std::string Validate(const std::string& relative, LoadErrors* out = nullptr)
    {
        // The content folder is put in front here, so tests pass the same relative names that they
        // gave to content.Write. An empty result means that no problem was found.
        LoadErrors errors = engine->ValidateSceneFile(content.Dir() + "/" + relative);
        std::string all;
        for (const LoadError& e : errors)
            all += e.ToString() + "\n";
        if (out)
            *out = errors;
        return all;
    }

    // Declared before the engine, so it is destroyed after it: the folder object outlives the
    // engine that reads from it.
    TempContent content{"hostile"};
    std::unique_ptr<Engine> engine;
};

// Builds `depth` objects, each the sole child of the one before, around `innermost`. The newline
// after each opening bracket puts the k-th object on line k, and the innermost on line depth + 1,
// when the text before the chain has no newline. The tests below count on these line numbers.
std::string Chain(int depth, const std::string& innermost)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"name\": \"A\", \"children\": [\n";
    text += innermost;
    for (int i = 0; i < depth; ++i)
        text += "]}";
    return text;
}

TEST_F(HostileScenes, DeepNestingIsRefusedAndDeepPathsAreNamedInFull)
{
    content.Write("level.json", "{\"objects\": [" + Chain(1000, "{\"name\": \"B\"}") + "]}");
    LoadErrors errors;
    EXPECT_FALSE(engine->LoadSceneNow(1, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "level.json");
    EXPECT_EQ(errors[0].line, 64);
    EXPECT_NE(errors[0].message.find("nested deeper than 128 levels"), std::string::npos)
        << errors[0].message;

    // Within the limit the file loads, and a problem at the bottom names the whole path.
    content.Write("level.json", "{\"objects\": [" + Chain(60, "{\"name\": \"B\", \"colour\": 1}") + "]}");
    // Emptied so that the count below covers the second load alone.
    errors.clear();
    EXPECT_FALSE(engine->LoadSceneNow(1, &errors));
    ASSERT_EQ(errors.size(), 1u);
    std::string path;
    for (int i = 0; i < 60; ++i)
        path += "A/";
    EXPECT_EQ(errors[0].objectPath, path + "B");
    EXPECT_EQ(errors[0].line, 61);
}

TEST_F(HostileScenes, TemplatesThatFanOutAreCappedWithTheLimitInTheMessage)
{
    // Seven small templates, each with ten copies of the next: ten million objects if allowed.
    for (int level = 1; level <= 7; ++level) {
        // t7 gets no children, which ends the chain. Placing t1 once asks for 1 + 10 + 100 and so
        // on up to 1000000 objects, 1111111 together, so the limit of 100000 has to stop the
        // expansion part way.
        std::string children;
        for (int i = 0; level < 7 && i < 10; ++i)
            children +=
                std::string(i ? "," : "") + "{\"template\": \"t" + std::to_string(level + 1) + ".json\"}";
        content.Write("t" + std::to_string(level) + ".json",
                      "{\"name\": \"T" + std::to_string(level) + "\", \"children\": [" + children + "]}");
    }
    content.Write("level.json", R"({"objects": [{"template": "t1.json"}]})");
    std::string problems = Validate("level.json");
    EXPECT_NE(problems.find("more than 100000 objects"), std::string::npos) << problems;
    LoadErrors errors;
    EXPECT_FALSE(engine->LoadSceneNow(1, &errors));
    // The refused load must not leave a crowd of half-built objects behind: at most one root may
    // remain.
    EXPECT_LT(engine->GetScene().Roots().size(), 2u);

    // A long text in a template counts again for every copy placed.
    content.Write("big.json", "{\"name\": \"Big\", \"components\": [{\"type\": \"Probe\", \"label\": \"" +
                                  std::string(1 << 20, 'x') + "\"}]}");
    // Eighty copies of a text of 1 MB come to 80 MB, over the limit of 64, although the text is
    // stored once on disk and the level file itself is short.
    std::string objects;
    for (int i = 0; i < 80; ++i)
        objects += std::string(i ? "," : "") + "{\"template\": \"big.json\"}";
    content.Write("level.json", "{\"objects\": [" + objects + "]}");
    problems = Validate("level.json");
    EXPECT_NE(problems.find("more than 64 MB of texts and lists"), std::string::npos) << problems;
}

TEST_F(HostileScenes, HugeMapGridsAreRefusedAndTheirProblemsListedOnceEach)
{
    auto grid = [](const std::string& rows) {
        return "{\"objects\": [{\"name\": \"Map\", \"components\": [{\"type\": \"MapGrid\",\n"
               " \"legend\": [{\"symbol\": \"#\", \"kind\": \"wall\"}],\n \"rows\": [" +
               rows + "]}]}]}";
    };
    // One row of 200000 cells stays below the cell limit tested further down, so it is the unknown
    // symbol that gets reported, cell by cell.
    content.Write("level.json", grid("\"" + std::string(200000, 'x') + "\""));
    LoadErrors errors;
    Validate("level.json", &errors);
    // The extra entry is the closing summary. With 200000 bad cells and 199980 left to the
    // summary, 20 are listed one by one.
    ASSERT_EQ(errors.size(), MapGrid::kMaxUnknownListed + 1);
    EXPECT_EQ(errors[0].line, 3);
    EXPECT_NE(errors[0].message.find("symbol x at row 0, column 0"), std::string::npos) << errors[0].message;
    EXPECT_NE(errors.back().message.find("and 199980 more cells"), std::string::npos)
        << errors.back().message;

    // Any other flood of problems is listed up to a limit, then counted.
    std::string objects;
    for (int i = 0; i < 5000; ++i)
        objects += std::string(i ? "," : "") + "{\"name\": \"A\", \"colour\": 1}";
    content.Write("level.json", "{\"objects\": [" + objects + "]}");
    Validate("level.json", &errors);
    ASSERT_EQ(errors.size(), kMaxProblemsListed + 1);
    // Of 5000 problems 100 are listed and 4900 counted. The summary stands for many places, so it
    // names the file without a line.
    EXPECT_EQ(errors.back().ToString(), "level.json: and 4900 more problems");

    // The first row is 3000 wide and the other 2999 hold one symbol each. The text has just 5999
    // symbols, but the grid spans 3000 x 3000 = 9000000 cells, so the limit has to apply to width
    // times height and not to the symbols written.
    std::string rows;
    for (int i = 0; i < 3000; ++i)
        rows += std::string(i ? "," : "") + "\"" + std::string(i == 0 ? 3000 : 1, '#') + "\"";
    content.Write("level.json", grid(rows));
    std::string problems = Validate("level.json", &errors);
    EXPECT_NE(problems.find("spans at most 4194304 cells"), std::string::npos) << problems;
}

TEST_F(HostileScenes, NumbersOutsideTheirRangesAreRefusedWithFileLineAndField)
{
    struct Case
    {
        const char* name;
        std::string object;
        // Empty for a key of the object itself, "Type.field" for a field of a component.
        const char* field;
        const char* expect;
    };
    const Case cases[] = {
        {"a position far beyond any level", R"("position": [0, 1e308, 0])", "", "from -100000 to 100000"},
        {"a scale beyond any level", R"("scale": -1e7)", "", "from -100000 to 100000"},
        {"a layer that would wrap round to layer 0", R"("layer": 4294967296)", "", "layers are 0..31"},
        {"a number field beyond the finite range", R"("components": [{"type": "Probe", "received": 1e308}])",
         "Probe.received", "expected a number from -1e+09 to 1e+09"},
        {"a whole-number field given a huge number",
         R"("components": [{"type": "Counter", "updates": 1e300}])", "Counter.updates",
         "number out of range"},
        {"a map grid with cells of no size",
         R"("components": [{"type": "MapGrid", "cellSize": 0, "rows": []}])", "MapGrid.cellSize",
         "expected a number from 0.1 to 100"},
        {"a brush larger than any level", R"("components": [{"type": "Brush", "size": [1, 1e6, 1]}])",
         "Brush.size", "from 0 to 10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content.Write("level.json", "{\"objects\": [\n {\"name\": \"A\",\n  " + c.object + "}]}");
        LoadErrors errors;
        EXPECT_FALSE(engine->LoadSceneNow(1, &errors));
        ASSERT_EQ(errors.size(), 1u) << errors[0].ToString();
        EXPECT_EQ(errors[0].line, 3);
        EXPECT_EQ(errors[0].objectPath, "A");
        EXPECT_EQ(errors[0].field, c.field);
        EXPECT_NE(errors[0].message.find(c.expect), std::string::npos) << errors[0].ToString();
        EXPECT_EQ(Validate("level.json").find("ok"), std::string::npos);
    }
}

TEST_F(HostileScenes, BadIncludesNameTheIncludingFileAndLine)
{
    struct Case
    {
        const char* name;
        std::string include;
        const char* expect;
    };
    const Case cases[] = {
        {"empty path", "", "\"\": empty asset path"},
        {"absolute path", "/etc/passwd", "\"/etc/passwd\": asset paths are relative"},
        {"outside the content folder", "../../etc/passwd", "leads outside the content folder"},
        {"missing file", "parts/nowhere.json", "\"parts/nowhere.json\": missing file"},
        {"chain too deep", "parts/p0.json", "includes nest more than 16 files deep"},
    };
    // p0 includes p1, ... p19: twenty files, none including itself.
    for (int i = 0; i < 20; ++i)
        content.Write("parts/p" + std::to_string(i) + ".json",
                      "{\"objects\": [{\"include\": \"parts/p" + std::to_string(i + 1) + ".json\"}]}");
    // Ends the chain with a real file, so that the depth is the one thing wrong with it: without
    // this file a missing include would be a second fault.
    content.Write("parts/p20.json", R"({"objects": []})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content.Write("level.json",
                      "{\"objects\": [\n  {\"name\": \"A\"},\n  {\"include\": \"" + c.include + "\"}\n]}");
        LoadErrors errors;
        EXPECT_FALSE(engine->LoadSceneNow(1, &errors));
        ASSERT_EQ(errors.size(), 1u);
        std::string text = errors[0].ToString();
        EXPECT_NE(text.find(c.expect), std::string::npos) << text;
        // A long chain must not be mistaken for a circle.
        EXPECT_EQ(text.find("includes itself"), std::string::npos) << text;
        // Skips the chain alone ("parts/nowhere.json" does not begin with "parts/p"). The other
        // includes fail at the level's own entry, so that file and line are known.
        if (c.include.rfind("parts/p", 0) != 0) {
            EXPECT_EQ(errors[0].file, "level.json");
            EXPECT_EQ(errors[0].line, 3);
        }
    }
}

TEST_F(HostileScenes, ValidateChecksEmptyFilesAsScenesAndPartsAsParts)
{
    // Counts the runs of the level-wide check, which reports an error each time it runs. Both the
    // count and the message then tell whether a file was treated as a whole level.
    int levelChecks = 0;
    engine->AddSceneCheck([&](Scene&, const std::vector<GameObject*>&, ValidateContext& ctx) {
        ++levelChecks;
        ctx.Error("", "the level needs a player");
    });
    content.Write("empty.json", "{}");
    EXPECT_NE(Validate("empty.json").find("empty.json:1: neither a scene file"), std::string::npos);
    // The same "{}" gets another message here, because level.json is in the scene list and so must
    // be a scene file, while nothing says what empty.json is meant to be.
    content.Write("level.json", "{}");
    EXPECT_NE(Validate("level.json").find("a scene file is"), std::string::npos);
    EXPECT_FALSE(engine->LoadSceneNow(1));

    // Set back to zero because the calls above may have run the check already.
    levelChecks = 0;
    // Parts: one in scenes/parts/, one elsewhere that the level includes. Their objects are checked,
    // the level-wide checks are not; the whole level gets them.
    content.Write("scenes/parts/a.json", R"({"objects": [{"name": "P", "colour": 1}]})");
    content.Write("bits/b.json", R"({"objects": [{"name": "Q"}]})");
    content.Write("level.json", R"({"objects": [{"include": "bits/b.json"}]})");
    EXPECT_NE(Validate("scenes/parts/a.json").find("unknown key \"colour\""), std::string::npos);
    EXPECT_EQ(Validate("bits/b.json"), "");
    EXPECT_EQ(levelChecks, 0);
    EXPECT_NE(Validate("level.json").find("the level needs a player"), std::string::npos);
    // One run for the level with its include, not another one for the included part.
    EXPECT_EQ(levelChecks, 1);
}

} // namespace
