#include "report/engine/VynPage.h"

#include "platform/data/Ado.h"
#include "report/engine/VynVars.h"

#include <algorithm>

namespace qel
{

namespace
{
template <class T> void Drop(std::vector<T *> &list, const void *item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
template <class T> void Join(std::vector<T *> &list, T *item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}
} // namespace

const TClassInfo &TVynPage::StaticClassInfo()
{
    static const TClassInfo info = TClassBuilder<TVynPage>("TVynPage", &TVynControl::StaticClassInfo())
                                       .Nested("PageSetup", [](TVynPage &p) { return &p.PageSetup(); })
                                       .Build();
    return info;
}

const TClassInfo &TVynGrouppage::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TVynGrouppage>("TVynGrouppage", &TVynPage::StaticClassInfo()).Creatable().Build();
    return info;
}

TVynPage::TVynPage(TComponent *owner) : TVynControl(owner), FPageSetup(std::make_unique<TVynPageSetup>())
{
    FPageSetup->Page = this;
}

TVynPage::~TVynPage()
{
    FDestroying = true;
    FDataSourceManager.CloseAll();
}

void TVynPage::RenumberLevels()
{
    for (size_t i = 0; i < FLevels.size(); ++i)
        FLevels[i]->Index = static_cast<int>(i);
}

bool TVynPage::OpenDataSource(TDataSource *source)
{
    if (source)
        FreeNotification(source);
    return FDataSourceManager.Open(source);
}

void TVynPage::Notification(TComponent *component, TOperation operation)
{
    if (operation == opRemove)
        FDataSourceManager.Forget(component);
}

void TVynPage::AddLevel(TVynLevel *level)
{
    Join(FLevels, level);
}
void TVynPage::RemoveLevel(TVynLevel *level)
{
    Drop(FLevels, level);
}
void TVynPage::AddVariable(TVynVar *variable)
{
    Join(FVariables, variable);
    if (auto *t = dynamic_cast<TVynTotalvar *>(variable))
        Join(FTotals, t);
}
void TVynPage::RemoveVariable(TVynVar *variable)
{
    Drop(FVariables, variable);
    Drop(FTotals, variable);
}
void TVynPage::AddGuide(TVynDSGuide *guide)
{
    Join(FGuides, guide);
}
void TVynPage::RemoveGuide(TVynDSGuide *guide)
{
    Drop(FGuides, guide);
}

void RegisterVynClasses()
{
    RegisterDataClasses();
    for (const TClassInfo *c :
         {&TVynGrouppage::StaticClassInfo(), &TVynLevel::StaticClassInfo(), &TVynVar::StaticClassInfo(),
          &TVynDBVar::StaticClassInfo(), &TVynDateTimeVar::StaticClassInfo(), &TVynPageVar::StaticClassInfo(),
          &TVynTotalvar::StaticClassInfo(), &TVynDataSourceGuide::StaticClassInfo()})
        RegisterClass(*c);
}

} // namespace qel
