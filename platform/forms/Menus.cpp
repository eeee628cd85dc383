#include "platform/forms/Menus.h"

#include "platform/forms/Application.h"
#include "platform/forms/QtBridge.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace qel
{

TMenuItem::TMenuItem(TComponent *owner, const std::string &caption) : TComponent(owner)
{
    Application().Initialize();
    // A separator is a line without text: a menu would draw a text beside the line.
    const bool separator = caption == "-";
    FOwned = std::make_unique<QAction>(separator ? QString() : Q(caption));
    FAction = FOwned.get();
    if (separator)
        FAction->setSeparator(true);
    // A checkable action has toggled itself when the user chose it; the class library leaves
    // the check mark to the handler, so the toggle is undone first.
    QObject::connect(FAction, &QAction::triggered, FAction, [this](bool checked) {
        if (FAction->isCheckable())
            FAction->setChecked(!checked);
        Click();
    });
}

TMenuItem::~TMenuItem()
{
    for (TMenuItem *child : FItems)
        child->FParentItem = nullptr; // freed after this body, with this item's components
    FItems.clear();
    if (FParentItem) {
        auto &items = FParentItem->FItems;
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
    }
}

QMenu *TMenuItem::SubMenu()
{
    if (!FMenu) {
        FMenu = std::make_unique<QMenu>();
        FMenu->setTitle(FAction->text());
        FAction->setMenu(FMenu.get());
    }
    return FMenu.get();
}

TMenuItem *TMenuItem::Add(const std::string &caption)
{
    auto *item = Create<TMenuItem>(caption);
    item->FParentItem = this;
    FItems.push_back(item);
    SubMenu()->addAction(item->FAction);
    return item;
}

std::string TMenuItem::Caption() const
{
    return FAction->isSeparator() ? std::string("-") : U(FAction->text());
}

void TMenuItem::SetCaption(const std::string &caption)
{
    FAction->setText(Q(caption));
    if (FMenu)
        FMenu->setTitle(Q(caption));
}

bool TMenuItem::Checked() const
{
    return FAction->isChecked();
}

void TMenuItem::SetChecked(bool on)
{
    FAction->setCheckable(true);
    FAction->setChecked(on);
}

bool TMenuItem::Enabled() const
{
    return FAction->isEnabled();
}

void TMenuItem::SetEnabled(bool on)
{
    FAction->setEnabled(on);
}

bool TMenuItem::Visible() const
{
    return FAction->isVisible();
}

void TMenuItem::SetVisible(bool on)
{
    FAction->setVisible(on);
}

bool TMenuItem::IsSeparator() const
{
    return FAction->isSeparator();
}

void TMenuItem::Click()
{
    if (OnClick)
        Application().Guard([&] { OnClick(this); });
}

TMainMenu::TMainMenu(TComponent *owner) : TComponent(owner)
{
    Application().Initialize();
    FBarOwner = std::make_unique<QMenuBar>();
    FBar = FBarOwner.get();
}

TMainMenu::~TMainMenu()
{
    // The form's window owns the bar once the form took it.
}

TMenuItem *TMainMenu::Add(const std::string &caption)
{
    auto *item = Create<TMenuItem>(caption);
    FItems.push_back(item);
    item->SubMenu();
    FBar->addAction(item->FAction);
    return item;
}

} // namespace qel
