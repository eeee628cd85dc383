// One routine per output format that converts a report file on disk into an output file:
// it makes the writer, runs it over the report file and frees it.
//
// A writer gets an error handler, so a failure never waits for a person: the export is
// cancelled (nothing it wrote stays) and the routine raises EExportFailed with the writer's
// message, for any export that did not finish (a style sheet or script that can't be written
// fails an HTML export); an export that failed for memory (the writer reported a failed
// allocation) raises std::bad_alloc instead, as one that let the allocation's failure through.
// A report file that is missing, a link or not a regular file raises EFOpenError before
// anything is written. Every export, the streamed one too, checks the request's client
// (ClientWatch.h) as the report loads, and its output bound and its client (RequestLimit.h) as
// each page ends.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/Exceptions.h"

namespace qel
{

class TZqQelExportFilter;

class EExportFailed : public Exception
{
public:
    using Exception::Exception;
};

// Loads a report file into memory: a regular file only, never through a symbolic link. It
// checks the request's client as it reads (EClientGone, ClientWatch.h).
void LoadReportFile(const AnsiString &fileName, TMemoryStream &stream);

void RunExportFilter(TZqQelExportFilter &filter, const AnsiString &reportFileName,
                     const AnsiString &outputFileName, int currentPage, bool showSetupDialog,
                     bool showProgress);

#define QEL_EXPORT_ROUTINE(Name)                                                                   \
    void Name(const AnsiString &reportFileName, const AnsiString &outputFileName, int currentPage, \
              bool showSetupDialog, bool showProgress)
QEL_EXPORT_ROUTINE(ExportPDFFile);
QEL_EXPORT_ROUTINE(ExportHTMLFile);
QEL_EXPORT_ROUTINE(ExportRTFFile);
QEL_EXPORT_ROUTINE(ExportExcelFile);
QEL_EXPORT_ROUTINE(ExportTextFile);
QEL_EXPORT_ROUTINE(ExportGIFFile);
QEL_EXPORT_ROUTINE(ExportJPEGFile);
QEL_EXPORT_ROUTINE(ExportBMPFile);
QEL_EXPORT_ROUTINE(ExportEMFFile);
QEL_EXPORT_ROUTINE(ExportWMFFile);
#undef QEL_EXPORT_ROUTINE

// The HTML of every page as one document into output (the streamed spreadsheet answer).
void ExportHTMLStream(TStream &report, TStream &output);

} // namespace qel
