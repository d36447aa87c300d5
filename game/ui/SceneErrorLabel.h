#pragma once
// Shows why the last level could not be opened (on the main menu), and nothing when all went well.

#include "engine/core/Component.h"

#include <memory>

namespace fs {
class Text;
}
class StringLocalization;

class SceneErrorLabel : public fs::Component
{
public:
    fs::Ref<fs::Text> label;
    /// Where the caption "menu.load_error" is translated; none: English.
    std::shared_ptr<StringLocalization> localization;

    void Start() override;
    void Update() override;

    static void Describe(fs::TypeInfo<SceneErrorLabel>& t);
};
