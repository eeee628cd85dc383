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
        EXPECT_EQ(root->FindComponent("B"), root->Components(1));
        EXPECT_EQ(a->Owner(), root.get());
        EXPECT_THROW(root->Components(2), EListError);
    }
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
    root.Free(&other); // not owned: nothing happens
    EXPECT_EQ(Freed.size(), 1u);
}
