// Menus: a form's main menu of drop-down menus and items, with check marks and mnemonics.
//
// The form owns its main menu (form->Create<TMainMenu>() then form->SetMenu(menu)); a menu item
// owns its sub-items: item->Add("&Open") makes one, Add("-") a separator. Click() fires OnClick
// as choosing the item does; a disabled item (or one under a disabled menu) does not fire when
// the user chooses it, but Click() from code always does.
#pragma once

#include "platform/classes/Component.h"

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace qel
{

class TForm;
class TMainMenu;

class TMenuItem : public TComponent
{
public:
    TMenuItem(TComponent *owner, const std::string &caption);
    ~TMenuItem() override;

    TMenuItem *Add(const std::string &caption);
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem *Items(int index) const { return FItems.at(static_cast<size_t>(index)); }
    TMenuItem *ParentItem() const { return FParentItem; }

    std::string Caption() const;
    void SetCaption(const std::string &caption);
    bool Checked() const;
    void SetChecked(bool on);
    bool Enabled() const;
    void SetEnabled(bool on);
    bool Visible() const;
    void SetVisible(bool on);
    bool IsSeparator() const;

    TNotifyEvent OnClick;
    void Click();

    QAction *Action() const { return FAction; }

private:
    friend class TMainMenu;
    QMenu *SubMenu();
    QAction *FAction;                // owned by FActionOwner
    std::unique_ptr<QMenu> FMenu;    // made for the first sub-item
    std::unique_ptr<QAction> FOwned; // the action itself
    TMenuItem *FParentItem = nullptr;
    std::vector<TMenuItem *> FItems;
};

class TMainMenu : public TComponent
{
public:
    explicit TMainMenu(TComponent *owner);
    ~TMainMenu() override;
    TMenuItem *Add(const std::string &caption); // a drop-down menu of the bar
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem *Items(int index) const { return FItems.at(static_cast<size_t>(index)); }
    QMenuBar *Bar() const { return FBar; }

private:
    QMenuBar *FBar; // owned by FBarOwner until a form takes it
    std::unique_ptr<QMenuBar> FBarOwner;
    friend class TForm;
    std::vector<TMenuItem *> FItems;
};

} // namespace qel
