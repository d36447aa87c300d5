#pragma once
// A secret area: a trigger volume that tells the level manager when the player walks in.

#include "engine/core/Component.h"

class SecretScript : public fs::Component
{
public:
    int secret_id = 0; ///< drawn afresh on creation, 0..999999998; authored values are replaced

    void Awake() override;
    void OnTriggerEnter(fs::Collider& other) override;

    static void Describe(fs::TypeInfo<SecretScript>& t);
};
