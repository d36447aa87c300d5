/*
 * Shared base of the save tests. SetUp points Storage at a new temporary folder and then resets
 * the store; TearDown undoes the process-wide settings before it deletes the folder, so that
 * nothing leaks into the next test. Tests place raw files with Put, compare them with Bytes and
 * check for stray files with FilesInDataDir.
 */
#pragma once
// A fresh data folder per test, the save store reset, and the log captured.

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "game/save/TinySaveSystem.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace fs {

// The store's private operations, for the tests that check them directly.
struct TinySaveSystemTestAccess
{
    static std::u16string Crypt(std::u16string_view text) { return TinySaveSystem::Crypt(text); }
    static std::uint8_t CryptKey() { return TinySaveSystem::kCryptKey; }
    static std::int32_t IntParse(std::u16string_view text) { return TinySaveSystem::intParse(text); }
    static float FloatParse(std::u16string_view text) { return TinySaveSystem::floatParse(text); }
    static const std::optional<TinyData>& Data() { return TinySaveSystem::data; }
    static const std::string& File() { return TinySaveSystem::file; }
    static bool Loaded() { return TinySaveSystem::loaded; }
};

class SaveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/flatshot-save-XXXXXX";
        // mkdtemp writes the final name over the six X's, so the pattern must be a writable array
        // and not a string literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_TRUE(Storage::SetDataDir(dir));
        TinySaveSystem::ResetForTests();
        Log::SetEcho(false);
        // The listener captures this fixture, so TearDown has to remove it before the object dies.
        Log::SetListener([this](Log::Level, std::string_view line) { logLines.emplace_back(line); });
    }

    void TearDown() override
    {
        Log::SetListener({});
        Log::SetEcho(true);
        // Lifts a write failure that a test may have left on when an assertion ended it early.
        Storage::SimulateWriteFailure(-1);
        TinySaveSystem::ResetForTests();
        std::error_code ec;
        // The error_code overload does not throw, so a failed clean-up cannot fail the test.
        std::filesystem::remove_all(dir, ec);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    static std::vector<std::uint8_t> Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty vector, the same as an empty file.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void Put(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<std::string> FilesInDataDir() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order; sorting lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
    std::vector<std::string> logLines;
};

} // namespace fs
