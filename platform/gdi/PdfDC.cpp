/*
 * Implements a PDF print target on cairo's PDF surface. Its output goes to a TStream that is
 * either opened by file name and owned, or given by the caller. Open creates the surface with a
 * write callback. StartPage and EndPage bracket each page and set the page size, the caps and the
 * pixel-to-point transform. Close and Abandon both go through Finish, which ends the document once
 * and deletes a file made by name whenever the document is not completed.
 */
#include "platform/gdi/PdfDC.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/CairoStatus.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <new>

namespace qel
{

namespace
{

TDeviceCaps PdfCaps(int dpiX, int dpiY)
{
    TDeviceCaps c;
    c.Technology = DT_RASPRINTER;
    c.LogPixelsX = dpiX;
    c.LogPixelsY = dpiY;
    // At 300 dpi this default area is 2550 x 3300 pixels.
    c.HorzRes = int(std::lround(8.5 * dpiX)); // Letter until the first page says otherwise
    c.VertRes = int(std::lround(11.0 * dpiY));
    c.BitsPixel = 24;
    return c;
}

} // namespace

TPdfDeviceContext::TPdfDeviceContext(const AnsiString &fileName, int dpiX, int dpiY)
    : TCairoDeviceContext(PdfCaps(dpiX, dpiY)), FFileName(fileName)
{
    // Checked before the file is created, so a bad resolution leaves no file.
    CheckResolution();
    FOwnedStream = std::make_unique<TFileStream>(fileName, fmCreate);
    FStream = FOwnedStream.get();
    Open();
}

TPdfDeviceContext::TPdfDeviceContext(TStream &output, int dpiX, int dpiY)
    : TCairoDeviceContext(PdfCaps(dpiX, dpiY)), FStream(&output)
{
    Open();
}

TPdfDeviceContext::~TPdfDeviceContext()
{
    if (!FClosed) {
        try {
            Close();
        } catch (...) {
            // Close deleted the file it could not finish; a destructor reports nothing.
        }
    }
}

void TPdfDeviceContext::CheckResolution() const
{
    if (Caps().LogPixelsX <= 0 || Caps().LogPixelsY <= 0)
        throw EOutOfResources("Printer resolution out of range");
}

void TPdfDeviceContext::Open()
{
    CheckResolution();
    auto write = [](void *closure, const unsigned char *data, unsigned int length) {
        auto *self = static_cast<TPdfDeviceContext *>(closure);
        // After one failed write, every later write fails without touching the stream, and no
        // exception is let through into cairo.
        if (self->FWriteFailed)
            return CAIRO_STATUS_WRITE_ERROR;
        try {
            self->FStream->WriteBuffer(data, length);
        } catch (...) {
            self->FWriteFailed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    };
    // 612 x 792 points is Letter; StartPage sets each page's real size.
    FSurface = cairo_pdf_surface_create_for_stream(write, this, 612, 792);
    cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_CREATOR, "Qel");
    FCairo = cairo_create(FSurface);
    // A document cairo could not begin leaves no file.
    if (const cairo_status_t status = cairo_status(FCairo); status != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(FCairo);
        cairo_surface_destroy(FSurface);
        FCairo = nullptr;
        FSurface = nullptr;
        FClosed = true;
        FOwnedStream.reset();
        if (!FFileName.empty())
            DeleteFile(FFileName);
        RaiseCairoStatus(status);
    }
}

void TPdfDeviceContext::SetTitle(const AnsiString &utf8Title)
{
    cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_TITLE, utf8Title.c_str());
}

void TPdfDeviceContext::SetUnprintableMargins(int left, int top, int right, int bottom)
{
    // Negative margins become 0; they are in device pixels and take effect at the next StartPage.
    FMarginLeft = std::max(0, left);
    FMarginTop = std::max(0, top);
    FMarginRight = std::max(0, right);
    FMarginBottom = std::max(0, bottom);
}

void TPdfDeviceContext::StartPage(double widthPt, double heightPt)
{
    if (FClosed)
        throw EWriteError("The print job has ended");
    if (FInPage)
        EndPage();
    SurfaceChanged();
    // Non-positive or NaN sizes fail this test, as do sizes of 14400 points or more; a page that
    // was open has already been ended by then.
    if (!(widthPt > 0 && heightPt > 0 && widthPt < 14400 && heightPt < 14400))
        throw EWriteError("Page size out of range");
    cairo_pdf_surface_set_size(FSurface, widthPt, heightPt);
    TDeviceCaps c = Caps();
    c.PhysicalWidth = int(std::lround(widthPt / 72.0 * c.LogPixelsX));
    c.PhysicalHeight = int(std::lround(heightPt / 72.0 * c.LogPixelsY));
    c.PhysicalOffsetX = FMarginLeft;
    c.PhysicalOffsetY = FMarginTop;
    // For 612 x 792 points at 300 dpi with 75-pixel margins, the page is 2550 x 3300 pixels and
    // the printable area 2400 x 3150; each is kept at least 1.
    c.HorzRes = std::max(1, c.PhysicalWidth - FMarginLeft - FMarginRight);
    c.VertRes = std::max(1, c.PhysicalHeight - FMarginTop - FMarginBottom);
    SetCaps(c);
    ResetState();
    // User space: device pixels from the printable area's corner.
    cairo_identity_matrix(FCairo);
    // 75 pixels at 300 dpi gives an 18-point offset; the scale then makes one user unit one device
    // pixel.
    cairo_translate(FCairo, FMarginLeft * 72.0 / c.LogPixelsX, FMarginTop * 72.0 / c.LogPixelsY);
    cairo_scale(FCairo, 72.0 / c.LogPixelsX, 72.0 / c.LogPixelsY);
    FInPage = true;
}

void TPdfDeviceContext::EndPage()
{
    if (!FInPage)
        return;
    SurfaceChanged();
    cairo_show_page(FCairo);
    FInPage = false;
    ++FPages;
    // A page cairo could not draw raises (a failed write is reported by Close).
    if (const cairo_status_t status = cairo_status(FCairo);
        status != CAIRO_STATUS_SUCCESS && status != CAIRO_STATUS_WRITE_ERROR)
        RaiseCairoStatus(status);
}

void TPdfDeviceContext::Finish(bool keep)
{
    // A second Close or Abandon does nothing.
    if (FClosed)
        return;
    FClosed = true;
    if (keep && FInPage) {
        cairo_show_page(FCairo);
        ++FPages;
    }
    FInPage = false;
    // A document whose drawing failed is not kept.
    const cairo_status_t drawn = cairo_status(FCairo);
    // The status is read first because the context is destroyed next.
    cairo_destroy(FCairo);
    FCairo = nullptr;
    // Finishing writes the rest of the document through the callback, so write failures show up in
    // FWriteFailed and st.
    cairo_surface_finish(FSurface);
    cairo_status_t st = cairo_surface_status(FSurface);
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
    bool ok = keep && drawn == CAIRO_STATUS_SUCCESS && st == CAIRO_STATUS_SUCCESS && !FWriteFailed;
    if (ok && FOwnedStream) {
        try {
            // Only an owned stream is a TFileStream; a stream given by the caller is not flushed
            // here.
            static_cast<TFileStream *>(FOwnedStream.get())->Flush();
        } catch (...) {
            ok = false;
        }
    }
    FOwnedStream.reset();
    // Only a document opened by file name is deleted.
    if (!ok && !FFileName.empty())
        DeleteFile(FFileName);
    // Abandon passes keep as false, so it removes the file without raising.
    if (keep && !ok && (drawn == CAIRO_STATUS_NO_MEMORY || st == CAIRO_STATUS_NO_MEMORY))
        throw std::bad_alloc();
    if (keep && !ok)
        throw EWriteError("Cannot write the PDF document" +
                          (FFileName.empty() ? AnsiString() : " \"" + FFileName + "\""));
}

void TPdfDeviceContext::Close()
{
    Finish(true);
}

void TPdfDeviceContext::Abandon()
{
    Finish(false);
}

} // namespace qel
