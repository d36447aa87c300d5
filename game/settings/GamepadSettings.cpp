/*
 * Keeps the rows of the gamepad page and the options of the input layer in step. OnEnable sets the
 * selectors from the options in force; Update then reads them back each frame and passes a
 * difference to the input layer first, to the preferences store second. ApplyStored works in the
 * other direction, from the store to the input layer, and needs no page to exist. Filling a
 * selector, finding its entry and reading it back use the same two tables, so an index means the
 * same value in each step.
 */
#include "game/settings/GamepadSettings.h"

#include "engine/core/Engine.h"
#include "engine/platform/PreferencesService.h"
#include "game/ui/HorizontalSelector.h"

#include <cmath>
#include <cstddef>

using namespace fs;

namespace {

const float kLookSpeeds[] = {60, 90, 120, 150, 180, 240, 300, 360, 480, 720};
const float kDeadZones[] = {0, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f};

// The entry nearest to `value`: a stored value between two entries (or one edited by hand) shows
// as the closest the page offers.
int Nearest(std::span<const float> entries, float value)
{
    // Only a strictly smaller distance moves the choice on, so a tie keeps the lower entry: 75
    // lies 15 from both 60 and 90 and gives index 0.
    std::size_t best = 0;
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (std::abs(entries[i] - value) < std::abs(entries[best] - value))
            best = i;
    return static_cast<int>(best);
}

std::string Number(float value)
{
    // The cast alone would drop the fraction, so a product that lands just under 35 would read 34
    // without the rounding.
    return std::to_string(static_cast<int>(std::lround(value)));
}

void Show(const Ref<HorizontalSelector>& ref, int index)
{
    // Shown() reads index back, so an old index left here would pass for a choice by the player at
    // the next Update.
    if (HorizontalSelector* s = ref.Get())
        s->startIndex = s->index = index;
}

} // namespace

void GamepadSettings::Describe(TypeInfo<GamepadSettings>& t)
{
    t.Field("lookSpeed", &GamepadSettings::lookSpeed)
        .Field("deadZone", &GamepadSettings::deadZone)
        .Field("invert", &GamepadSettings::invert)
        .Field("rumble", &GamepadSettings::rumble);
}

std::span<const float> GamepadSettings::LookSpeeds()
{
    return kLookSpeeds;
}

std::span<const float> GamepadSettings::DeadZones()
{
    return kDeadZones;
}

GamepadOptions GamepadSettings::Stored(const PreferencesService& prefs)
{
    const GamepadOptions defaults;
    GamepadOptions o;
    o.lookSpeed = prefs.GetFloat(gamepad_prefs::kLookSpeedKey, defaults.lookSpeed);
    o.deadZone = prefs.GetFloat(gamepad_prefs::kDeadZoneKey, defaults.deadZone);
    // The flags are stored as integers; whatever is not 0 counts as on.
    o.invertY = prefs.GetInt(gamepad_prefs::kInvertKey, defaults.invertY) != 0;
    o.rumble = prefs.GetInt(gamepad_prefs::kRumbleKey, defaults.rumble) != 0;
    return o.Clamped();
}

void GamepadSettings::Store(PreferencesService& prefs, const GamepadOptions& options)
{
    prefs.SetFloat(gamepad_prefs::kLookSpeedKey, options.lookSpeed);
    prefs.SetFloat(gamepad_prefs::kDeadZoneKey, options.deadZone);
    prefs.SetInt(gamepad_prefs::kInvertKey, options.invertY);
    prefs.SetInt(gamepad_prefs::kRumbleKey, options.rumble);
}

void GamepadSettings::ApplyStored(Engine& engine)
{
    if (const PreferencesService* prefs = engine.Get<PreferencesService>())
        engine.GetInput().SetGamepadOptions(Stored(*prefs));
}

void GamepadSettings::Awake()
{
    if (HorizontalSelector* s = lookSpeed.Get()) {
        s->tryLocalizedText = false;
        s->KeyList.clear();
        for (float speed : kLookSpeeds)
            s->KeyList.push_back(Number(speed));
    }
    if (HorizontalSelector* s = deadZone.Get()) {
        s->tryLocalizedText = false;
        // Entry i must stay table entry i, since Shown() uses the index directly. The fractions
        // appear as percentages: 0.05 becomes "5%".
        s->KeyList.clear();
        for (float zone : kDeadZones)
            s->KeyList.push_back(Number(zone * 100) + "%");
    }
}

// Each time the page opens it shows what is in force, before its selectors start.
void GamepadSettings::OnEnable()
{
    ShowCurrent();
}

void GamepadSettings::ShowCurrent()
{
    const GamepadOptions& o = Context().GetInput().Gamepad();
    Show(lookSpeed, Nearest(kLookSpeeds, o.lookSpeed));
    Show(deadZone, Nearest(kDeadZones, o.deadZone));
    Show(invert, o.invertY ? 1 : 0);
    Show(rumble, o.rumble ? 1 : 0);
}

GamepadOptions GamepadSettings::Shown() const
{
    GamepadOptions o = Context().GetInput().Gamepad();
    auto entry = [](const Ref<HorizontalSelector>& ref, std::span<const float> entries, float current) {
        const HorizontalSelector* s = ref.Get();
        // An index outside the table leaves the value in force instead of reading past the end.
        if (!s || s->index < 0 || s->index >= static_cast<int>(entries.size()))
            return current;
        return entries[static_cast<std::size_t>(s->index)];
    };
    auto on = [](const Ref<HorizontalSelector>& ref, bool current) {
        const HorizontalSelector* s = ref.Get();
        return s ? s->index == 1 : current;
    };
    // A row left where the page put it keeps the value in force, even one between entries.
    if (lookSpeed.Get() && lookSpeed.Get()->index != Nearest(kLookSpeeds, o.lookSpeed))
        o.lookSpeed = entry(lookSpeed, kLookSpeeds, o.lookSpeed);
    // With 0.12 in force the nearest entry is 0.1, index 2. While the row stays at 2 the value
    // remains 0.12; moving it to 3 gives 0.15.
    if (deadZone.Get() && deadZone.Get()->index != Nearest(kDeadZones, o.deadZone))
        o.deadZone = entry(deadZone, kDeadZones, o.deadZone);
    o.invertY = on(invert, o.invertY);
    o.rumble = on(rumble, o.rumble);
    return o.Clamped();
}

void GamepadSettings::Update()
{
    const GamepadOptions o = Shown();
    Input& input = Context().GetInput();
    // Without this return the input layer and the store would be written every frame.
    if (o == input.Gamepad())
        return;
    input.SetGamepadOptions(o);
    if (PreferencesService* prefs = Context().Get<PreferencesService>())
        Store(*prefs, o);
}
