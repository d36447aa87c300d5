// flatshot: the game, and its command-line tools (state dumps, screenshots, level checks).

#include "Runner.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <regex>

// Turns the command line into a RunOptions and hands it to Run, whose result becomes the exit
// code. Most options are bound straight to their fields and checked by CLI11 during the parse; the
// size, the warp and the profile to show go into local strings first and are worked out after it.
// Malformed size or warp text ends the program with 2 before the content folder is looked up or
// Run starts.
int main(int argc, char** argv)
{
    fs::app::RunOptions o;
    CLI::App cli{"Flatshot: a small first-person shooter.\n"
                 "With no options it opens the main menu in a window."};
    // Options take these settings over when they are added, so this comes before the first
    // add_option.
    cli.option_defaults()->always_capture_default();
    cli.add_option("--scene", o.scene, "Scene to start in, by number or name (default: 0, the main menu)");
    cli.add_flag("--headless", o.headless,
                 "Run without a window, as fast as possible, with a fixed frame time");
    cli.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
    cli.add_option("--dt", o.dt, "Frame time of headless runs in seconds")->check(CLI::PositiveNumber);
    cli.add_option("--seed", o.seed, "Seed of the random numbers");
    cli.add_option("--input", o.inputFile, "Play recorded or hand-written input back (JSON)")
        ->check(CLI::ExistingFile);
    cli.add_option("--record", o.recordFile, "Record what the player does, frame by frame (JSON)");
    cli.add_option("--dump-state", o.dumpStateFile, "Write every object's state as JSON at exit");
    cli.add_option("--screenshot", o.screenshotFile, "Write a PNG of the last frame");
    std::string size;
    cli.add_option("--size", size, "Window or screenshot size, WIDTHxHEIGHT (default 1280x720)");
    cli.add_option("--data-dir", o.dataDir,
                   "Folder for settings, saves and logs (default: the per-user folder)");
    cli.add_option("--content", o.contentDir,
                   "Folder of the game's content (default: found next to the game)");
    // The -1 sets no upper limit: one --validate takes the paths that follow it, and needs at
    // least one.
    cli.add_option("--validate", o.validate,
                   "Check level files (scenes or templates), list every problem, exit")
        ->expected(1, -1);
    cli.add_flag("--no-ads", o.noAds, "Never show or request advertisements");
    cli.add_flag("--debug-draw", o.debugDraw, "Show the debug overlay from the start (F3 toggles it)");
    std::string profileShow;
    // The value may be left out, and a bare --profile-show then leaves the string empty, just as
    // no option does; the pointer is kept to tell the two apart by count.
    auto* show = cli.add_option("--profile-show", profileShow,
                                "Print every key of a profile with its value (default: the data folder's)")
                     ->expected(0, 1);
    cli.add_option("--profile-set", o.profileSet,
                   "Set one text value in the data folder's profile: KEY=VALUE");

    cli.add_option(
           "--bench", o.bench,
           "Time this many frames of the scene, drawn offscreen, and print the figures (implies --headless)")
        ->check(CLI::PositiveNumber);

    cli.add_option("--quality", o.quality,
                   "Draw at this quality level, 0 (Very Low) to 5 (Ultra), until the settings apply theirs")
        ->check(CLI::Range(0, 5));
    cli.add_flag("--watch", o.watch,
                 "Reload the level when one of its files changes, keeping the player's place and view");
    cli.add_flag("--doc-fields", o.docFields,
                 "Print every component a level may use, with its fields and defaults (Markdown), and exit");
    std::string warp;
    cli.add_option("--warp", warp, "Start the player at X,Y,Z (metres) instead of the level's own place");

    // The macro returns from main itself for --help or a bad option, so the bound variables are
    // read only below it.
    CLI11_PARSE(cli, argc, argv);
    if (o.bench > 0)
        o.headless = true;

    if (!size.empty()) {
        std::smatch m;
        static const std::regex re("^([0-9]{1,5})x([0-9]{1,5})$");
        // The pattern comes first in the test: without a match the groups are empty and stoi would
        // throw. Five digits at most keep stoi in range, and 15x720 matches but is refused for its
        // width.
        if (!std::regex_match(size, m, re) || std::stoi(m[1]) < 16 || std::stoi(m[2]) < 16) {
            std::fprintf(stderr, "--size: expected WIDTHxHEIGHT such as 1280x720\n");
            return 2;
        }
        o.width = std::stoi(m[1]);
        o.height = std::stoi(m[2]);
    }
    if (!warp.empty()) {
        std::smatch m;
        // At most six digits either side of the point: every match is a float stof can read.
        const std::string number = "([-+]?(?:[0-9]{1,6}(?:[.][0-9]{0,6})?|[.][0-9]{1,6}))";
        // The inner groups of number don't capture, so m[1] to m[3] are the three coordinates: "4,
        // .1 ,-10" gives 4, .1 and -10.
        static const std::regex re("^\\s*" + number + "\\s*,\\s*" + number + "\\s*,\\s*" + number + "\\s*$");
        if (!std::regex_match(warp, m, re)) {
            std::fprintf(stderr, "--warp: expected X,Y,Z in metres such as 4,0.1,-10\n");
            return 2;
        }
        const std::array<float, 3> at{std::stof(m[1]), std::stof(m[2]), std::stof(m[3])};
        // Six digits let 999999 through the pattern, so the range is checked here; 100000 itself
        // passes.
        for (float v : at)
            if (!(std::abs(v) <= 100000)) {
                std::fprintf(stderr, "--warp: each coordinate is from -100000 to 100000\n");
                return 2;
            }
        o.warp = at;
    }
    if (show->count() > 0)
        o.profileShow = profileShow;
    o.contentDir = fs::app::FindContentDir(o.contentDir, argv[0]);
    return fs::app::Run(o);
}
