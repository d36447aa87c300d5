#pragma once
// Shows why the last level could not be opened (on the main menu), and nothing when all went well.

#include "engine/core/Component.h"

namespace fs {
class Text;
}

class SceneErrorLabel : public fs::Component
{
public:
    fs::Ref<fs::Text> label;

    void Start() override;
    void Update() override;

    static void Describe(fs::TypeInfo<SceneErrorLabel>& t);
};
