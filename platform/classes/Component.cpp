/*
 * Implements component ownership, names that ignore case, and free notification. An owner holds
 * its children as unique_ptrs in FComponents and indexes them by lowercased name in FNames. Adopt
 * and Forget keep that index and each child's FOwned flag in step with the list, and SetName takes
 * a listed child out of the index and puts it back around a rename. Free-notification links are
 * kept on both sides, so the destructor can both notify the other component and unlink itself from
 * it. Once a name collision enters the index, FNamesShared makes FindComponent search the list
 * instead.
 */
#include "platform/classes/Component.h"

#include "platform/classes/ClassInfo.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace qel
{

namespace
{
// Removes the one entry of `item` (the lists hold each once); components mostly go in the
// reverse order they came, so the search starts at the end.
void EraseOne(std::vector<TComponent *> &list, const TComponent *item)
{
    // The search uses reverse iterators. std::next(it).base() is the forward iterator to the same
    // element, because base() points one past it.
    auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend())
        list.erase(std::next(it).base());
}

std::string NameKey(const AnsiString &name)
{
    // Builds the index key by lowercasing byte by byte, so "Button1" and "BUTTON1" both give
    // "button1". The cast to unsigned char keeps tolower from receiving a negative value.
    std::string key(name);
    for (char &c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}
} // namespace

// FFreeNotifies is moved out first. If a Notification handler calls RemoveFreeNotification on this
// component, it then edits an empty list rather than the one being walked.
TComponent::~TComponent()
{
    // Those that asked to hear of this component's end hear of it first, and forget it.
    std::vector<TComponent *> notify = std::move(FFreeNotifies);
    FFreeNotifies.clear();
    for (TComponent *c : notify) {
        // The other side drops its link first, so it never notifies this component after it is
        // gone.
        EraseOne(c->FFreeNotifies, this);
        c->Notification(this, opRemove);
    }
    // Children go first, the last created first, each while this owner still exists.
    FNames.clear();
    // With the index cleared, this flag makes any FindComponent call made while children are
    // destroyed search the shrinking FComponents.
    FNamesShared = true; // the list alone, while it empties
    while (!FComponents.empty()) {
        // The child leaves FComponents before its destructor runs, so ComponentCount and
        // Components seen from inside that destructor cover only the children still alive.
        std::unique_ptr<TComponent> child = std::move(FComponents.back());
        FComponents.pop_back();
        child.reset();
    }
}

// Forget runs before erase so the name index no longer points at the child. The child is destroyed
// when `owned` goes out of scope, after it has left the list.
void TComponent::Free(TComponent *child)
{
    auto it = std::find_if(FComponents.begin(), FComponents.end(),
                           [child](const auto &c) { return c.get() == child; });
    if (it == FComponents.end())
        return;
    Forget(child);
    std::unique_ptr<TComponent> owned = std::move(*it);
    FComponents.erase(it);
}

void TComponent::Adopt(TComponent *child)
{
    child->FOwned = true;
    // emplace fails when the key is already taken. The child then stays out of the index, and
    // FNamesShared sends every later lookup to the list.
    if (!child->FName.empty() && !FNames.emplace(NameKey(child->FName), child).second)
        FNamesShared = true;
}

void TComponent::Forget(TComponent *child)
{
    child->FOwned = false;
    auto it = FNames.find(NameKey(child->FName));
    // The entry is erased only if it points at this child. When names are shared, the key may
    // belong to a different child.
    if (it != FNames.end() && it->second == child)
        FNames.erase(it);
}

TComponent *TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FComponents[static_cast<size_t>(index)].get();
}

TComponent *TComponent::FindComponent(const AnsiString &name) const
{
    if (name.empty())
        return nullptr;
    // The fast path is used only while every indexed name is unique.
    if (!FNamesShared) {
        auto it = FNames.find(NameKey(name));
        return it == FNames.end() ? nullptr : it->second;
    }
    // The fallback is a linear search that ignores case. The first match in creation order wins.
    for (const auto &c : FComponents)
        if (!name.empty() && c->Name().size() == name.size() &&
            std::equal(name.begin(), name.end(), c->Name().begin(),
                       [](unsigned char a, unsigned char b) {
                           return std::tolower(a) == std::tolower(b);
                       }))
            return c.get();
    return nullptr;
}

void TComponent::FreeNotification(TComponent *other)
{
    // A null argument or the component itself is ignored. Duplicate checks below keep each pair
    // listed once on each side, which EraseOne depends on.
    if (!other || other == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other) == FFreeNotifies.end())
        FFreeNotifies.push_back(other);
    if (std::find(other->FFreeNotifies.begin(), other->FFreeNotifies.end(), this) == other->FFreeNotifies.end())
        other->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *other)
{
    if (!other)
        return;
    EraseOne(FFreeNotifies, other);
    EraseOne(other->FFreeNotifies, this);
}

bool IsValidIdent(const AnsiString &name)
{
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    // Accepts ASCII only: "_1" is valid, "1a" is not. all_of checks the first character a second
    // time, with the same answer.
    if (name.empty() || !alpha(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

void TComponent::SetName(const AnsiString &name)
{
    // The comparison is exact. Renaming "button1" to "Button1" goes on; FindComponent then finds
    // this component itself, which the other != this test allows.
    if (name == FName)
        return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("Component name \"" + name + "\" is not a valid identifier");
    // Every check runs before any state changes, so a throw leaves the name and the index as they
    // were.
    if (!name.empty() && FOwner) {
        TComponent *other = FOwner->FindComponent(name);
        if (other && other != this)
            throw EComponentError("A component named " + name + " already exists");
    }
    // Only a component in its owner's list is re-indexed. Forget must run while FName still holds
    // the old key.
    const bool listed = FOwner && FOwned;
    if (listed)
        FOwner->Forget(this);
    FName = name;
    if (listed)
        FOwner->Adopt(this);
}

// The child keeps whatever owner its constructor got. This call only lists and indexes it.
TComponent *TComponent::InsertComponent(std::unique_ptr<TComponent> child)
{
    TComponent *raw = child.get();
    FComponents.push_back(std::move(child));
    Adopt(raw);
    return raw;
}

void TComponent::GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root)
{
    // The default answers only when asked with itself as root. Any other component lists nothing.
    if (this != root)
        return;
    for (const auto &c : FComponents) {
        TComponent *parent = c->GetParentComponent();
        if (!parent || parent == this)
            proc(c.get());
    }
}

void TComponent::Loaded()
{
    // Only csLoading is cleared; other state flags are left as they are.
    SetComponentState(csLoading, false);
}

const TClassInfo &TComponent::StaticClassInfo()
{
    // Tag is registered with default 0, so a zero Tag is skipped when properties are written.
    static const TClassInfo info =
        TClassBuilder<TComponent>("TComponent", &TPersistent::StaticClassInfo())
            .Integer("Tag", &TComponent::Tag, &TComponent::Tag, 0)
            .Build();
    return info;
}

} // namespace qel
