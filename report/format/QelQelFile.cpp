// The report document: construction, recording, saving and loading. Playback is in QelPlay.cpp.
#include "report/format/QelQelFile.h"

#include "platform/classes/BinaryIO.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "report/format/QelFields.h"
#include "report/format/QelFileSave.h"
#include "report/format/QelFileSection.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>


namespace qel
{

namespace
{

// Returns v as an i16 or raises EQelDocumentError, so a value such as 40000 is refused instead of
// being stored wrapped to -25536.
int16_t CheckI16(int32_t v, const char *what)
{
    if (v < INT16_MIN || v > INT16_MAX)
        throw EQelDocumentError(std::string("Report record: ") + what + " " + std::to_string(v) +
                                " does not fit in 16 bits");
    return static_cast<int16_t>(v);
}

// Takes an int64_t so that uint32_t flags and int pen widths reach the range check unchanged; -1
// and 70000 both raise.
uint16_t CheckU16(int64_t v, const char *what)
{
    if (v < 0 || v > UINT16_MAX)
        throw EQelDocumentError(std::string("Report record: ") + what + " " + std::to_string(v) +
                                " does not fit in 16 bits");
    return static_cast<uint16_t>(v);
}

// The point size a font record stores. A font set by its cell height (a positive height) has
// a negative size; its magnitude is the font's size in points all the same.
uint16_t FontPoints(const TFont &font)
{
    // The magnitude is taken in 64 bits, so even the most negative int size can't overflow abs; a
    // size of -12 is stored as 12.
    const int64_t points = std::abs(int64_t(font.Size()));
    if (points > UINT16_MAX)
        throw EQelDocumentError("Report record: a font of " + std::to_string(points) +
                                " points is larger than a report file stores (" +
                                std::to_string(UINT16_MAX) + " points)");
    return static_cast<uint16_t>(points);
}

// String and picture fields carry an i32 byte count, so a length above INT32_MAX raises before any
// byte of the field is written.
int32_t CheckI32Length(size_t n, const char *what)
{
    if (n > static_cast<size_t>(INT32_MAX))
        throw EQelDocumentError(std::string("Report record: ") + what + " too long");
    return static_cast<int32_t>(n);
}

// Restores a stream position on every way out.
class TPositionKeeper
{
public:
    // The position is captured at construction, so whatever the scope does to the stream, the
    // caller's position returns when it ends.
    explicit TPositionKeeper(TStream &s) : FStream(s), FPosition(s.Position()) {}
    ~TPositionKeeper() { FStream.SetPosition(FPosition); }
    TPositionKeeper(const TPositionKeeper &) = delete;
    TPositionKeeper &operator=(const TPositionKeeper &) = delete;

private:
    TStream &FStream;
    int64_t FPosition;
};

// Takes a record back out of the stream when one of its fields is refused, so that a refused
// record leaves no partial bytes behind.
class TRecordScope
{
public:
    // Counting the exceptions already in flight lets the destructor tell whether this scope is
    // being unwound by an error of its own record. A scope made during some other unwinding does
    // not roll back. A null stream records start 0 and does nothing.
    explicit TRecordScope(TStream *s)
        : FStream(s), FStart(s ? s->Position() : 0), FExceptions(std::uncaught_exceptions())
    {
    }
    ~TRecordScope()
    {
        // Runs only when the record body threw. Shrinking to the start removes the code and any
        // fields already written, and the position is set back because it would otherwise lie past
        // the new end.
        if (FStream && std::uncaught_exceptions() > FExceptions) {
            try {
                FStream->SetSize(FStart);
                FStream->SetPosition(FStart);
            } catch (...) {
                // Unwinding already: the first error is the one the caller gets.
            }
        }
    }
    TRecordScope(const TRecordScope &) = delete;
    TRecordScope &operator=(const TRecordScope &) = delete;

private:
    TStream *FStream;
    int64_t FStart;
    int FExceptions;
};

// The lookup key of a table entry: its kind and body bytes as stored.
std::string ObjectKey(const TQelObjectEntry &entry)
{
    // The kind byte comes first, so equal body bytes of different kinds give different keys. An
    // entry whose body is none of the three kinds keys on its kind alone.
    std::string key(1, static_cast<char>(entry.Kind));
    auto add = [&key](const auto &bytes) { key.append(bytes.begin(), bytes.end()); };
    if (const auto *font = std::get_if<TQelFontBody>(&entry.Body))
        add(EncodeFontBody(*font));
    else if (const auto *pen = std::get_if<TQelPenBody>(&entry.Body))
        add(EncodePenBody(*pen));
    else if (const auto *brush = std::get_if<TQelBrushBody>(&entry.Body))
        add(EncodeBrushBody(*brush));
    return key;
}

} // namespace

//----- construction

TQelQelFile::TQelQelFile()
{
    // A new document takes the screen resolution; SetPixelsPerInchX/Y can change it before
    // recording.
    FHeader.PixelsPerInchX = static_cast<int16_t>(ScreenPixelsPerInch());
    FHeader.PixelsPerInchY = static_cast<int16_t>(ScreenPixelsPerInch());
}

TQelQelFile::~TQelQelFile()
{
    Clear();
}

void TQelQelFile::Clear()
{
    TQelFile::Clear();
    // -1 means no current object. Both the playback and recording selections are reset so that no
    // number points into the freed table.
    FPlayFont = FPlayPen = FPlayBrush = -1;
    FRecordFont = FRecordPen = FRecordBrush = -1;
    FObjects.clear();
    // The index is emptied together with the table so that a later FindOrAddObject can't return
    // the number of an entry that no longer exists.
    FObjectIndex.clear();
    FUserBlock.clear();
}

TQelQelFileObject &TQelQelFile::Objects(int32_t n) const
{
    // Negative numbers are rejected too, so the -1 meaning "none" can't be used as an index.
    if (n < 0 || n >= ObjectCount())
        throw EListError("List index out of bounds (" + std::to_string(n) + ")");
    return *FObjects[static_cast<size_t>(n)];
}

void TQelQelFile::SetPixelsPerInchX(int ppi)
{
    // The header field is an i16, and a resolution of zero or below is meaningless for scaling, so
    // both ends raise.
    if (ppi <= 0 || ppi > INT16_MAX)
        throw EQelDocumentError("Report document: pixels per inch out of range");
    FHeader.PixelsPerInchX = static_cast<int16_t>(ppi);
}

void TQelQelFile::SetPixelsPerInchY(int ppi)
{
    if (ppi <= 0 || ppi > INT16_MAX)
        throw EQelDocumentError("Report document: pixels per inch out of range");
    FHeader.PixelsPerInchY = static_cast<int16_t>(ppi);
}

//----- recording

void TQelQelFile::BeginDoc()
{
    PercentDone = 0;
    FHeader.Version = QelVersionWritten;
    FHeader.RecordOffset = 0;
    // A previous recording or load is dropped first, so object numbers and page offsets start
    // again from zero.
    if (FRecords || !FObjects.empty())
        Clear();
    FRecords = std::make_unique<TQelStream>();
    // The setup at the start of recording is kept apart. EndDoc saves with it, or copies it back
    // into the printer setup.
    FSnapshot = std::make_unique<TQelPrinterSetup>();
    FSnapshot->Assign(PrinterSetup());
    // Page 1 starts at offset 0, where the setup record written next lies; ReadPageSetup reads a
    // page's setup from its offset.
    Pages().Add(TQelPagePosition{0});
    PrinterSetup().WriteRecord(*FRecords);
    WriteCode(rcStartPage);
    // Set last, so a failure anywhere above leaves the document not recording.
    FRecording = true;
}

void TQelQelFile::NewPage()
{
    if (!FRecording)
        throw EQelDocumentError("Report document: a page can only be added while recording");
    // The old page is closed before the offset is taken, so the new page's offset points at its
    // own setup record.
    WriteCode(rcEndPage);
    const int64_t offset = FRecords->Position();
    // Page offsets are stored as i32, so a record area past INT32_MAX can't be addressed.
    if (offset > INT32_MAX)
        throw EQelDocumentError("Report document: record area beyond 2 GB");
    Pages().Add(TQelPagePosition{static_cast<int32_t>(offset)});
    PrinterSetup().WriteRecord(*FRecords);
    WriteCode(rcStartPage);
    // Re-selects the objects in use so that the page can be played alone. For example, with only
    // font 3 selected, page 2 starts with a single select of 3. Any -1 is skipped.
    for (int32_t n : {FRecordFont, FRecordPen, FRecordBrush})
        if (n != -1)
            WriteSelect(n);
}

void TQelQelFile::EndDoc()
{
    // EndDoc without BeginDoc, or a second call, does nothing.
    if (!FRecording)
        return;
    WriteCode(rcEndPage);
    FHeader.Pages = PageCount();
    // While recording, only FindOrAddObject adds entries and it stops at 32768, so the count fits
    // the field.
    FHeader.Objects = static_cast<uint16_t>(FObjects.size()); // the low 16 bits, as stored
    FHeader.Description = Description;
    // Leave the recording state whatever the save does, so that the document stays usable.
    std::unique_ptr<TQelPrinterSetup> snapshot = std::move(FSnapshot);
    // Recording state is left before the save, so if the save raises the document is still usable
    // and FSnapshot is already empty.
    FRecording = false;
    PercentDone = 100.0f;
    // With AutoSave, the file carries the setup from BeginDoc and the printer setup keeps any
    // later changes. Without it, the printer setup is put back to the BeginDoc values.
    if (AutoSave)
        WriteFileTo(FileName, *snapshot);
    else
        PrinterSetup().Assign(*snapshot);
}

int32_t TQelQelFile::FindOrAddObject(const TQelObjectEntry &entry)
{
    // Entries are compared by their encoded bytes, so two fonts that differ only beyond the stored
    // face-name length share one entry.
    std::string key = ObjectKey(entry);
    if (auto it = FObjectIndex.find(key); it != FObjectIndex.end())
        return it->second;
    // Numbers 0..32767 pass the i16 check of WriteSelect. The entry that would get number 32768 is
    // refused here instead of failing in every select record.
    if (FObjects.size() >= static_cast<size_t>(QelMaxObjects))
        throw EQelDocumentError("Report document: more than " + std::to_string(QelMaxObjects) +
                                " fonts, pens and brushes; a select record can't number more");
    FObjects.push_back(std::make_unique<TQelQelFileObject>(entry));
    // The number is the entry's index in FObjects; this index is what rcSelectObject stores and
    // what playback looks up.
    const auto number = static_cast<int32_t>(FObjects.size() - 1);
    FObjectIndex.emplace(std::move(key), number);
    return number;
}

void TQelQelFile::SelectFont(const TFont &font, const TLogFont &logFont)
{
    TQelFontBody body;
    body.Color = font.Color();
    body.Size = FontPoints(font);
    body.Italic = logFont.lfItalic;
    body.Underline = logFont.lfUnderline;
    body.StrikeOut = logFont.lfStrikeOut;
    body.Escapement = static_cast<uint16_t>(logFont.lfEscapement);
    body.Weight = static_cast<uint16_t>(logFont.lfWeight);
    body.CharSet = logFont.lfCharSet;
    body.OutPrecision = logFont.lfOutPrecision;
    body.ClipPrecision = logFont.lfClipPrecision;
    body.Quality = logFont.lfQuality;
    body.PitchAndFamily = logFont.lfPitchAndFamily;
    // Compared as stored: at most 31 bytes of the face name, never half a character.
    const AnsiString &name = font.Name();
    body.FaceName = name.substr(0, CharBoundary(name, QelFaceNameSize - 1));
    // Remembered so that NewPage can re-select the font at the top of the next page.
    FRecordFont = FindOrAddObject(TQelObjectEntry::Font(std::move(body)));
    WriteSelect(FRecordFont);
}

void TQelQelFile::SelectFont(const TFont &font)
{
    // Passes the font's own logical font for the fields that the font object does not give.
    SelectFont(font, font.GetLogFont());
}

void TQelQelFile::SelectPen(const TPen &pen)
{
    TQelPenBody body;
    body.Color = pen.Color();
    body.Style = static_cast<uint8_t>(pen.Style());
    // A negative width or one above 65535 raises before the entry is added, so no unused entry is
    // left in the table.
    body.Width = CheckU16(pen.Width(), "pen width");
    body.Mode = static_cast<uint8_t>(pen.Mode());
    FRecordPen = FindOrAddObject(TQelObjectEntry::Pen(body));
    WriteSelect(FRecordPen);
}

void TQelQelFile::SelectBrush(const TBrush &brush)
{
    TQelBrushBody body;
    body.Color = brush.Color();
    body.Style = static_cast<uint8_t>(brush.Style());
    FRecordBrush = FindOrAddObject(TQelObjectEntry::Brush(body));
    WriteSelect(FRecordBrush);
}

void TQelQelFile::WriteCode(int code)
{
    // Every writer passes through here, so a writer called when there is no record stream raises
    // instead of dereferencing null.
    if (!FRecords)
        throw EQelDocumentError("Report document: not recording");
    WriteI16(*FRecords, static_cast<int16_t>(code));
}

void TQelQelFile::WriteSelect(int32_t number)
{
    WriteCode(rcSelectObject);
    // Numbers come from FindOrAddObject, which keeps them at 32767 or below.
    WriteI16(*FRecords, CheckI16(number, "object number"));
}

namespace
{
void PutCoord(TStream &s, int32_t v)
{
    // Coordinates are stored as i16. For example, x = 40000 raises, and the caller's TRecordScope
    // removes the code already written.
    WriteI16(s, CheckI16(v, "coordinate"));
}
void PutRect(TStream &s, const TRect &r)
{
    PutCoord(s, r.Left);
    PutCoord(s, r.Top);
    PutCoord(s, r.Right);
    PutCoord(s, r.Bottom);
}
void PutString(TStream &s, ByteView text)
{
    CheckI32Length(text.size(), "text");
    WriteQelString(s, text);
}
void PutStream(TStream &s, ByteView bytes)
{
    CheckI32Length(bytes.size(), "picture");
    WriteQelStreamBytes(s, bytes);
}
} // namespace

void TQelQelFile::WriteTextAlign(uint32_t flags)
{
    // Each writer opens its scope before writing the code. Then, for example, WriteTextOut(10,
    // 70000, text) writes the code and x, raises on y, and the stream is cut back to where the
    // record began.
    TRecordScope scope(FRecords.get());
    WriteCode(rcTextAlign);
    WriteU16(*FRecords, CheckU16(flags, "text alignment"));
}

void TQelQelFile::WriteTextOut(int x, int y, ByteView text)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcTextOut);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
    PutString(*FRecords, text);
}

void TQelQelFile::WriteMoveTo(int x, int y)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcMoveTo);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
}

void TQelQelFile::WriteLineTo(int x, int y)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcLineTo);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
}

void TQelQelFile::WriteTextRect(const TRect &rect, int x, int y, ByteView text)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcTextRect);
    PutRect(*FRecords, rect);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
    PutString(*FRecords, text);
}

void TQelQelFile::WriteFillRect(const TRect &rect)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcFillRect);
    PutRect(*FRecords, rect);
}

void TQelQelFile::WriteShadeRect(const TRect &rect, int shade)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcShadeRect);
    PutRect(*FRecords, rect);
    WriteI16(*FRecords, CheckI16(shade, "shade"));
}

void TQelQelFile::WriteJustifiedText(const TRect &rect, int x, int y, ByteView text, bool lastLine,
                                     const TRect &clip)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcJustifiedText);
    PutRect(*FRecords, rect);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
    PutString(*FRecords, text);
    // Boolean fields are stored as one byte, 1 or 0.
    WriteU8(*FRecords, lastLine ? 1 : 0);
    PutRect(*FRecords, clip);
}

void TQelQelFile::WriteBarCode(int code, int x, int y, int barLength, int barHeight,
                               int narrowWidth, int wideWidth, bool thousandths, bool vertical,
                               ByteView text)
{
    TRecordScope scope(FRecords.get());
    // The code is supplied by WriteBarCode3of9 or WriteBarCode2of5; the field layout is the same
    // for both.
    WriteCode(code);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
    WriteI16(*FRecords, CheckI16(barLength, "bar length"));
    WriteI16(*FRecords, CheckI16(barHeight, "bar height"));
    WriteI16(*FRecords, CheckI16(narrowWidth, "narrow width"));
    WriteI16(*FRecords, CheckI16(wideWidth, "wide width"));
    WriteU8(*FRecords, thousandths ? 1 : 0);
    WriteU8(*FRecords, vertical ? 1 : 0);
    PutString(*FRecords, text);
}

void TQelQelFile::WriteBarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth,
                                   int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    WriteBarCode(rcBarCode3of9, x, y, barLength, barHeight, narrowWidth, wideWidth, thousandths,
                 vertical, text);
}

void TQelQelFile::WriteBarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth,
                                   int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    WriteBarCode(rcBarCode2of5, x, y, barLength, barHeight, narrowWidth, wideWidth, thousandths,
                 vertical, text);
}

void TQelQelFile::WriteTextOutCount(int x, int y, ByteView text)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcTextOutCount);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
    PutString(*FRecords, text); // i32 n, n bytes: the same bytes as a string field
}

void TQelQelFile::WriteExtTextOut(int x, int y, uint32_t options, const TRect &rect, ByteView text)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcExtTextOut);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
    WriteU16(*FRecords, CheckU16(options, "text options"));
    PutRect(*FRecords, rect);
    PutString(*FRecords, text);
}

void TQelQelFile::WriteRectangle(int x1, int y1, int x2, int y2)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcRectangle);
    for (int v : {x1, y1, x2, y2})
        PutCoord(*FRecords, v);
}

void TQelQelFile::WriteRoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcRoundRect);
    for (int v : {x1, y1, x2, y2, x3, y3})
        PutCoord(*FRecords, v);
}

void TQelQelFile::WriteEllipse(int x1, int y1, int x2, int y2)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcEllipse);
    for (int v : {x1, y1, x2, y2})
        PutCoord(*FRecords, v);
}

void TQelQelFile::WriteDrawGraphic(int x, int y, ByteView imageFile)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcDrawGraphic);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
    WriteI16(*FRecords, 0);
    PutStream(*FRecords, imageFile);
}

void TQelQelFile::WriteStretchGraphic(const TRect &rect, ByteView imageFile)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcStretchGraphic);
    PutRect(*FRecords, rect);
    WriteI16(*FRecords, 0);
    PutStream(*FRecords, imageFile);
}

void TQelQelFile::WriteBkColor(TColor color)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcBkColor);
    // A colour field is written in full as an i32, with no range check.
    WriteI32(*FRecords, color);
}

void TQelQelFile::WriteDrawBitmap(int x, int y, ByteView bmpFile)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcDrawBitmap);
    PutCoord(*FRecords, x);
    PutCoord(*FRecords, y);
    PutStream(*FRecords, bmpFile);
}

void TQelQelFile::WriteStretchBitmap(const TRect &rect, ByteView bmpFile)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcStretchBitmap);
    PutRect(*FRecords, rect);
    PutStream(*FRecords, bmpFile);
}

void TQelQelFile::WriteRichText(const TRect &rect, bool useFont, int32_t first, int32_t end,
                                ByteView rtf)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcRichText);
    WriteI32(*FRecords, 0);
    PutRect(*FRecords, rect);
    WriteU8(*FRecords, useFont ? 1 : 0);
    WriteI32(*FRecords, first);
    WriteI32(*FRecords, end);
    PutStream(*FRecords, rtf);
}

void TQelQelFile::WriteCheckMark(const TRect &rect, int kind, TColor color, int penWidth)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcCheckMark);
    PutRect(*FRecords, rect);
    WriteI16(*FRecords, CheckI16(kind, "check mark kind"));
    WriteI32(*FRecords, color);
    WriteI16(*FRecords, CheckI16(penWidth, "pen width"));
}

void TQelQelFile::WriteArc(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcArc);
    WriteI16(*FRecords, CheckI16(kind, "arc kind"));
    // All four x values come first and then all four y values, each as an i32, unlike the 16-bit
    // coordinates of the other shape records.
    for (int v : {x1, x2, x3, x4, y1, y2, y3, y4})
        WriteI32(*FRecords, v);
}

void TQelQelFile::WritePolygon(int kind, std::span<const TPoint> points)
{
    TRecordScope scope(FRecords.get());
    WriteCode(rcPolygon);
    WriteI16(*FRecords, CheckI16(kind, "polygon kind"));
    // The count is capped at 1<<20 before the cast so that a huge span can't wrap in int32_t. Any
    // count above 32767 still raises, before a single point is written.
    WriteI16(*FRecords, CheckI16(static_cast<int32_t>(std::min<size_t>(points.size(), 1u << 20)),
                                 "point count"));
    for (const TPoint &p : points) {
        WriteI32(*FRecords, p.x);
        WriteI32(*FRecords, p.y);
    }
}

//----- saving and loading

void TQelQelFile::RequireNotRecording(const char *what) const
{
    // Saving copies the record stream, which is still growing while recording; EndDoc finishes
    // recording first.
    if (FRecording)
        throw EQelDocumentError(std::string("Report document: cannot ") + what +
                                " while the report is being recorded");
}

void TQelQelFile::WriteFile(TStream &stream, const TQelPrinterSetup &setup)
{
    TQelFileSection section;
    section.Header = FHeader;
    // Description is taken now, so a change made after EndDoc is still saved.
    section.Header.Description = Description;
    section.UserBlock = FUserBlock;
    for (int32_t i = 0; i < Pages().Count(); ++i)
        section.Pages.Add(Pages()[i]);
    section.Objects.reserve(FObjects.size());
    for (const auto &object : FObjects)
        section.Objects.push_back(object->Entry());
    // The header section goes first and the records follow it. The page offsets count from the
    // start of the records, not from the start of the file.
    section.Write(stream, setup);
    if (FRecords) {
        // Copying reads the record stream from 0, and the keeper puts its position back so that
        // later reads or writes go on from where they were.
        TPositionKeeper keep(*FRecords);
        FRecords->SetPosition(0);
        const int64_t size = FRecords->Size();
        if (stream.CopyFrom(*FRecords, size) != size)
            throw EWriteError("Report file: records not written completely");
    }
}

void TQelQelFile::WriteFileTo(const AnsiString &fileName, const TQelPrinterSetup &setup)
{
    // WriteFile runs inside the atomic save, so an exception from it leaves the target file as it
    // was.
    SaveFileAtomically(fileName, [&](TStream &file) { WriteFile(file, setup); });
}

void TQelQelFile::SaveToFile(const AnsiString &fileName)
{
    RequireNotRecording("save");
    // Uses the current printer setup, unlike EndDoc, which saves with the setup taken at BeginDoc.
    WriteFileTo(fileName, PrinterSetup());
}

void TQelQelFile::SaveToStream(TStream &stream)
{
    RequireNotRecording("save");
    WriteFile(stream, PrinterSetup());
}

void TQelQelFile::LoadFromFile(const AnsiString &fileName)
{
    // Opened read-only; the stream closes when this scope ends, also when the load raises.
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TQelQelFile::LoadFromStream(TStream &stream)
{
    if (FRecords || !FObjects.empty())
        Clear();
    FRecording = false;
    FSnapshot.reset();
    // A fresh, empty record stream is made before reading, so a stream that is not a report file
    // still leaves a document that playback can use.
    FRecords = std::make_unique<TQelStream>();
    try {
        // The first call comes before any reading. An exception from it goes to the catch-all
        // below, which empties the document and passes the exception on.
        if (OnLoading)
            OnLoading();
        TQelFileSection section;
        if (!section.Read(stream, PrinterSetup())) {
            // Read returning false means a wrong magic number: no exception, just an empty
            // document marked with the current version.
            FHeader.Version = QelVersionWritten; // not a report file: stays empty
            return;
        }
        FHeader = section.Header;
        Description = FHeader.Description;
        // For versions without a tagged setup, the printer setup is taken from the fixed setup
        // bytes.
        if (!QelHasTaggedSetup(FHeader.Version))
            PrinterSetup().WriteFixed(FFixedSetup);
        FUserBlock = std::move(section.UserBlock);
        // Records are copied in steps of LoadStepBytes. For example, a 2.5 MB area copies 1 MB, 1
        // MB and 0.5 MB, calling OnLoading after each step.
        for (int64_t rest = stream.Size() - stream.Position(); rest > 0;) {
            const int64_t step = std::min(rest, LoadStepBytes);
            if (FRecords->CopyFrom(stream, step) != step)
                throw EReadError("Report file corrupt: record area cut short");
            rest -= step;
            if (OnLoading)
                OnLoading();
        }
        const int64_t size = FRecords->Size();
        for (int32_t i = 0; i < section.Pages.Count(); ++i) {
            const int32_t offset = section.Pages[i].Offset;
            // Each page must start inside the record area, because a page needs at least its first
            // code. With a 100-byte area, offset 100 raises.
            if (offset < 0 || offset >= size)
                throw EReadError("Report file corrupt: page " + std::to_string(i + 1) +
                                 " starts outside the record area");
            Pages().Add(section.Pages[i]);
        }
        FObjects.reserve(section.Objects.size());
        for (auto &entry : section.Objects)
            FObjects.push_back(std::make_unique<TQelQelFileObject>(std::move(entry)));
        PercentDone = 100.0f;
    } catch (const EReadError &e) {
        Clear();
        // Clear does not touch the header, so the header is reset here as well, leaving no version
        // or counts from the failed file.
        FHeader = TQelFileHeader{};
        // A message that already begins with "Report file" is passed on unchanged; any other read
        // error gets the prefix once.
        if (e.Message().rfind("Report file", 0) == 0)
            throw;
        throw EReadError("Report file corrupt: " + e.Message());
    } catch (...) {
        Clear();
        FHeader = TQelFileHeader{};
        throw;
    }
}

bool TQelQelFile::ReadPageSetup(TQelPrinterSetup &setup, int page)
{
    const int count = PageCount();
    // With no pages or no record stream, or while recording with only the unfinished page, the
    // live printer setup is returned instead.
    if (count == 0 || (FRecording && count < 2) || !FRecords) {
        setup.Assign(PrinterSetup());
        return false;
    }
    // The keeper puts back the stream position, so recording goes on appending at the end after a
    // page's setup has been read.
    TPositionKeeper keep(*FRecords);
    if (page < 1)
        page = 1;
    // While recording, the last page is unfinished, so a request for it is turned to the page
    // before. For example, 5 pages while recording read page 4.
    if (FRecording && page > count - 1)
        page = count - 1;
    if (page > count)
        page = count;
    FRecords->SetPosition(Pages()[page - 1].Offset);
    // Fewer than two bytes can't hold the i16 code of the setup record.
    if (FRecords->Size() - FRecords->Position() < 2)
        return false;
    switch (ReadI16(*FRecords)) {
    case rcPageSetupFixed:
        // The bytes are kept in FFixedSetup as well, so FixedSetup() returns the last fixed setup
        // record read.
        FRecords->ReadBuffer(FFixedSetup, QelFixedSetupSize);
        setup.ReadFixed(FFixedSetup);
        return true;
    case rcPageSetup:
        return setup.ReadRecord(*FRecords);
    default:
        return false;
    }
}

} // namespace qel
