/*
 * Carries the mouse-look options between the rows of the page, the input layer and the preferences
 * store. Start sets the rows from the options in force; Update then reads them back each frame,
 * and a difference goes to the input layer first and to the store second. ApplyStored takes the
 * store's values straight to the input layer.
 */
#include "game/settings/MouseSettings.h"

#include "engine/core/Engine.h"
#include "engine/platform/PreferencesService.h"
#include "engine/ui/UI.h"
#include "game/ui/HorizontalSelector.h"

#include <cmath>
#include <cstdio>

using namespace fs;

void MouseSettings::Describe(TypeInfo<MouseSettings>& t)
{
    t.Field("sensitivity", &MouseSettings::sensitivity)
        .Field("sensitivityText", &MouseSettings::sensitivityText)
        .Field("invert", &MouseSettings::invert)
        .Field("raw", &MouseSettings::raw)
        .Field("smoothing", &MouseSettings::smoothing);
}

MouseLook MouseSettings::Stored(const PreferencesService& prefs)
{
    const MouseLook defaults;
    MouseLook m;
    m.sensitivity = prefs.GetFloat(mouse_prefs::kSensitivityKey, defaults.sensitivity);
    m.invertY = prefs.GetInt(mouse_prefs::kInvertKey, defaults.invertY) != 0;
    m.raw = prefs.GetInt(mouse_prefs::kRawKey, defaults.raw) != 0;
    m.smoothing = prefs.GetInt(mouse_prefs::kSmoothingKey, defaults.smoothing) != 0;
    return m.Clamped();
}

void MouseSettings::Store(PreferencesService& prefs, const MouseLook& look)
{
    prefs.SetFloat(mouse_prefs::kSensitivityKey, look.sensitivity);
    prefs.SetInt(mouse_prefs::kInvertKey, look.invertY);
    prefs.SetInt(mouse_prefs::kRawKey, look.raw);
    prefs.SetInt(mouse_prefs::kSmoothingKey, look.smoothing);
}

void MouseSettings::ApplyStored(Engine& engine)
{
    if (const PreferencesService* prefs = engine.Get<PreferencesService>())
        engine.GetInput().SetMouseLook(Stored(*prefs));
}

void MouseSettings::Start()
{
    const MouseLook& m = Context().GetInput().GetMouseLook();
    // The slider counts tenths, so 2.5 is shown as 25. Setting it without notification keeps this
    // from looking like a move by the player.
    if (Slider* s = sensitivity.Get())
        s->SetValueWithoutNotify(std::round(m.sensitivity * 10));
    auto show = [](const Ref<HorizontalSelector>& ref, bool on) {
        if (HorizontalSelector* h = ref.Get())
            h->startIndex = h->index = on ? 1 : 0;
    };
    show(invert, m.invertY);
    show(raw, m.raw);
    show(smoothing, m.smoothing);
}

MouseLook MouseSettings::Shown() const
{
    MouseLook m = Context().GetInput().GetMouseLook();
    if (const Slider* s = sensitivity.Get())
        m.sensitivity = s->value / 10;
    auto on = [](const Ref<HorizontalSelector>& ref, bool current) {
        const HorizontalSelector* h = ref.Get();
        // A row that is not assigned keeps the option in force.
        return h ? h->index == 1 : current;
    };
    m.invertY = on(invert, m.invertY);
    m.raw = on(raw, m.raw);
    m.smoothing = on(smoothing, m.smoothing);
    return m.Clamped();
}

void MouseSettings::Update()
{
    const MouseLook m = Shown();
    // Comes before the early return below, so the label is right even when nothing has changed.
    if (Text* t = sensitivityText.Get()) {
        // After clamping, the longest text is "10.0", well within the buffer.
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", m.sensitivity);
        t->text = text;
    }
    const MouseLook& now = Context().GetInput().GetMouseLook();
    // Comparing floats exactly works here: a slider at rest gives the same quotient each frame, so
    // a change is written once.
    if (m.sensitivity == now.sensitivity && m.invertY == now.invertY && m.raw == now.raw &&
        m.smoothing == now.smoothing)
        return;
    Context().GetInput().SetMouseLook(m);
    if (PreferencesService* prefs = Context().Get<PreferencesService>())
        Store(*prefs, m);
}
