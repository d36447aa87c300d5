/*
 * Drives a real Engine and its Scene frame by frame and checks when component callbacks run, when
 * objects disappear and what lookups and messages reach. Probe components write "label:Moment"
 * entries to a shared log, and TakeLog hands over what has gathered since the last call, so each
 * expectation covers just the steps before it. Ref handles show whether an object still exists
 * after a removal. Frame takes the seconds to advance; the tests pass 0.0 when they need a frame
 * to end without a fixed step.
 */
#include "CoreFixtures.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

using namespace fs;
using namespace fs::test;

namespace {

// GoogleTest builds a new fixture for each test, so no objects carry over from one to the next.
// The engine must stay declared before the scene reference, which is initialised from it.
class Lifecycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestTypes();
        // The log outlives a single test, so entries left by an earlier one are dropped here.
        TakeLog();
    }
    Engine engine;
    Scene& scene = engine.GetScene();
};

// Adds a Probe while the object is switched off, then restores the earlier state. On an active
// object, Awake and OnEnable are therefore logged before this returns; on an inactive one they
// stay pending.
Probe* AddProbe(GameObject* o, const std::string& label)
{
    // Label before creation, so Awake is logged under it.
    bool wasActive = o->ActiveSelf();
    o->SetActive(false);
    Probe* p = o->AddComponent<Probe>();
    p->label = label;
    o->SetActive(wasActive);
    return p;
}

TEST_F(Lifecycle, MomentsComeInOrderAcrossTheFirstFrames)
{
    GameObject* o = scene.CreateObject("A");
    AddProbe(o, "a");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:Awake", "a:OnEnable"}));

    // 0.02 s is enough for one fixed step, and Start comes before it.
    engine.Frame(0.02);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:Start", "a:FixedUpdate", "a:Update"}));

    // OnDisable is logged by this call and OnDestroy when the frame ends. The expected list has a
    // single OnDisable, so destroying an object that is already off must not send it again.
    o->SetActive(false);
    scene.Destroy(o);
    engine.Frame(0.0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
}

TEST_F(Lifecycle, AnInactiveObjectIsCreatedOnlyWhenFirstActivated)
{
    GameObject* parent = scene.CreateObject("Parent");
    GameObject* child = scene.CreateObject("Child", parent);
    child->SetActive(false);
    Probe* p = child->AddComponent<Probe>();
    // Setting the label after AddComponent is early enough here, because the inactive child has
    // not had its Awake yet.
    p->label = "c";
    engine.Frame(0.02);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(scene.Find("Child"), nullptr);

    child->SetActive(true);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"c:Awake", "c:OnEnable"}));

    // A second activation runs OnEnable only.
    child->SetActive(false);
    child->SetActive(true);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"c:OnDisable", "c:OnEnable"}));
}

TEST_F(Lifecycle, DeactivatingAParentStopsTheTicksOfTheWholeSubtree)
{
    GameObject* parent = scene.CreateObject("Parent");
    GameObject* child = scene.CreateObject("Child", parent);
    Counter* c = child->AddComponent<Counter>();
    engine.Frame(0.02);
    EXPECT_EQ(c->updates, 1);
    parent->SetActive(false);
    // The parent's switch changes the child's state in the hierarchy but not its own flag, which
    // is why reactivating the parent alone brings the ticks back.
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    engine.Frame(0.02);
    EXPECT_EQ(c->updates, 1);
    parent->SetActive(true);
    engine.Frame(0.02);
    EXPECT_EQ(c->updates, 2);
}

TEST_F(Lifecycle, DisabledComponentGetsNoTicksAndStartWaitsUntilEnabled)
{
    GameObject* o = scene.CreateObject("A");
    Probe* p = AddProbe(o, "a");
    p->SetEnabled(false);
    // Drops the Awake, OnEnable and OnDisable entries from the setup. No frame has run yet, so
    // Start is still owed.
    TakeLog();
    engine.Frame(0.02);
    EXPECT_TRUE(TakeLog().empty());
    p->SetEnabled(true);
    engine.Frame(0.02);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:OnEnable", "a:Start", "a:FixedUpdate", "a:Update"}));
}

TEST_F(Lifecycle, UpdatesRunInCreationOrderAndNewComponentsStartNextFrame)
{
    // Creates a labelled Probe from inside its own Update, once, so that an object appears while
    // the frame's updates are being walked.
    class Spawner : public Component
    {
    public:
        bool spawned = false;
        void Update() override
        {
            Probe::Log().push_back("spawner:Update");
            if (!spawned) {
                spawned = true;
                GameObject* o = GetScene().CreateObject("Spawned");
                o->SetActive(false);
                // The object is off at this point, so the label is in place before Awake logs it.
                o->AddComponent<Probe>()->label = "late";
                o->SetActive(true);
            }
        }
    };
    AddProbe(scene.CreateObject("First"), "first");
    scene.CreateObject("S")->AddComponent<Spawner>();
    AddProbe(scene.CreateObject("Second"), "second");
    TakeLog();
    engine.Frame(0.0);
    // The late probe wakes inside the spawner's Update, yet gets neither Start nor Update in this
    // frame. In the next one it starts before the updates and ticks last, being the newest.
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"first:Start", "second:Start", "first:Update", "spawner:Update",
                                        "late:Awake", "late:OnEnable", "second:Update"}));
    engine.Frame(0.0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"late:Start", "first:Update", "spawner:Update",
                                                   "second:Update", "late:Update"}));
}

TEST_F(Lifecycle, RemovalHappensAtTheEndOfTheFrameAtOnceOrAfterADelay)
{
    GameObject* endOfFrame = scene.CreateObject("EndOfFrame");
    GameObject* now = scene.CreateObject("Now");
    GameObject* later = scene.CreateObject("Later");
    // The handles are taken before any removal, since the raw pointers must not be used once their
    // objects are gone.
    Ref<GameObject> refEnd(endOfFrame), refNow(now), refLater(later);

    scene.Destroy(endOfFrame);
    EXPECT_TRUE(refEnd) << "still there until the frame ends";
    scene.DestroyImmediate(now);
    EXPECT_FALSE(refNow);
    // WasSet tells a handle whose object has gone from one that never pointed at anything.
    EXPECT_TRUE(refNow.WasSet());
    scene.Destroy(later, 0.5);

    engine.Frame(0.1);
    EXPECT_FALSE(refEnd);
    EXPECT_TRUE(refLater);
    // With the frame above, these three bring the time since the request to 0.4 s, just short of
    // the 0.5 s delay; the next frame reaches it.
    for (int i = 0; i < 3; ++i)
        engine.Frame(0.1);
    EXPECT_TRUE(refLater) << "0.4 s have passed";
    engine.Frame(0.1);
    EXPECT_FALSE(refLater) << "0.5 s have passed";
}

TEST_F(Lifecycle, ARemovedObjectReadsAsDestroyedAndLeavesLookups)
{
    GameObject* o = scene.CreateObject("Player");
    o->SetTag("Player");
    Probe* p = o->AddComponent<Probe>();
    Ref<Probe> ref(p);
    EXPECT_EQ(scene.FindWithTag("Player"), o);
    scene.Destroy(o);
    engine.Frame(0.0);
    // The handle refers to the component, not the object, so this shows that components go with
    // their object.
    EXPECT_FALSE(ref);
    EXPECT_EQ(scene.FindWithTag("Player"), nullptr);
    EXPECT_EQ(scene.Find("Player"), nullptr);
}

TEST_F(Lifecycle, AComponentRemovingItsOwnObjectInAwakeIsSafe)
{
    // A second singleton removes its own object while being created.
    class SelfRemover : public Component
    {
    public:
        // The object is active, so this runs inside AddComponent, before the caller has the new
        // component back. The deferred Destroy keeps the object alive until the frame ends.
        void Awake() override { GetScene().Destroy(&Object()); }
        void Update() override { ++ticks; }
        int ticks = 0;
    };
    GameObject* o = scene.CreateObject("Dup");
    Ref<GameObject> ref(o);
    o->AddComponent<SelfRemover>();
    engine.Frame(0.02);
    EXPECT_FALSE(ref);
    // A second frame after the removal would touch the component again if it were still listed for
    // ticks.
    engine.Frame(0.02);
}

TEST_F(Lifecycle, LookupsFindActiveObjectsByTagNameAndPath)
{
    GameObject* gm = scene.CreateObject("GameManager");
    GameObject* canvas = scene.CreateObject("Canvas", gm);
    GameObject* end = scene.CreateObject("EndScreen", canvas);
    GameObject* hidden = scene.CreateObject("Hidden", canvas);
    hidden->SetActive(false);
    // A path starts at a root object, while a bare name matches at any depth: EndScreen lies two
    // levels down. An inactive object is found by neither.
    EXPECT_EQ(scene.Find("GameManager/Canvas/EndScreen"), end);
    EXPECT_EQ(scene.Find("EndScreen"), end);
    EXPECT_EQ(scene.Find("GameManager/Canvas/Hidden"), nullptr);
    EXPECT_EQ(scene.Find("Hidden"), nullptr);
    // Child lookups also see inactive children.
    EXPECT_EQ(gm->FindPath("Canvas/Hidden"), hidden);
    EXPECT_EQ(canvas->FindChild("Hidden"), hidden);
    EXPECT_EQ(end->Path(), "GameManager/Canvas/EndScreen");

    GameObject* a = scene.CreateObject("A");
    GameObject* b = scene.CreateObject("B");
    b->SetTag("Enemy");
    // Tagged in the reverse of creation order, so that the two orders would give different
    // answers.
    a->SetTag("Enemy");
    EXPECT_EQ(scene.FindWithTag("Enemy"), a) << "the first created wins, whatever the tagging order";
    a->SetActive(false);
    EXPECT_EQ(scene.FindWithTag("Enemy"), b);
    // Answers follow every change, however often the same question is asked.
    EXPECT_EQ(scene.FindWithTag("Nobody"), nullptr);
    a->SetActive(true);
    EXPECT_EQ(scene.FindWithTag("Enemy"), a) << "switched back on, it is the first again";
    a->SetTag("Untagged");
    EXPECT_EQ(scene.FindWithTag("Enemy"), b);
    GameObject* boss = scene.CreateObject("Boss", gm);
    boss->SetTag("Boss");
    EXPECT_EQ(scene.FindWithTag("Boss"), boss);
    gm->SetActive(false);
    EXPECT_EQ(scene.FindWithTag("Boss"), nullptr) << "its parent was switched off";
    gm->SetActive(true);
    EXPECT_EQ(scene.FindWithTag("Boss"), boss);
}

TEST_F(Lifecycle, TagLookupsAskedInTurnEachFollowEveryChange)
{
    // Several tags asked round and round, as thousands of enemies ask for the player and the
    // camera in turn; then more tags than answers are kept.
    const char* tags[] = {"Player", "MainCamera", "Enemy", "Door", "Exit"};
    std::vector<GameObject*> first;
    for (const char* tag : tags) {
        GameObject* o = scene.CreateObject(std::string(tag) + " 1");
        o->SetTag(tag);
        first.push_back(o);
    }
    GameObject* spare = scene.CreateObject("Spare");
    // Asks for the first three tags, then all five, then three again, three rounds each, so one
    // call makes 33 lookups. The entries of want and counts line up with tags by index.
    auto expect = [&](std::vector<GameObject*> want, std::vector<std::size_t> counts, const char* what) {
        SCOPED_TRACE(what);
        for (std::size_t asked : {std::size_t{3}, std::size(tags), std::size_t{3}})
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = 0; i < asked; ++i) {
                    // A value no case expects, so a lookup that leaves the count unwritten fails.
                    std::size_t count = 99;
                    EXPECT_EQ(scene.FindWithTag(tags[i], count), want[i]) << tags[i];
                    EXPECT_EQ(count, counts[i]) << tags[i];
                }
    };
    expect(first, {1, 1, 1, 1, 1}, "one of each");
    // The spare was created after all the others, so the first enemy still wins and only the count
    // rises to 2.
    spare->SetTag("Enemy");
    expect(first, {1, 1, 2, 1, 1}, "a second enemy, made later");
    first[2]->SetActive(false);
    expect({first[0], first[1], spare, first[3], first[4]}, {1, 1, 1, 1, 1}, "the first enemy off");
    // The pointer in first[1] is dead from here on, so the later lists put nullptr or the spare in
    // its place.
    scene.DestroyImmediate(first[1]);
    expect({first[0], nullptr, spare, first[3], first[4]}, {1, 0, 1, 1, 1}, "the camera removed");
    // One call changes two answers: the camera tag gains an object, and the enemy tag loses its
    // last active one.
    spare->SetTag("MainCamera");
    expect({first[0], spare, nullptr, first[3], first[4]}, {1, 1, 0, 1, 1}, "the spare retagged");
}

TEST_F(Lifecycle, MessagesReachOnlyEnabledComponentsOfActiveObjects)
{
    GameObject* o = scene.CreateObject("Target");
    Probe* on = o->AddComponent<Probe>();
    // Both probes sit on the same object, so only the enabled flag can explain a difference
    // between them.
    Probe* off = o->AddComponent<Probe>();
    off->SetEnabled(false);
    o->SendMessage("Hit", 30.0f);
    o->SendMessage("Ping");
    o->SendMessage("NobodyHandlesThis", 1.0f);
    EXPECT_FLOAT_EQ(on->received, 30);
    EXPECT_EQ(on->pings, 1);
    EXPECT_FLOAT_EQ(off->received, 0);
    o->SetActive(false);
    o->SendMessage("Hit", 5.0f);
    EXPECT_FLOAT_EQ(on->received, 30);
    // An integer argument converts to the float parameter.
    o->SetActive(true);
    o->SendMessage("Hit", 2);
    // The probe adds up what it receives: 30 + 2, with the 5 sent while the object was off left
    // out.
    EXPECT_FLOAT_EQ(on->received, 32);
}

TEST_F(Lifecycle, AMessageNoTypeHandlesIsReportedOnceWithTheClosestName)
{
    std::vector<std::string> warnings;
    Log::SetEcho(false);
    // The listener holds a reference to the local vector, so it has to be removed before the test
    // returns.
    Log::SetListener([&](Log::Level level, std::string_view line) {
        if (level == Log::Level::Warning)
            warnings.emplace_back(line);
    });
    GameObject* o = scene.CreateObject("Target");
    Probe* p = o->AddComponent<Probe>();
    GameObject* asleep = scene.CreateObject("Asleep");
    asleep->SetActive(false);

    // Two sends here and one to the inactive object make three uses of the misspelt name, for
    // which one warning is expected.
    o->SendMessage("Hti", 3.0f);
    o->SendMessage("Hti", 3.0f);
    asleep->SendMessage("Hti");
    o->SendMessage("Hit", 3.0f);
    o->SendMessage("Ping");
    // Handled by a registered type, though not by anything on this object: no warning.
    asleep->SendMessage("Ping");
    asleep->SendMessage("QuiteUnlikeAnyName");
    Log::SetListener({});
    Log::SetEcho(true);

    EXPECT_FLOAT_EQ(p->received, 3);
    // Stops the test on a wrong size, because the lines below index the vector.
    ASSERT_EQ(warnings.size(), 2u) << "once per name, also when the receiver is switched off";
    EXPECT_EQ(warnings[0], "core: no component type handles the message \"Hti\" (did you mean \"Hit\"?)");
    // No handled name is close enough to this one, so the message carries no suggestion.
    EXPECT_EQ(warnings[1], "core: no component type handles the message \"QuiteUnlikeAnyName\"");
}

TEST_F(Lifecycle, SingletonReferenceClearsWhenItsObjectGoes)
{
    class Single : public Component
    {
    public:
        static Ref<Single>& Instance()
        {
            // This static lives until the program exits, far longer than the scene. A raw pointer
            // here would dangle after the Destroy below, whereas the Ref reads as empty.
            static Ref<Single> instance;
            return instance;
        }
        void Awake() override { Instance() = Ref<Single>(this); }
    };
    GameObject* o = scene.CreateObject("Single");
    o->AddComponent<Single>();
    EXPECT_TRUE(Single::Instance());
    scene.Destroy(o);
    engine.Frame(0.0);
    EXPECT_FALSE(Single::Instance());
}

} // namespace
