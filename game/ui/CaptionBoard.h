#pragma once
// The captions on screen: a short line for each sound that matters to play, saying where it
// came from, kept a few seconds. A sound heard again while its line is up refreshes that line
// (and counts it) instead of adding another; at most kMaxLines show, the oldest going first.

#include "engine/core/Math.h"

#include <string>
#include <vector>

/// Where a sound comes from, seen from the player's view.
enum class SoundDirection
{
    Ahead,
    Behind,
    Left,
    Right,
    Above,
    Below,
    /// At the player's own place (or not placed at all).
    Near
};

/// The direction of `sound` from ears at `ears` looking along `view`'s forward axis: ahead or
/// behind within 45 degrees of the view's line, left or right otherwise; above or below when it
/// is more than 60 degrees off the level; near within half a metre.
SoundDirection DirectionOf(fs::Vec3 ears, fs::Quat view, fs::Vec3 sound);
/// The translation key of a direction's words ("where.left").
const char* DirectionKey(SoundDirection where);

class CaptionBoard
{
public:
    static constexpr int kMaxLines = 3;
    /// Real seconds a line stays after its sound was last heard.
    static constexpr double kSeconds = 4;

    struct Line
    {
        std::string key; ///< the sound's caption key
        SoundDirection where = SoundDirection::Near;
        int count = 1;    ///< times heard while the line was up
        double until = 0; ///< real time the line goes
    };

    void Add(const std::string& key, SoundDirection where, double now);
    /// Drops the lines whose time is over.
    void Expire(double now);
    void Clear() { lines_.clear(); }
    /// Oldest first.
    const std::vector<Line>& Lines() const { return lines_; }

private:
    std::vector<Line> lines_;
};
