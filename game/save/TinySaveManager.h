#pragma once
// Placed in a scene: initialises the save store when it is created and writes the store to disk
// when the application quits.

#include "engine/core/Component.h"

#include <string>

class TinySaveManager : public fs::Component
{
public:
    std::string fileName = "Profile.bin";
    bool dontDestroyOnLoad = false;

    void Awake() override;
    void OnApplicationQuit() override;

    static void Describe(fs::TypeInfo<TinySaveManager>& t);
};
