/*
 * Converts metafiles between the enhanced and the placeable Windows formats by playing one onto a
 * device context that records the other. For the Windows format, the enhanced document is played
 * onto a private recorder that writes 16-bit records scaled so the picture fits 16-bit
 * coordinates. Only then does Finish build the placeable header, the metafile header and a mapping
 * prologue, because they need the record count, the object count and the largest record. Write
 * then emits header, prologue and records, and splices in pixel bytes that the records reference
 * in the source document instead of copying them. The reverse direction plays a Windows metafile
 * onto a TMetafileDC at 96 pixels per inch.
 */
#include "platform/graphics/MetafileConvert.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafileFormat.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/RecordWriter.h"
#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <variant>

namespace qel
{

using namespace wmf;

namespace
{

// Largest coordinate a 16-bit record field holds; RecordPlaceableWmf scales the picture so its
// longer side stays within it.
constexpr int kMax16 = 32767;
// Select stops creating objects once the table holds this many, leaving the previously selected
// object in effect.
constexpr size_t kMaxObjects = 0x7FFF; // object indexes are 16-bit

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double v)
{
    return int(std::lround(v));
}
// Rounds first, then clamps to the int16 range: 40000.4 gives 40000, then 32767.
int16_t Clamp16(double v)
{
    return int16_t(std::clamp(Round(v), -32768, 32767));
}

// The charset a font of the Windows metafile names. Its text is bytes: the enhanced metafile's
// Unicode text comes out in the code page of the font's charset, which for the ANSI and the
// default charset is the ANSI code page; the font says which that is (136 for Big5), or readers
// take the bytes for another code page.
uint8_t TextCharset(uint8_t charset)
{
    // Only these two charsets are replaced, by the charset of the code page they stand for; every
    // other charset is written unchanged.
    if (charset == ANSI_CHARSET || charset == DEFAULT_CHARSET)
        return CodePageToCharset(CharsetToCodePage(charset));
    return charset;
}

// Records Windows-metafile records for what is drawn on it, in device pixels scaled by Scale.
// Pixels that lie in the bytes of the source (the enhanced metafile being played) are not
// copied: the record keeps a reference to them, and Write copies them to the output in place.
class TWmfRecorderDC : public TDeviceContext
{
public:
    // scale multiplies every device coordinate written through C; source is the byte range of the
    // document being played, which InSource checks pixel spans against.
    TWmfRecorderDC(const TDeviceCaps &caps, double scale, std::span<const uint8_t> source)
        : TDeviceContext(caps), FScale(scale), FSource(source)
    {
    }

    // Each selection is recorded before the base keeps it, so the records select objects in the
    // order the player selected them, creating each distinct object on first use.
    HFONT SelectFont(const HFONT &font) override
    {
        Select(font);
        return TDeviceContext::SelectFont(font);
    }
    HPEN SelectPen(const HPEN &pen) override
    {
        Select(pen);
        return TDeviceContext::SelectPen(pen);
    }
    HBRUSH SelectBrush(const HBRUSH &brush) override
    {
        Select(brush);
        return TDeviceContext::SelectBrush(brush);
    }
    TColorRef SetTextColor(TColorRef c) override
    {
        // Only the low 24 bits of the colour are written; the top byte is dropped.
        Rec32(META_SETTEXTCOLOR, c & 0xFFFFFF);
        return TDeviceContext::SetTextColor(c);
    }
    TColorRef SetBkColor(TColorRef c) override
    {
        Rec32(META_SETBKCOLOR, c & 0xFFFFFF);
        return TDeviceContext::SetBkColor(c);
    }
    int SetBkMode(int m) override
    {
        // Mode values are narrowed to int16_t, the width of a parameter word.
        Rec16(META_SETBKMODE, {int16_t(m)});
        return TDeviceContext::SetBkMode(m);
    }
    uint32_t SetTextAlign(uint32_t f) override
    {
        Rec16(META_SETTEXTALIGN, {int16_t(f)});
        return TDeviceContext::SetTextAlign(f);
    }
    int SetROP2(int m) override
    {
        Rec16(META_SETROP2, {int16_t(m)});
        return TDeviceContext::SetROP2(m);
    }
    int SetStretchBltMode(int m) override
    {
        Rec16(META_SETSTRETCHBLTMODE, {int16_t(m)});
        return TDeviceContext::SetStretchBltMode(m);
    }
    int SetPolyFillMode(int m) override
    {
        Rec16(META_SETPOLYFILLMODE, {int16_t(m)});
        return TDeviceContext::SetPolyFillMode(m);
    }
    int IntersectClipRect(int l, int t, int r, int b) override
    {
        // Rectangle parameters are written in reverse order (bottom, right, top, left), each
        // scaled and clamped by C.
        Rec16(META_INTERSECTCLIPRECT, {C(b), C(r), C(t), C(l)});
        return TDeviceContext::IntersectClipRect(l, t, r, b);
    }
    int ExcludeClipRect(int l, int t, int r, int b) override
    {
        Rec16(META_EXCLUDECLIPRECT, {C(b), C(r), C(t), C(l)});
        return TDeviceContext::ExcludeClipRect(l, t, r, b);
    }
    int SelectClipRect(const TRect *rect) override
    {
        // Back to no clipping, then the rectangle if one is given.
        Rec16(META_SELECTCLIPREGION, {0});
        if (rect)
            Rec16(META_INTERSECTCLIPRECT,
                  {C(rect->Bottom), C(rect->Right), C(rect->Top), C(rect->Left)});
        return TDeviceContext::SelectClipRect(rect);
    }
    int SaveDC() override
    {
        Rec16(META_SAVEDC, {});
        return TDeviceContext::SaveDC();
    }
    // The state goes back first, and a record that can't be made (memory gone, in clean-up that
    // doesn't raise it on) keeps Finish from making a file without it.
    bool RestoreDC(int level) override
    {
        // The depth is read before the base restore changes it.
        const int depth = SavedLevels();
        // A positive level is made relative to the current depth: at depth 3, level 2 gives 2 - 3
        // - 1 = -2, two levels back.
        const int relative = level < 0 ? level : level - depth - 1;
        const bool restored = TDeviceContext::RestoreDC(level);
        // Only a restore that lands inside the saved levels is recorded: at depth 3, relative -2
        // reaches level 1 and is recorded; level 5 (relative 1) and level 0 (relative -4) are not.
        if (relative < 0 && depth + relative >= 0) {
            try {
                Rec16(META_RESTOREDC, {int16_t(relative)});
            } catch (...) {
                // The failure is kept before it is raised again, so Finish still raises it even
                // when the caller swallows this one.
                FLost = std::current_exception();
                throw;
            }
        }
        return restored;
    }

    bool MoveToEx(int x, int y, TPoint *previous) override
    {
        Rec16(META_MOVETO, {C(y), C(x)});
        return TDeviceContext::MoveToEx(x, y, previous);
    }
    bool LineTo(int x, int y) override
    {
        Rec16(META_LINETO, {C(y), C(x)});
        // Only the base's current position is updated; the line itself is recorded and not drawn.
        return TDeviceContext::MoveToEx(x, y);
    }
    bool Polyline(std::span<const TPoint> pts) override { return Poly(META_POLYLINE, pts); }
    bool Polygon(std::span<const TPoint> pts) override { return Poly(META_POLYGON, pts); }
    bool Rectangle(int l, int t, int r, int b) override
    {
        // Figures are only recorded; the base draws nothing and the call always reports success.
        Rec16(META_RECTANGLE, {C(b), C(r), C(t), C(l)});
        return true;
    }
    bool Ellipse(int l, int t, int r, int b) override
    {
        Rec16(META_ELLIPSE, {C(b), C(r), C(t), C(l)});
        return true;
    }
    bool RoundRect(int l, int t, int r, int b, int w, int h) override
    {
        Rec16(META_ROUNDRECT, {C(h), C(w), C(b), C(r), C(t), C(l)});
        return true;
    }
    bool Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override
    {
        Rec16(META_ARC, {C(ye), C(xe), C(ys), C(xs), C(b), C(r), C(t), C(l)});
        return true;
    }
    bool Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override
    {
        Rec16(META_CHORD, {C(ye), C(xe), C(ys), C(xs), C(b), C(r), C(t), C(l)});
        return true;
    }
    bool Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override
    {
        Rec16(META_PIE, {C(ye), C(xe), C(ys), C(xs), C(b), C(r), C(t), C(l)});
        return true;
    }
    bool PatBlt(int x, int y, int w, int h, uint32_t rop) override
    {
        // The ROP goes first as 32 bits, then the height, width, y and x words, scaled.
        uint64_t r = FOut.BeginWmf(META_PATBLT);
        FOut.U32(rop);
        for (int16_t v : {C(h), C(w), C(y), C(x)})
            FOut.I16(v);
        End(r);
        return true;
    }
    bool FillRect(const TRect &rect, const HBRUSH &brush) override
    {
        // A null brush records nothing and reports failure.
        if (!brush)
            return false;
        // The fill is a PATCOPY PatBlt with the given brush selected; the current brush is then
        // selected again so later figures fill with it.
        Select(brush);
        PatBlt(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, PATCOPY);
        Select(GetCurrentBrush());
        return true;
    }
    bool TextOut(int x, int y, ByteView text) override
    {
        return ExtTextOut(x, y, 0, nullptr, text, nullptr);
    }
    bool ExtTextOut(int x, int y, uint32_t options, const TRect *rect, ByteView text,
                    const int *dx) override
    {
        // Text is cut to 0x7FFF bytes, the largest count the 16-bit field takes.
        text = text.substr(0, std::min<size_t>(text.size(), 0x7FFF));
        uint64_t r = FOut.BeginWmf(META_EXTTEXTOUT);
        FOut.I16(C(y));
        FOut.I16(C(x));
        FOut.I16(int16_t(text.size()));
        // The rectangle is written only when an opaque or clipped option asks for it; the written
        // options keep only those two bits, and are 0 without a rectangle.
        bool hasRect = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
        FOut.U16(uint16_t(hasRect ? options & (ETO_OPAQUE | ETO_CLIPPED) : 0));
        if (hasRect)
            for (int v : {rect->Left, rect->Top, rect->Right, rect->Bottom})
                FOut.I16(C(v));
        FOut.Append(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
        // An odd byte count is padded with one zero so the advances start on a word boundary.
        if (text.size() % 2)
            FOut.U8(0);
        // One scaled advance is written for each byte kept, so dx must hold at least that many
        // entries.
        if (dx)
            for (size_t i = 0; i < text.size(); ++i)
                FOut.I16(C(dx[i]));
        End(r);
        return true;
    }
    int StretchDIBits(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
                      const uint8_t *bits, size_t bitsSize, const TBitmapInfo &info, uint32_t usage,
                      uint32_t rop) override
    {
        auto c = info.bmiHeader.biCompression;
        uint64_t needed = bitsSize;
        // Uncompressed pixels must fill the image size the header gives, or nothing is recorded
        // and 0 returned; RLE data keeps all bitsSize bytes.
        if (c != BI_RLE4 && c != BI_RLE8) {
            if (info.ImageBytes() <= 0 || uint64_t(info.ImageBytes()) > bitsSize)
                return 0;
            needed = uint64_t(info.ImageBytes());
        }
        std::vector<uint8_t> bmi = BitmapInfoBytes(info);
        uint64_t r = FOut.BeginWmf(META_STRETCHDIB);
        FOut.U32(rop);
        FOut.U16(uint16_t(usage));
        // Source coordinates are bitmap pixels, so they are clamped but not scaled.
        for (int v : {hs, ws, ys, xs})
            FOut.I16(int16_t(std::clamp(v, -32768, 32767)));
        for (int16_t v : {C(hd), C(wd), C(yd), C(xd)})
            FOut.I16(v);
        FOut.Append(bmi);
        const std::span<const uint8_t> pixels(bits, needed);
        uint64_t referenced = 0;
        // Pixels lying inside the source bytes are only referenced at the current end of the
        // records; End counts them in the record size, and Write puts them there.
        if (InSource(pixels)) {
            FReferences.push_back(TReference{FOut.Size(), pixels});
            FReferenced += needed;
            referenced = needed;
        } else {
            FOut.Append(pixels);
        }
        End(r, referenced);
        // Reports the bitmap's height as the lines drawn.
        return info.Height();
    }

    // Bytes of the whole file.
    uint64_t FileSize() const { return FHead.Size() + FOut.Size() + FReferenced; }

    // Writes the file: header, prologue, then the records with the referenced pixels in place.
    template <typename TSink> void Write(TSink &&sink) const
    {
        // Header first, then the records cut at each reference's offset with its bytes in between;
        // this needs FReferences in ascending At, which holds because each is pushed at the
        // current end of FOut.
        sink(std::span<const uint8_t>(FHead.Bytes()));
        const std::span<const uint8_t> body(FOut.Bytes());
        uint64_t at = 0;
        for (const TReference &ref : FReferences) {
            sink(body.subspan(at, ref.At - at));
            sink(ref.Bytes);
            at = ref.At;
        }
        sink(body.subspan(at));
    }

    // Ends the records and builds the placeable header and the mapping prologue.
    void Finish(int width, int height, int unitsPerInch)
    {
        // A lost record makes the file wrong, so nothing is built.
        if (FLost)
            std::rethrow_exception(FLost);
        Rec16(META_EOF, {});
        TRecordWriter head;
        // Placeable header: key, handle 0, bounding box (0, 0, width, height), units per inch and
        // a reserved 32-bit zero, ten words in all before the checksum.
        head.U32(kPlaceableKey);
        head.U16(0);
        for (int16_t v : {int16_t(0), int16_t(0), int16_t(width), int16_t(height)})
            head.I16(v);
        head.U16(uint16_t(unitsPerInch));
        head.U32(0);
        uint16_t sum = 0;
        // The checksum is the XOR of those ten little-endian words.
        for (int i = 0; i < 10; ++i)
            sum ^= uint16_t(head.Bytes()[2 * i] | (head.Bytes()[2 * i + 1] << 8));
        head.U16(sum);

        // The prologue precedes the records in the file but is built last, so its records also
        // count toward FMaxRecord.
        TRecordWriter prologue;
        auto rec = [&](uint16_t f, std::initializer_list<int16_t> words) {
            uint64_t r = prologue.BeginWmf(f);
            for (int16_t w : words)
                prologue.I16(w);
            prologue.EndWmf(r);
            FMaxRecord = std::max<uint64_t>(FMaxRecord, (prologue.Size() - r) / 2);
        };
        // Anisotropic mapping with the window extent set to the picture size, written height
        // before width as the record's parameters run in reverse.
        rec(META_SETMAPMODE, {int16_t(MM_ANISOTROPIC)});
        rec(META_SETWINDOWORG, {0, 0});
        rec(META_SETWINDOWEXT, {int16_t(height), int16_t(width)});

        // The file's size in 16-bit words, referenced pixel bytes included.
        uint64_t words = (kHeaderSize + prologue.Size() + FOut.Size() + FReferenced) / 2;
        head.U16(kTypeMemory);
        head.U16(kHeaderWords);
        head.U16(kVersion300);
        head.U32(uint32_t(words));
        // The object count is the number of distinct objects created, since none is ever deleted.
        head.U16(uint16_t(FObjects.size()));
        head.U32(uint32_t(FMaxRecord));
        head.U16(0);
        head.Append(prologue.Bytes());
        FHead = std::move(head);
    }

private:
    using TValue = std::variant<TLogFont, TLogPen, std::pair<TLogBrush, TPattern8>>;
    // Source bytes that belong in the records at offset At of FOut.
    struct TReference {
        // Offset in FOut before which the referenced bytes are inserted.
        uint64_t At;
        std::span<const uint8_t> Bytes;
    };

    // Scales, then rounds and clamps: at scale 0.5, 40001 gives 20000.5, then 20001.
    int16_t C(double v) const { return Clamp16(v * FScale); }

    // Addresses are compared as integers; the span must lie wholly inside the source, and the
    // subtraction order avoids overflow: with 100 source bytes, 20 bytes at offset 90 fail, as 90
    // > 100 - 20.
    bool InSource(std::span<const uint8_t> bytes) const
    {
        const auto begin = reinterpret_cast<uintptr_t>(FSource.data());
        const auto at = reinterpret_cast<uintptr_t>(bytes.data());
        return !bytes.empty() && !FSource.empty() && at >= begin &&
               bytes.size() <= FSource.size() && at - begin <= FSource.size() - bytes.size();
    }

    // Pads the record (referenced: bytes of it kept by reference) and writes its size.
    void End(uint64_t start, uint64_t referenced = 0)
    {
        // Referenced bytes count toward the record's length, so the pad and the size patched into
        // the record's start cover the record as Write emits it.
        if ((FOut.Size() - start + referenced) % 2)
            FOut.U8(0);
        const uint64_t words = (FOut.Size() - start + referenced) / 2;
        FOut.PatchU32(start, uint32_t(words));
        // The largest record in words, which Finish writes into the metafile header.
        FMaxRecord = std::max<uint64_t>(FMaxRecord, words);
    }
    void Rec16(uint16_t function, std::initializer_list<int16_t> words)
    {
        uint64_t r = FOut.BeginWmf(function);
        for (int16_t w : words)
            FOut.I16(w);
        End(r);
    }
    void Rec32(uint16_t function, uint32_t value)
    {
        uint64_t r = FOut.BeginWmf(function);
        FOut.U32(value);
        End(r);
    }
    bool Poly(uint16_t function, std::span<const TPoint> pts)
    {
        // An empty point list, or one longer than a 16-bit count allows, records nothing and
        // reports failure.
        if (pts.empty() || pts.size() > 0x7FFF)
            return false;
        uint64_t r = FOut.BeginWmf(function);
        FOut.I16(int16_t(pts.size()));
        for (const TPoint &p : pts) {
            FOut.I16(C(p.x));
            FOut.I16(C(p.y));
        }
        End(r);
        return true;
    }

    void Select(const HGDIOBJ &object)
    {
        if (!object)
            return;
        // The pattern is kept only for BS_PATTERN brushes; other brushes hold an empty pattern, so
        // they match on their logical brush alone.
        TValue value;
        if (auto f = AsFont(object))
            value = f->LogFont();
        else if (auto p = AsPen(object))
            value = p->LogPen();
        else if (auto b = AsBrush(object))
            value = std::make_pair(
                b->LogBrush(), b->LogBrush().lbStyle == BS_PATTERN ? b->Pattern() : TPattern8{});
        else
            return;
        size_t index = 0;
        // Equal objects share one table entry, found by a linear search; the index selected is the
        // entry's position, matching the order of creation.
        while (index < FObjects.size() && !(FObjects[index] == value))
            ++index;
        if (index == FObjects.size()) {
            if (FObjects.size() >= kMaxObjects)
                return; // the table is full: the previous object stays selected
            FObjects.push_back(value);
            Create(value);
        }
        Rec16(META_SELECTOBJECT, {int16_t(index)});
    }

    void Create(const TValue &value)
    {
        if (auto *lf = std::get_if<TLogFont>(&value)) {
            uint64_t r = FOut.BeginWmf(META_CREATEFONTINDIRECT);
            // Height and width are scaled like coordinates; escapement, orientation and weight are
            // written as they are.
            for (int v : {lf->lfHeight, lf->lfWidth})
                FOut.I16(C(v));
            for (int v : {lf->lfEscapement, lf->lfOrientation, lf->lfWeight})
                FOut.I16(int16_t(v));
            for (uint8_t b :
                 {lf->lfItalic, lf->lfUnderline, lf->lfStrikeOut, TextCharset(lf->lfCharSet),
                  lf->lfOutPrecision, lf->lfClipPrecision, lf->lfQuality, lf->lfPitchAndFamily})
                FOut.U8(b);
            // The face name is cut to LF_FACESIZE - 1 bytes and zero-filled to LF_FACESIZE, so it
            // always ends in a zero.
            std::string face = lf->lfFaceName.substr(0, LF_FACESIZE - 1);
            FOut.Append(std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(face.data()),
                                                 face.size()));
            FOut.Zeros(LF_FACESIZE - face.size());
            End(r);
        } else if (auto *lp = std::get_if<TLogPen>(&value)) {
            uint64_t r = FOut.BeginWmf(META_CREATEPENINDIRECT);
            FOut.U16(uint16_t(lp->lopnStyle));
            // Widths 0 and 1 stay as they are and wider pens are scaled: at scale 0.5, width 1
            // stays 1 and width 4 becomes 2.
            FOut.I16(lp->lopnWidth <= 1 ? int16_t(lp->lopnWidth) : C(lp->lopnWidth));
            FOut.I16(0);
            FOut.U32(lp->lopnColor);
            End(r);
        } else {
            const auto &[lb, pattern] = std::get<std::pair<TLogBrush, TPattern8>>(value);
            // A pattern brush becomes an 8 by 8 one-bit DIB pattern: a 40-byte header, a
            // black-then-white colour table and 32 bytes of rows.
            if (lb.lbStyle == BS_PATTERN) {
                uint64_t r = FOut.BeginWmf(META_DIBCREATEPATTERNBRUSH);
                FOut.U16(uint16_t(BS_DIBPATTERN));
                FOut.U16(uint16_t(DIB_RGB_COLORS));
                FOut.U32(40);
                FOut.I32(8);
                FOut.I32(8);
                FOut.U16(1);
                FOut.U16(1);
                FOut.U32(BI_RGB);
                FOut.U32(32);
                FOut.Zeros(16);
                FOut.U32(0x000000);
                FOut.U32(0xFFFFFF);
                // DIB rows run bottom-up, so the pattern's last row goes first, each padded to
                // four bytes.
                for (int row = 7; row >= 0; --row) {
                    FOut.U8(pattern[size_t(row)]);
                    FOut.Zeros(3);
                }
                End(r);
            } else {
                uint64_t r = FOut.BeginWmf(META_CREATEBRUSHINDIRECT);
                FOut.U16(uint16_t(lb.lbStyle));
                FOut.U32(lb.lbColor);
                FOut.U16(uint16_t(lb.lbHatch));
                End(r);
            }
        }
    }

    double FScale;
    std::span<const uint8_t> FSource;
    TRecordWriter FHead; // placeable header, metafile header and prologue, made by Finish
    TRecordWriter FOut;
    std::vector<TReference> FReferences; // in the order of At
    uint64_t FReferenced = 0;
    std::vector<TValue> FObjects;
    // Starts at 3 words, and End raises it to the largest record.
    uint64_t FMaxRecord = 3;
    std::exception_ptr FLost; // why a record is missing: Finish raises it
};

// Device pixels per inch from the header's physical size, micrometres first, then millimetres,
// else 96: 1920 pixels over 508 mm gives 1920 * 25.4 / 508 = 96.
int ReferencePpi(const TEmfDocument &doc)
{
    const auto &h = doc.Header;
    if (h.Device.cx > 0 && h.Micrometers.cx > 0)
        return std::max(1, Round(h.Device.cx * 25400.0 / h.Micrometers.cx));
    if (h.Device.cx > 0 && h.Millimeters.cx > 0)
        return std::max(1, Round(h.Device.cx * 25.4 / h.Millimeters.cx));
    return 96;
}

} // namespace

// The frame is in hundredths of a millimetre, 2540 to the inch: a frame 21000 wide at 96 ppi gives
// 21000 * 96 / 2540 = 793.7, so 794.
TSize EmfPixelSize(const TEmfDocument &doc, int ppi)
{
    const TRect &f = doc.Header.Frame;
    return TSize{Round((double(f.Right) - f.Left) * ppi / 2540),
                 Round((double(f.Bottom) - f.Top) * ppi / 2540)};
}

// A metafile without a placeable header or units per inch has no size, 0 by 0; fabs counts a
// reversed box by its extent.
TSize WmfPixelSize(const TWmfDocument &doc, int ppi)
{
    if (!doc.Placeable || doc.UnitsPerInch == 0)
        return TSize{0, 0};
    const TRect &b = doc.BoundingBox;
    return TSize{Round(std::fabs(double(b.Right) - b.Left) * ppi / doc.UnitsPerInch),
                 Round(std::fabs(double(b.Bottom) - b.Top) * ppi / doc.UnitsPerInch)};
}

namespace
{

// Plays the enhanced metafile onto a finished recorder of Windows-metafile records.
std::unique_ptr<TWmfRecorderDC> RecordPlaceableWmf(const TEmfDocument &doc)
{
    const int ppi = ReferencePpi(doc);
    TSize size = EmfPixelSize(doc, ppi);
    int width = std::max(1, size.cx), height = std::max(1, size.cy);
    // The longer side is brought within 16 bits: a width of 50000 gives scale 0.65534, and
    // pictures already within it keep scale 1.
    double scale = std::min(1.0, double(kMax16) / std::max(width, height));
    TDeviceCaps caps;
    caps.Technology = DT_METAFILE;
    caps.LogPixelsX = caps.LogPixelsY = ppi;
    // The caps report the unscaled size; the recorder scales each coordinate it writes.
    caps.HorzRes = width;
    caps.VertRes = height;
    auto recorder = std::make_unique<TWmfRecorderDC>(caps, scale, doc.Bytes);
    PlayEmf(doc, *recorder, TRect{0, 0, width, height});
    // The units per inch are scaled with the size, so width * scale over ppi * scale keeps the
    // picture's size in inches.
    recorder->Finish(Round(width * scale), Round(height * scale), std::max(1, Round(ppi * scale)));
    return recorder;
}

} // namespace

std::vector<uint8_t> EmfToPlaceableWmf(const TEmfDocument &doc)
{
    std::unique_ptr<TWmfRecorderDC> recorder = RecordPlaceableWmf(doc);
    std::vector<uint8_t> out;
    // FileSize is known only after Finish has built the header, which RecordPlaceableWmf has done.
    out.reserve(size_t(recorder->FileSize()));
    recorder->Write(
        [&](std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
    return out;
}

void WriteEmfAsPlaceableWmf(const TEmfDocument &doc, TStream &stream)
{
    std::unique_ptr<TWmfRecorderDC> recorder = RecordPlaceableWmf(doc);
    recorder->Write([&](std::span<const uint8_t> bytes) {
        // Empty pieces, such as a reference at the very end, write nothing.
        if (!bytes.empty())
            stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    });
}

TEmfDocument WmfToEmf(const TWmfDocument &doc)
{
    constexpr int kPpi = 96;
    TSize size = WmfPixelSize(doc, kPpi);
    // A metafile without a placeable size becomes a 1 by 1 picture, never the unknown size 0 of
    // TMetafileDC.
    int width = std::max(1, size.cx), height = std::max(1, size.cy);
    TDeviceCaps caps;
    caps.LogPixelsX = caps.LogPixelsY = kPpi;
    TMetafileDC dc(caps, width, height);
    PlayWmf(doc, dc, TRect{0, 0, width, height});
    return dc.Finish();
}

} // namespace qel
