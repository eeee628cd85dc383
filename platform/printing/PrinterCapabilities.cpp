// What one printer can do.
#include "platform/printing/PrinterCapabilities.h"

#include "platform/printing/PaperBins.h"
#include "platform/printing/PaperSizes.h"

#include <algorithm>
#include <cstdlib>

namespace qel
{

// A linear search that returns the first paper with the code, or null. The pointer points into
// Papers, so it stays valid only while the vector is not changed.
const TPrinterPaper *TPrinterCapabilities::PaperByCode(int code) const
{
    auto it = std::find_if(Papers.begin(), Papers.end(),
                           [code](const TPrinterPaper &p) { return p.Code == code; });
    return it == Papers.end() ? nullptr : &*it;
}

const TPrinterPaper *TPrinterCapabilities::PaperByMediaName(const AnsiString &media) const
{
    // Matching either the full keyword or its base lets a keyword with a suffix after the size
    // find the paper listed under its plain name.
    const std::string base = PwgMediaBase(media);
    auto it = std::find_if(Papers.begin(), Papers.end(), [&](const TPrinterPaper &p) {
        return p.MediaName == media || p.MediaName == base;
    });
    return it == Papers.end() ? nullptr : &*it;
}

const TPrinterPaper *TPrinterCapabilities::PaperBySize(int32_t width, int32_t length) const
{
    // Paper sizes are in hundredths of a millimetre, so 100 allows one millimetre either way. For
    // example, 21000 by 29700 finds a paper listed as 21050 by 29700, and so does 29700 by 21000,
    // because the swapped order is tried too.
    constexpr int32_t tolerance = 100; // one millimetre
    auto near = [](int32_t a, int32_t b) { return std::abs(a - b) <= tolerance; };
    auto it = std::find_if(Papers.begin(), Papers.end(), [&](const TPrinterPaper &p) {
        // Papers with the custom code are skipped: that code only means "a size given elsewhere",
        // so it names no fixed size to match.
        return p.Code != DMPAPER_USER &&
               ((near(p.Width, width) && near(p.Length, length)) ||
                (near(p.Width, length) && near(p.Length, width)));
    });
    return it == Papers.end() ? nullptr : &*it;
}

const TPrinterBin *TPrinterCapabilities::BinByCode(int code) const
{
    auto it = std::find_if(Bins.begin(), Bins.end(),
                           [code](const TPrinterBin &b) { return b.Code == code; });
    return it == Bins.end() ? nullptr : &*it;
}

const TPrinterBin *TPrinterCapabilities::BinByKeyword(const AnsiString &keyword) const
{
    auto it = std::find_if(Bins.begin(), Bins.end(),
                           [&keyword](const TPrinterBin &b) { return b.Keyword == keyword; });
    return it == Bins.end() ? nullptr : &*it;
}

bool TPrinterCapabilities::HasResolution(int32_t x, int32_t y) const
{
    return std::any_of(Resolutions.begin(), Resolutions.end(),
                       [x, y](const TPrinterResolution &r) { return r.X == x && r.Y == y; });
}

namespace
{

template <typename T> int16_t NextUserCode(const std::vector<T> &items, int16_t first)
{
    // The result is one above the highest code already in use, but never below first. With first
    // 257 and codes 9, 257 and 258 listed, it returns 259; with only code 9 listed, it returns
    // 257.
    int16_t next = first;
    for (const T &item : items)
        if (item.Code >= next)
            next = static_cast<int16_t>(item.Code + 1);
    return next;
}

} // namespace

TPrinterPaper &AddPrinterPaper(TPrinterCapabilities &caps, const AnsiString &media, int32_t width,
                               int32_t length)
{
    TPrinterPaper paper;
    TPwgMedia pwg;
    // A self-describing keyword carries its own size, and that size replaces the width and length
    // passed in.
    const bool selfDescribing = ParsePwgMedia(media, pwg);
    if (selfDescribing) {
        // The name's size is the nominal one; IPP sizes may come rounded from points.
        paper.MediaName = pwg.Base;
        width = pwg.Width;
        length = pwg.Length;
    } else {
        paper.MediaName = media;
    }
    const TPaperSizeInfo *known = PaperSizeByPwgName(paper.MediaName);
    if (!known)
        known = PaperSizeBySize((width + 5) / 10, (length + 5) / 10);
    // When a paper with the table's code is already listed, the new paper gets a code of its own
    // instead, so codes stay unique within Papers.
    if (known && !caps.PaperByCode(known->Code)) {
        paper.Code = known->Code;
        paper.Name = known->Name;
        // The table's sizes are exact.
        paper.Width = known->Width * 10;
        paper.Length = known->Length * 10;
    } else {
        // Counting starts one above DMPAPER_USER because that code itself means a custom size.
        paper.Code = NextUserCode(caps.Papers, DMPAPER_USER + 1);
        paper.Name = selfDescribing ? PwgMediaDisplayName(pwg) : media;
        paper.Width = width;
        paper.Length = length;
    }
    caps.Papers.push_back(paper);
    // The returned reference points into the vector, so the next push_back can invalidate it.
    return caps.Papers.back();
}

TPrinterBin &AddPrinterBin(TPrinterCapabilities &caps, const AnsiString &keyword)
{
    TPrinterBin bin;
    bin.Keyword = keyword;
    const TPaperBinInfo *known = PaperBinByKeyword(keyword);
    if (known && !caps.BinByCode(known->Code)) {
        bin.Code = known->Code;
        bin.Name = known->Name;
    } else {
        // Unlike papers, a printer's own bins start at DMBIN_USER itself.
        bin.Code = NextUserCode(caps.Bins, DMBIN_USER);
        bin.Name = MediaSourceDisplayName(keyword);
    }
    caps.Bins.push_back(bin);
    return caps.Bins.back();
}

} // namespace qel
