/*
 * Gives each physics test a fresh world and short helpers that fill in a body description and
 * create the body, returning its id. A test places its bodies, advances time with Steps and reads
 * the results from the world directly. What a helper does not set keeps the description's default.
 */
#pragma once
// Small scenes for the physics tests, built in code.

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

namespace fs::test {

struct PhysicsScene : ::testing::Test
{
    PhysicsWorld world;

    // The echo setting is shared by the whole process, so TearDown turns it on again for the tests
    // that follow.
    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }

    BodyId Box(Vec3 centre, Vec3 size, MotionType motion = MotionType::Static, int layer = 0,
               bool trigger = false, std::uint64_t userData = 0, Quat rotation = Identity())
    {
        BodyDesc d;
        d.shape.type = ShapeType::Box;
        d.shape.size = size;
        d.motion = motion;
        d.layer = layer;
        d.isTrigger = trigger;
        d.userData = userData;
        d.position = centre;
        d.rotation = rotation;
        return world.CreateBody(d);
    }

    // Dynamic unless told otherwise, whereas Box is static by default.
    BodyId Sphere(Vec3 centre, float radius, MotionType motion = MotionType::Dynamic, int layer = 0,
                  bool trigger = false, std::uint64_t userData = 0)
    {
        BodyDesc d;
        d.shape.type = ShapeType::Sphere;
        d.shape.radius = radius;
        d.motion = motion;
        d.layer = layer;
        d.isTrigger = trigger;
        d.userData = userData;
        d.position = centre;
        return world.CreateBody(d);
    }

    /// A player-sized character: capsule 0.5 m radius, 2 m tall, origin at its centre.
    BodyId Character(Vec3 centre, int layer = 0, std::uint64_t userData = 0)
    {
        BodyDesc d;
        d.shape.type = ShapeType::Capsule;
        d.shape.radius = 0.5f;
        d.shape.height = 2.0f;
        d.motion = MotionType::Kinematic;
        d.layer = layer;
        d.userData = userData;
        d.position = centre;
        return world.CreateBody(d);
    }

    /// A floor whose top is at y = 0.
    BodyId Floor(float halfWidth = 50, int layer = 0)
    {
        // A 1 m thick slab centred at y = -0.5 spans -1 to 0.
        return Box({0, -0.5f, 0}, {2 * halfWidth, 1, 2 * halfWidth}, MotionType::Static, layer);
    }

    // With the default dt, 50 steps make one second.
    void Steps(int count, float dt = 0.02f)
    {
        for (int i = 0; i < count; ++i)
            world.Step(dt);
    }
};

} // namespace fs::test
