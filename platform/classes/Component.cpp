#include "platform/classes/Component.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cctype>

namespace qel
{

TComponent::~TComponent()
{
    // Children go first, the last created first, each while this owner still exists.
    while (!FComponents.empty()) {
        std::unique_ptr<TComponent> child = std::move(FComponents.back());
        FComponents.pop_back();
        child.reset();
    }
}

void TComponent::Free(TComponent *child)
{
    auto it = std::find_if(FComponents.begin(), FComponents.end(),
                           [child](const auto &c) { return c.get() == child; });
    if (it == FComponents.end())
        return;
    std::unique_ptr<TComponent> owned = std::move(*it);
    FComponents.erase(it);
}

TComponent *TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FComponents[static_cast<size_t>(index)].get();
}

TComponent *TComponent::FindComponent(const AnsiString &name) const
{
    for (const auto &c : FComponents)
        if (!name.empty() && c->Name().size() == name.size() &&
            std::equal(name.begin(), name.end(), c->Name().begin(),
                       [](unsigned char a, unsigned char b) {
                           return std::tolower(a) == std::tolower(b);
                       }))
            return c.get();
    return nullptr;
}

} // namespace qel
