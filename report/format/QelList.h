// TQelList: a list that grows in blocks of 1000 items, so that a long list (the page positions
// of a report with many thousands of pages) never moves one large array.
//
// Items are held by value in their blocks; Clear and the destructor free the blocks. Items(n)
// raises EListError for an index outside 0 .. Count()-1.
#pragma once

#include "platform/rtl/Exceptions.h"
#include "report/format/QelConsts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel
{

template <typename T> class TQelList
{
public:
    // Appends an item and returns its index.
    int32_t Add(T item)
    {
        if (FBlocks.empty() || FBlocks.back().size() == static_cast<size_t>(BlockSize)) {
            FBlocks.emplace_back();
            FBlocks.back().reserve(BlockSize);
        }
        FBlocks.back().push_back(std::move(item));
        return FCount++;
    }

    T &Items(int32_t n) { return FBlocks[Block(n)][Slot(n)]; }
    const T &Items(int32_t n) const { return FBlocks[Block(n)][Slot(n)]; }
    T &operator[](int32_t n) { return Items(n); }
    const T &operator[](int32_t n) const { return Items(n); }

    int32_t Count() const { return FCount; }
    int32_t BlockCount() const { return static_cast<int32_t>(FBlocks.size()); }
    void Clear()
    {
        FBlocks.clear();
        FCount = 0;
    }

private:
    static constexpr int32_t BlockSize = QelListBlockSize;

    size_t Block(int32_t n) const
    {
        if (n < 0 || n >= FCount)
            throw EListError("List index out of bounds (" + std::to_string(n) + ")");
        return static_cast<size_t>(n / BlockSize);
    }
    static size_t Slot(int32_t n) { return static_cast<size_t>(n % BlockSize); }

    std::vector<std::vector<T>> FBlocks;
    int32_t FCount = 0;
};

} // namespace qel
