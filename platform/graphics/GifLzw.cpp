/*
 * Turns colour indices into GIF's variable-width LZW codes, packed low bits first into
 * length-prefixed sub-blocks. The constructor resets the table and writes the clear code. Each Add
 * continues the string left in FCurrent, so rows given in separate calls form one code stream.
 * Finish writes the last string, the end code and the leftover bits.
 */
#include "platform/graphics/GifLzw.h"

namespace qel
{

TGifLzw::TGifLzw(int codeSize)
    : FCodeSize(codeSize), FClearCode(1 << codeSize), FEndCode((1 << codeSize) + 1)
{
    Clear();
    Put(FClearCode);
}

// Only the root codes are reset. Higher codes get fresh links when they are handed out, so stale
// entries are never reached.
void TGifLzw::Clear()
{
    for (int i = 0; i < FClearCode; ++i) {
        FFirstChild[size_t(i)] = kNone;
        FRunIndex[size_t(i)] = uint16_t(i);
        FRunLength[size_t(i)] = 1;
        FRuns[size_t(i)].assign(1, uint16_t(i));
    }
    FNextCode = FEndCode + 1;
    FBits = FCodeSize + 1;
    FWidthLimit = 1 << FBits;
}

void TGifLzw::PutByte(uint8_t byte)
{
    // A length byte of 255 marks a full sub-block, so the 256th data byte opens a second block.
    if (FBlocks.empty() || FBlocks[FBlockStart] == 255) {
        FBlockStart = FBlocks.size();
        FBlocks.push_back(0);
    }
    FBlocks.push_back(byte);
    ++FBlocks[FBlockStart];
}

void TGifLzw::Put(int code)
{
    FShift |= uint64_t(code) << FShiftBits;
    FShiftBits += FBits;
    while (FShiftBits >= 8) {
        PutByte(uint8_t(FShift));
        FShift >>= 8;
        FShiftBits -= 8;
    }
    // The width grows once the codes in use no longer fit; it checks after the code is
    // written, before the string it ended is added, as decoders expect.
    if (FNextCode >= FWidthLimit)
        FWidthLimit = 1 << ++FBits;
}

void TGifLzw::Add(const uint8_t *indices, size_t count)
{
    size_t i = 0;
    // Before the first index the string is empty, and that index becomes the string as its own
    // root code.
    if (FCurrent < 0 && count > 0)
        FCurrent = indices[i++];
    int current = FCurrent;
    while (i < count) {
        const uint8_t index = indices[i];
        if (FRunIndex[size_t(current)] == index) {
            // A run continues the current string: take the longest string of the run that the
            // table holds in one step.
            size_t end = i + 1;
            while (end < count && indices[end] == index)
                ++end;
            const std::vector<uint16_t> &runs = FRuns[index];
            const size_t length = FRunLength[size_t(current)] + (end - i);
            if (length <= runs.size()) {
                current = runs[length - 1];
                i = end;
                continue;
            }
            // Example: the table holds runs up to 3 long, the current string is 1 long and 4 equal
            // indices follow. Since 5 exceeds 3, 2 are taken to reach the 3-long run, and the next
            // index ends it below, adding a 4-long run.
            i += runs.size() - FRunLength[size_t(current)];
            current = runs.back(); // indices[i] is still index: the string ends below
        }
        ++i;
        uint16_t child = FFirstChild[size_t(current)];
        while (child != kNone && FLastIndex[child] != index)
            child = FNextSibling[child];
        if (child != kNone) {
            current = child;
            continue;
        }
        Put(current);
        // At 4095 the table is full, so a clear code, still at the old width, is written instead
        // of adding a string.
        if (FNextCode >= kMaxCode) {
            Put(FClearCode);
            Clear();
        } else {
            const auto code = uint16_t(FNextCode++);
            FLastIndex[code] = index;
            FFirstChild[code] = kNone;
            FNextSibling[code] = FFirstChild[size_t(current)];
            FFirstChild[size_t(current)] = code;
            if (FRunIndex[size_t(current)] == index) {
                FRunIndex[code] = index;
                FRunLength[code] = uint16_t(FRunLength[size_t(current)] + 1);
                FRuns[index].push_back(code);
            } else {
                FRunIndex[code] = kNone;
                FRunLength[code] = 0;
            }
        }
        current = index;
    }
    FCurrent = current;
}

const std::vector<uint8_t> &TGifLzw::Finish()
{
    if (FCurrent >= 0)
        Put(FCurrent);
    Put(FEndCode);
    while (FShiftBits > 0) {
        PutByte(uint8_t(FShift));
        FShift >>= 8;
        FShiftBits -= 8;
    }
    FShiftBits = 0;
    return FBlocks;
}

} // namespace qel
