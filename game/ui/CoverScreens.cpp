/*
 * Switches other objects off while this one is enabled and back on when it is disabled. OnEnable
 * records in hidden_ just the objects it found active, so OnDisable leaves alone whatever was
 * already off.
 */
#include "game/ui/CoverScreens.h"

#include "engine/core/GameObject.h"

using namespace fs;

void CoverScreens::Describe(TypeInfo<CoverScreens>& t)
{
    t.Field("covers", &CoverScreens::covers).Field("coverSiblingsOf", &CoverScreens::coverSiblingsOf);
}

void CoverScreens::OnEnable()
{
    hidden_.clear();
    for (const Ref<GameObject>& ref : covers)
        if (GameObject* screen = ref.Get(); screen && screen->ActiveSelf() && screen != &Object()) {
            screen->SetActive(false);
            hidden_.push_back(ref);
        }
    GameObject* self = coverSiblingsOf.Get();
    if (GameObject* parent = self ? self->Parent() : nullptr)
        for (GameObject* sibling : parent->Children())
            if (sibling != self && sibling->ActiveSelf()) {
                // Anything the covers loop has hidden is inactive by now, so it is not recorded
                // twice.
                sibling->SetActive(false);
                hidden_.push_back(Ref<GameObject>(sibling));
            }
}

void CoverScreens::OnDisable()
{
    for (const Ref<GameObject>& ref : hidden_)
        if (GameObject* screen = ref.Get())
            screen->SetActive(true);
    hidden_.clear();
}
