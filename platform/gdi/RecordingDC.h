// The recording device context: logs every call with its arguments, for tests.
//
// Each call that changes state or draws appends one text line to the log; queries (measurement,
// Get*) are logged too when SetLogQueries(true). The device keeps GDI state like any device
// context and measures text like any other (with fake fonts on by default, so logs and widths do
// not depend on installed fonts). Given a target, every call is also passed on to it (the
// target's capabilities are taken), so a test can log and draw at once.
//
// Line format: Name(arg,arg,...) without blanks.
//   integers in decimal; colours as 0x plus six upper-case hex digits (0x00BBGGRR order, e.g.
//   red = 0x0000FF); flags and raster operations as 0x plus upper-case hex;
//   texts in double quotes, bytes 0x20-0x7E as they are except " and \ which are escaped with
//   \, every other byte as \xHH; a rectangle as four integers left,top,right,bottom, a missing
//   one as null; point lists as (x,y)(x,y)...; dx arrays as [a,b,...] or null;
//   fonts as Font(height,width,escapement,orientation,weight,italic,underline,strikeout,charset,
//   outprecision,clipprecision,quality,pitchandfamily,"face"); pens as Pen(style,width,colour);
//   brushes as Brush(style,colour,hatch) and pattern brushes as Brush(3,pattern=HHHHHHHHHHHHHHHH);
//   bitmaps as Bitmap(width,height,bits); a null handle as null; DIBs as width x height x bits,
//   e.g. StretchDIBits(0,0,20,10,0,0,2,1,2x1x24,0,0xCC0020).
// Examples: SelectFont(Font(-13,0,0,0,400,0,0,0,136,0,0,0,0,"Arial")), SetTextColor(0x0000FF),
//   TextOut(10,20,"a\xA4\xA4"), ExtTextOut(5,5,0x4,0,0,50,20,"x",null), Rectangle(0,0,10,10),
//   FillRect(0,0,5,5,Brush(0,0xFFFFFF,0)), MoveToEx(1,2), LineTo(3,4), SaveDC(), RestoreDC(-1).
#pragma once

#include "platform/gdi/DeviceContext.h"

#include <string>
#include <vector>

namespace qel
{

class TRecordingDeviceContext : public TDeviceContext
{
public:
    // A display of 96 pixels per inch and 816 x 1056 pixels (Letter) unless caps are given.
    TRecordingDeviceContext();
    explicit TRecordingDeviceContext(const TDeviceCaps &caps);
    // Logs and forwards every call to target (which must outlive this device context).
    explicit TRecordingDeviceContext(TDeviceContext &target);

    //----- the log
    const std::vector<std::string> &Log() const { return FLog; }
    std::string LogText() const; // lines joined with '\n', with a final '\n' when not empty
    void ClearLog() { FLog.clear(); }
    void SetLogQueries(bool on) { FLogQueries = on; }
    void Note(const std::string &line) { FLog.push_back(line); } // a marker line of the test's own

    //----- every call, logged (and forwarded)
    int GetDeviceCaps(int index) const override;
    HFONT SelectFont(const HFONT &font) override;
    HPEN SelectPen(const HPEN &pen) override;
    HBRUSH SelectBrush(const HBRUSH &brush) override;
    HBITMAP SelectBitmap(const HBITMAP &bitmap) override;
    HPALETTE SelectPalette(const HPALETTE &palette, bool forceBackground) override;
    unsigned RealizePalette() override;
    TColorRef SetTextColor(TColorRef color) override;
    TColorRef SetBkColor(TColorRef color) override;
    int SetBkMode(int mode) override;
    uint32_t SetTextAlign(uint32_t flags) override;
    int SetROP2(int rop2) override;
    int SetStretchBltMode(int mode) override;
    int SetPolyFillMode(int mode) override;
    int SetArcDirection(int direction) override;
    int SetTextCharacterExtra(int extra) override;
    TPoint SetBrushOrgEx(int x, int y) override;
    int SetMapMode(int mode) override;
    TPoint SetWindowOrgEx(int x, int y) override;
    TSize SetWindowExtEx(int cx, int cy) override;
    TPoint SetViewportOrgEx(int x, int y) override;
    TSize SetViewportExtEx(int cx, int cy) override;
    int IntersectClipRect(int left, int top, int right, int bottom) override;
    int ExcludeClipRect(int left, int top, int right, int bottom) override;
    int SelectClipRect(const TRect *deviceRect) override;
    int SaveDC() override;
    bool RestoreDC(int level) override;
    bool MoveToEx(int x, int y, TPoint *previous = nullptr) override;
    bool LineTo(int x, int y) override;
    bool Polyline(std::span<const TPoint> points) override;
    bool FillRect(const TRect &rect, const HBRUSH &brush) override;
    bool Rectangle(int left, int top, int right, int bottom) override;
    bool RoundRect(int left, int top, int right, int bottom, int width, int height) override;
    bool Ellipse(int left, int top, int right, int bottom) override;
    bool Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    bool Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    bool Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    bool Polygon(std::span<const TPoint> points) override;
    bool PatBlt(int x, int y, int width, int height, uint32_t rop) override;
    bool TextOut(int x, int y, ByteView text) override;
    bool ExtTextOut(int x, int y, uint32_t options, const TRect *rect, ByteView text,
                    const int *dx = nullptr) override;
    bool GetTextExtentPoint32(ByteView text, TSize &size) override;
    bool GetTextExtentExPoint(ByteView text, int maxExtent, int *fit, std::vector<int> *partial,
                              TSize &size) override;
    bool GetTextMetrics(TTextMetric &tm) override;
    bool GetOutlineTextMetrics(TOutlineTextMetric &otm) override;
    AnsiString GetTextFace() override;
    bool GetCharWidth32(unsigned first, unsigned last, std::vector<int> &widths) override;
    int StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                      int hSrc, const uint8_t *bits, size_t bitsSize, const TBitmapInfo &info,
                      uint32_t usage, uint32_t rop) override;
    bool StretchBlt(int xDest, int yDest, int wDest, int hDest, TDeviceContext *source, int xSrc,
                    int ySrc, int wSrc, int hSrc, uint32_t rop) override;
    bool ReadPixels(const TRect &deviceRect, TDibPixels &out) override;

private:
    void Add(std::string line) const { FLog.push_back(std::move(line)); }
    TDeviceContext *FTarget = nullptr;
    mutable std::vector<std::string> FLog;
    bool FLogQueries = false;
};

// The log forms of values, for tests that build expected lines.
std::string LogText(ByteView bytes);          // "..." with escapes
std::string LogColor(TColorRef c);            // 0x0000FF
std::string LogFontText(const TLogFont &lf);  // Font(...)
std::string LogPenText(const TLogPen &lp);    // Pen(...)
std::string LogBrushText(const TGdiBrush &b); // Brush(...)

} // namespace qel
