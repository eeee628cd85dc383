/*
 * Tests ownership in components. An owner frees what it owns, newest first, and Free takes a
 * component off its owner's list. FindComponent looks among owned components by name, without
 * case, and follows renames and frees. The global Freed records names in the order the destructors
 * run.
 */
#include "platform/classes/Component.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qel;

namespace
{

std::vector<std::string> Freed;

class TProbe : public TComponent
{
public:
    TProbe(TComponent *owner, std::string name) : TComponent(owner) { SetName(name); }
    // This runs before the base destructor frees the owned components, so each probe's name comes
    // before those of the components it owns.
    ~TProbe() override { Freed.push_back(Name()); }
};

} // namespace

TEST(Component, OwnerFreesChildrenLastCreatedFirst)
{
    Freed.clear();
    {
        auto root = std::make_unique<TProbe>(nullptr, "root");
        TProbe *a = root->Create<TProbe>("a");
        a->Create<TProbe>("a1");
        root->Create<TProbe>("b");
        EXPECT_EQ(root->ComponentCount(), 2);
        // "B" finds "b" because names are matched without case.
        EXPECT_EQ(root->FindComponent("B"), root->Components(1));
        EXPECT_EQ(a->Owner(), root.get());
        EXPECT_THROW(root->Components(2), EListError);
    }
    // Root's name comes first because its own destructor body runs first. Its components follow
    // newest first: b, then a, then a1, which a owns and frees.
    EXPECT_EQ(Freed, (std::vector<std::string>{"root", "b", "a", "a1"}));
}

TEST(Component, FreeRemovesFromOwner)
{
    Freed.clear();
    TComponent root;
    TProbe *a = root.Create<TProbe>("a");
    root.Free(a);
    EXPECT_EQ(root.ComponentCount(), 0);
    EXPECT_EQ(Freed, std::vector<std::string>{"a"});
    TProbe other(nullptr, "other");
    // Free of a component root does not own leaves it alive and records nothing.
    root.Free(&other); // not owned: nothing happens
    EXPECT_EQ(Freed.size(), 1u);
}

// Finding an owned component by name, without case, follows renames and frees; a component
// that names an owner which does not list it is not found there.
TEST(Component, FindComponentFollowsRenamesAndFrees)
{
    TComponent root;
    TProbe *a = root.Create<TProbe>("a");
    TProbe *b = root.Create<TProbe>("b");
    a->SetName("Alpha");
    EXPECT_EQ(root.FindComponent("a"), nullptr);
    EXPECT_EQ(root.FindComponent("ALPHA"), a);
    // A rename that would clash with "Alpha" apart from case is refused, and the old name stays.
    EXPECT_THROW(b->SetName("alpha"), EComponentError);
    EXPECT_EQ(b->Name(), "b");
    EXPECT_EQ(root.FindComponent("B"), b);
    root.Free(a);
    EXPECT_EQ(root.FindComponent("alpha"), nullptr);
    b->SetName("alpha"); // the name is free again
    EXPECT_EQ(root.FindComponent("Alpha"), b);
    {
        TProbe stray(&root, "stray");
        EXPECT_EQ(root.FindComponent("stray"), nullptr);
    }
    // An empty name finds nothing.
    EXPECT_EQ(root.FindComponent(""), nullptr);
}
