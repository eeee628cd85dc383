/*
 * Records each GDI call made on a device context as one text line of a log, such as LineTo(10,20),
 * and forwards it to a target context when one is given. State-setting calls are logged,
 * forwarded, then applied to the base class as well, so the recorder's own state follows the
 * target's. Drawing calls are only logged and forwarded, and succeed without effect when there is
 * no target. Text queries are answered by the base and logged with their answers only when
 * FLogQueries is set. Fake fonts are switched on in the recorder and in any target.
 */
#include "platform/gdi/RecordingDC.h"

#include <cstdio>

namespace qel
{

namespace
{

// 816 x 1056 pixels is an 8.5 x 11 inch sheet at 96 pixels per inch. The remaining capabilities
// keep their defaults.
TDeviceCaps LetterDisplay()
{
    TDeviceCaps c;
    c.HorzRes = 816;
    c.VertRes = 1056;
    return c;
}

// Uppercase hexadecimal with no padding: 255 logs as 0xFF and 5 as 0x5.
std::string Hex(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

std::string Int(long v)
{
    return std::to_string(v);
}

// Left,Top,Right,Bottom joined by commas, or null when no rectangle is passed, as ExtTextOut and
// SelectClipRect allow.
std::string RectText(const TRect *r)
{
    if (r == nullptr)
        return "null";
    return Int(r->Left) + "," + Int(r->Top) + "," + Int(r->Right) + "," + Int(r->Bottom);
}

// Points run together with no separator, so two points log as (1,2)(3,4).
std::string PointsText(std::span<const TPoint> pts)
{
    std::string s;
    for (const TPoint &p : pts)
        s += "(" + Int(p.x) + "," + Int(p.y) + ")";
    return s;
}

// Joins with commas and no spaces. An empty list gives an empty string, so Call("SaveDC") reads
// SaveDC().
std::string Args(std::initializer_list<std::string> parts)
{
    std::string s;
    for (const std::string &p : parts) {
        if (!s.empty())
            s += ',';
        s += p;
    }
    return s;
}

std::string Call(const char *name, std::initializer_list<std::string> parts = {})
{
    return std::string(name) + "(" + Args(parts) + ")";
}

// Each of these writers logs a null handle as null instead of dereferencing it.
std::string FontArg(const HFONT &f)
{
    return f ? LogFontText(f->LogFont()) : "null";
}
std::string PenArg(const HPEN &p)
{
    return p ? LogPenText(p->LogPen()) : "null";
}
std::string BrushArg(const HBRUSH &b)
{
    return b ? LogBrushText(*b) : "null";
}

// A bitmap logs only its width, height and bits per pixel, e.g. Bitmap(16,16,24), never its
// pixels.
std::string BitmapArg(const HBITMAP &b)
{
    if (!b)
        return "null";
    return "Bitmap(" + Int(b->Width()) + "," + Int(b->Height()) + "," + Int(b->BitsPerPixel()) +
           ")";
}

// A DIB logs as width x height x bit count, e.g. 100x50x8; its pixel bytes are left out of the
// log.
std::string DibArg(const TBitmapInfo &info)
{
    return Int(info.Width()) + "x" + Int(info.Height()) + "x" + Int(info.bmiHeader.biBitCount);
}

} // namespace

// Quotes the bytes like a C literal. A quote or backslash gets a backslash before it, bytes
// 0x20..0x7E are kept, and every other byte becomes \xNN in uppercase. The three bytes a, tab, b
// log as "a\x09b".
std::string LogText(ByteView bytes)
{
    std::string s = "\"";
    for (char ch : bytes) {
        auto c = uint8_t(ch);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += char(c);
        } else if (c >= 0x20 && c <= 0x7E) {
            s += char(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            s += b;
        }
    }
    return s + "\"";
}

// Zero-padded to six hex digits, so a TColorRef of 255 logs as 0x0000FF.
std::string LogColor(TColorRef c)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%06X", c);
    return b;
}

// Logs fourteen fields in the order listed, with the face name quoted through LogText.
std::string LogFontText(const TLogFont &lf)
{
    return "Font(" +
           Args({Int(lf.lfHeight), Int(lf.lfWidth), Int(lf.lfEscapement), Int(lf.lfOrientation),
                 Int(lf.lfWeight), Int(lf.lfItalic), Int(lf.lfUnderline), Int(lf.lfStrikeOut),
                 Int(lf.lfCharSet), Int(lf.lfOutPrecision), Int(lf.lfClipPrecision),
                 Int(lf.lfQuality), Int(lf.lfPitchAndFamily), LogText(lf.lfFaceName)}) +
           ")";
}

std::string LogPenText(const TLogPen &lp)
{
    return "Pen(" + Args({Int(long(lp.lopnStyle)), Int(lp.lopnWidth), LogColor(lp.lopnColor)}) +
           ")";
}

// A pattern brush logs the fixed style number 3 and its pattern rows as two hex digits each, so
// rows 0xAA and 0x55 give Brush(3,pattern=AA55). Any other brush logs style, colour and hatch.
std::string LogBrushText(const TGdiBrush &b)
{
    const TLogBrush &lb = b.LogBrush();
    if (lb.lbStyle == BS_PATTERN) {
        std::string rows;
        for (uint8_t r : b.Pattern()) {
            char t[4];
            std::snprintf(t, sizeof t, "%02X", r);
            rows += t;
        }
        return "Brush(3,pattern=" + rows + ")";
    }
    return "Brush(" + Args({Int(long(lb.lbStyle)), LogColor(lb.lbColor), Int(long(lb.lbHatch))}) +
           ")";
}

// Without a target, the recorder reports the letter page above as its capabilities.
TRecordingDeviceContext::TRecordingDeviceContext() : TRecordingDeviceContext(LetterDisplay()) {}

TRecordingDeviceContext::TRecordingDeviceContext(const TDeviceCaps &caps) : TDeviceContext(caps)
{
    SetFakeFonts(true);
}

// The recorder copies the target's capabilities and keeps it by pointer only, so the target must
// stay alive while the recorder is used.
TRecordingDeviceContext::TRecordingDeviceContext(TDeviceContext &target)
    : TDeviceContext(target.Caps()), FTarget(&target)
{
    SetFakeFonts(true);
    target.SetFakeFonts(true);
}

// Every logged line ends in a newline, the last one included; an empty log gives an empty string.
std::string TRecordingDeviceContext::LogText() const
{
    std::string s;
    for (const std::string &line : FLog)
        s += line + "\n";
    return s;
}

// Every override: log, forward to the target, keep the own state through the base.
#define QEL_FORWARD(call)                                                                          \
    do {                                                                                           \
        if (FTarget)                                                                               \
            FTarget->call;                                                                         \
    } while (false)

// Answers from the target when there is one and from the base otherwise. The call and its answer
// are logged only when queries are logged.
int TRecordingDeviceContext::GetDeviceCaps(int index) const
{
    int v = FTarget ? FTarget->GetDeviceCaps(index) : TDeviceContext::GetDeviceCaps(index);
    if (FLogQueries)
        Add(Call("GetDeviceCaps", {Int(index)}) + "=" + Int(v));
    return v;
}

HFONT TRecordingDeviceContext::SelectFont(const HFONT &font)
{
    // Log, forward, then select in the base as well. The value returned is the object the base
    // held before, not the target's.
    Add(Call("SelectFont", {FontArg(font)}));
    QEL_FORWARD(SelectFont(font));
    return TDeviceContext::SelectFont(font);
}

HPEN TRecordingDeviceContext::SelectPen(const HPEN &pen)
{
    Add(Call("SelectPen", {PenArg(pen)}));
    QEL_FORWARD(SelectPen(pen));
    return TDeviceContext::SelectPen(pen);
}

HBRUSH TRecordingDeviceContext::SelectBrush(const HBRUSH &brush)
{
    Add(Call("SelectBrush", {BrushArg(brush)}));
    QEL_FORWARD(SelectBrush(brush));
    return TDeviceContext::SelectBrush(brush);
}

// Unlike the other selections, a bitmap goes only to the target when there is one, and the
// target's previous bitmap is returned. The base selects it only when there is no target.
HBITMAP TRecordingDeviceContext::SelectBitmap(const HBITMAP &bitmap)
{
    Add(Call("SelectBitmap", {BitmapArg(bitmap)}));
    if (FTarget)
        return FTarget->SelectBitmap(bitmap);
    return TDeviceContext::SelectBitmap(bitmap);
}

HPALETTE TRecordingDeviceContext::SelectPalette(const HPALETTE &palette, bool forceBackground)
{
    Add(Call("SelectPalette", {palette ? "Palette(" + Int(long(palette->Entries().size())) + ")"
                                       : std::string("null"),
                               Int(forceBackground)}));
    QEL_FORWARD(SelectPalette(palette, forceBackground));
    return TDeviceContext::SelectPalette(palette, forceBackground);
}

// The target's result is returned when there is one; the base is asked only when there is no
// target.
unsigned TRecordingDeviceContext::RealizePalette()
{
    Add(Call("RealizePalette"));
    return FTarget ? FTarget->RealizePalette() : TDeviceContext::RealizePalette();
}

TColorRef TRecordingDeviceContext::SetTextColor(TColorRef color)
{
    Add(Call("SetTextColor", {LogColor(color)}));
    QEL_FORWARD(SetTextColor(color));
    return TDeviceContext::SetTextColor(color);
}

TColorRef TRecordingDeviceContext::SetBkColor(TColorRef color)
{
    Add(Call("SetBkColor", {LogColor(color)}));
    QEL_FORWARD(SetBkColor(color));
    return TDeviceContext::SetBkColor(color);
}

int TRecordingDeviceContext::SetBkMode(int mode)
{
    Add(Call("SetBkMode", {Int(mode)}));
    QEL_FORWARD(SetBkMode(mode));
    return TDeviceContext::SetBkMode(mode);
}

uint32_t TRecordingDeviceContext::SetTextAlign(uint32_t flags)
{
    Add(Call("SetTextAlign", {Hex(flags)}));
    QEL_FORWARD(SetTextAlign(flags));
    return TDeviceContext::SetTextAlign(flags);
}

int TRecordingDeviceContext::SetROP2(int rop2)
{
    Add(Call("SetROP2", {Int(rop2)}));
    QEL_FORWARD(SetROP2(rop2));
    return TDeviceContext::SetROP2(rop2);
}

int TRecordingDeviceContext::SetStretchBltMode(int mode)
{
    Add(Call("SetStretchBltMode", {Int(mode)}));
    QEL_FORWARD(SetStretchBltMode(mode));
    return TDeviceContext::SetStretchBltMode(mode);
}

int TRecordingDeviceContext::SetPolyFillMode(int mode)
{
    Add(Call("SetPolyFillMode", {Int(mode)}));
    QEL_FORWARD(SetPolyFillMode(mode));
    return TDeviceContext::SetPolyFillMode(mode);
}

int TRecordingDeviceContext::SetArcDirection(int direction)
{
    Add(Call("SetArcDirection", {Int(direction)}));
    QEL_FORWARD(SetArcDirection(direction));
    return TDeviceContext::SetArcDirection(direction);
}

int TRecordingDeviceContext::SetTextCharacterExtra(int extra)
{
    Add(Call("SetTextCharacterExtra", {Int(extra)}));
    QEL_FORWARD(SetTextCharacterExtra(extra));
    return TDeviceContext::SetTextCharacterExtra(extra);
}

TPoint TRecordingDeviceContext::SetBrushOrgEx(int x, int y)
{
    Add(Call("SetBrushOrgEx", {Int(x), Int(y)}));
    QEL_FORWARD(SetBrushOrgEx(x, y));
    return TDeviceContext::SetBrushOrgEx(x, y);
}

int TRecordingDeviceContext::SetMapMode(int mode)
{
    Add(Call("SetMapMode", {Int(mode)}));
    QEL_FORWARD(SetMapMode(mode));
    return TDeviceContext::SetMapMode(mode);
}

TPoint TRecordingDeviceContext::SetWindowOrgEx(int x, int y)
{
    Add(Call("SetWindowOrgEx", {Int(x), Int(y)}));
    QEL_FORWARD(SetWindowOrgEx(x, y));
    return TDeviceContext::SetWindowOrgEx(x, y);
}

TSize TRecordingDeviceContext::SetWindowExtEx(int cx, int cy)
{
    Add(Call("SetWindowExtEx", {Int(cx), Int(cy)}));
    QEL_FORWARD(SetWindowExtEx(cx, cy));
    return TDeviceContext::SetWindowExtEx(cx, cy);
}

TPoint TRecordingDeviceContext::SetViewportOrgEx(int x, int y)
{
    Add(Call("SetViewportOrgEx", {Int(x), Int(y)}));
    QEL_FORWARD(SetViewportOrgEx(x, y));
    return TDeviceContext::SetViewportOrgEx(x, y);
}

TSize TRecordingDeviceContext::SetViewportExtEx(int cx, int cy)
{
    Add(Call("SetViewportExtEx", {Int(cx), Int(cy)}));
    QEL_FORWARD(SetViewportExtEx(cx, cy));
    return TDeviceContext::SetViewportExtEx(cx, cy);
}

int TRecordingDeviceContext::IntersectClipRect(int l, int t, int r, int b)
{
    Add(Call("IntersectClipRect", {Int(l), Int(t), Int(r), Int(b)}));
    QEL_FORWARD(IntersectClipRect(l, t, r, b));
    return TDeviceContext::IntersectClipRect(l, t, r, b);
}

int TRecordingDeviceContext::ExcludeClipRect(int l, int t, int r, int b)
{
    Add(Call("ExcludeClipRect", {Int(l), Int(t), Int(r), Int(b)}));
    QEL_FORWARD(ExcludeClipRect(l, t, r, b));
    return TDeviceContext::ExcludeClipRect(l, t, r, b);
}

int TRecordingDeviceContext::SelectClipRect(const TRect *deviceRect)
{
    Add(Call("SelectClipRect", {RectText(deviceRect)}));
    QEL_FORWARD(SelectClipRect(deviceRect));
    return TDeviceContext::SelectClipRect(deviceRect);
}

int TRecordingDeviceContext::SaveDC()
{
    Add(Call("SaveDC"));
    QEL_FORWARD(SaveDC());
    return TDeviceContext::SaveDC();
}

bool TRecordingDeviceContext::RestoreDC(int level)
{
    Add(Call("RestoreDC", {Int(level)}));
    QEL_FORWARD(RestoreDC(level));
    return TDeviceContext::RestoreDC(level);
}

// The target is moved without the previous-position pointer. previous is filled by the base from
// its own current position.
bool TRecordingDeviceContext::MoveToEx(int x, int y, TPoint *previous)
{
    Add(Call("MoveToEx", {Int(x), Int(y)}));
    QEL_FORWARD(MoveToEx(x, y));
    return TDeviceContext::MoveToEx(x, y, previous);
}

bool TRecordingDeviceContext::LineTo(int x, int y)
{
    Add(Call("LineTo", {Int(x), Int(y)}));
    QEL_FORWARD(LineTo(x, y));
    return TDeviceContext::LineTo(x, y);
}

// Drawing calls go only to the target; the base draws nothing here. Without a target the call is
// just logged and reports success.
bool TRecordingDeviceContext::Polyline(std::span<const TPoint> points)
{
    Add(Call("Polyline", {PointsText(points)}));
    return FTarget ? FTarget->Polyline(points) : true;
}

bool TRecordingDeviceContext::FillRect(const TRect &rect, const HBRUSH &brush)
{
    Add(Call("FillRect", {RectText(&rect), BrushArg(brush)}));
    return FTarget ? FTarget->FillRect(rect, brush) : true;
}

bool TRecordingDeviceContext::Rectangle(int l, int t, int r, int b)
{
    Add(Call("Rectangle", {Int(l), Int(t), Int(r), Int(b)}));
    return FTarget ? FTarget->Rectangle(l, t, r, b) : true;
}

bool TRecordingDeviceContext::RoundRect(int l, int t, int r, int b, int w, int h)
{
    Add(Call("RoundRect", {Int(l), Int(t), Int(r), Int(b), Int(w), Int(h)}));
    return FTarget ? FTarget->RoundRect(l, t, r, b, w, h) : true;
}

bool TRecordingDeviceContext::Ellipse(int l, int t, int r, int b)
{
    Add(Call("Ellipse", {Int(l), Int(t), Int(r), Int(b)}));
    return FTarget ? FTarget->Ellipse(l, t, r, b) : true;
}

bool TRecordingDeviceContext::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Add(Call("Arc", {Int(l), Int(t), Int(r), Int(b), Int(xs), Int(ys), Int(xe), Int(ye)}));
    return FTarget ? FTarget->Arc(l, t, r, b, xs, ys, xe, ye) : true;
}

bool TRecordingDeviceContext::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Add(Call("Chord", {Int(l), Int(t), Int(r), Int(b), Int(xs), Int(ys), Int(xe), Int(ye)}));
    return FTarget ? FTarget->Chord(l, t, r, b, xs, ys, xe, ye) : true;
}

bool TRecordingDeviceContext::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Add(Call("Pie", {Int(l), Int(t), Int(r), Int(b), Int(xs), Int(ys), Int(xe), Int(ye)}));
    return FTarget ? FTarget->Pie(l, t, r, b, xs, ys, xe, ye) : true;
}

bool TRecordingDeviceContext::Polygon(std::span<const TPoint> points)
{
    Add(Call("Polygon", {PointsText(points)}));
    return FTarget ? FTarget->Polygon(points) : true;
}

bool TRecordingDeviceContext::PatBlt(int x, int y, int w, int h, uint32_t rop)
{
    Add(Call("PatBlt", {Int(x), Int(y), Int(w), Int(h), Hex(rop)}));
    return FTarget ? FTarget->PatBlt(x, y, w, h, rop) : true;
}

bool TRecordingDeviceContext::TextOut(int x, int y, ByteView text)
{
    // The qel:: prefix reaches the free function that quotes bytes, which the member LogText() of
    // no arguments would otherwise hide.
    Add(Call("TextOut", {Int(x), Int(y), qel::LogText(text)}));
    QEL_FORWARD(TextOut(x, y, text));
    // Moves the current position with TA_UPDATECP, without logging a second call.
    return TDeviceContext::ExtTextOut(x, y, 0, nullptr, text, nullptr);
}

bool TRecordingDeviceContext::ExtTextOut(int x, int y, uint32_t options, const TRect *rect,
                                         ByteView text, const int *dx)
{
    // One dx entry is read per byte of text, so a caller passing dx must supply text.size()
    // widths. With empty text this logs [].
    std::string dxText = "null";
    if (dx != nullptr) {
        dxText = "[";
        for (size_t i = 0; i < text.size(); ++i)
            dxText += (i ? "," : "") + Int(dx[i]);
        dxText += "]";
    }
    Add(Call("ExtTextOut",
             {Int(x), Int(y), Hex(options), RectText(rect), qel::LogText(text), dxText}));
    QEL_FORWARD(ExtTextOut(x, y, options, rect, text, dx));
    return TDeviceContext::ExtTextOut(x, y, options, rect, text, dx);
}

// Measurements are made by the base, never the target, and logged with the resulting size only
// when queries are logged.
bool TRecordingDeviceContext::GetTextExtentPoint32(ByteView text, TSize &size)
{
    bool ok = TDeviceContext::GetTextExtentPoint32(text, size);
    if (FLogQueries)
        Add(Call("GetTextExtentPoint32", {qel::LogText(text)}) + "=" + Int(size.cx) + "," +
            Int(size.cy));
    return ok;
}

bool TRecordingDeviceContext::GetTextExtentExPoint(ByteView text, int maxExtent, int *fit,
                                                   std::vector<int> *partial, TSize &size)
{
    bool ok = TDeviceContext::GetTextExtentExPoint(text, maxExtent, fit, partial, size);
    if (FLogQueries)
        Add(Call("GetTextExtentExPoint", {qel::LogText(text), Int(maxExtent)}) + "=" +
            Int(size.cx) + "," + Int(size.cy));
    return ok;
}

bool TRecordingDeviceContext::GetTextMetrics(TTextMetric &tm)
{
    bool ok = TDeviceContext::GetTextMetrics(tm);
    if (FLogQueries)
        Add(Call("GetTextMetrics") + "=" + Int(tm.tmHeight) + "," + Int(tm.tmAscent) + "," +
            Int(tm.tmDescent));
    return ok;
}

bool TRecordingDeviceContext::GetOutlineTextMetrics(TOutlineTextMetric &otm)
{
    // Only whether the metrics were found is logged, not their values.
    bool ok = TDeviceContext::GetOutlineTextMetrics(otm);
    if (FLogQueries)
        Add(Call("GetOutlineTextMetrics") + "=" + Int(ok));
    return ok;
}

AnsiString TRecordingDeviceContext::GetTextFace()
{
    AnsiString face = TDeviceContext::GetTextFace();
    if (FLogQueries)
        Add(Call("GetTextFace") + "=" + qel::LogText(face));
    return face;
}

bool TRecordingDeviceContext::GetCharWidth32(unsigned first, unsigned last,
                                             std::vector<int> &widths)
{
    // Only the requested character range is logged; the widths themselves are not.
    bool ok = TDeviceContext::GetCharWidth32(first, last, widths);
    if (FLogQueries)
        Add(Call("GetCharWidth32", {Int(long(first)), Int(long(last))}));
    return ok;
}

int TRecordingDeviceContext::StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc,
                                           int ySrc, int wSrc, int hSrc, const uint8_t *bits,
                                           size_t bitsSize, const TBitmapInfo &info, uint32_t usage,
                                           uint32_t rop)
{
    // Only the DIB's shape, usage and raster operation are logged; the pixel bytes are passed on
    // as they are. Without a target the base handles the call.
    Add(Call("StretchDIBits", {Int(xDest), Int(yDest), Int(wDest), Int(hDest), Int(xSrc), Int(ySrc),
                               Int(wSrc), Int(hSrc), DibArg(info), Int(long(usage)), Hex(rop)}));
    if (FTarget)
        return FTarget->StretchDIBits(xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, bits,
                                      bitsSize, info, usage, rop);
    return TDeviceContext::StretchDIBits(xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, bits,
                                         bitsSize, info, usage, rop);
}

bool TRecordingDeviceContext::StretchBlt(int xDest, int yDest, int wDest, int hDest,
                                         TDeviceContext *source, int xSrc, int ySrc, int wSrc,
                                         int hSrc, uint32_t rop)
{
    // The source context is logged only as source or null. Without a target nothing is drawn and
    // true is returned.
    Add(Call("StretchBlt", {Int(xDest), Int(yDest), Int(wDest), Int(hDest),
                            source ? std::string("source") : std::string("null"), Int(xSrc),
                            Int(ySrc), Int(wSrc), Int(hSrc), Hex(rop)}));
    if (FTarget)
        return FTarget->StretchBlt(xDest, yDest, wDest, hDest, source, xSrc, ySrc, wSrc, hSrc, rop);
    return true;
}

// Pixel reads are not logged. Without a target there are no pixels to read, so false is returned.
bool TRecordingDeviceContext::ReadPixels(const TRect &deviceRect, TDibPixels &out)
{
    return FTarget ? FTarget->ReadPixels(deviceRect, out) : false;
}

#undef QEL_FORWARD

} // namespace qel
