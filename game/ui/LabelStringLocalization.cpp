/*
 * Writes a translated text into a label, both when the component is enabled and on every update.
 * The work sits in two free functions that take the table, key and label as arguments, so other
 * label kinds can share them: Refresh sets the text, and Check reports bad level data.
 */
#include "game/ui/LabelStringLocalization.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/settings/Language.h"
#include "game/settings/StringLocalization.h"

using namespace fs;

namespace localized_label {

void Refresh(const std::shared_ptr<StringLocalization>& table, const std::string& key, Ref<Text>& label,
             GameObject& self)
{
    // The label is a reference to the caller's field, so a Text found here is kept there and the
    // search is not repeated while it lasts.
    if (!label)
        label = self.GetComponent<Text>();
    Text* t = label.Get();
    if (!t || !table)
        return;
    // The restore must precede reading selectedLang and the text, so that the language tag and the
    // string agree.
    if (table->_manager) {
        table->_manager->RestoreOnce();
        // Han characters are drawn in the forms of the language shown.
        t->language = LanguageTag(table->_manager->selectedLang);
    }
    t->text = table->GetString(key);
}

void Check(const std::shared_ptr<StringLocalization>& table, const std::string& key, ValidateContext& ctx)
{
    if (!table)
        ctx.Error("localization", "the label needs its translation table");
    else if (!table->HasKey(key))
        ctx.Error("keyLocalization", "\"" + key + "\" is not a key of " + table->path);
}

} // namespace localized_label

void LabelStringLocalization::Describe(TypeInfo<LabelStringLocalization>& t)
{
    t.Field("localization", &LabelStringLocalization::localization)
        .Field("keyLocalization", &LabelStringLocalization::keyLocalization)
        .Field("textLabel", &LabelStringLocalization::textLabel)
        .Validate([](const LabelStringLocalization& l, ValidateContext& ctx) {
            localized_label::Check(l.localization, l.keyLocalization, ctx);
        });
}

void LabelStringLocalization::OnEnable()
{
    // Sets the text at once, so the label need not wait for its next Update.
    localized_label::Refresh(localization, keyLocalization, textLabel, Object());
}

void LabelStringLocalization::Update()
{
    localized_label::Refresh(localization, keyLocalization, textLabel, Object());
}
