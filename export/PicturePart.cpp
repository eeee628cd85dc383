#include "export/PicturePart.h"

#include "platform/gdi/DibPart.h"
#include "platform/graphics/ShownPicture.h"
#include "platform/rtl/Exceptions.h"
#include "report/format/QelBitmap.h"

#include <algorithm>
#include <numeric>

namespace qel
{

//----- the grid

const TBitmap *OpaqueBitmap(const TGraphic &graphic)
{
    const auto *bitmap = dynamic_cast<const TBitmap *>(&graphic);
    return bitmap && !bitmap->Empty() && !bitmap->Transparent() ? bitmap : nullptr;
}

void TZqPictureGrid::TAxis::Stretch(int to, bool plainBottomUp)
{
    to = std::max(to, 1);
    if (to == Length())
        return; // a picture drawn over a bitmap of its own size is copied as it is
    FStages.push_back(TStage{Length(), to, plainBottomUp});
}

std::vector<int> TZqPictureGrid::TAxis::Sources(int begin, int end, bool vertical) const
{
    std::vector<int> at(size_t(std::max(end - begin, 0)));
    std::iota(at.begin(), at.end(), begin);
    // From the grid back to the source, stage by stage.
    for (auto stage = FStages.rbegin(); stage != FStages.rend(); ++stage) {
        const std::vector<int> samples =
            StretchedSamples(stage->From, stage->To, vertical, stage->PlainBottomUp);
        for (int &k : at)
            k = samples[size_t(k)];
    }
    return at;
}

TZqPictureGrid TZqPictureGrid::OfReportBitmap(TStream &stream)
{
    auto source = std::make_shared<TQelBitmap>();
    source->LoadFromStream(stream);
    if (source->Empty())
        throw EInvalidGraphic("The bitmap of the report can't be read");
    auto screen = CreateScreenDC();
    const int width = source->DeviceWidth(*screen), height = source->DeviceHeight(*screen);
    // A picture of no natural size is one white pixel, as it draws nothing into it.
    const bool blank = width <= 0 || height <= 0;
    TZqPictureGrid grid(source->Width(), source->Height(),
                        [source, blank](std::span<const int> columns, std::span<const int> rows) {
                            if (blank)
                                return TPixelBuffer(int(columns.size()), int(rows.size()),
                                                    0xFFFFFFFFu);
                            const std::span<const uint8_t> bits = source->Bits();
                            const TDibPart part = PickDibPixels(source->Info(), bits.data(),
                                                                bits.size(), columns, rows);
                            return DecodeDib(part.Info, part.Bits.data(), part.Bits.size());
                        });
    // At another size than its own the picture is drawn into a bitmap of its natural size; plain
    // 32-bit rows are drawn where they lie.
    const TBitmapInfo &info = source->Info();
    const bool plainBottomUp = info.bmiHeader.biBitCount == 32 &&
                               info.bmiHeader.biCompression == BI_RGB && !info.TopDown();
    grid.FColumns.Stretch(width, plainBottomUp);
    grid.FRows.Stretch(height, plainBottomUp);
    return grid;
}

TZqPictureGrid TZqPictureGrid::OfBitmap(const TBitmap &bitmap)
{
    return TZqPictureGrid(bitmap.Width(), bitmap.Height(),
                          [&bitmap](std::span<const int> columns, std::span<const int> rows) {
                              return bitmap.PickPixels(columns, rows);
                          });
}

void TZqPictureGrid::StretchTo(int width, int height)
{
    FColumns.Stretch(width);
    FRows.Stretch(height);
}

std::unique_ptr<TBitmap> TZqPictureGrid::Pixels(const TRect &part) const
{
    const std::vector<int> columns = FColumns.Sources(part.Left, part.Right, false);
    const std::vector<int> rows = FRows.Sources(part.Top, part.Bottom, true);
    auto bitmap = std::make_unique<TBitmap>();
    try {
        bitmap->SetPixels(FPick(columns, rows));
    } catch (const EReadError &) {
        bitmap->SetSize(part.Width(), part.Height()); // damaged data draws nothing
    }
    return bitmap;
}

//----- the part the page shows

namespace
{

struct TSpan {
    int Begin = 0, End = 0;
    double Start = 0, Size = 0;
};

// One axis: a grid of `length` pixels over [start, start + size) of the page (size < 0: over
// [start + size, start), last pixel first), the page [pageBegin, pageEnd).
std::optional<TSpan> ShownSpan(int length, int64_t start, int64_t size, int64_t pageBegin,
                               int64_t pageEnd, const TZqCutRule &rule)
{
    if (length <= 0 || size == 0 || pageEnd <= pageBegin)
        return std::nullopt;
    const bool mirrored = size < 0;
    const int64_t extent = mirrored ? -size : size;
    const int64_t low = mirrored ? start + size : start;
    // Counted from the box's low side, grid pixel k covers [low + k e / n, low + (k + 1) e / n):
    // it overlaps the page when (k + 1) e > (pageBegin - low) n and k e < (pageEnd - low) n.
    // Held to the box first, the products fit 64 bits (a box is at most 2^32 pixels).
    const uint64_t before = uint64_t(std::clamp<int64_t>(pageBegin - low, 0, extent));
    const uint64_t through = uint64_t(std::clamp<int64_t>(pageEnd - low, 0, extent));
    int64_t first = int64_t(before * uint64_t(length) / uint64_t(extent));
    int64_t end = int64_t((through * uint64_t(length) + uint64_t(extent) - 1) / uint64_t(extent));
    if (end <= first)
        return std::nullopt;
    // Counted from the grid's first pixel, which a mirrored grid places on the box's high side.
    int64_t begin = mirrored ? length - end : first;
    end = mirrored ? length - first : end;
    begin = std::max<int64_t>(begin - rule.Margin, 0);
    end = std::min<int64_t>(end + rule.Margin, length);
    int64_t step = std::max(rule.Block, 1);
    if (rule.WholePixels) {
        // Grid pixels k with k e / n whole: the multiples of n / gcd(n, e).
        const int64_t whole = length / std::gcd(int64_t(length), extent);
        step = std::lcm(step, whole);
    }
    begin = begin / step * step;
    end = std::min<int64_t>((end + step - 1) / step * step, length);
    TSpan span;
    const double cell = double(extent) / length;
    span.Begin = int(begin);
    span.End = int(end);
    span.Start = mirrored ? double(low + extent) - double(begin) * cell
                          : double(low) + double(begin) * cell;
    span.Size = (mirrored ? -1 : 1) * double(end - begin) * cell;
    return span;
}

} // namespace

std::optional<TZqGridPart> ShownGridPart(int width, int height, int64_t left, int64_t top,
                                         int64_t boxWidth, int64_t boxHeight, const TRect &page,
                                         const TZqCutRule &rule)
{
    const std::optional<TSpan> x = ShownSpan(width, left, boxWidth, page.Left, page.Right, rule);
    const std::optional<TSpan> y = ShownSpan(height, top, boxHeight, page.Top, page.Bottom, rule);
    if (!x || !y)
        return std::nullopt;
    TZqGridPart part;
    part.Part = TRect{x->Begin, y->Begin, x->End, y->End};
    part.Left = x->Start;
    part.Top = y->Start;
    part.Width = x->Size;
    part.Height = y->Size;
    part.Whole = x->Begin == 0 && x->End == width && y->Begin == 0 && y->End == height;
    return part;
}

} // namespace qel
