// TQelQelFile: the report document, the in-memory form of a report file (.qel).
//
// Recording (the output router's order): set PixelsPerInchX/Y, Description, FileName, AutoSave
// and the printer setup -> BeginDoc -> selects (SelectFont/SelectPen/SelectBrush) and record
// writers (Write*) -> NewPage between pages -> EndDoc (writes FileName when AutoSave is set).
// Each page starts with its setup record, rcStartPage and, from page 2 on, the select records
// of the font, pen and brush in use, so that a page played alone draws with the right objects.
// Reading: LoadFromFile/LoadFromStream (a corrupt file raises EReadError and leaves an empty
// document), then PlayPage (QelPlay.cpp) or the targets of QelFile.h through Send*.
//
// Ownership: the document owns its record stream, page list, object table (and the GDI and
// class-library objects that playback makes for its entries, freed at every page end) and user
// block. The export filter is the caller's; the document only points at it.
//
// Guards: 16-bit record fields refuse values that do not fit (EQelDocumentError) instead of
// wrapping; the object table refuses entries beyond what an i16 select record can number; saving
// while recording raises, and a file is saved under a temporary name and renamed when complete;
// playback scales in 32 bits and stops a page at a record code it does not know (records carry
// no length, so what follows can't be read safely).
#pragma once

#include "platform/gdi/Colors.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/rtl/Exceptions.h"
#include "report/format/QelFile.h"
#include "report/format/QelFileHeader.h"
#include "report/format/QelObjectBodies.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace qel
{

class TBrush;
class TFont;
class TPen;
class TQelExportFilter;

// Misuse of a report document: a value that a record can't hold, a full object table, saving
// while recording.
class EQelDocumentError : public Exception
{
public:
    using Exception::Exception;
};

// The most entries an object table can hold: select records store the number as an i16.
inline constexpr int32_t QelMaxObjects = 32768;

// One entry of the object table: the stored body, and the class-library object and GDI handle
// that playback makes on demand (Realize) and frees at the end of every page (Release).
class TQelQelFileObject
{
public:
    explicit TQelQelFileObject(TQelObjectEntry entry);
    ~TQelQelFileObject();
    TQelQelFileObject(const TQelQelFileObject &) = delete;
    TQelQelFileObject &operator=(const TQelQelFileObject &) = delete;

    const TQelObjectEntry &Entry() const { return FEntry; }
    int16_t Kind() const { return FEntry.Kind; } // file kind: okFont, okPen, okBrush, other
    bool HasBody() const { return FEntry.Body.index() != 0; }

    // Makes the objects of the entry if it has none yet; ppi is the vertical pixels per inch
    // that a font's point size is scaled to.
    void Realize(int ppi);
    void Release();
    bool Realized() const { return FFontHandle || FPenHandle || FBrushHandle; }

    // Valid after Realize for an entry of that kind; null otherwise.
    TFont *Font() const { return FFont.get(); }
    TPen *Pen() const { return FPen.get(); }
    TBrush *Brush() const { return FBrush.get(); }
    const HFONT &FontHandle() const { return FFontHandle; }
    const HPEN &PenHandle() const { return FPenHandle; }
    const HBRUSH &BrushHandle() const { return FBrushHandle; }

    // The logical font of a font body at a resolution: height -MulDiv(size, ppi, 72).
    static TLogFont LogFontOf(const TQelFontBody &body, int ppi);

private:
    TQelObjectEntry FEntry;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TFont> FFont;
    HFONT FFontHandle;
    HBRUSH FBrushHandle;
    HPEN FPenHandle;
};

// A handler for a record code that playback does not know itself; it reads the record's fields
// from the document's record stream.
using TQelRecordHandler = std::function<void(TDeviceContext &dc, TQelQelFile &document)>;

class TQelQelFile : public TQelFile
{
public:
    TQelQelFile();
    ~TQelQelFile() override;

    // Frees the record stream, the pages, the object table and the user block; resets the
    // current objects of recording and playback.
    void Clear() override;

    //----- recording
    void BeginDoc();
    void NewPage();
    void EndDoc();
    // Adds the object to the table unless an equal entry is there, writes rcSelectObject with
    // its number and makes it the recording font (pen, brush). A font body takes colour, size
    // and face name from the font object and the rest from the logical font.
    void SelectFont(const TFont &font, const TLogFont &logFont);
    void SelectFont(const TFont &font); // with the font's own logical font
    void SelectPen(const TPen &pen);
    void SelectBrush(const TBrush &brush);
    // The number of an entry equal to the given one, added when there is none. Raises
    // EQelDocumentError when the table already holds QelMaxObjects entries.
    int32_t FindOrAddObject(const TQelObjectEntry &entry);

    // Record writers: the code, then the fields in file order. 16-bit fields raise
    // EQelDocumentError for values outside -32768..32767 (unsigned fields 0..65535).
    void WriteTextAlign(uint32_t flags);
    void WriteTextOut(int x, int y, ByteView text);
    void WriteMoveTo(int x, int y);
    void WriteLineTo(int x, int y);
    void WriteTextRect(const TRect &rect, int x, int y, ByteView text);
    void WriteFillRect(const TRect &rect);
    void WriteShadeRect(const TRect &rect, int shade);
    void WriteJustifiedText(const TRect &rect, int x, int y, ByteView text, bool lastLine,
                            const TRect &clip);
    void WriteBarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth,
                          int wideWidth, bool thousandths, bool vertical, ByteView text);
    void WriteBarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth,
                          int wideWidth, bool thousandths, bool vertical, ByteView text);
    // Writers of the records that readers accept and the router does not produce.
    void WriteTextOutCount(int x, int y, ByteView text);
    void WriteExtTextOut(int x, int y, uint32_t options, const TRect &rect, ByteView text);
    void WriteRectangle(int x1, int y1, int x2, int y2);
    void WriteRoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void WriteEllipse(int x1, int y1, int x2, int y2);
    void WriteDrawGraphic(int x, int y, ByteView imageFile);
    void WriteStretchGraphic(const TRect &rect, ByteView imageFile);
    void WriteBkColor(TColor color);
    void WriteDrawBitmap(int x, int y, ByteView bmpFile);
    void WriteStretchBitmap(const TRect &rect, ByteView bmpFile);
    void WriteRichText(const TRect &rect, bool useFont, int32_t first, int32_t end, ByteView rtf);
    void WriteCheckMark(const TRect &rect, int kind, TColor color, int penWidth);
    void WriteArc(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void WritePolygon(int kind, std::span<const TPoint> points);

    //----- saving and loading
    // Raise EQelDocumentError while recording. SaveToFile writes a temporary file beside the
    // target and renames it over the target only when complete. SaveToStream writes the file
    // from the stream's position.
    void SaveToFile(const AnsiString &fileName) override;
    void SaveToStream(TStream &stream) override;
    void LoadFromFile(const AnsiString &fileName) override;
    // Reads a report file from the stream's position. A wrong magic number leaves an empty
    // document; a short or corrupt file raises EReadError and leaves an empty document.
    void LoadFromStream(TStream &stream) override;
    // Called as a load goes on, at its start and after every LoadStepBytes of records read, so
    // that a program can stop a long load (a web request whose client has gone): an exception
    // it raises stops the load, leaves an empty document and goes on to the caller of the load.
    std::function<void()> OnLoading;
    static constexpr int64_t LoadStepBytes = 1 << 20;
    // Reads the setup record of a page into setup (which keeps the values the record does not
    // hold); false when the page has no tagged or fixed setup record to read.
    bool ReadPageSetup(TQelPrinterSetup &setup, int page);

    //----- sending to targets
    void SendAll(TQelFile &target) override { target.PrintAll(*this); }
    void SendPage(TQelFile &target, int page) override { target.PrintPage(*this, page); }
    void SendRange(TQelFile &target, int first, int last) override
    {
        target.PrintRange(*this, first, last);
    }

    //----- playback (QelPlay.cpp)
    // Plays one page (1-based) onto the device context, or into the export filter when one is
    // active. Pages out of range play nothing; the last page is left out while recording.
    void PlayPage(TDeviceContext &dc, int page) override;
    // Performs one record whose code has just been read. Returns false for a code that neither
    // playback nor a registered handler knows: its fields can't be skipped, so the page ends.
    bool PlayRecord(int code, TDeviceContext &dc);

    // The process-wide list of handlers for further record codes (empty unless added to).
    static void AddRecordHandler(int code, TQelRecordHandler handler);
    static void RemoveRecordHandlers(int code);

    //----- properties
    AnsiString FileName;
    AnsiString Description;
    bool AutoSave = false;
    float PercentDone = 0;
    bool Recording() const { return FRecording; }
    int16_t PixelsPerInchX() const { return FHeader.PixelsPerInchX; }
    int16_t PixelsPerInchY() const { return FHeader.PixelsPerInchY; }
    void SetPixelsPerInchX(int ppi); // 1..32767, else EQelDocumentError
    void SetPixelsPerInchY(int ppi);
    float Version() const { return FHeader.Version; } // the header's format version
    const TQelFileHeader &Header() const { return FHeader; }
    const AnsiString &UserBlock() const { return FUserBlock; }
    const uint8_t *FixedSetup() const { return FFixedSetup; } // last fixed setup record met

    bool UseExportFilter = false;
    TQelExportFilter *ExportFilter = nullptr; // not owned
    // True when playback hands records to the filter instead of drawing.
    bool FilterActive() const;

    int32_t ObjectCount() const { return static_cast<int32_t>(FObjects.size()); }
    TQelQelFileObject &Objects(int32_t n) const; // EListError outside the table
    // Current object numbers (-1 none).
    int32_t PlayFont() const { return FPlayFont; }
    int32_t PlayPen() const { return FPlayPen; }
    int32_t PlayBrush() const { return FPlayBrush; }
    int32_t RecordFont() const { return FRecordFont; }
    int32_t RecordPen() const { return FRecordPen; }
    int32_t RecordBrush() const { return FRecordBrush; }

private:
    friend class TQelPagePlayer;

    void WriteCode(int code);
    void WriteSelect(int32_t number);
    void WriteBarCode(int code, int x, int y, int barLength, int barHeight, int narrowWidth,
                      int wideWidth, bool thousandths, bool vertical, ByteView text);
    void WriteFile(TStream &stream, const TQelPrinterSetup &setup);
    void WriteFileTo(const AnsiString &fileName, const TQelPrinterSetup &setup);
    void RequireNotRecording(const char *what) const;

    std::vector<std::unique_ptr<TQelQelFileObject>> FObjects;
    std::unordered_map<std::string, int32_t> FObjectIndex; // entries added while recording
    int32_t FPlayFont = -1, FPlayPen = -1, FPlayBrush = -1;
    int32_t FRecordFont = -1, FRecordPen = -1, FRecordBrush = -1;
    bool FRecording = false;
    AnsiString FUserBlock;
    std::unique_ptr<TQelPrinterSetup> FSnapshot; // setup at BeginDoc, while recording
    TQelFileHeader FHeader;
    uint8_t FFixedSetup[QelFixedSetupSize] = {};
};

} // namespace qel
