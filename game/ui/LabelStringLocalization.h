#pragma once
// A label whose text comes from the translation table, refreshed every frame so a change of
// language shows at once.

#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace fs {
class Text;
}
class StringLocalization;

class LabelStringLocalization : public fs::Component
{
public:
    std::shared_ptr<StringLocalization> localization;
    std::string keyLocalization;
    /// None: the label on this object.
    fs::Ref<fs::Text> textLabel;

    void OnEnable() override;
    void Update() override;

    static void Describe(fs::TypeInfo<LabelStringLocalization>& t);
};

namespace localized_label {

/// Sets `label` (or the Text on `self`) to the key's text in the language shown now.
void Refresh(const std::shared_ptr<StringLocalization>& table, const std::string& key,
             fs::Ref<fs::Text>& label, fs::GameObject& self);
/// Level-data check shared by the label kinds: the table is there and has the key.
void Check(const std::shared_ptr<StringLocalization>& table, const std::string& key,
           fs::ValidateContext& ctx);

} // namespace localized_label
