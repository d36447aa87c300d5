#pragma once
/// Engine services that live beside the scene (physics, navigation, rendering, audio) hook into
/// the frame through this interface. The engine calls them at fixed points of the frame.

namespace fs {

class Engine;
class Scene;

class Subsystem
{
public:
    virtual ~Subsystem() = default;

    /// A scene file has been read and its objects exist, but none is created yet (no Awake):
    /// the place to build what comes from static level data (collision, navigation, render
    /// meshes).
    virtual void OnSceneBuilt(Scene& /*scene*/) {}
    /// The objects of the old scene are about to be removed.
    virtual void OnSceneUnloading(Scene& /*scene*/) {}
    /// Inside each physics tick, after every FixedUpdate: step the world, deliver contacts.
    virtual void PhysicsTick(float /*fixedDeltaTime*/) {}
    /// After every Update of the frame (navigation agents move, animations advance, sound
    /// follows the listener).
    virtual void AfterUpdates(float /*deltaTime*/) {}
    /// Draw the frame (world, sprites, UI, overlay).
    virtual void Render() {}
};

} // namespace fs
