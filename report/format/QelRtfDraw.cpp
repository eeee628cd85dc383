#include "report/format/QelRtfDraw.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"
#include "platform/text/RichEdit.h"
#include "report/format/QelUtil.h"

#include <algorithm>

namespace qel
{

namespace
{

constexpr int TwipsPerInch = 1440;
// How far the formatting rectangle reaches below the target on a printer, so that text that
// runs a little past the rectangle's bottom is still printed.
constexpr int PrinterOverflowTwips = 5000;

// A pixels-per-inch value to divide by: 0 or less means "not set" and takes the fallback.
int UsablePpi(int ppi, int fallback)
{
    if (ppi > 0)
        return ppi;
    return fallback > 0 ? fallback : ScreenPixelsPerInch();
}

// The control's default character format from a class-library font.
TCharFormat CharFormatOf(const TFont &font)
{
    TCharFormat f;
    f.Mask = cfmAll;
    // Face names of the ANSI and default character sets are in the active code page.
    const int codePage = font.Charset() <= 1 ? CP_ACP : CharsetToCodePage(font.Charset());
    f.FaceName = AnsiToUtf8(font.Name(), codePage);
    f.Charset = font.Charset();
    f.Size = std::clamp(font.Size() * 2, kMinFontHalfPoints, kMaxFontHalfPoints);
    f.Bold = font.Style().Contains(fsBold);
    f.Italic = font.Style().Contains(fsItalic);
    f.Underline = font.Style().Contains(fsUnderline);
    f.StrikeOut = font.Style().Contains(fsStrikeOut);
    f.AutoColor = false;
    f.Color = ColorToRGB(font.Color());
    return f;
}

} // namespace

struct TQelRtfDraw::TControl {
    TRichEdit Edit;
};

TQelRtfDraw::TQelRtfDraw() : FControl(std::make_unique<TControl>())
{
    Reset();
}

TQelRtfDraw::~TQelRtfDraw() = default;

void TQelRtfDraw::Reset()
{
    Position = 0;
    FDC = nullptr;
    FTextLength = 0;
    FControl->Edit.Clear();
    PixelsPerInchX = 0;
    PixelsPerInchY = 0;
    StartPos = -1;
    EndPos = -1;
    UseFont = false;
}

void TQelRtfDraw::SetFont(const TFont &font)
{
    FFont.Assign(font);
}

void TQelRtfDraw::SetDC(TDeviceContext *dc)
{
    FDC = dc;
}

void TQelRtfDraw::LoadFromStream(TStream &stream)
{
    FControl->Edit.Clear();
    FTextLength = 0;
    FControl->Edit.LoadFromStream(stream);
    FTextLength = FControl->Edit.TextLength();
}

TRect TQelRtfDraw::RectToTwips(const TRect &rect, int ppiX, int ppiY)
{
    ppiX = UsablePpi(ppiX, 0);
    ppiY = UsablePpi(ppiY, 0);
    TRect r;
    r.Left = MulDivSat(rect.Left, TwipsPerInch, ppiX);
    r.Top = MulDivSat(rect.Top, TwipsPerInch, ppiY);
    const int width = MulDivSat(SatAdd(SatSub(rect.Right, rect.Left), 1), TwipsPerInch, ppiX);
    const int height = MulDivSat(SatAdd(SatSub(rect.Bottom, rect.Top), 1), TwipsPerInch, ppiY);
    r.Right = SatAdd(r.Left, SatSub(width, 1));
    r.Bottom = SatAdd(r.Top, SatSub(height, 1));
    return r;
}

void TQelRtfDraw::Draw()
{
    if (FDC == nullptr || Position >= FTextLength)
        return;
    TDeviceContext &dc = *FDC;
    const int saved = dc.SaveDC();

    if (UseFont)
        FControl->Edit.SetDefAttributes(CharFormatOf(FFont));

    TFormatRange range;
    range.DC = &dc;
    range.TargetDC = &dc;

    const int devicePpiX = dc.GetDeviceCaps(LOGPIXELSX);
    const int devicePpiY = dc.GetDeviceCaps(LOGPIXELSY);
    const int ppiX = UsablePpi(PixelsPerInchX, devicePpiX);
    const int ppiY = UsablePpi(PixelsPerInchY, devicePpiY);
    const bool displayLike = IsDisplayDevice(dc);
    if (displayLike && devicePpiX > 0 && devicePpiY > 0 &&
        (devicePpiX != ppiX || devicePpiY != ppiY)) {
        // Draw at the zoomed size: logical units of the device's own resolution are scaled to
        // the resolution the rectangle is given in.
        int horzRes = dc.GetDeviceCaps(HORZRES);
        int vertRes = dc.GetDeviceCaps(VERTRES);
        if (horzRes <= 0 || vertRes <= 0) { // a device without a size: the same ratio
            horzRes = devicePpiX;
            vertRes = devicePpiY;
        }
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExtEx(horzRes, vertRes);
        dc.SetViewportExtEx(MulDiv(horzRes, ppiX, devicePpiX), MulDiv(vertRes, ppiY, devicePpiY));
    }
    range.Rc = RectToTwips(Rect, ppiX, ppiY);
    range.RcPage = range.Rc;
    if (!displayLike) {
        dc.SetMapMode(MM_TEXT);
        range.Rc.Bottom += PrinterOverflowTwips;
    }
    range.Chrg.Min = std::max(Position, StartPos);
    range.Chrg.Max = EndPos;

    FControl->Edit.FormatRange(&range, true);
    FControl->Edit.FormatRange(nullptr, false);
    dc.RestoreDC(saved);
}

} // namespace qel
