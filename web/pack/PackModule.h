// TPackModule: the packaging program behind "QelPack.dll?qel=NAME". It answers with the named
// report file of QelMeta as a download (application/x-qel, an attachment of that name).
//
// Only a bare generated name is served: 32 upper-case hexadecimal digits and ".qel", naming a
// regular file (not a link) directly in QelMeta. Anything else gets a short HTML error page
// with status 400 (bad name) or 404 (no such file). The file is read whole into the answer.
//
// Every request but HEAD also starts the working-folder cleaner (ClearDir.h), keeping the
// named file, so that old files go even when only report files are downloaded.
#pragma once

#include "platform/web/WebModule.h"
#include "web/util/ClearDir.h"

namespace qel
{

class TPackModule : public TWebModule
{
public:
    // programFolder defaults to the running program's, startCleaner to TClearDir::Start.
    explicit TPackModule(AnsiString programFolder = AnsiString(), TCleanerStarter startCleaner = {});
    AnsiString WorkFolder() const { return FProgramFolder + "QelMeta"; }

    // The whole CGI answer of a request stopped at its processor-time bound (status 500).
    static AnsiString OverLimitAnswer(double seconds, bool headOnly);

private:
    void PackAction(TWebRequest &request, TWebResponse &response, bool &handled);
    AnsiString FProgramFolder;
    TCleanerStarter FStartCleaner;
};

// True for a generated report file name: 32 characters 0-9 A-F and ".qel".
bool IsGeneratedReportName(ByteView name);

} // namespace qel
