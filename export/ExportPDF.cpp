// The document structure of the PDF writer: objects, pages, image objects, the shared
// resources, the information dictionary, the cross-reference table and the trailer.
#include "export/ExportPDF.h"

#include "export/ExportBitmaps.h"
#include "export/ExportMessages.h"
#include "export/ExportUtils.h"
#include "export/PdfFormat.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>
#include <cstdio>

namespace qel
{

// Pictures default to bitmap samples and the page background to white.
TZqQelExportPDF::TZqQelExportPDF(TComponent *owner) : TZqQelExportDocument(owner)
{
    DisplayName = LoadStr(sZqPdfDisplayName);
    FileExtension = "*." + LoadStr(sZqPdfExtension);
    FExportImageFormat = ifBMP;
    BackgroundColor = clWhite;
}

TZqQelExportPDF::~TZqQelExportPDF() = default;

void TZqQelExportPDF::SetExportImageFormat(TZqExportImageFormat format)
{
    // Only JPEG and bitmap pictures are accepted. Any other format is reported through DoError and
    // the previous format stays.
    if (format != ifJPG && format != ifBMP) {
        DoError(LoadStr(sZqPdfImageFormats));
        return;
    }
    FExportImageFormat = format;
}

int TZqQelExportPDF::ExecuteSetupDialog()
{
    // Here messages are processed before the dialog opens, whereas the page-image writers process
    // them after it closes.
    ProcessExportMessages();
    return RunSetupDialog(*this);
}

void TZqQelExportPDF::EncodeText(ByteView text, AnsiString &result)
{
    result = EscapeInfoText(text);
}

void TZqQelExportPDF::NumberToText(AnsiString &s, double value)
{
    // Unlike Num, which appends, NumberToText replaces s with the full-length number form.
    s.clear();
    AppendPdfNumber(s, value);
}

void TZqQelExportPDF::Num(AnsiString &s, double v) const
{
    // FCompact follows UseCompression from BeginDoc, so compressed documents also get the shorter
    // number text.
    if (FCompact)
        AppendPdfShortNumber(s, v);
    else
        AppendPdfNumber(s, v);
}

void TZqQelExportPDF::Color(AnsiString &s, TColor color) const
{
    AppendPdfColor(s, color, FCompact);
}

//----- objects

void TZqQelExportPDF::AddOffset(int number, int64_t offset)
{
    // The table grows with -1 in every gap, which marks an object not yet written. Setting object
    // 7 in a table of size 3 gives size 8 with entries 3 to 6 at -1, and EndDoc refuses any -1
    // that is still left.
    if (number >= int(FXrefOffsets.size()))
        FXrefOffsets.resize(size_t(number) + 1, -1);
    FXrefOffsets[size_t(number)] = offset;
}

void TZqQelExportPDF::WriteObject(const AnsiString &body, int number, bool withEndObj)
{
    AnsiString text = std::to_string(number) + " 0 obj\r\n";
    // A body of several lines is wrapped in dictionary brackets. A one-line body is written as it
    // is, such as "[/PDF /Text]" or the contents dictionary that brings its own brackets.
    if (body.find("\r\n") != AnsiString::npos)
        text += "<<\r\n" + body + "\r\n>>";
    else
        text += body;
    text += "\r\n";
    // Without endobj the object stays open for the stream that EndPage writes after it.
    if (withEndObj)
        text += "endobj\r\n";
    // The offset is taken before writing, because FOutputSize counts every byte written so far.
    AddOffset(number, FOutputSize);
    WriteString(text);
    FOutputSize += int64_t(text.size());
}

namespace
{

// Red, green and blue of w pixels, three bytes each.
void RgbRow(const uint32_t *row, int w, char *out)
{
    for (int x = 0; x < w; ++x) {
        // The pixel word holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
        // 0x00FF8000 becomes the bytes FF 80 00 in DeviceRGB order.
        const uint32_t p = row[x];
        *out++ = char((p >> 16) & 0xFF);
        *out++ = char((p >> 8) & 0xFF);
        *out++ = char(p & 0xFF);
    }
}

} // namespace

int TZqQelExportPDF::WriteImageObject(TBitmap &bitmap)
{
    // The object goes straight into the pending area, its samples a block of rows at a time, so
    // they are never held whole: plain, or deflated as they are converted, the length (known only
    // at the end) written over room left for the most it can be. A picture of one block is
    // deflated whole, as the page contents are; a larger one goes through the PNG predictors
    // first, which pack photographs and gradients far better. A small picture (a bar code, a
    // check mark) is mostly runs and repeated rows, where the predictor's parameters would
    // cost more than it saves.
    const bool jpeg = ExportImageFormat() == ifJPG;
    // Deflating happens only for bitmap samples and only when BeginDoc made a deflater, that is,
    // under UseCompression.
    const bool deflated = !jpeg && FDeflater;
    std::unique_ptr<TMemoryStream> compressed;
    std::unique_ptr<TZqPdfDeflateStream> deflater;
    std::vector<char> packed;
    const int w = bitmap.Width(), h = bitmap.Height();
    const size_t rowBytes = size_t(std::max(w, 0)) * 3;
    const TPixelRows rows = bitmap.Rows(); // read in place, also when its pixels are shared
    // A 200 by 100 picture has 60,000 raw bytes, which is within the 65,536-byte block, so it is
    // deflated whole. A 300 by 100 picture has 90,000 bytes, so it streams through the predictor.
    const uint64_t raw = uint64_t(w) * uint64_t(h) * 3;
    constexpr uint64_t Block = uint64_t(64) << 10;
    const bool predicted = deflated && raw > Block;
    AnsiString length;
    if (jpeg) {
        // A JPEG is compressed whole in memory first, so its exact length is known before the
        // header is written.
        compressed = JPEGStreamFromBitmap(bitmap, ExportImageFormat(), JPEGQuality);
        length = std::to_string(compressed->Size());
    } else if (deflated && raw <= Block) {
        std::vector<char> samples(raw);
        for (int y = 0; y < h; ++y)
            RgbRow(rows.Row(y), w, samples.data() + size_t(y) * size_t(w) * 3);
        FDeflater->Compress(samples.data(), samples.size(), packed);
        length = std::to_string(packed.size());
    } else if (deflated) {
        // The streaming deflater appends its output straight to the pending area, right after the
        // header and placeholder written below.
        deflater = std::make_unique<TZqPdfDeflateStream>(
            CompressionMethod,
            [this](const char *data, size_t size) { FPendingObjects.Append(data, size); });
        length =
            AnsiString(std::to_string(deflater->Bound(raw + uint64_t(std::max(h, 0)))).size(), ' ');
    } else {
        length = std::to_string(raw);
    }
    const int number = NextObjectNumber();
    FImageList.push_back(number);
    const int index = int(FImageList.size()) - 1;
    // The recorded position is relative to the pending area, and EndPage adds the file position
    // when it copies the area out. The index names the picture Img<index> and is returned.
    FPageImageOffsets.emplace_back(FPendingObjects.Size(), number);
    FPendingObjects.Append(std::to_string(number) +
                           " 0 obj\r\n<< /Type/XObject/Subtype/Image/Name/Img" +
                           std::to_string(index) + "/Width " + std::to_string(w) + "/Height " +
                           std::to_string(h) + "/BitsPerComponent 8/ColorSpace/DeviceRGB" +
                           (jpeg       ? "/Filter/DCTDecode"
                            : deflated ? "/Filter/FlateDecode"
                                       : "") +
                           (predicted ? "/DecodeParms<</Predictor 15/Colors 3/BitsPerComponent 8"
                                        "/Columns " +
                                            std::to_string(w) + ">>"
                                      : "") +
                           "/Length ");
    // This is where the length text starts, which the real compressed length is written over
    // later.
    const int64_t lengthAt = FPendingObjects.Size();
    FPendingObjects.Append(length + " >>\r\nstream\r\n");
    if (jpeg) {
        FPendingObjects.Append(compressed->Memory(), size_t(compressed->Size()));
    } else if (deflated && !deflater) {
        FPendingObjects.Append(packed.data(), packed.size());
    } else {
        // Rows in blocks of about 64 KB: few calls into the compressor, little memory.
        const int blockRows = int(std::clamp<size_t>(size_t(Block) / std::max<size_t>(rowBytes, 1),
                                                     1, size_t(std::max(h, 1))));
        std::vector<char> block(rowBytes * size_t(blockRows));
        std::vector<uint8_t> above, filtered;
        if (predicted) {
            above.assign(rowBytes, 0);
            // Each filtered row is one byte longer than its samples, because every predicted row
            // carries a leading filter-type byte.
            filtered.resize((rowBytes + 1) * size_t(blockRows));
        }
        for (int y = 0; y < h; y += blockRows) {
            const int n = std::min(blockRows, h - y);
            for (int i = 0; i < n; ++i)
                RgbRow(rows.Row(y + i), w, block.data() + size_t(i) * rowBytes);
            if (predicted) {
                const auto *samples = reinterpret_cast<const uint8_t *>(block.data());
                for (int i = 0; i < n; ++i) {
                    const uint8_t *row = samples + size_t(i) * rowBytes;
                    // The first row of a block predicts from the last row of the previous block,
                    // or from zeros for the picture's first row. Later rows predict from the row
                    // just before them.
                    PngPredictedRow(row, i ? row - rowBytes : above.data(), rowBytes, 3,
                                    filtered.data() + size_t(i) * (rowBytes + 1));
                }
                std::copy_n(samples + size_t(n - 1) * rowBytes, rowBytes, above.data());
                deflater->Add(filtered.data(), (rowBytes + 1) * size_t(n));
            } else if (deflater) {
                deflater->Add(block.data(), rowBytes * size_t(n));
            } else {
                FPendingObjects.Append(block.data(), rowBytes * size_t(n));
            }
        }
        if (deflater) {
            deflater->Finish();
            const AnsiString written = std::to_string(deflater->Written());
            // If the actual length needs more digits than the room left, it cannot be written over
            // the placeholder, so the export fails instead of writing a wrong length.
            if (written.size() > length.size())
                throw EWriteError("The PDF export's compressed picture passed its bound");
            FPendingObjects.Overwrite(lengthAt, written);
        }
    }
    FPendingObjects.Append(ByteView("\r\nendstream\r\nendobj\r\n"));
    return index;
}

//----- document

void TZqQelExportPDF::BeginDoc()
{
    TZqQelExportDocument::BeginDoc();
    if (Cancelled())
        return;
    FFontTable.Clear();
    FPageContent.clear();
    FPendingObjects.Clear();
    FImageList.clear();
    FPageImageOffsets.clear();
    FXrefOffsets.clear();
    FKids.clear();
    FPageCount = 0;
    // Numbers 1 to 5 are fixed: the catalog is written here, and the pages node 2, info 3, procset
    // 4 and resources 5 are written in EndDoc.
    FObjectCount = 5;
    FBackgroundImageIndex = -1;
    FDeflater = UseCompression ? std::make_unique<TZqPdfDeflater>(CompressionMethod) : nullptr;
    FCompact = UseCompression;
    // On a 96-dpi screen one pixel is 0.75 points.
    FPointsPerPixel = 72.0 / ScreenPixelsPerInch();
    const TZqDocumentInfo *info = DocumentInfo();
    FPageWidth = info ? Pt(info->PageWidth) : 0;
    FPageHeight = info ? Pt(info->PageHeight) : 0;
    // Offsets count from the stream's existing size, so they stay right when the document is
    // appended to a stream that already holds data.
    FOutputSize = OutputStream ? OutputStream->Size() : 0;
    // The second line is a comment of high bytes that marks the file as binary.
    const AnsiString header = "%PDF-1.3\r\n%\xE2\xE3\xCF\xD3\r\n";
    WriteString(header);
    FOutputSize += int64_t(header.size());
    WriteObject("/Type /Catalog\r\n/Pages 2 0 R", 1, true);
}

void TZqQelExportPDF::BeginPage()
{
    if (Cancelled())
        return;
    TZqQelExportDocument::BeginPage();
    FPageImageOffsets.clear();
    FPendingObjects.Clear();
    FPageContent.clear();
    FLastCharSpacing = 0;
    FPageObject = NextObjectNumber();
    FContentsObject = NextObjectNumber();
    // Each kid is added with a leading space, which EndDoc strips with substr(1).
    FKids += " " + std::to_string(FPageObject) + " 0 R";
    ++FPageCount;
    FLengthObject = NextObjectNumber();
    // The background enters the page content before any of the page's records.
    WritePageBackground();
}

void TZqQelExportPDF::EndPage()
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    // Cancellation is checked again after the text flush and before any of the page's objects are
    // written.
    if (Cancelled())
        return;
    WriteObject("/Type /Page\r\n/Parent 2 0 R\r\n/Contents " + std::to_string(FContentsObject) +
                    " 0 R",
                FPageObject, true);
    ByteView content = FPageContent;
    if (FDeflater) {
        FDeflater->Compress(FPageContent.data(), FPageContent.size(), FPackedContent);
        content = ByteView(FPackedContent.data(), FPackedContent.size());
    }
    // The contents dictionary points to a separate length object, which is written just after the
    // stream.
    WriteObject("<< /Length " + std::to_string(FLengthObject) + " 0 R" +
                    (FDeflater ? " /Filter /FlateDecode" : "") + " >>",
                FContentsObject, false);
    // The stream, its length object and the page's pictures, written piece by piece.
    AnsiString head = "stream\r\n";
    WriteString(head);
    WriteString(content);
    AnsiString tail = "\r\nendstream\r\nendobj\r\n";
    // The length object starts right after head, content and the stream's closing text, so its
    // offset is the current size plus those three sizes.
    const int64_t lengthAt = FOutputSize + int64_t(head.size() + content.size() + tail.size());
    AddOffset(FLengthObject, lengthAt);
    tail += std::to_string(FLengthObject) + " 0 obj\r\n" + std::to_string(content.size()) +
            "\r\nendobj\r\n";
    WriteString(tail);
    FOutputSize += int64_t(head.size() + content.size() + tail.size());
    for (const auto &[offset, number] : FPageImageOffsets)
        AddOffset(number, FOutputSize + offset);
    FPendingObjects.CopyTo(*OutputStream);
    FOutputSize += FPendingObjects.Size();
    FPendingObjects.Clear();
    FPageImageOffsets.clear();
    TZqQelExportDocument::EndPage();
}

void TZqQelExportPDF::EndDoc()
{
    if (Cancelled()) {
        // A cancelled document gets no pages node, resources, cross-reference table or trailer.
        TZqQelExportDocument::EndDoc();
        return;
    }
    // The MediaBox sits on the pages node, so every page shares the document's page size.
    AnsiString body = "/Type /Pages\r\n/Count " + std::to_string(FPageCount) +
                      "\r\n/MediaBox [0 0 " + PdfNumber(FPageWidth) + " " + PdfNumber(FPageHeight) +
                      "]\r\n/Kids [" + (FKids.empty() ? AnsiString() : FKids.substr(1)) +
                      "]\r\n/Resources 5 0 R";
    WriteObject(body, 2, true);

    int patternObject = 0;
    AnsiString resources;
    if (FBackgroundImageIndex >= 0) {
        patternObject = NextObjectNumber();
        resources += "/Pattern << /P1 " + std::to_string(patternObject) + " 0 R >>\r\n";
    }
    if (FFontTable.Empty()) {
        // A report with no text still gets one font, Arial at 10 points. Its height is the
        // negative pixel height, -13 on a 96-dpi screen.
        TZqFontAttrib arial;
        arial.Name = "Arial";
        arial.Charset = DEFAULT_CHARSET;
        arial.Size = 10;
        arial.Height = -MulDiv(10, ScreenPixelsPerInch(), 72);
        arial.Color = 0;
        FFontTable.FontIndex(arial, false, MeasureDevice(), [this] { return NextObjectNumber(); });
    }
    resources += "/Font <<\r\n";
    for (int i = 0; i < FFontTable.Count(); ++i)
        resources += "/F" + std::to_string(i) + " " +
                     std::to_string(FFontTable.Info(i).FontObject) + " 0 R\r\n";
    resources += ">>\r\n/ProcSet 4 0 R";
    if (!FImageList.empty()) {
        resources += "\r\n/XObject <<";
        for (size_t i = 0; i < FImageList.size(); ++i)
            resources +=
                "\r\n/Img" + std::to_string(i) + " " + std::to_string(FImageList[i]) + " 0 R";
        resources += " >>";
    }
    // The font objects get their numbers before the resources are written, but the objects
    // themselves follow below.
    WriteObject(resources, 5, true);
    if (patternObject)
        WriteBackgroundPattern(patternObject);
    WriteObject(AnsiString("[/PDF /Text") + (IncludeImages ? " /ImageC" : "") + "]", 4, true);
    FFontTable.WriteFontObjects(
        Encoding, [this] { return NextObjectNumber(); },
        [this](const AnsiString &text, int number) { WriteObject(text, number, true); });
    FFontTable.Clear();

    // A CreationTime of zero means the current time.
    const std::time_t now = CreationTime ? CreationTime : std::time(nullptr);
    WriteObject("/Author " + PdfInfoString(Author) + "\r\n/CreationDate (" + PdfDate(now) +
                    ")\r\n/Keywords " + PdfInfoString(Keywords) + "\r\n/Creator " +
                    PdfInfoString(Creator) + "\r\n/Title " + PdfInfoString(Title) +
                    "\r\n/Subject " + PdfInfoString(Subject) +
                    "\r\n/Producer (Torvanik QelReporter Export Filters V1.0 for Qel Reporter)",
                3, true);

    const int64_t start = FOutputSize;
    // Each entry below is exactly 20 bytes: 10 digits, a space, 5 digits, a space, a flag and
    // CRLF. The reserve uses that size.
    AnsiString xref = "xref\r\n0 " + std::to_string(FObjectCount + 1) + "\r\n";
    xref.reserve(xref.size() + size_t(FObjectCount + 1) * 20 + 128);
    char entry[32];
    // Object 0 is the head of the free list, with generation 65535.
    std::snprintf(entry, sizeof entry, "%.10d %.5d %s\r\n", 0, 65535, "f");
    xref += entry;
    for (int k = 1; k <= FObjectCount; ++k) {
        const int64_t offset = k < int(FXrefOffsets.size()) ? FXrefOffsets[size_t(k)] : -1;
        // Every object from 1 to FObjectCount must have an offset, otherwise the document is
        // refused.
        if (offset < 0)
            throw EWriteError("PDF object " + std::to_string(k) + " was never written");
        std::snprintf(entry, sizeof entry, "%.10lld %.5d %s\r\n", static_cast<long long>(offset), 0,
                      "n");
        xref += entry;
    }
    xref += "trailer\r\n<<\r\n/Root 1 0 R\r\n/Info 3 0 R\r\n/Size " +
            std::to_string(FObjectCount + 1) + "\r\n>>\r\nstartxref\r\n" + std::to_string(start) +
            "\r\n%%EOF";
    WriteString(xref);
    FOutputSize += int64_t(xref.size());

    // The large buffers are released here, not only cleared, so no memory is held between exports.
    FPageContent.clear();
    FPageContent.shrink_to_fit();
    FPackedContent = std::vector<char>();
    FDeflater.reset();
    FPendingObjects.Release();
    FImageList.clear();
    FXrefOffsets.clear();
    TZqQelExportDocument::EndDoc();
}

} // namespace qel
