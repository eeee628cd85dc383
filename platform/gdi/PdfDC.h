// The PDF page device context: a cairo PDF surface, one PDF page per printer page.
//
// Printer jobs draw on it: its device pixels are dots of the printer resolution given at
// creation, and its technology is DT_RASPRINTER. Every page has its own size in points:
// StartPage(width, height) ... EndPage, for as many pages as the job has. The device origin is
// the corner of the printable area (SetUnprintableMargins, in device pixels, applies from the
// next page), as on a printer, so PHYSICALOFFSETX/Y tell where the paper's corner is.
// Close() finishes the file and raises EWriteError when it could not be written; the destructor
// closes quietly. A file whose job was abandoned (Abandon) is deleted.
#pragma once

#include "platform/gdi/CairoDC.h"
#include "platform/rtl/AnsiString.h"

#include <memory>

namespace qel
{

class TStream;

class TPdfDeviceContext : public TCairoDeviceContext
{
public:
    TPdfDeviceContext(const AnsiString &fileName, int dpiX = 600, int dpiY = 600);
    // Writes to a stream the caller owns and keeps alive until Close.
    TPdfDeviceContext(TStream &output, int dpiX = 600, int dpiY = 600);
    ~TPdfDeviceContext() override;

    //----- pages and document
    void SetUnprintableMargins(int left, int top, int right, int bottom); // device pixels
    void StartPage(double widthPt,
                   double heightPt); // starts a page; the state is reset as GDI does
    void EndPage();                  // ends the page (a missing EndPage is added)
    void Close();                    // finishes the document
    void Abandon();                  // stops; a file written so far is deleted
    int PageCount() const { return FPages; }
    bool InPage() const { return FInPage; }
    // Document title and creator written into the PDF's information dictionary.
    void SetTitle(const AnsiString &utf8Title);

protected:
    cairo_t *Target() override { return FInPage ? FCairo : nullptr; }
    bool PixelExact() const override { return false; }
    bool SoleWriter() const override { return true; }

private:
    void CheckResolution() const; // refuses a resolution of 0 or less
    void Open();
    void Finish(bool keep);
    AnsiString FFileName;
    std::unique_ptr<TStream> FOwnedStream; // the file of the file-name form
    TStream *FStream = nullptr;
    cairo_surface_t *FSurface = nullptr;
    cairo_t *FCairo = nullptr;
    int FMarginLeft = 0, FMarginTop = 0, FMarginRight = 0, FMarginBottom = 0;
    int FPages = 0;
    bool FInPage = false;
    bool FClosed = false;
    bool FWriteFailed = false;
};

} // namespace qel
