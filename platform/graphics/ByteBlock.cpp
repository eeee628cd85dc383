/*
 * Holds bytes in an adopted vector, malloc memory or a private anonymous mapping, tracked by one
 * pointer, size, capacity and kind. Append and AppendFill reserve room through Extend, which calls
 * Grow; Grow moves the bytes to the next kind, Release frees whichever kind is held, and Steal
 * hands everything to another block whose own storage must already be released.
 */
#include "platform/graphics/ByteBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace qel
{

namespace
{

// Rounds up to whole pages (5000 becomes 8192 with 4096-byte pages); the page size is read once,
// 4096 if sysconf fails, and an n too close to SIZE_MAX raises std::bad_alloc.
size_t PageRounded(size_t n)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    if (n > SIZE_MAX - page)
        throw std::bad_alloc();
    return (n + page - 1) / page * page;
}

} // namespace

TByteBlock::TByteBlock(std::vector<uint8_t> bytes) : FVector(std::move(bytes))
{
    FData = FVector.data();
    FSize = FCapacity = FVector.size();
    FKind = bkVector;
}

TByteBlock::TByteBlock(const TByteBlock &other)
{
    // The members start as bkNone, so Append allocates fresh heap or mapped storage: a copy is
    // never of vector kind, and copying an empty block allocates nothing.
    Append(other.data(), other.size());
}

TByteBlock::TByteBlock(TByteBlock &&other) noexcept
{
    Steal(other);
}

TByteBlock &TByteBlock::operator=(const TByteBlock &other)
{
    if (this != &other) {
        // Copying first means a failed allocation leaves this block as it was.
        TByteBlock copy(other);
        Release();
        Steal(copy);
    }
    return *this;
}

TByteBlock &TByteBlock::operator=(TByteBlock &&other) noexcept
{
    if (this != &other) {
        Release();
        Steal(other);
    }
    return *this;
}

TByteBlock::~TByteBlock()
{
    Release();
}

bool TByteBlock::operator==(const TByteBlock &other) const
{
    // Compares contents only, not capacity or kind; memcmp is skipped when empty, since data may
    // then be null.
    return FSize == other.FSize && (FSize == 0 || std::memcmp(FData, other.FData, FSize) == 0);
}

uint8_t *TByteBlock::Extend(size_t n)
{
    if (n > SIZE_MAX - FSize)
        throw std::bad_alloc();
    if (FSize + n > FCapacity)
        Grow(FSize + n);
    // Taken after Grow, which may move FData.
    uint8_t *end = FData + FSize;
    FSize += n;
    return end;
}

void TByteBlock::Append(const uint8_t *bytes, size_t n)
{
    if (n != 0)
        std::memcpy(Extend(n), bytes, n);
}

void TByteBlock::AppendFill(size_t n, uint8_t v)
{
    if (n != 0)
        std::memset(Extend(n), v, n);
}

void TByteBlock::Reserve(size_t total)
{
    if (total > FCapacity)
        Grow(total);
}

// Room for total bytes: doubled while on the heap, then a mapping that grows by remapping.
void TByteBlock::Grow(size_t total)
{
    if (total <= FCapacity)
        return;
    // Saturates instead of overflowing; with the 64-byte floor, a capacity of 100 asked for 101
    // gets 200.
    const size_t doubled = FCapacity > SIZE_MAX / 2 ? SIZE_MAX : FCapacity * 2;
    size_t want = std::max({total, doubled, size_t(64)});
    // A mapped block stays mapped; a heap block of 600 KiB whose doubling passes kMappedBytes
    // moves to a mapping.
    if (want < kMappedBytes && FKind != bkMapped) {
        if (FKind == bkHeap) {
            auto *p = static_cast<uint8_t *>(std::realloc(FData, want));
            if (!p)
                throw std::bad_alloc();
            FData = p;
        } else {
            auto *p = static_cast<uint8_t *>(std::malloc(want));
            if (!p)
                throw std::bad_alloc();
            const size_t size = FSize;
            if (size)
                std::memcpy(p, FData, size);
            Release();
            FData = p;
            FSize = size;
            FKind = bkHeap;
        }
        FCapacity = want;
        return;
    }
    want = PageRounded(want);
    if (FKind == bkMapped) {
        // The pages may move, which changes FData.
        void *p = mremap(FData, FCapacity, want, MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        FData = static_cast<uint8_t *>(p);
        FCapacity = want;
        return;
    }
    void *p = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const size_t size = FSize;
    if (size)
        std::memcpy(p, FData, size);
    Release();
    FData = static_cast<uint8_t *>(p);
    FSize = size;
    FCapacity = want;
    FKind = bkMapped;
}

void TByteBlock::Release() noexcept
{
    switch (FKind) {
    case bkHeap:
        std::free(FData);
        break;
    case bkMapped:
        munmap(FData, FCapacity);
        break;
    case bkVector:
        // Assigning an empty vector frees the storage, which clear() would keep.
        FVector = std::vector<uint8_t>();
        break;
    case bkNone:
        break;
    }
    FData = nullptr;
    FSize = FCapacity = 0;
    FKind = bkNone;
}

void TByteBlock::Steal(TByteBlock &other) noexcept
{
    // Release is not called here; the source is left empty and bkNone so its destructor frees
    // nothing.
    FKind = other.FKind;
    FSize = other.FSize;
    FCapacity = other.FCapacity;
    if (FKind == bkVector) {
        FVector = std::move(other.FVector);
        FData = FVector.data();
    } else {
        FData = other.FData;
    }
    other.FData = nullptr;
    other.FSize = other.FCapacity = 0;
    other.FKind = bkNone;
    other.FVector = std::vector<uint8_t>();
}

} // namespace qel
