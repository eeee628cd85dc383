#include "platform/gdi/DibPart.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace qel
{

namespace
{

constexpr int kMaxRun = 255; // pixels of one RLE code

// Bytes of a plain row of `width` pixels of `bits` each, 32-bit aligned.
size_t PlainRowBytes(int64_t width, int bits)
{
    return size_t((width * bits + 31) / 32 * 4);
}

unsigned GetLowDepth(const uint8_t *row, int64_t x, int bits)
{
    if (bits == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    if (bits == 4)
        return (x & 1) ? row[x >> 1] & 0x0Fu : unsigned(row[x >> 1] >> 4);
    return row[x];
}

void PutLowDepth(uint8_t *row, int64_t x, int bits, unsigned v)
{
    if (bits == 1)
        row[x >> 3] = uint8_t(row[x >> 3] | (v & 1u) << (7 - (x & 7)));
    else if (bits == 4)
        row[x >> 1] = uint8_t(row[x >> 1] | ((x & 1) ? v & 0x0Fu : (v & 0x0Fu) << 4));
    else
        row[x] = uint8_t(v);
}

// Plain rows of picked pixels, bottom row first, as the source's depth lays them out.
std::vector<uint8_t> PickPlainRows(const TBitmapInfo &info, const uint8_t *bits,
                                   std::span<const int> columns, std::span<const int> rows)
{
    const int bpp = info.bmiHeader.biBitCount;
    const int64_t width = info.Width(), height = info.Height();
    const size_t inStride = size_t(info.RowBytes());
    const size_t outStride = PlainRowBytes(int64_t(columns.size()), bpp);
    std::vector<uint8_t> out(outStride * rows.size(), 0);
    for (size_t j = 0; j < rows.size(); ++j) {
        const int64_t y = std::clamp<int64_t>(rows[j], 0, height - 1);
        const uint8_t *src = bits + size_t(info.TopDown() ? y : height - 1 - y) * inStride;
        uint8_t *dst = out.data() + (rows.size() - 1 - j) * outStride;
        for (size_t i = 0; i < columns.size(); ++i) {
            const int64_t x = std::clamp<int64_t>(columns[i], 0, width - 1);
            if (bpp >= 8)
                std::memcpy(dst + i * size_t(bpp / 8), src + size_t(x) * size_t(bpp / 8),
                            size_t(bpp / 8));
            else
                PutLowDepth(dst, int64_t(i), bpp, GetLowDepth(src, x, bpp));
        }
    }
    return out;
}

// The colour-table indices of the picked pixels of RLE data. The codes are read once and only
// the pixels picked are kept; a row no run reaches is colour 0 alone and holds no memory.
class TPickedRle
{
public:
    TPickedRle(const TBitmapInfo &info, const uint8_t *bits, size_t n, std::span<const int> columns,
               std::span<const int> rows)
        : FColumns(columns.size()), FRows(rows.size()), FRowBuffer(columns.size())
    {
        const int64_t width = info.Width(), height = info.Height();
        // Slots of the distinct columns and rows picked, and the next picked column from each.
        std::vector<int> columnSlot(size_t(width), -1), rowSlot(size_t(height), -1);
        int columnCount = 0, rowCount = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            int &slot = columnSlot[size_t(std::clamp<int64_t>(columns[i], 0, width - 1))];
            if (slot < 0)
                slot = columnCount++;
            FColumns[i] = slot;
            FInOrder = FInOrder && slot == int(i);
        }
        for (size_t j = 0; j < rows.size(); ++j) {
            int &slot = rowSlot[size_t(std::clamp<int64_t>(rows[j], 0, height - 1))];
            if (slot < 0)
                slot = rowCount++;
            FRows[j] = slot;
        }
        std::vector<int> nextPicked(size_t(width) + 1, int(width));
        for (int64_t x = width - 1; x >= 0; --x)
            nextPicked[size_t(x)] = columnSlot[size_t(x)] >= 0 ? int(x) : nextPicked[size_t(x) + 1];

        FRowAt.assign(size_t(rowCount), kNoRow);
        const size_t stride = size_t(columnCount);
        FKept.reserve(stride * size_t(rowCount)); // touched only as rows are reached
        ReadRleRuns(
            info, bits, n, [&](int64_t y) { return rowSlot[size_t(y)] >= 0; },
            [&](const TRleRun &run) {
                int64_t x = run.X < width ? nextPicked[size_t(run.X)] : width;
                const int64_t end = std::min<int64_t>(run.X + run.Count, width);
                if (x >= end)
                    return;
                size_t &at = FRowAt[size_t(rowSlot[size_t(run.Y)])];
                if (at == kNoRow) {
                    at = FKept.size();
                    FKept.resize(FKept.size() + stride, 0);
                }
                for (; x < end; x = nextPicked[size_t(x) + 1])
                    FKept[at + size_t(columnSlot[size_t(x)])] = uint8_t(run.Index(int(x - run.X)));
            });
    }

    // Row j's indices, or none when it is colour 0 alone; valid until the next call.
    std::span<const uint8_t> Row(size_t j)
    {
        const size_t at = FRowAt[size_t(FRows[j])];
        if (at == kNoRow)
            return {};
        if (FInOrder)
            return std::span<const uint8_t>(FKept).subspan(at, FColumns.size());
        for (size_t i = 0; i < FColumns.size(); ++i)
            FRowBuffer[i] = FKept[at + size_t(FColumns[i])];
        return FRowBuffer;
    }

private:
    static constexpr size_t kNoRow = SIZE_MAX;
    std::vector<int> FColumns, FRows; // slots of the picked columns and rows
    bool FInOrder = true;             // column slot i is picked column i
    std::vector<size_t> FRowAt;       // where a row slot's indices lie in FKept
    std::vector<uint8_t> FKept;
    std::vector<uint8_t> FRowBuffer;
};

using TRowSource = std::function<std::span<const uint8_t>(size_t)>;

// Plain rows of colour-table indices (row j of `height` from rowOf, top row first, none: colour
// 0 alone), bottom row first.
std::vector<uint8_t> PlainIndexRows(size_t height, int width, int bits, const TRowSource &rowOf)
{
    const size_t stride = PlainRowBytes(width, bits);
    std::vector<uint8_t> out(stride * height, 0);
    for (size_t j = 0; j < height; ++j) {
        const std::span<const uint8_t> row = rowOf(j);
        uint8_t *dst = out.data() + (height - 1 - j) * stride;
        for (size_t i = 0; i < row.size(); ++i)
            PutLowDepth(dst, int64_t(i), bits, row[i]);
    }
    return out;
}

// Pixels from `at` that one encoded run covers: one index repeated (RLE4: two in turn), at most
// `most`.
int RunLength(std::span<const uint8_t> row, size_t at, bool four, int most)
{
    const uint8_t even = row[at], odd = four && at + 1 < row.size() ? row[at + 1] : even;
    int k = 1;
    while (k < most && at + size_t(k) < row.size() && row[at + size_t(k)] == ((k & 1) ? odd : even))
        ++k;
    return k;
}

// Codes of one row's pixels: encoded runs of three pixels or more, absolute runs between them.
void EncodeRow(std::span<const uint8_t> row, bool four, std::vector<uint8_t> &out)
{
    auto encoded = [&](size_t at, int count) {
        const uint8_t value =
            four ? uint8_t(row[at] << 4 | (count > 1 ? row[at + 1] : row[at])) : row[at];
        out.insert(out.end(), {uint8_t(count), value});
    };
    size_t i = 0;
    while (i < row.size()) {
        const int run = RunLength(row, i, four, kMaxRun);
        if (run >= 3 || i + size_t(run) == row.size()) {
            encoded(i, run);
            i += size_t(run);
            continue;
        }
        size_t end = i + 1;
        while (end < row.size() && end - i < size_t(kMaxRun) && RunLength(row, end, four, 3) < 3)
            ++end;
        const size_t count = end - i;
        if (count < 3) { // too short for an absolute run
            for (; i < end; i += size_t(RunLength(row, i, four, int(end - i))))
                encoded(i, RunLength(row, i, four, int(end - i)));
            continue;
        }
        out.insert(out.end(), {0, uint8_t(count)});
        const size_t start = out.size();
        if (four)
            for (size_t k = 0; k < count; k += 2)
                out.push_back(uint8_t(row[i + k] << 4 | (k + 1 < count ? row[i + k + 1] : 0)));
        else
            out.insert(out.end(), row.begin() + std::ptrdiff_t(i),
                       row.begin() + std::ptrdiff_t(end));
        if ((out.size() - start) % 2)
            out.push_back(0);
        i = end;
    }
}

// RLE data of `height` rows of colour-table indices (row j from rowOf, top row first; none or
// a shorter row: colour 0 to its end).
std::vector<uint8_t> EncodeRleRows(size_t height, bool four, const TRowSource &rowOf)
{
    std::vector<uint8_t> out;
    size_t blank = 0;                   // rows of index 0 only, not yet passed
    bool open = false;                  // a row was written and is not yet ended
    for (size_t j = height; j-- > 0;) { // the bottom row first
        std::span<const uint8_t> row = rowOf(j);
        size_t end = row.size();
        while (end > 0 && row[end - 1] == 0)
            --end;
        if (end == 0) {
            ++blank;
            continue;
        }
        if (open)
            out.insert(out.end(), {0, 0}); // end of line
        // Past the blank rows: ends of line, or deltas of up to 255 rows when fewer bytes.
        if (blank * 2 <= (blank + kMaxRun - 1) / kMaxRun * 4) {
            for (; blank > 0; --blank)
                out.insert(out.end(), {0, 0});
        }
        for (; blank > 0; blank -= std::min<size_t>(blank, kMaxRun))
            out.insert(out.end(), {0, 2, 0, uint8_t(std::min<size_t>(blank, kMaxRun))});
        EncodeRow(row.first(end), four, out);
        open = true;
    }
    out.insert(out.end(), {0, 1}); // end of bitmap
    return out;
}

} // namespace

std::vector<uint8_t> EncodeRle(std::span<const uint8_t> indices, int width, bool four)
{
    const size_t height = width > 0 ? indices.size() / size_t(width) : 0;
    return EncodeRleRows(
        height, four, [&](size_t j) { return indices.subspan(j * size_t(width), size_t(width)); });
}

TDibPart PickDibPixels(const TBitmapInfo &info, const uint8_t *bits, size_t n,
                       std::span<const int> columns, std::span<const int> rows)
{
    TDibPart part;
    part.Info = info;
    TBitmapInfoHeader &h = part.Info.bmiHeader;
    h.biSize = BITMAPINFOHEADER_BYTES;
    h.biWidth = int32_t(columns.size());
    h.biHeight = int32_t(rows.size());
    if (!info.Rle()) {
        DecodeDibPart(info, bits, n, TRect{}); // checks the header and that every row is there
        part.Bits = PickPlainRows(info, bits, columns, rows);
    } else {
        const bool four = info.bmiHeader.biCompression == BI_RLE4;
        TPickedRle picked(info, bits, n, columns, rows);
        const TRowSource rowOf = [&](size_t j) { return picked.Row(j); };
        part.Bits = EncodeRleRows(rows.size(), four, rowOf);
        if (part.Bits.size() >=
            PlainRowBytes(int64_t(columns.size()), four ? 4 : 8) * rows.size()) {
            h.biCompression = BI_RGB;
            part.Bits = PlainIndexRows(rows.size(), int(columns.size()), four ? 4 : 8, rowOf);
        }
    }
    h.biSizeImage = uint32_t(part.Bits.size());
    return part;
}

} // namespace qel
