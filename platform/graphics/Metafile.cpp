/*
 * Holds a metafile picture as either a parsed EMF or a parsed placeable WMF, and records new ones
 * through TMetafileCanvas. Loading checks the leading bytes, parses into a local document, checks
 * its natural size against the picture bound and only then replaces the content, so a failed load
 * leaves the old picture in place. Saving picks the output format by FEnhanced and converts
 * between EMF and WMF when the content is the other kind. A canvas sizes its recording from Width
 * and Height scaled to the reference device, and hands the finished EMF back through SetEmf.
 */
#include "platform/graphics/Metafile.h"

#include "platform/classes/BinaryIO.h"
#include "platform/classes/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicsError.h"
#include "platform/graphics/MetafileConvert.h"
#include "platform/graphics/MetafileFormat.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/rtl/MathUtil.h"

#include <cstdlib>

namespace qel
{

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

// The size comes from whichever document is held, converted at the screen's pixels per inch; the
// stored FWidth applies only while the picture is empty.
int TMetafile::Width() const
{
    if (FEmf)
        return EmfPixelSize(*FEmf, ScreenPixelsPerInch()).cx;
    if (FWmf)
        return WmfPixelSize(*FWmf, ScreenPixelsPerInch()).cx;
    return FWidth;
}

int TMetafile::Height() const
{
    if (FEmf)
        return EmfPixelSize(*FEmf, ScreenPixelsPerInch()).cy;
    if (FWmf)
        return WmfPixelSize(*FWmf, ScreenPixelsPerInch()).cy;
    return FHeight;
}

void TMetafile::SetWidth(int width)
{
    FWidth = std::max(0, width);
}
void TMetafile::SetHeight(int height)
{
    FHeight = std::max(0, height);
}

// Converts screen pixels to hundredths of a millimetre, for example MulDiv(96, 2540, 96) = 2540
// for 96 pixels at 96 ppi.
int TMetafile::MMWidth() const
{
    return MulDiv(Width(), 2540, ScreenPixelsPerInch());
}
int TMetafile::MMHeight() const
{
    return MulDiv(Height(), 2540, ScreenPixelsPerInch());
}

void TMetafile::SetEmf(TEmfDocument doc)
{
    FEmf = std::move(doc);
    FWmf.reset();
    FEnhanced = true;
    Changed();
}

void TMetafile::Clear()
{
    FEmf.reset();
    FWmf.reset();
    Changed();
}

void TMetafile::Draw(TCanvas &canvas, const TRect &rect)
{
    if (!canvas.Handle())
        return;
    if (FEmf)
        PlayEmf(*FEmf, *canvas.Handle(), rect);
    else if (FWmf)
        PlayWmf(*FWmf, *canvas.Handle(), rect);
}

namespace
{

// A metafile is drawn by the writers at the size its frame claims (as a bitmap of that size
// where their format takes no metafile), so the frame is held to the picture bound as a
// bitmap's header is.
void CheckPictureSize(TSize size)
{
    // Both sides are widened to 64 bits before abs, so a frame with a negative extent, or with
    // INT_MIN, is measured by its magnitude without overflow.
    if (!WithinPicturePixelLimit(std::abs(int64_t(size.cx)), std::abs(int64_t(size.cy))))
        RaiseInvalidGraphic(
            "metafile", PictureLimitDetail(std::abs(int64_t(size.cx)), std::abs(int64_t(size.cy))));
}

} // namespace

void TMetafile::LoadFromStream(TStream &stream)
{
    std::vector<uint8_t> bytes = ReadRest(stream);
    // Each branch parses and checks into a local before assigning, so an exception from ParseEmf,
    // ParseWmf or CheckPictureSize leaves FEmf, FWmf and FEnhanced untouched.
    if (LooksLikeEmf(bytes)) {
        TEmfDocument doc = ParseEmf(std::move(bytes));
        CheckPictureSize(EmfPixelSize(doc, ScreenPixelsPerInch()));
        FEmf = std::move(doc);
        FWmf.reset();
        FEnhanced = true;
    } else if (bytes.size() >= 4 && GetU32(bytes.data()) == wmf::kPlaceableKey) {
        TWmfDocument doc = ParseWmf(std::move(bytes));
        CheckPictureSize(WmfPixelSize(doc, ScreenPixelsPerInch()));
        FWmf = std::move(doc);
        FEmf.reset();
        FEnhanced = false;
    } else {
        RaiseInvalidGraphic("metafile", "neither an enhanced nor a placeable Windows metafile");
    }
    Changed();
}

void TMetafile::SaveToStream(TStream &stream) const
{
    auto write = [&](std::span<const uint8_t> bytes) {
        if (!bytes.empty())
            stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    };
    // When enhanced, an EMF is written as its own bytes and a held WMF is converted to EMF first.
    if (FEnhanced) {
        if (FEmf)
            write(FEmf->Bytes);
        else if (FWmf)
            write(WmfToEmf(*FWmf).Bytes);
    } else {
        if (FWmf && FWmf->Placeable)
            write(FWmf->Bytes);
        else if (FEmf)
            WriteEmfAsPlaceableWmf(*FEmf, stream); // streamed: the file is never held whole
    }
}

TMetafileCanvas::TMetafileCanvas(TMetafile &metafile, const TDeviceContext *reference)
    : FMetafile(metafile)
{
    // Scales the natural size from screen pixels to the reference device's pixels; for example,
    // 100 screen pixels at 96 ppi become 200 on a 192 ppi device.
    TDeviceCaps caps = reference ? reference->Caps() : ScreenCaps();
    const int screen = ScreenPixelsPerInch();
    int w = MulDiv(metafile.Width(), caps.LogPixelsX, screen);
    int h = MulDiv(metafile.Height(), caps.LogPixelsY, screen);
    FDC = std::make_unique<TMetafileDC>(caps, std::max(0, w), std::max(0, h));
    SetHandle(FDC.get());
}

TMetafileCanvas::~TMetafileCanvas()
{
    try {
        Finish();
    } catch (...) {
        // a destructor never throws; the metafile keeps its previous content
    }
    ForgetHandle(); // the context goes with this canvas, before the base would deselect from it
}

void TMetafileCanvas::Finish()
{
    // A second call, including the one the destructor makes, does nothing once the DC is finished.
    if (FDC->Finished())
        return;
    // The canvas lets go of the DC before the recording is ended and handed to the metafile.
    SetHandle(nullptr);
    FMetafile.SetEmf(FDC->Finish());
}

} // namespace qel
