/*
 * Turns sounds reported by the audio service into caption lines on screen. While enabled it is the
 * service's listener: Heard finds the clip's key, works out the direction and adds a line to the
 * board. Update then drops expired lines and writes the rest into the labels. Both sides use the
 * same real-time clock, which the expiry depends on.
 */
#include "game/ui/CaptionDisplay.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "game/settings/Language.h"
#include "game/settings/StringLocalization.h"
#include "game/settings/ViewOptions.h"

using namespace fs;

void CaptionDisplay::Describe(TypeInfo<CaptionDisplay>& t)
{
    t.Field("localization", &CaptionDisplay::localization)
        .Field("clips", &CaptionDisplay::clips)
        .Field("keys", &CaptionDisplay::keys)
        .Field("lines", &CaptionDisplay::lines)
        .Validate([](const CaptionDisplay& c, ValidateContext& ctx) {
            if (!c.localization)
                ctx.Error("localization", "the captions need their translation table");
            if (c.clips.size() != c.keys.size())
                ctx.Error("keys", "needs one caption key for each of the clips");
            for (const std::string& key : c.keys)
                if (c.localization && !c.localization->HasKey(key))
                    ctx.Error("keys", "\"" + key + "\" is not a key of " + c.localization->path);
            if (c.lines.empty())
                ctx.Error("lines", "the captions need at least one line to show");
        });
}

void CaptionDisplay::OnEnable()
{
    // The callback holds a bare `this`, so it must be taken back in OnDisable before the component
    // can go away.
    if (AudioService* audio = Context().Get<AudioService>()) {
        audio->SetSoundListener(
            [this](const AudioSource& source, const AudioClip& clip) { Heard(source, clip); });
        listening_ = true;
    }
}

void CaptionDisplay::OnDisable()
{
    // listening_ keeps this from clearing a listener that OnEnable did not set.
    if (AudioService* audio = Context().Get<AudioService>(); audio && listening_)
        audio->SetSoundListener(nullptr);
    listening_ = false;
    board_.Clear();
}

void CaptionDisplay::Heard(const AudioSource& source, const AudioClip& clip)
{
    if (!ViewOptions::Current().captions)
        return;
    std::size_t i = 0;
    // Clips are matched by path, not by pointer, and empty entries are skipped. If a path is
    // listed twice, the first entry gives the key.
    while (i < clips.size() && !(clips[i] && clips[i]->path == clip.path))
        ++i;
    if (i >= clips.size() || i >= keys.size())
        return;
    // Stays Near for a sound that is not spatial, or when there is no main camera to measure from.
    SoundDirection where = SoundDirection::Near;
    if (source.spatial) {
        if (GameObject* ears = GetScene().FindWithTag("MainCamera")) {
            const Vec3 from = source.Object().Position();
            // Out of reach it plays silently for those who hear, so it gets no line either.
            if (glm::length(from - ears->Position()) > source.maxDistance)
                return;
            where = DirectionOf(ears->Position(), ears->Rotation(), from);
        }
    }
    board_.Add(keys[i], where, Context().GetTime().realtimeSinceStartup);
}

std::string CaptionDisplay::LineText(const CaptionBoard::Line& line) const
{
    if (!localization)
        return line.key;
    std::string text = localization->GetString(line.key);
    const std::string where = localization->GetString(DirectionKey(line.where));
    // Replaces the first "{where}", 7 characters long; a text without it stays as it is. A line
    // heard twice ends in " (x2)".
    if (std::size_t at = text.find("{where}"); at != std::string::npos)
        text.replace(at, 7, where);
    if (line.count > 1)
        text += " (x" + std::to_string(line.count) + ")";
    return text;
}

void CaptionDisplay::Update()
{
    board_.Expire(Context().GetTime().realtimeSinceStartup);
    const auto& shown = board_.Lines();
    // The newest caption sits on the lowest line; the lines above it hold the older ones.
    const std::size_t n = lines.size();
    std::string language;
    if (localization && localization->_manager) {
        localization->_manager->RestoreOnce();
        language = LanguageTag(localization->_manager->selectedLang);
    }
    for (std::size_t row = 0; row < n; ++row) {
        Text* label = lines[row].Get();
        if (!label)
            continue;
        // Counts labels from the bottom and captions from the newest. With 3 labels and 2
        // captions, row 2 shows caption 1, row 1 shows caption 0, and row 0 is emptied.
        const std::size_t fromBottom = n - 1 - row;
        label->language = language;
        label->text = fromBottom < shown.size() ? LineText(shown[shown.size() - 1 - fromBottom]) : "";
        // A line's backdrop (an Image on the label's parent) shows only behind a caption.
        if (GameObject* line = label->Object().Parent())
            if (Image* backdrop = line->GetComponent<Image>();
                backdrop && backdrop->Enabled() == label->text.empty())
                backdrop->SetEnabled(!label->text.empty());
    }
}
