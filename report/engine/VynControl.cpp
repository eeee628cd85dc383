/*
 * Gives controls a parent link that stays in step with the parent's FControls list. SetParent
 * checks CanSetParent and looks for cycles, takes the control off the old parent's list, appends
 * it to the new one and then calls ParentChanged. The destructor cuts the links in both
 * directions. The class info registers position, size and visibility for stored definitions, and
 * GetChildren passes the filer the child controls owned by the root.
 */
#include "report/engine/VynControl.h"

#include "report/engine/VynUtil.h"

#include <algorithm>

namespace qel
{

const TEnumInfo AlignInfo{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};

const TClassInfo &TVynControl::StaticClassInfo()
{
    using T = TVynControl;
    static const TClassInfo info = TClassBuilder<T>("TVynControl", &TComponent::StaticClassInfo())
                                       .Integer("Left", &T::Left, &T::Left)
                                       .Integer("Top", &T::Top, &T::Top)
                                       .Integer("Width", &T::Width, &T::Width)
                                       .Integer("Height", &T::Height, &T::Height)
                                       .Boolean("Visible", &T::Visible, &T::Visible, true)
                                       .Build();
    return info;
}

TVynControl::~TVynControl()
{
    // Children lose only their back pointer and are not freed here.
    for (TVynControl *c : FControls)
        c->FParent = nullptr;
    FControls.clear();
    if (FParent) {
        auto &list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FParent = nullptr;
    }
}

void TVynControl::SetParent(TVynControl *parent)
{
    if (parent == FParent)
        return;
    // A refused parent returns before any link changes, so the old parent keeps the control.
    if (parent && !CanSetParent(parent))
        return;
    // Walks up from the new parent. Meeting this control on the way means the move would close a
    // loop, such as making a control the child of its own child.
    for (TVynControl *p = parent; p; p = p->FParent)
        if (p == this)
            throw EComponentError(ComponentTitle("Control", *this) + " cannot be its own parent");
    TVynControl *old = FParent;
    if (old) {
        // Listed once; controls mostly leave in the reverse order they came: searched from the end.
        auto &list = old->FControls;
        auto it = std::find(list.rbegin(), list.rend(), this);
        if (it != list.rend())
            list.erase(std::next(it).base());
    }
    FParent = parent;
    if (parent)
        parent->FControls.push_back(this);
    // Runs after both lists are updated, so an override sees the new Parent() and gets the old one
    // as its argument.
    ParentChanged(old);
}

void TVynControl::SetParentComponent(TComponent *parent)
{
    if (auto *p = dynamic_cast<TVynControl *>(parent))
        SetParent(p);
}

void TVynControl::GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root)
{
    // At the root the base listing applies. Below it, only child controls whose owner is the root
    // are passed to proc.
    if (this == root) {
        TComponent::GetChildren(proc, root);
        return;
    }
    for (TVynControl *c : FControls)
        if (c->Owner() == root)
            proc(c);
}

} // namespace qel
