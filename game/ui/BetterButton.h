#pragma once
// A button's caption from the translation table: refreshed every frame (not when enabled), so a
// change of language shows at once.

#include "game/ui/LabelStringLocalization.h"

class BetterButton : public fs::Component
{
public:
    std::shared_ptr<StringLocalization> localization;
    std::string keyLocalization;
    fs::Ref<fs::Text> textLabel;

    void Update() override;

    static void Describe(fs::TypeInfo<BetterButton>& t);
};
