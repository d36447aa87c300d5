/*
 * Hands its table, key and label to the shared localized_label helper on every Update, and has the
 * validator check the same table and key through that helper, so both follow one set of rules.
 */
#include "game/ui/BetterButton.h"

#include "engine/ui/UI.h"
#include "game/settings/StringLocalization.h"

using namespace fs;

void BetterButton::Describe(TypeInfo<BetterButton>& t)
{
    t.Field("localization", &BetterButton::localization)
        .Field("keyLocalization", &BetterButton::keyLocalization)
        .Field("textLabel", &BetterButton::textLabel)
        .Validate([](const BetterButton& b, ValidateContext& ctx) {
            localized_label::Check(b.localization, b.keyLocalization, ctx);
        });
}

void BetterButton::Update()
{
    localized_label::Refresh(localization, keyLocalization, textLabel, Object());
}
