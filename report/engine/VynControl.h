// The engine's controls: components placed on a parent (report, page, band), with a position
// in pixels and a visibility, as the class library's controls are, but with no window or GUI.
//
// The owner (the form) frees a control; the parent only lists it. A control leaving its parent
// (SetParent with another parent or nothing, or its destruction) is taken off the parent's
// list first, and a parent destroyed before its children leaves them without a parent. A class
// may refuse a parent by overriding CanSetParent (answering false to refuse silently, or raising).
// Stored definitions nest a control in its parent (GetChildren lists the parent's controls).
#pragma once

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Component.h"

#include <vector>

namespace qel
{

// The names of the class library's control alignment (TAlign: alNone, alTop, alBottom, alLeft,
// alRight, alClient), which stored definitions give as identifiers.
extern const TEnumInfo AlignInfo;

// The bands whose update level a page answers as a default for variables and guides.
enum TVynDefaultLevel { dlDetail, dlHead, dlPageHead };

// A reference a component keeps to another: assigning it (however: a stored definition, code)
// asks for the holder's free notice, so the holder's Notification can Forget it when the
// component named is freed. Reads as the pointer it holds.
template <class T> class TVynRef
{
public:
    explicit TVynRef(TComponent &holder) : FHolder(holder) {}
    TVynRef(const TVynRef &) = delete;
    TVynRef &operator=(const TVynRef &) = delete;
    TVynRef &operator=(T *value)
    {
        FValue = value;
        if (value)
            FHolder.FreeNotification(value);
        return *this;
    }
    T *Get() const { return FValue; }
    operator T *() const { return FValue; }
    T *operator->() const { return FValue; }
    // Called from the holder's Notification: clears the reference when it names `freed`.
    void Forget(const TComponent *freed)
    {
        if (FValue && static_cast<const TComponent *>(FValue) == freed)
            FValue = nullptr;
    }

private:
    TComponent &FHolder;
    T *FValue = nullptr;
};

class TVynControl : public TComponent
{
    QEL_CLASS_INFO()
public:
    explicit TVynControl(TComponent *owner = nullptr) : TComponent(owner) {}
    ~TVynControl() override;

    TVynControl *Parent() const { return FParent; }
    void SetParent(TVynControl *parent);
    const std::vector<TVynControl *> &Controls() const { return FControls; }

    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;

    TComponent *GetParentComponent() const override { return FParent; }
    void SetParentComponent(TComponent *parent) override;
    void GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root) override;

protected:
    // Whether `parent` may hold this control; false refuses silently (the parent stays).
    virtual bool CanSetParent(TVynControl *) { return true; }
    // After the control joined (parent set) or left (parent now nothing) `parent`.
    virtual void ParentChanged(TVynControl * /*oldParent*/) {}

private:
    TVynControl *FParent = nullptr;
    std::vector<TVynControl *> FControls;
};

} // namespace qel
