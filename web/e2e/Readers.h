// Test helper: the real readers of what the web service writes. Each check runs the reader on a
// file and reports through GoogleTest what it could not read or find.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <initializer_list>
#include <vector>

namespace qel::testing
{

// True when a program of that name is on the PATH.
bool HaveProgram(const char *name);

// The text poppler reads from a PDF file; empty when qpdf does not accept the file.
AnsiString PdfText(const AnsiString &pdf);

// HTML text with its non-breaking blanks as blanks.
AnsiString WithBlanks(AnsiString html);

// Checks a result of QelHtml with the reader of its type (qpdf and poppler for "pdf", xlrd for
// "excel", PIL for the page images, the text itself for "txt", "html" and "htmlexcel"); texts
// must be found where the reader gives text. "rtf" is only checked to begin as RTF here: it is
// laid out by LibreOffice (LibreOfficeToPdf) with the metafiles, in one start.
void ExpectReadByReader(const AnsiString &type, const AnsiString &file,
                        const std::vector<AnsiString> &texts);

// One headless Chromium start with a profile of its own (tests may run at once), bounded in
// time; answers what it wrote to standard output. For what needs no waiting: a screenshot of
// a page whose load event comes when all it shows is there.
AnsiString RunChromium(std::initializer_list<AnsiString> args);

// What a page reports when it has what a test checks: BrowserReportScript defines the page
// function qelReport(text), which writes the text to the browser's console.
inline constexpr const char *BrowserReportScript =
    "function qelReport(t) { console.log('QELRESULT ' + encodeURIComponent(t)); }";

// One headless Chromium start on url with a profile of its own: waits until the page calls
// qelReport (polling the browser's console, bounded by boundSeconds), ends the browser and
// answers the text reported; empty when nothing was reported in time.
AnsiString BrowserReport(const AnsiString &url, int boundSeconds = 180);

// LibreOffice converts the named files of folder to PDF beside them, in one start.
bool LibreOfficeToPdf(const AnsiString &folder, const std::vector<AnsiString> &names);

} // namespace qel::testing
