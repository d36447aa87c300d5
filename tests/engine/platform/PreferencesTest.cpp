/*
 * Checks that preferences survive a trip through their text file and that a bad file or a failed
 * write does no harm. Each test works on a path inside a fresh temporary directory, either saving
 * from one Preferences object and loading into another, or writing the text by hand and loading
 * that. Log lines are collected as well, since a problem has to be reported once and normal use
 * has to stay silent. Write failures are simulated through a switch in Storage that outlives a
 * single test, so the fixture resets it.
 */
#include "engine/platform/Preferences.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <sstream>

namespace fs {
namespace {

class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/flatshot-prefs-XXXXXX";
        // mkdtemp replaces the Xs in place, so the pattern has to be a writable array and is
        // copied to dir only afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/" + Preferences::kFileName;
        Log::SetEcho(false);
        Log::SetListener([this](Log::Level, std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override
    {
        Log::SetListener({});
        Log::SetEcho(true);
        // Turns the simulated failure off even when a test stopped before doing so itself, so that
        // later tests can write.
        Storage::SimulateWriteFailure(-1);
        std::filesystem::remove_all(dir);
    }

    // Reads in binary mode, so the comparison sees the bytes exactly as they were saved.
    std::string Text() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // Load follows.
    void Put(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

    std::string dir, path;
    std::vector<std::string> logLines;
};

TEST_F(PreferencesTest, AMissingFileGivesTheDefaults)
{
    Preferences prefs(path);
    // A first run has no file yet, so Load counts that as success and logs nothing.
    EXPECT_TRUE(prefs.Load());
    EXPECT_FALSE(prefs.HasKey("MainVolume"));
    EXPECT_EQ(prefs.GetFloat("MainVolume", 0.5f), 0.5f);
    EXPECT_EQ(prefs.GetInt("count", 3), 3);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(PreferencesTest, SavedValuesReadBackExactlyInANewStore)
{
    Preferences prefs(path);
    prefs.SetFloat("MainVolume", 0.2f);
    // The smallest float and a third both show whether the text keeps enough digits; the values
    // are compared for equality, not nearness.
    prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    prefs.SetFloat("third", 1.0f / 3.0f);
    prefs.SetInt("lowest", std::numeric_limits<std::int32_t>::min());
    prefs.SetInt("highest", std::numeric_limits<std::int32_t>::max());
    // Fields are split at spaces and entries at line ends, and % starts an escape, so a key with
    // all three comes back whole only if it is escaped on saving.
    prefs.SetInt("key with spaces, % and\nnewline", 7);
    prefs.SetFloat("MainVolume", 0.3f); // replaces
    ASSERT_TRUE(prefs.Save());

    Preferences again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetFloat("MainVolume", 0.5f), 0.3f);
    EXPECT_EQ(again.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(again.GetFloat("third"), 1.0f / 3.0f);
    EXPECT_EQ(again.GetInt("lowest"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(again.GetInt("highest"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(again.GetInt("key with spaces, % and\nnewline"), 7);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(PreferencesTest, AKeyHoldsOneTypeAndTheOtherTypeReadsTheDefault)
{
    Preferences prefs(path);
    prefs.SetInt("k", 4);
    EXPECT_EQ(prefs.GetFloat("k", 0.5f), 0.5f);
    EXPECT_EQ(prefs.GetInt("k", 1), 4);
    prefs.SetFloat("k", 2.5f);
    // Setting the float replaced the integer 4 under the same key, so the integer read falls back
    // to its default of 1.
    EXPECT_EQ(prefs.GetInt("k", 1), 1);
    EXPECT_EQ(prefs.GetFloat("k"), 2.5f);
}

TEST_F(PreferencesTest, DeletedKeysAreGoneAfterASave)
{
    Preferences prefs(path);
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 2);
    prefs.DeleteKey("a");
    prefs.DeleteKey("never");
    prefs.SetInt("", 9); // ignored
    EXPECT_FALSE(prefs.HasKey("a"));
    ASSERT_TRUE(prefs.Save());
    Preferences again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_FALSE(again.HasKey("a"));
    EXPECT_FALSE(again.HasKey(""));
    EXPECT_EQ(again.GetInt("b"), 2);
}

TEST_F(PreferencesTest, TheFileUsesADecimalPointWhateverTheLocale)
{
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // The locale owns the facet made with new and deletes it. The global locale belongs to the
    // whole process, so it is put back before the assertion, which could leave the test early.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    Preferences prefs(path);
    prefs.SetFloat("MainVolume", 0.75f);
    bool saved = prefs.Save();
    std::locale::global(previous);
    ASSERT_TRUE(saved);
    EXPECT_NE(Text().find("float MainVolume 0.75\n"), std::string::npos) << Text();
}

TEST_F(PreferencesTest, LoadReadsHandWrittenLinesAndComments)
{
    // Mixes what an editor may leave behind: a comment, CRLF endings, an empty line, repeated
    // spaces and a %20 escape in a key.
    Put("# written by hand\r\n\nfloat  MainVolume   0.25\r\nint level -3\nint odd%20key 5\n");
    Preferences prefs(path);
    ASSERT_TRUE(prefs.Load());
    EXPECT_EQ(prefs.GetFloat("MainVolume"), 0.25f);
    EXPECT_EQ(prefs.GetInt("level"), -3);
    EXPECT_EQ(prefs.GetInt("odd key"), 5);
}

TEST_F(PreferencesTest, ADamagedFileIsSetAsideAndTheDefaultsAreUsed)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* problem;
    };
    // Each problem is a piece of the expected log message. 2147483648 is one more than a 32-bit
    // integer can hold, and the junk text gives its length because its first byte is a zero that
    // would otherwise end the string.
    const Case cases[] = {
        {"an unknown type", "float MainVolume 0.2\nstring name x\n", "line 2: unknown type 'string'"},
        {"a missing value", "float MainVolume\n", "line 1: expected"},
        {"an extra field", "float MainVolume 0.2 0.3\n", "line 1: expected"},
        {"a float with a comma", "float MainVolume 0,2\n", "'0,2' is not a float"},
        {"an integer out of range", "int n 2147483648\n", "is not a 32-bit integer"},
        {"an integer with a fraction", "int n 1.5\n", "is not a 32-bit integer"},
        {"a key twice", "int n 1\nint n 2\n", "line 2: key 'n' appears twice"},
        {"a bad escape", "int a%zz 1\n", "line 1: bad key"},
        {"binary junk", std::string("\x00\x01\x02", 3), "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case in an empty directory, so that the file set aside gets the number 1
        // every time.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Put(c.text);
        logLines.clear();

        Preferences prefs(path);
        prefs.SetFloat("MainVolume", 0.9f); // Load replaces memory
        EXPECT_FALSE(prefs.Load());
        // Neither the 0.9 in memory nor a valid 0.2 from the first line of the file remains: one
        // bad line rejects the whole file.
        EXPECT_EQ(prefs.GetFloat("MainVolume", 0.5f), 0.5f);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(c.problem), std::string::npos) << logLines[0];
        EXPECT_NE(logLines[0].find("kept as " + path + ".damaged-1"), std::string::npos) << logLines[0];
        // The damaged file is moved, not copied, so the path is free for the next save.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(std::filesystem::exists(path + ".damaged-1"));
    }
}

TEST_F(PreferencesTest, AFailedSaveKeepsTheOldFile)
{
    Preferences prefs(path);
    prefs.SetFloat("MainVolume", 0.2f);
    ASSERT_TRUE(prefs.Save());
    std::string before = Text();
    prefs.SetFloat("MainVolume", 0.8f);
    Storage::SimulateWriteFailure(5);
    EXPECT_FALSE(prefs.Save());
    Storage::SimulateWriteFailure(-1);
    // The text matches byte for byte, so the failed write did not touch the file already there.
    EXPECT_EQ(Text(), before);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("preferences: cannot write"), std::string::npos) << logLines[0];
}

} // namespace
} // namespace fs
