#pragma once
// Captions for players who cannot hear the game: the sounds listed in `clips` put a short line at
// the bottom of the screen while the captions option is on ("A brute growls to your left"), with
// the direction taken from where the sound plays relative to the main camera. Sounds played out
// of hearing (beyond their source's reach) get no line.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "game/ui/CaptionBoard.h"

#include <memory>
#include <string>
#include <vector>

namespace fs {
class AudioSource;
class Text;
} // namespace fs
class StringLocalization;

class CaptionDisplay : public fs::Component
{
public:
    std::shared_ptr<StringLocalization> localization;
    /// The sounds that get a caption, and beside each (same position in `keys`) its caption key.
    /// A caption's text may say "{where}" for the direction's words.
    std::vector<std::shared_ptr<fs::AudioClip>> clips;
    std::vector<std::string> keys;
    /// The lines, top to bottom; the newest caption shows lowest. An Image on a line's parent is
    /// its backdrop, shown only behind a caption.
    std::vector<fs::Ref<fs::Text>> lines;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    /// A sound started by `source`: captioned when it is listed and could be heard.
    void Heard(const fs::AudioSource& source, const fs::AudioClip& clip);
    /// The text of a line in the player's language.
    std::string LineText(const CaptionBoard::Line& line) const;
    const CaptionBoard& Board() const { return board_; }

    static void Describe(fs::TypeInfo<CaptionDisplay>& t);

private:
    CaptionBoard board_;
    bool listening_ = false;
};
