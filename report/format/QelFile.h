// The family of report documents and page targets: TQelFile, and the two targets that render a
// document's pages, TQelDeviceContext (one page onto a device context the caller owns) and the
// printer target TQelPrinter (QelPrinter.h).
//
// Double dispatch: a document's SendAll/SendPage/SendRange call the target's PrintAll/PrintPage/
// PrintRange with the document, and the target decides how to render. Every operation of the
// base does nothing; each class overrides what it supports.
//
// Ownership: a TQelFile owns its record stream, its page list and its printer setup. A
// TQelDeviceContext does not own the device context it plays onto.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "report/format/QelFileSection.h"
#include "report/format/QelPrinterSetup.h"
#include "report/format/QelStream.h"

#include <cstdint>
#include <memory>

namespace qel
{

class TDeviceContext;
class TQelQelFile;
class TStream;

class TQelFile
{
public:
    TQelFile(); // no record stream, no pages, default setup, zoom 100/100, not printing
    virtual ~TQelFile();
    TQelFile(const TQelFile &) = delete;
    TQelFile &operator=(const TQelFile &) = delete;

    //----- page targets: render the pages of a source document
    virtual void PrintAll(TQelQelFile &source);
    virtual void PrintPage(TQelQelFile &source, int page);
    virtual void PrintRange(TQelQelFile &source, int first, int last);

    //----- documents
    virtual void LoadFromFile(const AnsiString &fileName);
    virtual void LoadFromStream(TStream &stream);
    virtual void SendAll(TQelFile &target);
    virtual void SendPage(TQelFile &target, int page);
    virtual void SendRange(TQelFile &target, int first, int last);
    virtual void SaveToFile(const AnsiString &fileName);
    virtual void SaveToStream(TStream &stream);
    virtual void PlayPage(TDeviceContext &dc, int page);

    // Frees the record stream and every page position.
    virtual void Clear();

    void AssignPrinterSetup(const TQelPrinterSetup &setup) { FPrinterSetup.Assign(setup); }

    //----- state
    TQelStream *Records() const { return FRecords.get(); } // null until recording or loading
    TQelPageList &Pages() { return FPages; }
    const TQelPageList &Pages() const { return FPages; }
    int32_t PageCount() const { return FPages.Count(); }
    TQelPrinterSetup &PrinterSetup() { return FPrinterSetup; }
    const TQelPrinterSetup &PrinterSetup() const { return FPrinterSetup; }
    int32_t ZoomX = 100; // playback zoom, percent
    int32_t ZoomY = 100;
    bool Printing = false;
    bool UseChosenSetup = false; // printer target: the print dialog has set the printer

    // The page a target renders for a requested page: while the source is recording, a page at
    // or above the page count becomes count - 1; otherwise a page above the count becomes the
    // count; then a page below 1 becomes 1.
    static int ClampTargetPage(const TQelQelFile &source, int page);

protected:
    std::unique_ptr<TQelStream> FRecords;

private:
    TQelPageList FPages;
    TQelPrinterSetup FPrinterSetup;
};

// A target that plays one page of a document onto a device context.
class TQelDeviceContext : public TQelFile
{
public:
    explicit TQelDeviceContext(TDeviceContext *dc = nullptr) : FDC(dc) {}
    void SetDC(TDeviceContext *dc) { FDC = dc; }
    TDeviceContext *DC() const { return FDC; }

    // Clamps the page and plays it onto the device context; nothing without one.
    void PrintPage(TQelQelFile &source, int page) override;
    // Opens the file read-only (a file that can't be opened raises); a device-context target
    // reads nothing from it.
    void LoadFromFile(const AnsiString &fileName) override;

private:
    TDeviceContext *FDC;
};

} // namespace qel
