/*
 * Exercises the save store from its typed setters and getters down to the file on disk. A value
 * travels as text: a setter formats and scrambles it, and a getter unscrambles and parses it, so
 * the tests check the text forms, the parsers and the scrambling separately as well as together.
 * The store is static state shared by the whole process; a test that needs a restart calls
 * ResetForTests and then Initialize, in that order, because a second Initialize without a reset is
 * ignored. The later tests cover failed writes, damaged profiles and unusable file names.
 */
#include "game/save/TinySaveSystem.h"
#include "game/save/SerializatorBinary.h"
#include "tests/game/save/SaveFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sys/stat.h>

namespace fs {
namespace {

using Access = TinySaveSystemTestAccess;

class TinySaveSystemTest : public SaveFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: it sets the data folder and resets the store, and Initialize
        // looks for the profile in that folder.
        SaveFixture::SetUp();
        TinySaveSystem::Initialize("Profile.bin");
    }

    static std::vector<std::u16string> Keys()
    {
        // Gives the keys in list order, which is also the order they are saved in. The optional is
        // dereferenced unchecked, so the store must be initialised.
        std::vector<std::u16string> keys;
        for (const TinySaveData& item : Access::Data()->items)
            keys.push_back(item.Key);
        return keys;
    }

    // A profile on disk holding `key` = `text` (scrambled, as the store keeps it).
    void WriteProfile(const std::string& name, const std::u16string& key, const std::u16string& text)
    {
        TinyData data;
        // The key goes in plain and only the value is scrambled, because the getters look keys up
        // as they are and unscramble what they find.
        data.AddItem(TinySaveData(key, Access::Crypt(text)));
        ASSERT_TRUE(SerializatorBinary::SaveBinary(data, Path(name)));
    }
};

TEST_F(TinySaveSystemTest, TypedGettersGiveTheirDefaultsOnlyForAbsentKeys)
{
    EXPECT_FALSE(TinySaveSystem::GetBool("absent"));
    EXPECT_TRUE(TinySaveSystem::GetBool("absent", true));
    EXPECT_EQ(TinySaveSystem::GetInt("absent"), 0);
    EXPECT_EQ(TinySaveSystem::GetInt("absent", 7), 7);
    EXPECT_EQ(TinySaveSystem::GetFloat("absent"), 0.0f);
    EXPECT_EQ(TinySaveSystem::GetFloat("absent", 2.5f), 2.5f);
    EXPECT_EQ(TinySaveSystem::GetString("absent"), "");
    EXPECT_EQ(TinySaveSystem::GetString("absent", "fallback"), "fallback");
    // The byte FF cannot occur in UTF-8, so this default would not survive a trip through UTF-16.
    // It must come back byte for byte.
    EXPECT_EQ(TinySaveSystem::GetString("absent", "not UTF-8 \xFF"), "not UTF-8 \xFF");

    TinySaveSystem::SetInt("number", 42);
    TinySaveSystem::SetFloat("ratio", 0.25f);
    TinySaveSystem::SetBool("flag", true);
    TinySaveSystem::SetString("name", "Zoë");
    EXPECT_EQ(TinySaveSystem::GetInt("number", 7), 42);
    EXPECT_EQ(TinySaveSystem::GetFloat("ratio", 2.5f), 0.25f);
    EXPECT_TRUE(TinySaveSystem::GetBool("flag", false));
    EXPECT_EQ(TinySaveSystem::GetString("name", "fallback"), "Zoë");

    // A stored text that is not a number reads as 0 or false, not as the default.
    TinySaveSystem::SetString("word", "abc");
    EXPECT_EQ(TinySaveSystem::GetInt("word", 7), 0);
    EXPECT_EQ(TinySaveSystem::GetFloat("word", 2.5f), 0.0f);
    EXPECT_FALSE(TinySaveSystem::GetBool("word", true));
}

TEST_F(TinySaveSystemTest, GetBoolIsTrueOnlyForTheTextOne)
{
    struct Case
    {
        const char* stored;
        bool expected;
    };
    // The comparison is with the exact text: " 1" and "01" would both parse as the integer 1, yet
    // they are false here.
    const Case cases[] = {{"1", true}, {"0", false},  {"true", false},
                          {"", false}, {" 1", false}, {"01", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TinySaveSystem::SetString("b", c.stored);
        // The default is true, so a false result shows that the stored text decided and not the
        // default.
        EXPECT_EQ(TinySaveSystem::GetBool("b", true), c.expected);
    }
}

TEST_F(TinySaveSystemTest, EmptyKeysAreIgnoredBySettersAndGiveDefaults)
{
    TinySaveSystem::SetInt("", 5);
    TinySaveSystem::SetBool("", true);
    TinySaveSystem::SetFloat("", 1.0f);
    TinySaveSystem::SetString("", "x");
    // A setter given an empty key adds no entry at all, rather than one that cannot be found.
    EXPECT_TRUE(Access::Data()->items.empty());
    EXPECT_FALSE(TinySaveSystem::HasKey(""));
    EXPECT_EQ(TinySaveSystem::GetInt(""), 0);
    EXPECT_EQ(TinySaveSystem::GetInt("", 7), 7);
    EXPECT_TRUE(TinySaveSystem::GetBool("", true));
    EXPECT_EQ(TinySaveSystem::GetFloat("", 1.5f), 1.5f);
    EXPECT_EQ(TinySaveSystem::GetString("", "d"), "d");
}

TEST_F(TinySaveSystemTest, SettersStoreTheTextFormsOfTheirValues)
{
    TinySaveSystem::SetBool("yes", true);
    TinySaveSystem::SetBool("no", false);
    TinySaveSystem::SetInt("negative", -42);
    // The lowest value has no positive counterpart in 32 bits, so formatting it by negating first
    // would overflow.
    TinySaveSystem::SetInt("lowest", std::numeric_limits<std::int32_t>::min());
    TinySaveSystem::SetFloat("half", 0.5f);
    TinySaveSystem::SetFloat("big", 1e10f);
    EXPECT_EQ(TinySaveSystem::GetString("yes"), "1");
    EXPECT_EQ(TinySaveSystem::GetString("no"), "0");
    EXPECT_EQ(TinySaveSystem::GetString("negative"), "-42");
    EXPECT_EQ(TinySaveSystem::GetString("lowest"), "-2147483648");
    EXPECT_EQ(TinySaveSystem::GetString("half"), "0.5");
    EXPECT_EQ(TinySaveSystem::GetString("big"), "1e+10");
}

TEST_F(TinySaveSystemTest, SettingAnExistingKeyReplacesItsValueInPlace)
{
    TinySaveSystem::SetInt("a", 1);
    TinySaveSystem::SetInt("b", 2);
    TinySaveSystem::SetInt("c", 3);
    TinySaveSystem::SetString("b", "changed");
    TinySaveSystem::SetInt("a", 10);
    // Order follows the first time each key was set. Replacing b and then a moves neither of them.
    EXPECT_EQ(Keys(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(TinySaveSystem::GetString("b"), "changed");
    EXPECT_EQ(TinySaveSystem::GetInt("a"), 10);
    EXPECT_EQ(Access::Data()->itemsVersion, 3); // only additions change the list
}

TEST_F(TinySaveSystemTest, KeysAreCaseSensitive)
{
    TinySaveSystem::SetInt("Key", 1);
    TinySaveSystem::SetInt("key", 2);
    EXPECT_EQ(Keys(), (std::vector<std::u16string>{u"Key", u"key"}));
    EXPECT_EQ(TinySaveSystem::GetInt("Key"), 1);
    EXPECT_EQ(TinySaveSystem::GetInt("key"), 2);
    EXPECT_FALSE(TinySaveSystem::HasKey("KEY"));
    EXPECT_TRUE(TinySaveSystem::HasKey("Key"));
}

TEST_F(TinySaveSystemTest, ValuesAreScrambledInMemoryAndKeysAreNot)
{
    TinySaveSystem::SetString("settings_quality", "abc");
    // Reads the stored entry directly, since GetString would unscramble the value and hide the
    // difference.
    const TinySaveData& item = Access::Data()->items.at(0);
    EXPECT_EQ(item.Key, u"settings_quality");
    EXPECT_NE(item.Value, u"abc");
    EXPECT_EQ(item.Value, Access::Crypt(u"abc"));
}

TEST_F(TinySaveSystemTest, CryptTwiceGivesTheInputAndChangesOnlyLowBytes)
{
    // A character equal to the crypt key scrambles to U+0000, since k ^ k = 0. With this case in
    // the list, any code that stops at a terminating zero would lose the character.
    const std::u16string key(1, static_cast<char16_t>(Access::CryptKey()));
    const std::u16string cases[] = {u"", u"1",           u"settings_fullscreen", u"Zoë", u"\U0001F600 ok",
                                    key, u"\uFFFF\u0100"};
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        std::u16string once = Access::Crypt(text);
        ASSERT_EQ(once.size(), text.size());
        // XOR with a fixed key is its own inverse, so one function serves for both scrambling and
        // unscrambling.
        EXPECT_EQ(Access::Crypt(once), text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The key is 8 bits wide, so the high byte of each UTF-16 unit stays as it was; U+0100
            // keeps its 01 and U+FFFF its upper FF.
            EXPECT_EQ(once[i] & 0xFF00, text[i] & 0xFF00);
            EXPECT_EQ(once[i] ^ text[i], Access::CryptKey());
        }
    }
    EXPECT_EQ(Access::Crypt(u""), u"");
    // A surrogate pair stays a pair, so a scrambled value is still well-formed text.
    std::u16string pair = Access::Crypt(u"\U0001F600");
    EXPECT_TRUE(pair[0] >= 0xD800 && pair[0] <= 0xDBFF);
    EXPECT_TRUE(pair[1] >= 0xDC00 && pair[1] <= 0xDFFF);
}

TEST_F(TinySaveSystemTest, IntegersParseOnlyInTheirPlainForm)
{
    struct Case
    {
        std::u16string text;
        std::int32_t expected;
    };
    // White space is trimmed at both ends and one sign may stand directly before the digits; other
    // text gives 0. The limits are tested on both sides: 2147483647 parses, while 2147483648 gives
    // 0 and is neither wrapped to a negative number nor clamped to the maximum.
    const Case cases[] = {
        {u"42", 42},
        {u" \t42\r\n ", 42},
        {u"+7", 7},
        {u"-0", 0},
        {u"007", 7},
        {u"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {u"2147483647", std::numeric_limits<std::int32_t>::max()},
        {u"2147483648", 0},
        {u"-2147483649", 0},
        {u"99999999999999999999999", 0},
        {u"", 0},
        {u"   ", 0},
        {u"+", 0},
        {u"- 5", 0},
        {u"++1", 0},
        {u"5 5", 0},
        {u"1.0", 0},
        {u"1,000", 0},
        {u"1e3", 0},
        {u"0x10", 0},
        {u"12a", 0},
        {u"\u0661\u0662", 0}, // Arabic-Indic digits
        {u"\u00A042", 0},     // no-break space is not white space here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Access::IntParse(c.text), c.expected);
    }
    // The same parse stands behind GetInt, which gives 0 rather than the default.
    TinySaveSystem::SetString("n", " -12 ");
    EXPECT_EQ(TinySaveSystem::GetInt("n", 7), -12);
    TinySaveSystem::SetString("n", "2147483648");
    EXPECT_EQ(TinySaveSystem::GetInt("n", 7), 0);
}

TEST_F(TinySaveSystemTest, FloatsParseInTheInvariantForms)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::u16string text;
        float expected;
    };
    // Unlike integers, floats out of range do not fail: 1e40 becomes infinity and 1e-50 becomes 0.
    // Commas are dropped wherever they stand between the first digit and the decimal point, so
    // "1,5" is 15, but a leading comma or one after the point makes the text invalid. A 1 with 60
    // zeros and e-60 is 1, so the range may only be judged once digits and exponent are combined.
    const Case cases[] = {
        {u"0.5", 0.5f},
        {u" -1.25e3 ", -1250.0f},
        {u"1E5", 1e5f},
        {u"2.5e-3", 2.5e-3f},
        {u"+.5", 0.5f},
        {u"5.", 5.0f},
        {u"1,000.5", 1000.5f}, // group separators before the decimal point
        {u"1,5", 15.0f},
        {u"0.1", 0.1f},
        {u"3.4028235e38", std::numeric_limits<float>::max()},
        {u"1e40", inf},
        {u"-1e40", -inf},
        {u"1e-50", 0.0f},
        {u"Infinity", inf},
        {u"-infinity", -inf},
        {u"1" + std::u16string(60, u'0') + u"e-60", 1.0f},
        {u"1e" + std::u16string(40, u'9'), inf}, // exponent digits beyond any range
        {u",5", 0.0f},
        {u"1.5,0", 0.0f},
        {u"1e", 0.0f},
        {u"1e+", 0.0f},
        {u".", 0.0f},
        {u"", 0.0f},
        {u"inf", 0.0f},
        {u"0x1p3", 0.0f},
        {u"1.5f", 0.0f},
        {u"1 .5", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Access::FloatParse(c.text), c.expected);
    }
    // NaN is unequal to itself, so it cannot go through the table's EXPECT_EQ.
    EXPECT_TRUE(std::isnan(Access::FloatParse(u"NaN")));
    // An underflow keeps its sign. Since -0.0 == 0.0, the equality check alone would miss a lost
    // sign, hence the signbit check.
    float negativeZero = Access::FloatParse(u"-1e-50");
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST_F(TinySaveSystemTest, FloatsReadBackBitForBit)
{
    // Covers both zeros, fractions with no exact binary form, the smallest denormal, both ends of
    // the normal range and the infinities. The text written must carry enough digits to find the
    // same float again.
    const float cases[] = {0.0f,
                           -0.0f,
                           0.1f,
                           1.0f / 3.0f,
                           123456.789f,
                           -2.5e-20f,
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    for (float value : cases) {
        SCOPED_TRACE(value);
        TinySaveSystem::SetFloat("f", value);
        // The default 42 is not among the cases, so falling back to it would show up as a
        // mismatch.
        float back = TinySaveSystem::GetFloat("f", 42.0f);
        // Compares bytes because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << TinySaveSystem::GetString("f");
    }
    // Kept out of the loop: the text and the NaN property must survive, but the exact NaN bits are
    // not promised.
    TinySaveSystem::SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(TinySaveSystem::GetString("f"), "NaN");
    EXPECT_TRUE(std::isnan(TinySaveSystem::GetFloat("f")));
}

// A locale that writes "1.234,5": numbers in the store must not follow it.
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The group size is the character's numeric value, so this is the byte 3 and not the digit
    // '3'.
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(TinySaveSystemTest, NumbersDoNotFollowTheUsersLocale)
{
    // The new locale owns the facet and deletes it, so the bare new does not leak. The old global
    // locale is kept so it can be put back.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    TinySaveSystem::SetFloat("volume", 1234.5f);
    TinySaveSystem::SetInt("count", 12345);
    std::string floatText = TinySaveSystem::GetString("volume");
    std::string intText = TinySaveSystem::GetString("count");
    float back = TinySaveSystem::GetFloat("volume");
    // Both writing and reading have happened under the comma locale by now. It is restored before
    // the checks so that a failure cannot leave it in force for later tests.
    std::locale::global(previous);
    EXPECT_EQ(floatText, "1234.5");
    EXPECT_EQ(intText, "12345");
    EXPECT_EQ(back, 1234.5f);
}

TEST_F(TinySaveSystemTest, SaveToDiskOnAnEmptyStoreWritesNothing)
{
    // Having nothing to save counts as success, and no empty file is created.
    EXPECT_TRUE(TinySaveSystem::SaveToDisk());
    EXPECT_TRUE(FilesInDataDir().empty());
}

TEST_F(TinySaveSystemTest, SaveToDiskOnAnEmptyStoreLeavesAnExistingProfileUntouched)
{
    // The fixture has already initialised the store. Without this reset the Initialize below would
    // be ignored and the prepared file never read.
    TinySaveSystem::ResetForTests();
    TinyData empty;
    empty.itemsVersion = 5;
    ASSERT_TRUE(SerializatorBinary::SaveBinary(empty, Path("Profile.bin")));
    struct stat before;
    ASSERT_EQ(::stat(Path("Profile.bin").c_str(), &before), 0);

    TinySaveSystem::Initialize("Profile.bin");
    EXPECT_TRUE(TinySaveSystem::SaveToDisk());
    struct stat after;
    ASSERT_EQ(::stat(Path("Profile.bin").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // an atomic replace would have made a new file
    EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"Profile.bin"});
}

TEST_F(TinySaveSystemTest, ASecondInitializeKeepsTheFirstFileAndItsContents)
{
    // Clears the fixture's own Initialize, so that A.bin is truly the first file the store is
    // given.
    TinySaveSystem::ResetForTests();
    WriteProfile("A.bin", u"x", u"1");
    WriteProfile("B.bin", u"x", u"2");
    std::vector<std::uint8_t> bBefore = Bytes(Path("B.bin"));

    TinySaveSystem::Initialize("A.bin");
    TinySaveSystem::Initialize("B.bin");
    // The second call changes neither the file name nor the values: x is 1 from A.bin, not 2 from
    // B.bin.
    EXPECT_EQ(Access::File(), "A.bin");
    EXPECT_EQ(TinySaveSystem::GetInt("x"), 1);

    TinySaveSystem::SetInt("x", 3);
    ASSERT_TRUE(TinySaveSystem::SaveToDisk());
    // The save must go to A.bin as well; a store that had only switched its target would overwrite
    // B.bin here.
    EXPECT_EQ(Bytes(Path("B.bin")), bBefore);
    TinySaveSystem::ResetForTests();
    TinySaveSystem::Initialize("A.bin");
    EXPECT_EQ(TinySaveSystem::GetInt("x"), 3);
}

TEST_F(TinySaveSystemTest, ASavedStoreReadsBackInOrderAfterARestart)
{
    TinySaveSystem::SetInt("SelectedLocalization", 10);
    TinySaveSystem::SetInt("settings_resolution", 3);
    TinySaveSystem::SetBool("settings_fullscreen", true);
    TinySaveSystem::SetInt("settings_quality", 2);
    TinySaveSystem::SetInt("settings_limitFPS", 1);
    // The four bytes are U+1F600, which takes a surrogate pair in the store's UTF-16, so this also
    // checks that pairs and line breaks survive the file.
    TinySaveSystem::SetString("name", "Zoë \xF0\x9F\x98\x80\nsecond line");
    TinySaveSystem::SetFloat("volume", 0.75f);
    TinySaveSystem::SetInt("settings_resolution", 5); // in place
    std::vector<std::u16string> keys = Keys();
    ASSERT_TRUE(TinySaveSystem::SaveToDisk());

    TinySaveSystem::ResetForTests();
    TinySaveSystem::Initialize("Profile.bin");
    EXPECT_EQ(Keys(), keys);
    EXPECT_EQ(TinySaveSystem::GetInt("SelectedLocalization"), 10);
    EXPECT_EQ(TinySaveSystem::GetInt("settings_resolution"), 5);
    EXPECT_TRUE(TinySaveSystem::GetBool("settings_fullscreen"));
    EXPECT_EQ(TinySaveSystem::GetInt("settings_quality"), 2);
    EXPECT_EQ(TinySaveSystem::GetInt("settings_limitFPS"), 1);
    EXPECT_EQ(TinySaveSystem::GetString("name"), "Zoë \xF0\x9F\x98\x80\nsecond line");
    EXPECT_EQ(TinySaveSystem::GetFloat("volume"), 0.75f);
    // Seven distinct keys were added. The second settings_resolution replaced a value and does not
    // count, and the number is read back from the file.
    EXPECT_EQ(Access::Data()->itemsVersion, 7);
    // Reading an intact profile logs nothing.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(TinySaveSystemTest, AFailedSaveLeavesTheOldProfileIntact)
{
    TinySaveSystem::SetInt("a", 1);
    ASSERT_TRUE(TinySaveSystem::SaveToDisk());
    const std::vector<std::uint8_t> saved = Bytes(Path("Profile.bin"));
    // These changes exist in memory only, so the file on disk still has a = 1 and no b while the
    // saves below fail.
    TinySaveSystem::SetInt("a", 2);
    TinySaveSystem::SetString("b", "more");

    // The last limit is the size of the old profile. The new one has an extra entry and is longer,
    // so that write has to fail too, near its end.
    for (long long failAfter : {0LL, 1LL, 40LL, static_cast<long long>(saved.size())}) {
        SCOPED_TRACE(failAfter);
        // Cleared each round so that the count below covers this one failed save.
        logLines.clear();
        Storage::SimulateWriteFailure(failAfter);
        EXPECT_FALSE(TinySaveSystem::SaveToDisk());
        Storage::SimulateWriteFailure(-1);
        EXPECT_EQ(Bytes(Path("Profile.bin")), saved);
        // A failed save must also clean up after itself: no half-written temporary file stays
        // beside the profile.
        EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"Profile.bin"});
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find("save: cannot write the profile"), std::string::npos) << logLines[0];
    }
    // The failed saves did not drop the pending values, so this one writes a = 2 and b without
    // setting them again.
    ASSERT_TRUE(TinySaveSystem::SaveToDisk());
    TinySaveSystem::ResetForTests();
    TinySaveSystem::Initialize("Profile.bin");
    EXPECT_EQ(TinySaveSystem::GetInt("a"), 2);
    EXPECT_EQ(TinySaveSystem::GetString("b"), "more");
}

TEST_F(TinySaveSystemTest, AProfileFollowedByTheTailOfALongerOneReadsWithOneLogLineAndIsWrittenShort)
{
    // A shorter profile written in place over a longer one (as a FileStream opened with
    // OpenOrCreate does) leaves the older bytes behind its end.
    TinySaveSystem::SetString("name", std::string(200, 'x'));
    ASSERT_TRUE(TinySaveSystem::SaveToDisk());
    std::vector<std::uint8_t> longer = Bytes(Path("Profile.bin"));
    TinyData shortOne;
    shortOne.AddItem(TinySaveData(u"SelectedLocalization", Access::Crypt(u"10")));
    ASSERT_TRUE(SerializatorBinary::SaveBinary(shortOne, Path("Profile.bin")));
    std::vector<std::uint8_t> overwritten = Bytes(Path("Profile.bin"));
    const std::size_t written = overwritten.size();
    // The short profile must really be shorter, or there would be no tail to append.
    ASSERT_LT(written, longer.size());
    // Appends the longer profile's bytes from offset written onward, so the file is as long as
    // longer again but starts with the complete short stream.
    overwritten.insert(overwritten.end(), longer.begin() + static_cast<std::ptrdiff_t>(written),
                       longer.end());
    Put(Path("Profile.bin"), overwritten);

    TinySaveSystem::ResetForTests();
    logLines.clear();
    TinySaveSystem::Initialize("Profile.bin");
    EXPECT_EQ(TinySaveSystem::GetInt("SelectedLocalization"), 10);
    // The name belonged to the longer profile. Its leftover bytes must not be taken for an entry.
    EXPECT_EQ(TinySaveSystem::GetString("name", "none"), "none");
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(
        logLines[0].find(std::to_string(longer.size() - written) + " bytes after the end of its stream"),
        std::string::npos)
        << logLines[0];
    EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"Profile.bin"}) << "nothing is set aside";

    // The writer still writes exactly one stream.
    ASSERT_TRUE(TinySaveSystem::SaveToDisk());
    // The store holds the same single entry as the short profile, so the new file has the same
    // size and the tail is gone.
    EXPECT_EQ(Bytes(Path("Profile.bin")).size(), written);
}

TEST_F(TinySaveSystemTest, AProfileThatCannotBeReadIsSetAsideAndTheStoreStartsEmpty)
{
    TinyData real;
    real.AddItem(TinySaveData(u"SelectedLocalization", Access::Crypt(u"10")));
    std::vector<std::uint8_t> good;
    {
        ASSERT_TRUE(SerializatorBinary::SaveBinary(real, Path("good.bin")));
        // SaveBinary writes to a path, so the valid bytes are made through a scratch file, which
        // is then removed.
        good = Bytes(Path("good.bin"));
        std::filesystem::remove(Path("good.bin"));
    }
    std::vector<std::uint8_t> half(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<std::uint8_t> flipped = good;
    // XOR with FF flips all eight bits, so the byte is sure to differ from the good one.
    flipped[30] ^= 0xFF;
    const std::vector<std::uint8_t> foreign = {
        0x00, 1, 0, 0, 0,    0xFF, 0xFF, 0xFF, 0xFF, 1, 0,   0,   0,
        0,    0, 0, 0, 0x06, 1,    0,    0,    0,    2, 'h', 'i', 0x0B}; // a stream whose root is a string
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"an empty file", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"a profile cut in half", half},
        {"a profile with a damaged byte", flipped},
        {"a stream of something else", foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a reset store and a new folder under the same path. If the folder
        // were kept, the name ending in damaged-1 would already be taken by the round before.
        TinySaveSystem::ResetForTests();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Put(Path("Profile.bin"), c.bytes);
        logLines.clear();

        TinySaveSystem::Initialize("Profile.bin");
        // The store counts as loaded even though the read failed; otherwise the SetInt and
        // SaveToDisk further down would have no effect.
        EXPECT_TRUE(Access::Loaded());
        // The default 7 matches neither the 10 of the good profile nor the 3 set later, so it
        // proves the key is absent and that nothing was salvaged from the damaged bytes.
        EXPECT_EQ(TinySaveSystem::GetInt("SelectedLocalization", 7), 7);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find("cannot be read"), std::string::npos) << logLines[0];
        EXPECT_NE(logLines[0].find("kept as " + Path("Profile.bin.damaged-1")), std::string::npos)
            << logLines[0];
        EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"Profile.bin.damaged-1"});
        // The set-aside file keeps the unreadable bytes exactly, including the case where there
        // are none.
        EXPECT_EQ(Bytes(Path("Profile.bin.damaged-1")), c.bytes);

        TinySaveSystem::SetInt("SelectedLocalization", 3);
        ASSERT_TRUE(TinySaveSystem::SaveToDisk());
        // The next save writes a new profile under the usual name and leaves the set-aside copy
        // where it is.
        EXPECT_EQ(FilesInDataDir(), (std::vector<std::string>{"Profile.bin", "Profile.bin.damaged-1"}));
    }
}

TEST_F(TinySaveSystemTest, AProfileNameThatLeavesTheDataFolderFallsBackToProfileBin)
{
    // Only a plain file name is accepted. Even sub/Profile.bin is refused, although it would lie
    // below the data folder, and so is the empty name.
    for (const char* name : {"../escape.bin", "/etc/profile.bin", "sub/Profile.bin", "..", ""}) {
        SCOPED_TRACE(name);
        TinySaveSystem::ResetForTests();
        logLines.clear();
        TinySaveSystem::Initialize(name);
        EXPECT_EQ(Access::File(), "Profile.bin");
        // Each refused name logs one line. None of these rounds has a profile on disk, so a
        // missing file adds no line of its own.
        EXPECT_EQ(logLines.size(), 1u);
    }
}

using TinySaveSystemUninitialised = SaveFixture;

// Runs on SaveFixture directly, so Initialize has not been called and the store has neither data
// nor a file name to work with.
TEST_F(TinySaveSystemUninitialised, GettersGiveDefaultsAndSettersAreIgnored)
{
    TinySaveSystem::SetInt("a", 1);
    TinySaveSystem::SetString("b", "x");
    EXPECT_FALSE(TinySaveSystem::HasKey("a"));
    EXPECT_EQ(TinySaveSystem::GetInt("a", 7), 7);
    EXPECT_EQ(TinySaveSystem::GetString("b", "d"), "d");
    // Saving without any data succeeds and creates no file, the same as with an empty store.
    EXPECT_TRUE(TinySaveSystem::SaveToDisk());
    EXPECT_EQ(logLines.size(), 1u); // one warning, not one per call
    EXPECT_TRUE(FilesInDataDir().empty());
}

} // namespace
} // namespace fs
