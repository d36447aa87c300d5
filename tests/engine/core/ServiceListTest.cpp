/*
 * Tests a list whose members each hold a link that knows their slot, through which they leave and
 * which is kept right when others move. A small service and component first use it the way engine
 * parts do: enabling a component joins the service's list, and disabling or destroying it leaves.
 * Further tests use bare lists and links to pin down duplicate joins, the two orders of removal,
 * and what happens when either side is destroyed first.
 */
#include "engine/core/ServiceList.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace fs;

namespace {

class Member;

/// A service that keeps its enabled members in order of joining, and a record of what left.
class Roster : public Subsystem
{
public:
    Roster()
    {
        // The callback holds this Roster's address, so the object must stay where it was built.
        members.onLeave = [this](Member*& m) { left.push_back(m); };
    }
    ServiceList<Member*> members{ServiceList<Member*>::Order::Kept};
    // May hold addresses of destroyed members; the tests compare or count them and do not follow
    // them.
    std::vector<Member*> left;

private:
    // Lets SignUp reach the private Attach, which a component cannot call itself.
    template <class S, class C> friend void fs::SignUp(C& member);
    void Attach(Member& m);
};

/// On the roster while enabled, the way the engine's own components sign up.
class Member : public Component
{
public:
    void OnEnable() override { SignUp<Roster>(*this); }
    void OnDisable() override { link.Leave(); }
    static void Describe(TypeInfo<Member>&) {}
    ServiceLink link;
};

void Roster::Attach(Member& m)
{
    members.Join(m.link, &m);
}

/// The list as it stands, checked against every member's own idea of its slot.
std::vector<Member*> Listed(const ServiceList<Member*>& list)
{
    std::vector<Member*> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Member* m = list[i];
        EXPECT_TRUE(m->link.Listed());
        EXPECT_EQ(m->link.Slot(), i) << "a member does not know where it stands";
        out.push_back(m);
    }
    return out;
}

TEST(ServiceList, MembersComeAndGoWithTheirComponentsAndObjects)
{
    Engine engine;
    // Added before the members, since a component signs up as soon as it is added.
    Roster* roster = engine.AddSubsystem(std::make_unique<Roster>());
    Scene& scene = engine.GetScene();
    GameObject* a = scene.CreateObject("A");
    GameObject* b = scene.CreateObject("B");
    GameObject* c = scene.CreateObject("C");
    Member* ma = a->AddComponent<Member>();
    Member* mb = b->AddComponent<Member>();
    Member* mc = c->AddComponent<Member>();
    EXPECT_EQ(Listed(roster->members), (std::vector<Member*>{ma, mb, mc}));

    mb->SetEnabled(false);
    EXPECT_EQ(Listed(roster->members), (std::vector<Member*>{ma, mc}));
    EXPECT_FALSE(mb->link.Listed());
    mb->SetEnabled(false); // leaving twice changes nothing
    EXPECT_EQ(roster->left, (std::vector<Member*>{mb}));

    mb->SetEnabled(true); // back at the end
    EXPECT_EQ(Listed(roster->members), (std::vector<Member*>{ma, mc, mb}));

    c->SetActive(false);
    EXPECT_EQ(Listed(roster->members), (std::vector<Member*>{ma, mb}));
    c->SetActive(true);
    EXPECT_EQ(Listed(roster->members), (std::vector<Member*>{ma, mb, mc}));

    scene.Destroy(a);
    // A frame of no length is enough to complete the Destroy.
    engine.Frame(0.0);
    EXPECT_EQ(Listed(roster->members), (std::vector<Member*>{mb, mc}));
    scene.DestroyImmediate(c);
    EXPECT_EQ(Listed(roster->members), (std::vector<Member*>{mb}));
    // mb by disabling, mc by deactivation, ma by Destroy and mc again by DestroyImmediate;
    // disabling mb twice counted once.
    EXPECT_EQ(roster->left.size(), 4u) << "every leaving runs the service's release once";
}

TEST(ServiceList, JoiningTwiceKeepsTheOnePlace)
{
    ServiceList<int> list;
    ServiceLink x, y;
    EXPECT_TRUE(list.Join(x, 1));
    EXPECT_TRUE(list.Join(y, 2));
    // Refused: the second value is dropped and the first stays.
    EXPECT_FALSE(list.Join(x, 3));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(*list.Find(x), 1);
    EXPECT_EQ(*list.Find(y), 2);
}

TEST(ServiceList, ALeavingMemberGivesItsPlaceToTheLastAndTheMovedOneIsTold)
{
    struct Case
    {
        const char* name;
        ServiceList<std::string>::Order order;
        std::vector<std::string> after;
        std::vector<std::string> moves; ///< "entry@slot"
    };
    // b leaves slot 1. In any order the last entry, d, fills the gap with a single move; in kept
    // order c and d each shift down by one, which costs a move per later entry.
    const Case cases[] = {
        {"any order", ServiceList<std::string>::Order::Any, {"a", "d", "c"}, {"d@1"}},
        {"kept order", ServiceList<std::string>::Order::Kept, {"a", "c", "d"}, {"c@1", "d@2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceList<std::string> list(c.order);
        std::vector<std::string> left, moves;
        list.onLeave = [&](std::string& e) { left.push_back(e); };
        list.onMove = [&](std::string& e, std::uint32_t slot) {
            moves.push_back(e + "@" + std::to_string(slot));
        };
        // Declared after the list and the vectors, so destroyed first: a link still listed leaves
        // while everything the callbacks touch exists.
        ServiceLink links[4];
        const char* names[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i)
            list.Join(links[i], names[i]);

        links[1].Leave();
        EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.after);
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(left, std::vector<std::string>{"b"});
        for (int i : {0, 2, 3})
            EXPECT_EQ(list[links[i].Slot()], names[i]);

        links[3].Leave(); // the last: nothing moves
        // Drops earlier moves. With a and c left, in slots 0 and 1, a's leaving moves c to 0 under
        // either order.
        moves.clear();
        links[0].Leave();
        EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), std::vector<std::string>{"c"});
        EXPECT_EQ(links[2].Slot(), 0u);
        EXPECT_EQ(moves, std::vector<std::string>{"c@0"});
    }
}

TEST(ServiceList, WhicheverGoesFirstTheOtherIsLeftSound)
{
    auto list = std::make_unique<ServiceList<int>>();
    int released = 0;
    list->onLeave = [&](int&) { ++released; };
    {
        ServiceLink gone;
        list->Join(gone, 1); // a member destroyed while on the list takes itself off it
    }
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(released, 1);

    ServiceLink stays;
    list->Join(stays, 2);
    list.reset(); // the service goes first: its member is unlinked, not released
    EXPECT_FALSE(stays.Listed());
    EXPECT_EQ(released, 1);
    // Must do nothing now, since the list it was on no longer exists.
    stays.Leave();

    ServiceList<int> first, second;
    ServiceLink moving;
    first.Join(moving, 1);
    // The link leaves the first list by itself; no Leave is needed before.
    second.Join(moving, 2); // one list at a time
    EXPECT_TRUE(first.empty());
    // Find gives the address of the entry inside the list, or null for a link that is on another
    // one.
    EXPECT_EQ(second.Find(moving), &second[0]);
    EXPECT_EQ(first.Find(moving), nullptr);
}

} // namespace
