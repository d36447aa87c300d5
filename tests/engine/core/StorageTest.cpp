/*
 * Plants symbolic and hard links in a temporary data folder, all leading to one file outside it,
 * then writes through Storage and Log. After each write the outside file must be unchanged, and
 * the written path must hold the new text as a file of its own.
 */
#include "CoreFixtures.h"

#include "engine/core/Log.h"
#include "engine/core/Storage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace fs;
using namespace fs::test;

namespace {

// Reads the whole file as raw bytes. It follows links, so a symlink left at the path would show
// the outside file's text.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Links planted in the data folder must not carry the game's writes to files outside it.
TEST(Storage, WritesAndTheLogNeverGoThroughLinksInTheDataFolder)
{
    TempContent data("storage-data"), outside("storage-outside");
    const std::string victim = outside.Write("victim.txt", "precious");
    const std::string file = data.Dir() + "/Profile.bin";

    struct Planted
    {
        const char* name;
        bool hard;
    };
    for (Planted p :
         {Planted{"Profile.bin.tmp", false}, Planted{"Profile.bin", false}, Planted{"Profile.bin", true}}) {
        SCOPED_TRACE(std::string(p.name) + (p.hard ? " (hard link)" : " (symlink)"));
        // Removes the link itself, not what it leads to. The first round leaves a real Profile.bin
        // behind, and creating a link over an existing name would fail.
        std::filesystem::remove(data.Dir() + "/" + p.name);
        ASSERT_EQ(p.hard ? ::link(victim.c_str(), (data.Dir() + "/" + p.name).c_str())
                         : ::symlink(victim.c_str(), (data.Dir() + "/" + p.name).c_str()),
                  0);
        std::string error;
        EXPECT_TRUE(Storage::WriteFileAtomic(file, std::string("new profile"), &error)) << error;
        // This is the check that catches a hard link, since is_symlink is false for one.
        EXPECT_EQ(Slurp(victim), "precious");
        EXPECT_EQ(Slurp(file), "new profile");
        EXPECT_FALSE(std::filesystem::is_symlink(file));
        std::filesystem::remove(data.Dir() + "/" + p.name);
    }
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(data.Dir()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "log as a hard link" : "log as a symlink");
        const std::string log = data.Dir() + "/flatshot.log";
        std::filesystem::remove(log);
        ASSERT_EQ(hard ? ::link(victim.c_str(), log.c_str()) : ::symlink(victim.c_str(), log.c_str()), 0);
        ASSERT_TRUE(Log::OpenFile(log));
        Log::SetEcho(false);
        Log::Info("a line of the log");
        Log::CloseFile();
        Log::SetEcho(true);
        EXPECT_EQ(Slurp(victim), "precious");
        EXPECT_FALSE(std::filesystem::is_symlink(log));
        // The exact match also shows that nothing of the outside file's text was carried into the
        // new log.
        EXPECT_EQ(Slurp(log), "a line of the log\n");
    }
}

} // namespace
