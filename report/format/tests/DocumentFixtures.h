// Helpers of the document and playback tests: an export filter that logs its calls, hand-built
// report files of any version, and a reader of the record sequence of a page.
#pragma once

#include "report/format/QelQelFile.h"
#include "report/format/QelXport.h"
#include "report/format/tests/FileFixtures.h"

#include <string>
#include <vector>

namespace qel::test
{

// Logs every drawing call as Name(arg,...) in the recording device context's style.
class TLoggingFilter : public TQelExportFilter
{
public:
    using TQelExportFilter::TQelExportFilter;
    std::vector<std::string> Log;

    void ExportToFile(TStream &, const AnsiString &, int) override { Add("ExportToFile()"); }
    void ExportToStream(TStream &, TStream &, int) override { Add("ExportToStream()"); }
    void BeginDoc() override { Add("BeginDoc()"); }
    void EndDoc() override { Add("EndDoc()"); }
    void BeginPage() override { Add("BeginPage()"); }
    void EndPage() override { Add("EndPage()"); }
    void SetFont(const TFont &) override { Add("SetFont()"); }
    void SelectFont(const TFont &font, const TQelFontRecord &record) override;
    void SelectPen(const TPen *pen) override;
    void SelectBrush(const TBrush *brush) override;
    void SetTextAlign(uint16_t flags) override;
    void TextOut(int x, int y, ByteView text) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void TextOutLen(int x, int y, const char *text, int count) override;
    void ExtTextOut(int x, int y, uint16_t options, const TRect &rect, const char *text,
                    int count) override;
    void TextRect(const TRect &rect, int x, int y, ByteView text) override;
    void FillRect(const TRect &rect) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void DrawGraphic(int x, int y, TGraphic &graphic) override;
    void StretchDraw(const TRect &rect, TGraphic &graphic) override;
    void DrawBitmap(int x, int y, TStream &stream) override;
    void StretchDrawBitmap(const TRect &rect, TStream &stream) override;
    void ShadeRect(const TRect &rect, uint8_t shade) override;
    void SetBkColor(TColor color) override;
    void TextRectAligned(const TRect &rect, int x, int y, ByteView text, bool newLine,
                         const TRect &clipRect) override;
    void DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                      uint8_t flag) override;
    void DrawCheckMark(const TRect &rect, uint8_t kind, TColor color, int penWidth) override;
    void ArcShape(uint8_t kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                  int y4) override;
    void PolyShape(uint8_t kind, std::span<const TPoint> points) override;
    void BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text) override;
    void BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text) override;

private:
    void Add(std::string line) { Log.push_back(std::move(line)); }
};

// The object table of the hand-built files: 0 font "Arial" 10 pt red, 1 pen blue width 2,
// 2 brush solid green, 3 brush clear, 4 an entry of unknown kind 7.
inline constexpr uint16_t TableObjects = 5;
TBytes TableObjectBytes();

// A complete report file of one page holding the records given (between rcStartPage and
// rcEndPage), with the object table above and the document setup in the version's form.
// Recorded at ppi pixels per inch both ways, or ppi by ppiY when ppiY is given.
TBytes OnePageFile(float version, const TBytes &records, int16_t ppi = 96, int16_t ppiY = 0);

// The codes of the records of one page of a document, in order, read by walking the records
// with their known field sizes (version 4.0 records as this system writes them).
std::vector<int> PageCodes(TQelQelFile &doc, int page);

// A small 24-bit .bmp file of width x height pixels in one colour.
// Its resolution is 96 pixels per inch unless pelsPerMeter says otherwise (0: none given).
std::string SmallBmp(int width, int height, uint32_t rgb, int32_t pelsPerMeter = 3780);

} // namespace qel::test
