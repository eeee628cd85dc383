/*
 * Keeps bands in order with a hash index from each band to its slot. Add appends and indexes;
 * Remove nulls the slot and counts a hole; Close compacts the vector and renumbers the index.
 * Items and Assign both close holes before the list is read, and the fields are mutable so the
 * const Items can do it.
 */
#include "report/engine/VynBandList.h"

#include <algorithm>

namespace qel
{

bool TVynBandList::Add(TVynBand *band)
{
    // emplace fails on a duplicate, so a band already listed is neither appended nor re-indexed.
    if (!band || !FIndex.emplace(band, FItems.size()).second)
        return false;
    FItems.push_back(band);
    return true;
}

bool TVynBandList::Remove(const TVynBand *band)
{
    auto it = FIndex.find(band);
    if (it == FIndex.end())
        return false;
    FItems[it->second] = nullptr;
    FIndex.erase(it);
    ++FHoles;
    // The last band out leaves no holes behind; a list mostly empty is closed at once.
    if (FIndex.empty() || FHoles > FItems.size() / 2)
        Close();
    return true;
}

const std::vector<TVynBand *> &TVynBandList::Items() const
{
    Close();
    return FItems;
}

void TVynBandList::Assign(std::vector<TVynBand *> bands)
{
    std::vector<TVynBand *> listed;
    listed.reserve(bands.size());
    // Bands not indexed here are dropped, so Assign can only reorder the list or shrink it.
    for (TVynBand *b : bands)
        if (FIndex.count(b))
            listed.push_back(b);
    FItems = std::move(listed);
    FHoles = 0;
    FIndex.clear();
    for (size_t i = 0; i < FItems.size(); ++i)
        if (!FIndex.emplace(FItems[i], i).second) { // named twice: listed once, at its first place
            FItems[i] = nullptr;
            ++FHoles;
        }
    Close();
}

void TVynBandList::Close() const
{
    if (FHoles == 0)
        return;
    // Compacting shifts every later band, so the whole index is renumbered: [a, null, c] becomes
    // [a, c], and c moves from 2 to 1.
    FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
    FHoles = 0;
    for (size_t i = 0; i < FItems.size(); ++i)
        FIndex[FItems[i]] = i;
}

} // namespace qel
