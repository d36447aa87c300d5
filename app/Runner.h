#pragma once
// Runs the game (or one of its tool modes) from the command line's options.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fs::app {

struct RunOptions
{
    std::string scene;     ///< number or name; empty = scene 0
    bool headless = false; ///< no window, fixed frame time, as fast as it goes
    std::optional<long long> frames;
    double dt = 1.0 / 60.0; ///< frame time of headless runs, seconds
    std::uint64_t seed = 1;
    std::string inputFile;
    std::string recordFile;
    std::string dumpStateFile;
    std::string screenshotFile;
    int width = 1280, height = 720;
    std::string dataDir;
    std::string contentDir;
    std::vector<std::string> validate;
    bool noAds = false;
    bool debugDraw = false;
    std::optional<std::string> profileShow; ///< "" = the data folder's profile
    std::string profileSet;                 ///< KEY=VALUE
    /// Frames to time: runs headless, draws every frame offscreen and prints frame-time figures.
    long long bench = 0;
    /// Quality level to draw at (0 "Very Low" to 5 "Ultra"), until the settings apply theirs.
    std::optional<int> quality;
    /// Reload the level when one of its files changes (the level maker's loop).
    bool watch = false;
    /// Print the component reference of docs/levels.md (Markdown) and exit.
    bool docFields = false;
    /// Where the player starts instead of the level's own place, metres.
    std::optional<std::array<float, 3>> warp;
};

/// Returns the process exit code.
int Run(const RunOptions& options);

/// The content folder: the option, else next to the executable, else the source tree's.
std::string FindContentDir(const std::string& option, const char* argv0);

} // namespace fs::app
