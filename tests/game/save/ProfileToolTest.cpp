/*
 * Runs ProfileShow and ProfileSet against real files in the fixture's temporary folder. The
 * profiles come from the save store, from ProfileSet itself or from raw bytes, and one test reads
 * the tool's output back through the store, so both sides must agree on the file. Refused calls
 * are checked twice: by the error text and by the bytes left on disk.
 */
#include "game/save/ProfileTool.h"
#include "tests/game/save/SaveFixture.h"

namespace fs {
namespace {

using ProfileTool = SaveFixture;

TEST_F(ProfileTool, ShowListsEveryKeyWithItsUnscrambledValueInOrder)
{
    TinySaveSystem::Initialize("Profile.bin");
    TinySaveSystem::SetInt("SelectedLocalization", 10);
    TinySaveSystem::SetBool("settings_fullscreen", true);
    // The space after \x01 also ends the hex escape, which would otherwise take in any hex digit
    // that followed. The listing must escape the newline, tab, backslash and control byte so that
    // one entry stays on one line, while é passes through as it is.
    TinySaveSystem::SetString("note", "line one\nline two\t\\ \x01 é");
    ASSERT_TRUE(TinySaveSystem::SaveToDisk());

    bool ok = false;
    std::string text = ProfileShow(Path("Profile.bin"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "SelectedLocalization=10\n"
                    "settings_fullscreen=1\n"
                    "note=line one\\nline two\\t\\\\ \\x01 é\n");
}

TEST_F(ProfileTool, ShowGivesTheReasonAFileCannotBeRead)
{
    // Starts as true so that the check below proves the call cleared it.
    bool ok = true;
    std::string text = ProfileShow(Path("Profile.bin"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(text.find("no such file"), std::string::npos) << text;

    Put(Path("Profile.bin"), {'n', 'o', 'p', 'e'});
    ok = true;
    text = ProfileShow(Path("Profile.bin"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(text.find("not an MS-NRBF stream"), std::string::npos) << text;
}

TEST_F(ProfileTool, SetCreatesTheProfileAndReplacesValuesInPlace)
{
    std::string error;
    ASSERT_TRUE(ProfileSet(Path("Profile.bin"), "settings_quality", "2", &error)) << error;
    ASSERT_TRUE(ProfileSet(Path("Profile.bin"), "name", "Zoë", &error)) << error;
    ASSERT_TRUE(ProfileSet(Path("Profile.bin"), "settings_quality", "4", &error)) << error;
    bool ok = false;
    EXPECT_EQ(ProfileShow(Path("Profile.bin"), &ok), "settings_quality=4\nname=Zoë\n");

    // The store reads what the tool wrote: same scrambling, same layout.
    TinySaveSystem::Initialize("Profile.bin");
    EXPECT_EQ(TinySaveSystem::GetInt("settings_quality"), 4);
    EXPECT_EQ(TinySaveSystem::GetString("name"), "Zoë");
}

TEST_F(ProfileTool, SetRefusesAnEmptyKeyAndLeavesADamagedProfileAlone)
{
    std::string error;
    EXPECT_FALSE(ProfileSet(Path("Profile.bin"), "", "1", &error));
    EXPECT_EQ(error, "the key is empty");
    EXPECT_TRUE(FilesInDataDir().empty());

    const std::vector<std::uint8_t> damaged = {0x00, 0x01, 0x02};
    Put(Path("Profile.bin"), damaged);
    EXPECT_FALSE(ProfileSet(Path("Profile.bin"), "a", "1", &error));
    EXPECT_NE(error.find("cannot read the profile"), std::string::npos) << error;
    EXPECT_EQ(Bytes(Path("Profile.bin")), damaged);
    // A refused set leaves no second file behind: the damaged profile is neither renamed nor
    // copied.
    EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"Profile.bin"});
}

TEST_F(ProfileTool, SetRefusesAValueThatWouldMakeTheProfileTooLargeToRead)
{
    // 1 MB values, one after another: the ninth would pass the reader's limit of 8 MiB.
    const std::string big(1u << 20, 'x');
    std::string error;
    int set = 0;
    std::vector<std::uint8_t> before;
    for (; set < 20; ++set) {
        // Taken before each attempt, so after the break it holds the file as it was before the
        // refused call. On the first round there is no file and it is empty.
        before = Bytes(Path("Profile.bin"));
        if (!ProfileSet(Path("Profile.bin"), "key" + std::to_string(set), big, &error))
            break;
    }
    // key0 to key6 fit: 7 x 1048576 = 7340032 bytes of values. The eighth value brings the values
    // alone to 8388608, so the keys and the framing push the file past the limit.
    EXPECT_EQ(set, 7);
    EXPECT_NE(error.find("cannot set \"key7\""), std::string::npos) << error;
    EXPECT_NE(error.find("more than the 8388608"), std::string::npos) << error;
    EXPECT_EQ(Bytes(Path("Profile.bin")), before);

    // Everything written reads back.
    bool ok = false;
    std::string shown = ProfileShow(Path("Profile.bin"), &ok);
    EXPECT_TRUE(ok) << shown.substr(0, 200);
    EXPECT_NE(shown.find("key6="), std::string::npos);
}

} // namespace
} // namespace fs
