// TByteBlock: the contiguous bytes of a metafile, growing without copying what they hold.
//
// A metafile holds the pixels of its pictures, hundreds of megabytes for a large one, and grows
// record by record. A vector would copy everything at each growth, holding old and new at once.
// A block starts on the heap; once it passes kMappedBytes it moves (that once, while still
// small) into a memory mapping of its own, which then grows by remapping its pages: the bytes
// are never copied again, and room reserved but not written costs address space only. A block
// can also adopt a std::vector (bytes read from a file) without copying it.
//
// Ownership: the block owns its bytes; moving it moves them; copying copies them. Pointers into
// a block stay valid until it grows or is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qel
{

class TByteBlock
{
public:
    // From this size on, the bytes live in a memory mapping of their own.
    static constexpr size_t kMappedBytes = size_t(1) << 20;

    TByteBlock() = default;
    TByteBlock(std::vector<uint8_t> bytes); // adopts them, no copy
    TByteBlock(const TByteBlock &other);
    TByteBlock(TByteBlock &&other) noexcept;
    TByteBlock &operator=(const TByteBlock &other);
    TByteBlock &operator=(TByteBlock &&other) noexcept;
    ~TByteBlock();

    const uint8_t *data() const { return FData; }
    uint8_t *data() { return FData; }
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    size_t capacity() const { return FCapacity; }
    const uint8_t *begin() const { return FData; }
    const uint8_t *end() const { return FData + FSize; }
    uint8_t *begin() { return FData; }
    uint8_t *end() { return FData + FSize; }
    uint8_t &operator[](size_t i) { return FData[i]; }
    const uint8_t &operator[](size_t i) const { return FData[i]; }
    // A copy as a vector, for callers that keep bytes that way.
    operator std::vector<uint8_t>() const { return std::vector<uint8_t>(begin(), end()); }
    bool operator==(const TByteBlock &other) const;

    void push_back(uint8_t v)
    {
        if (FSize == FCapacity)
            Grow(FSize + 1);
        FData[FSize++] = v;
    }
    void Append(const uint8_t *bytes, size_t n);
    void AppendFill(size_t n, uint8_t v);
    // Room for at least total bytes.
    void Reserve(size_t total);

private:
    enum TKind : uint8_t { bkNone, bkVector, bkHeap, bkMapped };
    void Grow(size_t total);
    // Makes room for n more bytes at the end and returns where they go (raises std::bad_alloc).
    uint8_t *Extend(size_t n);
    void Release() noexcept;
    void Steal(TByteBlock &other) noexcept;

    uint8_t *FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
    TKind FKind = bkNone;
    std::vector<uint8_t> FVector; // the adopted bytes (bkVector)
};

} // namespace qel
