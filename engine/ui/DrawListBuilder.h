#pragma once
/// Turns a layout into the UI's draw list: Images as quads (sprite rectangles to texture
/// coordinates, tinted by the Selectable that targets them), Text as glyph quads from the text
/// module. Part of fs_ui, not its public API.

#include "engine/text/Text.h"
#include "engine/ui/UISystem.h"

#include <map>
#include <string>
#include <vector>

namespace fs {

class UILayout;

class DrawListBuilder
{
public:
    /// Most distinct font names a run may ask for; later ones use the default font.
    static constexpr std::size_t kMaxFonts = 32;

    /// Replaces `out` with the quads of `layout`. Without a text module (`text` null) labels
    /// are left out. `contentDir` is where font files named by labels are looked for. The
    /// `focused` Selectable, if any, gets a bright frame around it.
    void Build(const UILayout& layout, TextSystem* text, const std::string& contentDir,
               std::vector<UiQuad>& out, const Selectable* focused = nullptr);

private:
    /// Returns false when a label's glyphs belong to an older atlas epoch than the atlas now has.
    bool BuildOnce(const UILayout& layout, TextSystem* text, const std::string& contentDir,
                   std::vector<UiQuad>& out, const Selectable* focused);
    FontId FontFor(TextSystem& text, const std::string& name, const std::string& contentDir);

    std::map<std::string, FontId> fonts_;
    bool warnedAtlas_ = false;
    bool warnedFonts_ = false;
};

} // namespace fs
