/*
 * Gives each page-image writer its display name and "*.ext" filter from the string table and runs
 * its option dialog through one helper. Each writer also turns the finished page metafile handed
 * over by TZqQelExportGraphic into one file format. The GIF, JPEG and BMP writers first ask
 * RenderPage for a bitmap in their PixelFormat and then encode it. The EMF and WMF writers save
 * the metafile itself, choosing its enhanced flag.
 */
#include "export/ExportImages.h"

#include "export/ExportBitmaps.h"
#include "export/ExportHost.h"
#include "export/ExportMessages.h"
#include "platform/graphics/GifEncoder.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>

namespace qel
{

namespace
{

// Pending messages are processed once after the dialog returns and before its modal result reaches
// the caller.
int ShowDialog(TZqQelExportFilter &filter)
{
    const int result = RunSetupDialog(filter);
    ProcessExportMessages();
    return result;
}

} // namespace

//----- GIF

TZqQelExportGIF::TZqQelExportGIF(TComponent *owner) : TZqQelExportGraphic(owner)
{
    DisplayName = LoadStr(sZqGifDisplayName);
    FileExtension = "*." + LoadStr(sZqGifExtension);
}

int TZqQelExportGIF::ExecuteSetupDialog()
{
    return ShowDialog(*this);
}

void TZqQelExportGIF::EncodePage(TMetafile &page, TStream &output)
{
    TBitmap &bitmap = RenderPage(page, PixelFormat);
    // Monochrome is applied after rendering, and the bitmap's own Monochrome state then chooses
    // the GIF palette: gpMonochrome when set, otherwise gpOptimized.
    if (Monochrome)
        bitmap.SetMonochrome(true);
    ReduceToPixelFormat(bitmap);
    const std::vector<uint8_t> gif =
        EncodeGif(bitmap.Rows(), bitmap.Monochrome() ? gpMonochrome : gpOptimized);
    output.WriteBuffer(gif.data(), int64_t(gif.size()));
}

//----- JPEG

TZqQelExportJPEG::TZqQelExportJPEG(TComponent *owner) : TZqQelExportGraphic(owner)
{
    DisplayName = LoadStr(sZqJpegDisplayName);
    // Two patterns joined by ';' let both extensions match, for example "*.jpg;*.jpeg".
    FileExtension = "*." + LoadStr(sZqJpegExtension) + ";*." + LoadStr(sZqJpegExtension2);
}

int TZqQelExportJPEG::ExecuteSetupDialog()
{
    return ShowDialog(*this);
}

void TZqQelExportJPEG::EncodePage(TMetafile &page, TStream &output)
{
    TBitmap &bitmap = RenderPage(page, PixelFormat);
    ReduceToPixelFormat(bitmap);
    TJPEGImage jpeg;
    jpeg.SetGrayscale(Grayscale);
    jpeg.SetProgressiveEncoding(ProgressiveEncoding);
    // The quality is clamped into 1..100, so a stored 0 encodes as 1 and 150 as 100.
    jpeg.SetCompressionQuality(std::clamp(Quality, 1, 100));
    jpeg.Assign(bitmap);
    jpeg.SaveToStream(output);
}

//----- BMP

TZqQelExportBMP::TZqQelExportBMP(TComponent *owner) : TZqQelExportGraphic(owner)
{
    DisplayName = LoadStr(sZqBmpDisplayName);
    FileExtension = "*." + LoadStr(sZqBmpExtension);
}

int TZqQelExportBMP::ExecuteSetupDialog()
{
    return ShowDialog(*this);
}

void TZqQelExportBMP::EncodePage(TMetafile &page, TStream &output)
{
    // Unlike GIF and JPEG, the bitmap is saved without ReduceToPixelFormat, so PixelFormat reaches
    // the file only through RenderPage.
    TBitmap &bitmap = RenderPage(page, PixelFormat);
    if (Monochrome)
        bitmap.SetMonochrome(true);
    bitmap.SaveToStream(output);
}

//----- metafiles

TZqQelExportEMF::TZqQelExportEMF(TComponent *owner) : TZqQelExportGraphic(owner)
{
    DisplayName = LoadStr(sZqEmfDisplayName);
    FileExtension = "*." + LoadStr(sZqEmfExtension);
}

int TZqQelExportEMF::ExecuteSetupDialog()
{
    return ShowDialog(*this);
}

void TZqQelExportEMF::EncodePage(TMetafile &page, TStream &output)
{
    // The flag is set on every page before saving, so this writer writes the enhanced form and the
    // WMF writer below writes the same kind of page in the non-enhanced form.
    page.SetEnhanced(true);
    page.SaveToStream(output);
}

TZqQelExportWMF::TZqQelExportWMF(TComponent *owner) : TZqQelExportGraphic(owner)
{
    DisplayName = LoadStr(sZqWmfDisplayName);
    FileExtension = "*." + LoadStr(sZqWmfExtension);
}

int TZqQelExportWMF::ExecuteSetupDialog()
{
    return ShowDialog(*this);
}

void TZqQelExportWMF::EncodePage(TMetafile &page, TStream &output)
{
    page.SetEnhanced(false);
    page.SaveToStream(output);
}

} // namespace qel
