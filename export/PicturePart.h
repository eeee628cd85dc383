// What the document writers (PDF, RTF, HTML) write of a bitmap picture: the part the page shows.
//
// A writer writes a bitmap as a grid of pixels placed over a box of the page: the picture's own
// pixels, a report bitmap's pixels at its natural size, or those stretched to the size the writer
// writes pictures at. TZqPictureGrid knows which source pixel each grid pixel is (the devices that
// make such grids pick pixels, and are asked which), without decoding anything; Pixels decodes
// only the source pixels a part of the grid takes, so a part costs what it holds, whatever the
// picture's size. ShownGridPart tells which grid pixels the page shows and where they lie, so a
// writer that writes them there shows on the page what the whole grid showed.
//
// Ownership: a grid of a report bitmap owns the bitmap's bytes; a grid of a TBitmap reads that
// bitmap, which must outlive it and stay unchanged meanwhile. Order: make the grid, stretch it
// (StretchTo) as the writer stretches the picture, then take Pixels of the parts wanted.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/graphics/Bitmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel
{

// graphic as the writers cut it: an opaque bitmap with pixels; null for any other picture.
const TBitmap *OpaqueBitmap(const TGraphic &graphic);

class TZqPictureGrid
{
public:
    // A report bitmap (.bmp bytes at the stream's position) at its natural size, its pixels as
    // BitmapFromStream gives them; EInvalidGraphic when the stream holds no readable bitmap.
    static TZqPictureGrid OfReportBitmap(TStream &stream);
    // A bitmap's own pixels at its own size.
    static TZqPictureGrid OfBitmap(const TBitmap &bitmap);

    int Width() const { return FColumns.Length(); }
    int Height() const { return FRows.Length(); }
    // The grid stretched to width x height (1 or more each way) as a canvas stretches a picture
    // over a bitmap of that size.
    void StretchTo(int width, int height);
    // Whether the grid holds fewer pixels than its source: taking all of them through Pixels costs
    // less than decoding the source whole.
    bool SmallerThanSource() const
    {
        return int64_t(Width()) * Height() < int64_t(FColumns.Source()) * FRows.Source();
    }
    // The grid pixels inside part (grid pixels, inside the grid) as an opaque bitmap of part's
    // size. A report bitmap whose pixel data can't be decoded gives white, as its drawing does.
    std::unique_ptr<TBitmap> Pixels(const TRect &part) const;

private:
    // Which source pixel along one axis each grid pixel takes: the source's length and the
    // stretches on the way, each of the length before it to its own.
    class TAxis
    {
    public:
        explicit TAxis(int source) : FSource(source) {}
        int Length() const { return FStages.empty() ? FSource : FStages.back().To; }
        int Source() const { return FSource; }
        void Stretch(int to, bool plainBottomUp = false);
        // The source pixels grid pixels begin..end take, end exclusive.
        std::vector<int> Sources(int begin, int end, bool vertical) const;

    private:
        struct TStage {
            int From, To;
            bool PlainBottomUp;
        };
        int FSource;
        std::vector<TStage> FStages;
    };
    using TPicker = std::function<TPixelBuffer(std::span<const int>, std::span<const int>)>;

    TZqPictureGrid(int width, int height, TPicker pick)
        : FColumns(width), FRows(height), FPick(std::move(pick))
    {
    }

    TAxis FColumns, FRows;
    TPicker FPick;
};

// Where the page shows a grid of width x height pixels placed over the box at (left, top) of
// boxWidth x boxHeight page pixels (a negative size mirrors the grid that way): Part, the grid
// pixels whose places overlap page, and the box they take on the page, (Left, Top) being where
// the part's first column and row go (the box's far side when mirrored) and Width, Height the
// part's share of the box's size, with its sign. Nothing when no grid pixel lies on the page.
struct TZqGridPart {
    TRect Part;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool Whole = false; // the part is the whole grid
};

// How a writer cuts: Margin grid pixels more on each side where the grid goes on (for a reader
// that smooths a picture it draws larger or smaller, or a JPEG decoder's colour samples), then out
// to whole blocks of Block grid pixels counted from the grid's corner (a JPEG's coding blocks);
// with WholePixels, out to grid pixels whose edges fall on whole page pixels (for formats that
// place a picture at whole pixels only).
struct TZqCutRule {
    int Margin = 0;
    int Block = 1;
    bool WholePixels = false;
};

// The cut of a picture written as JPEG data: whole coding blocks of 16 pixels (a colour sample
// covers two pixels each way), and the colour samples beside the page's, which a decoder blends
// into the pixels next to them.
inline constexpr TZqCutRule JpegCut{2, 16, false};

std::optional<TZqGridPart> ShownGridPart(int width, int height, int64_t left, int64_t top,
                                         int64_t boxWidth, int64_t boxHeight, const TRect &page,
                                         const TZqCutRule &rule = {});

} // namespace qel
