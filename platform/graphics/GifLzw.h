// TGifLzw: the LZW coding of a GIF image's colour indices, as the image's data sub-blocks.
//
// The coder keeps its string table as a tree (first child, next sibling), so each pixel costs a
// short walk among the children of the current string and a clear costs little. Pages are mostly
// runs of one colour: the strings of one index repeated are listed by length, so a run is
// matched in one step instead of a pixel at a time. The table is
// cleared when it is full, and code widths grow, as giflib's own encoder does, so the bytes are
// those giflib would write. The caller frames the file (giflib writes the code size byte and the
// terminating empty block).
//
// Order: construct with the minimum code size, Add the indices of every row top to bottom, then
// Finish once; the blocks stay owned by the coder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel
{

class TGifLzw
{
public:
    // codeSize: the image's minimum code size, 2 to 8; every index is below 1 << codeSize.
    explicit TGifLzw(int codeSize);

    void Add(const uint8_t *indices, size_t count);
    // Ends the code stream: sub-blocks of a length byte and 1 to 255 data bytes each.
    const std::vector<uint8_t> &Finish();

private:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr int kMaxCode = 4095; // the largest code of 12 bits

    int FCodeSize;
    int FClearCode, FEndCode;
    int FNextCode = 0; // the code the next new string gets
    int FBits = 0;     // width of the codes written now
    int FWidthLimit = 0;
    int FCurrent = -1; // the code of the string read so far; -1 before the first index
    uint64_t FShift = 0;
    int FShiftBits = 0;
    std::vector<uint8_t> FBlocks;
    size_t FBlockStart = 0; // where the length byte of the block being filled is

    // The string table: the codes of a string's one-index extensions, chained.
    std::array<uint16_t, kMaxCode + 1> FFirstChild;
    std::array<uint16_t, kMaxCode + 1> FNextSibling;
    std::array<uint8_t, kMaxCode + 1> FLastIndex;
    // For a string of one index repeated: that index and the count; else kNone and 0.
    std::array<uint16_t, kMaxCode + 1> FRunIndex;
    std::array<uint16_t, kMaxCode + 1> FRunLength;
    // Per index, the codes of its runs by length: [0] is the index itself, [k] k + 1 of it.
    std::array<std::vector<uint16_t>, 256> FRuns;

    void Clear();
    void Put(int code);
    void PutByte(uint8_t byte);
};

} // namespace qel
