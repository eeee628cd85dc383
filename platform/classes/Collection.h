// Collections: owned lists of persistent items, streamed as "Name = < item ... end >".
//
// A TCollection owns its items and makes new ones through its item factory; items are freed
// with the collection or by Clear. Each item streams its published properties.
#pragma once

#include "platform/classes/ClassInfo.h"

#include <functional>
#include <memory>
#include <vector>

namespace qel
{

class TCollectionItem : public TPersistent
{
    QEL_CLASS_INFO()
};

class TCollection : public TPersistent
{
    QEL_CLASS_INFO()
public:
    using TItemFactory = std::function<std::unique_ptr<TCollectionItem>()>;
    explicit TCollection(TItemFactory factory) : FFactory(std::move(factory)) {}

    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem *Items(int index) const; // raises EListError outside 0..Count-1
    TCollectionItem *Add();
    void Clear() { FItems.clear(); }

private:
    TItemFactory FFactory;
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

} // namespace qel
