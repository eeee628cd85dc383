/*
 * Registers collection items and collections as TPersistent classes and gives bounds-checked item
 * access. Add appends the factory's new item to the owning list and returns a borrowed pointer to
 * it.
 */
#include "platform/classes/Collection.h"

namespace qel
{

const TClassInfo &TCollectionItem::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TCollectionItem>("TCollectionItem", &TPersistent::StaticClassInfo()).Build();
    return info;
}

const TClassInfo &TCollection::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TCollection>("TCollection", &TPersistent::StaticClassInfo()).Build();
    return info;
}

TCollectionItem *TCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<size_t>(index)].get();
}

TCollectionItem *TCollection::Add()
{
    // The factory runs before anything is stored, so an empty factory throws
    // std::bad_function_call and leaves FItems unchanged.
    FItems.push_back(FFactory());
    return FItems.back().get();
}

} // namespace qel
