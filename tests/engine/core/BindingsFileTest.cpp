// The player's bindings file: written whole and read back; a damaged file, or one of a shape this
// game does not read, keeps the bindings as they were, is set aside, and says so in one log line.

#include "engine/core/BindingsFile.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace fs;

namespace {

// Each test gets its own empty folder and a list of the warnings logged while it runs. The log
// echo is off, so expected warnings do not clutter the test output.
class BindingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/flatshot-bindings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/input.json";
        Log::SetEcho(false);
        // The listener captures this fixture, so TearDown must take it off again before the
        // fixture is destroyed.
        Log::SetListener([this](Log::Level level, std::string_view line) {
            if (level == Log::Level::Warning)
                warnings.emplace_back(line);
        });
    }
    void TearDown() override
    {
        Log::SetListener(nullptr);
        Log::SetEcho(true);
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    std::string dir, path;
    std::vector<std::string> warnings;
};

TEST_F(BindingsFileTest, ARebindingIsWrittenAndReadBack)
{
    // One button and one axis are changed, so the file differs from the defaults that `read`
    // starts with. A Read that did nothing could not pass.
    InputBindings changed = InputBindings::Defaults();
    changed.buttons["Fire1"] = {Key::F};
    changed.axes["Horizontal"].negative = {Key::Q};
    std::string error;
    ASSERT_TRUE(BindingsFile::Write(path, changed, &error)) << error;

    InputBindings read = InputBindings::Defaults();
    EXPECT_EQ(BindingsFile::Read(path, "input.json", read, true), BindingsFile::ReadResult::Read);
    EXPECT_EQ(read.buttons, changed.buttons);
    EXPECT_EQ(read.axes.at("Horizontal").negative, std::vector<Key>{Key::Q});
    EXPECT_TRUE(warnings.empty());

    // No file is the normal state before the first rebinding. It gives Missing rather than
    // Refused, and the bindings stay as they are.
    std::filesystem::remove(path);
    InputBindings untouched = InputBindings::Defaults();
    EXPECT_EQ(BindingsFile::Read(path, "input.json", untouched, true), BindingsFile::ReadResult::Missing);
    EXPECT_EQ(untouched.buttons, InputBindings::Defaults().buttons);
}

TEST_F(BindingsFileTest, ADamagedOrOlderFileKeepsTheDefaultsAndIsSetAside)
{
    // `why` is a piece of text that the one warning for this file must contain.
    struct Case
    {
        const char* name;
        const char* text;
        const char* why;
    };
    // Some of these are well-formed JSON and fail only on version or shape. In the case with
    // "Shift" the Fire1 entry is valid by itself, so a reader that applied entries as it went
    // would leave a trace in the bindings.
    const Case cases[] = {
        {"cut off half-way", R"({"version": 2, "buttons": {"Fire1": ["F")", "input.json"},
        {"an older version", R"({"version": 1, "buttons": {"Fire1": ["F"]}})", "version 1 is not one"},
        {"a newer version", R"({"version": 9, "buttons": {"Fire1": ["F"]}})", "version 9 is not one"},
        {"one control instead of a list", R"({"buttons": {"Fire1": "F"}})", "buttons.Fire1"},
        {"a control this game does not have", R"({"buttons": {"Fire1": ["F"], "Jump": ["Shift"]}})",
         "unknown control \"Shift\""},
        {"not an object", R"(["F"])", "expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so the list is emptied to let the count of exactly one
        // warning apply to this row.
        warnings.clear();
        Write(c.text);
        InputBindings b = InputBindings::Defaults();
        EXPECT_EQ(BindingsFile::Read(path, "input.json", b, true), BindingsFile::ReadResult::Refused);
        EXPECT_EQ(b.buttons, InputBindings::Defaults().buttons) << "nothing of the file is taken";
        // The file is moved aside, not copied, so the next Read of this path does not meet it
        // again.
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_TRUE(std::filesystem::exists(path + ".damaged-1")) << "kept, not lost";
        std::ifstream aside(path + ".damaged-1");
        // The copy must match the original text exactly, so that a player could still repair it by
        // hand.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.text);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.why), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("kept as " + path + ".damaged-1"), std::string::npos) << warnings[0];
        // Clears the way for the next row, which again expects the number 1 in the name.
        std::filesystem::remove(path + ".damaged-1");
    }
}

// The last argument of Read decides what happens to a refused file. With true it is renamed, as
// above; with false it stays where it is, and the warning must not claim that it was kept
// elsewhere.
TEST_F(BindingsFileTest, TheGamesOwnFileIsNeverMovedWhenRefused)
{
    Write(R"({"version": 1})");
    InputBindings b = InputBindings::Defaults();
    EXPECT_EQ(BindingsFile::Read(path, "config/input.json", b, false), BindingsFile::ReadResult::Refused);
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find("kept as"), std::string::npos);
}

} // namespace
