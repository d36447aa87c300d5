#include "game/ui/CaptionBoard.h"

#include <algorithm>
#include <cmath>

using namespace fs;

SoundDirection DirectionOf(Vec3 ears, Quat view, Vec3 sound)
{
    // In the view's own frame: x right, y up, z forward.
    const Vec3 d = Rotate(glm::inverse(view), sound - ears);
    const float level = std::sqrt(d.x * d.x + d.z * d.z);
    if (level * level + d.y * d.y < 0.25f)
        return SoundDirection::Near;
    // tan 60 degrees: well above or below the player rather than round about.
    if (std::abs(d.y) > level * 1.7320508f)
        return d.y > 0 ? SoundDirection::Above : SoundDirection::Below;
    if (std::abs(d.x) <= std::abs(d.z))
        return d.z >= 0 ? SoundDirection::Ahead : SoundDirection::Behind;
    return d.x > 0 ? SoundDirection::Right : SoundDirection::Left;
}

const char* DirectionKey(SoundDirection where)
{
    switch (where) {
    case SoundDirection::Ahead:
        return "where.ahead";
    case SoundDirection::Behind:
        return "where.behind";
    case SoundDirection::Left:
        return "where.left";
    case SoundDirection::Right:
        return "where.right";
    case SoundDirection::Above:
        return "where.above";
    case SoundDirection::Below:
        return "where.below";
    case SoundDirection::Near:
        break;
    }
    return "where.near";
}

void CaptionBoard::Add(const std::string& key, SoundDirection where, double now)
{
    Expire(now);
    auto same = std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.key == key; });
    if (same != lines_.end()) {
        // Heard again: the line moves to the newest place and says where it came from last.
        Line line = *same;
        lines_.erase(same);
        line.where = where;
        line.count += 1;
        line.until = now + kSeconds;
        lines_.push_back(line);
        return;
    }
    if (static_cast<int>(lines_.size()) >= kMaxLines)
        lines_.erase(lines_.begin());
    lines_.push_back(Line{key, where, 1, now + kSeconds});
}

void CaptionBoard::Expire(double now)
{
    std::erase_if(lines_, [now](const Line& l) { return l.until <= now; });
}
