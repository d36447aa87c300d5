#pragma once
// A light fixture: a light and a glowing sprite. Before the first frame it gives the sprite's own
// material its emission colour (and picture), and the light its colour, intensity and range; in
// Wave mode the light then pulses between two intensities for as long as the fixture is active.

#include "engine/core/Assets.h"
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldCodecs.h"

#include <memory>

namespace fs {
class Light;
class SpriteRenderer;
} // namespace fs

enum class LightMode : int
{
    Static = 0,
    Wave = 1,
};

inline const fs::EnumTable& DescribeEnum(LightMode)
{
    static const fs::EnumTable t{{"Static", 0}, {"Wave", 1}};
    return t;
}

class LightSourceSetup : public fs::Component
{
public:
    fs::Ref<fs::Light> lightSource;
    fs::Ref<fs::SpriteRenderer> spriteRenderer;
    LightMode lightMode = LightMode::Static;
    std::shared_ptr<fs::Texture> EmissionTexture; ///< may be none: the sprite keeps its picture
    float lightRange = 10;                        ///< metres
    float lightIntensity = 1;                     ///< at start
    float lightWaveMaxIntensity = 1;              ///< upper turning intensity of the pulse
    float lightWaveMinIntensity = 0;              ///< lower turning intensity of the pulse
    float lightWaveTime = 1;                      ///< seconds of one swing between the two, > 0
    fs::Color lightColor = fs::Color::White();
    fs::Color spriteColor = fs::Color::White(); ///< the sprite's glow
    bool _endWave = false;                      ///< the pulse rises (true) or falls (false)

    void Start() override;
    void Update() override;
    void OnValidate() override;

    static void Describe(fs::TypeInfo<LightSourceSetup>& t);

private:
    void ApplyLight();
};
