// The labels' default font named by the UI's options: a font file in the content folder, with the
// system family taking over when it cannot be read.

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/text/Text.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace fs;

namespace {

// Runs one label test against several font settings. The fixture starts an engine whose UI options
// name the font and collects warnings from the log; the test then draws a label in Cyrillic and
// Latin and checks which face became the default, that no glyph is missing, and whether a warning
// named the font.
struct FontCase
{
    const char* font;
    const char* faceName; // of the labels' default font
    bool warns;
};

class DefaultFont : public ::testing::TestWithParam<FontCase>
{
protected:
    void SetUp() override
    {
        // Installed before the UI is created, so warnings raised while the font is being read are
        // caught as well.
        Log::SetListener([this](Log::Level level, std::string_view line) {
            if (level == Log::Level::Warning)
                warnings.emplace_back(line);
        });
        RegisterUITypes();
        EngineConfig config;
        config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
        engine = std::make_unique<Engine>(config);
        UISystemOptions options;
        options.font = GetParam().font;
        ui = engine->AddSubsystem(std::make_unique<UISystem>(*engine, options));
    }

    // The listener holds a pointer to this fixture and the log outlives it, so it has to be
    // removed before the fixture is destroyed.
    void TearDown() override { Log::SetListener({}); }

    std::unique_ptr<Engine> engine;
    UISystem* ui = nullptr;
    std::vector<std::string> warnings;
};

TEST_P(DefaultFont, LabelsWithoutAFontOfTheirOwnUseIt)
{
    Scene& scene = engine->GetScene();
    GameObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* o = scene.CreateObject("Label", canvas);
    o->AddComponent<RectTransform>()->sizeDelta = Vec2(600, 100);
    auto* label = o->AddComponent<fs::Text>();
    label->text = "Новая игра: New game";
    engine->Frame(1.0 / 60.0);

    TextSystem* text = ui->GetTextSystem();
    ASSERT_TRUE(text);
    // Face 0 is the labels' default font; fallback faces have other indices.
    EXPECT_EQ(text->FaceName(0), GetParam().faceName);
    TextStyle style;
    style.size = label->fontSize;
    EXPECT_EQ(text->Layout(label->text, style).missingGlyphs, 0) << "other scripts come from the fallbacks";
    bool warned = false;
    // Counts just the warnings that contain the configured path, so unrelated ones do not disturb
    // the result.
    for (const std::string& w : warnings)
        warned |= w.find(GetParam().font) != std::string::npos;
    EXPECT_EQ(warned, GetParam().warns);
}

// A path that is missing or leads out of the content folder must give the system family and a
// warning with the path as it was written.
INSTANTIATE_TEST_SUITE_P(Fonts, DefaultFont,
                         ::testing::Values(FontCase{"fonts/FlatshotPixel.ttf", "Flatshot Pixel Regular",
                                                    false},
                                           FontCase{"fonts/missing.ttf", "DejaVu Sans Book", true},
                                           FontCase{"../../../etc/hostname.ttf", "DejaVu Sans Book", true},
                                           FontCase{"", "DejaVu Sans Book", false}));

} // namespace
