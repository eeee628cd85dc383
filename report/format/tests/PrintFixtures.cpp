/*
 * Builds report documents for the printing tests and records what happens when they play.
 * MakeDocument gives each page a fresh setup from the maker, opens the page with BeginDoc or
 * NewPage, draws "Page n" and appends a page-mark record: kPageMarkCode followed by the page
 * number. TPageLog registers a handler for that code while it lives, so each mark played on a
 * device context adds the page, the viewport origin and the horizontal pixels per inch to Played.
 * PdfPageCount counts the pages of PDF bytes through a temporary file.
 */
#include "report/format/tests/PrintFixtures.h"

#include "platform/classes/BinaryIO.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/printing/PrinterCodes.h"
#include "platform/printing/tests/CupsFixture.h"
#include "platform/rtl/Files.h"

#include <fstream>

namespace qel::test
{

void SetA4(TQelPrinterSetup &setup, bool landscape)
{
    setup.SetPaperSize(DMPAPER_A4);
    // Lengths are in inches: 2970 and 2100 are tenths of a millimetre, and 254 of them make an
    // inch, so A4 is about 11.69 by 8.27.
    setup.SetPaperLength(2970 / 254.0);
    setup.SetPaperWidth(2100 / 254.0);
    setup.SetOrientation(landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
}

void SetLetter(TQelPrinterSetup &setup)
{
    setup.SetPaperSize(DMPAPER_LETTER);
    setup.SetPaperLength(11.0);
    setup.SetPaperWidth(8.5);
}

namespace
{

void DrawPage(TQelQelFile &doc, int page)
{
    doc.WriteTextOut(96, 96, "Page " + std::to_string(page));
    // The page number follows the code as an i32, the order in which the TPageLog handler reads it
    // back.
    WriteI16(*doc.Records(), static_cast<int16_t>(kPageMarkCode));
    WriteI32(*doc.Records(), page);
}

} // namespace

std::unique_ptr<TQelQelFile> MakeDocument(int count, const TPageSetupMaker &setupOf, bool finish)
{
    auto doc = std::make_unique<TQelQelFile>();
    doc->SetPixelsPerInchX(96);
    doc->SetPixelsPerInchY(96);
    doc->Description = "Printing test";
    for (int page = 1; page <= count; ++page) {
        TQelPrinterSetup setup;
        if (setupOf)
            setupOf(setup, page);
        doc->AssignPrinterSetup(setup);
        if (page == 1)
            doc->BeginDoc();
        else
            doc->NewPage();
        DrawPage(*doc, page);
    }
    if (finish)
        doc->EndDoc();
    return doc;
}

TPageLog::TPageLog()
{
    TQelQelFile::AddRecordHandler(kPageMarkCode, [this](TDeviceContext &dc, TQelQelFile &doc) {
        TPlayedPage played;
        played.Page = ReadI32(*doc.Records());
        played.ViewportOrg = dc.GetViewportOrgEx();
        played.PixelsPerInchX = dc.GetDeviceCaps(LOGPIXELSX);
        Played.push_back(played);
        if (OnPlay)
            OnPlay(played.Page);
    });
}

TPageLog::~TPageLog()
{
    TQelQelFile::RemoveRecordHandlers(kPageMarkCode);
}

std::vector<int> TPageLog::Pages() const
{
    std::vector<int> pages;
    for (const TPlayedPage &p : Played)
        pages.push_back(p.Page);
    return pages;
}

int PdfPageCount(const std::string &pdfBytes)
{
    AnsiString file = CreateTempFile("QelTest");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << pdfBytes;
    }
    std::vector<testing::TPdfPageSize> pages = testing::PdfPageSizes(file);
    DeleteFile(file);
    return pages.empty() ? -1 : static_cast<int>(pages.size());
}

} // namespace qel::test
