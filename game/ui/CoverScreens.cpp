#include "game/ui/CoverScreens.h"

#include "engine/core/GameObject.h"

using namespace fs;

void CoverScreens::Describe(TypeInfo<CoverScreens>& t)
{
    t.Field("covers", &CoverScreens::covers);
}

void CoverScreens::OnEnable()
{
    hidden_.clear();
    for (const Ref<GameObject>& ref : covers)
        if (GameObject* screen = ref.Get(); screen && screen->ActiveSelf() && screen != &Object()) {
            screen->SetActive(false);
            hidden_.push_back(ref);
        }
}

void CoverScreens::OnDisable()
{
    for (const Ref<GameObject>& ref : hidden_)
        if (GameObject* screen = ref.Get())
            screen->SetActive(true);
    hidden_.clear();
}
