// Components: named objects that own their child components.
//
// A component created through `Owner->Create<T>(args...)` belongs to its owner and is freed with
// it, children before their owner, the last created first. A component without an owner belongs to
// whoever holds its unique_ptr. Freeing an owned component early goes through its owner
// (`Owner->Free(child)`), which removes it from the owner's list first.
//
// Events are std::function members whose first argument is the sender, as the class library's
// method pointers are.
//
// Names: a component's name is empty or an identifier (letters, digits, '_', not starting with a
// digit) that no other component of the same owner has, compared without case; SetName raises
// EComponentError otherwise.
//
// Stored definitions (Definition.h) create components through their class's factory with
// InsertComponent, set their parent with SetParentComponent, list what to write through
// GetChildren and call Loaded on each read component once every reference is resolved;
// csLoading is set from creation by the reader until Loaded.
#pragma once

#include "platform/classes/Persistent.h"
#include "platform/rtl/AnsiString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qel
{

using TNotifyEvent = std::function<void(TObject *sender)>;

// Identifiers as component names take them: a letter or '_', then letters, digits and '_'.
bool IsValidIdent(const AnsiString &name);

// Marks of a component's state, as the class library keeps them; a set of them is a
// TComponentState. csAncestor: the component comes from an ancestor form (it is inherited),
// so design-time checks leave it alone.
enum TComponentStateFlag : uint16_t {
    csLoading = 1 << 0,
    csDesigning = 1 << 4,
    csAncestor = 1 << 5,
};
using TComponentState = uint16_t;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent
{
public:
    static const TClassInfo &StaticClassInfo();
    const TClassInfo *ClassInfo() const override { return &StaticClassInfo(); }

public:
    explicit TComponent(TComponent *owner = nullptr) : FOwner(owner) {}
    ~TComponent() override;
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    // Creates a component owned by this one; T's constructor takes the owner first.
    template <class T, class... Args> T *Create(Args &&...args)
    {
        auto child = std::make_unique<T>(this, std::forward<Args>(args)...);
        T *raw = child.get();
        FComponents.push_back(std::move(child));
        Adopt(raw);
        return raw;
    }
    // Frees an owned component now. Does nothing for a component this one does not own.
    void Free(TComponent *child);

    TComponent *Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent *Components(int index) const; // raises EListError outside 0..count-1
    TComponent *FindComponent(const AnsiString &name) const;

    const AnsiString &Name() const { return FName; }
    virtual void SetName(const AnsiString &name);
    intptr_t Tag = 0;

    TComponentState ComponentState() const { return FComponentState; }
    void SetComponentState(TComponentStateFlag flag, bool on)
    {
        FComponentState = on ? TComponentState(FComponentState | flag)
                             : TComponentState(FComponentState & ~flag);
    }

    //----- free notification
    // Asks that `other` be told (Notification with opRemove) when this component is freed, and
    // this one when `other` is; references kept between the two are dropped that way.
    void FreeNotification(TComponent *other);
    void RemoveFreeNotification(TComponent *other);
    virtual void Notification(TComponent *, TOperation) {}

    //----- stored definitions
    // Takes ownership of a component made for this owner (its constructor got this owner).
    TComponent *InsertComponent(std::unique_ptr<TComponent> child);
    // The component a definition nests this one in; components without one answer nothing.
    virtual TComponent *GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent *) {}
    // Lists the components written nested in this one. The default lists, for the root, the
    // owned components whose parent component is none or the root.
    virtual void GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root);
    // Called once the whole definition is read and its references resolved; clears csLoading.
    virtual void Loaded();

private:
    void Adopt(TComponent *child); // a child just added to FComponents: indexed by its name
    void Forget(TComponent *child); // a child leaving FComponents

    TComponent *FOwner;
    TComponentState FComponentState = 0;
    AnsiString FName;
    std::vector<std::unique_ptr<TComponent>> FComponents;
    std::vector<TComponent *> FFreeNotifies;
    // The owned components by name (ASCII letters without case), so that finding one costs the
    // same however many there are. SetName keeps names unique within an owner; should two
    // children ever share a name (one taken in already named), FindComponent searches the list.
    std::unordered_map<std::string, TComponent *> FNames;
    bool FNamesShared = false;
    bool FOwned = false; // in its owner's list (a component may name an owner that does not list it)
};

} // namespace qel
