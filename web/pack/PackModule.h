// TPackModule: the packaging program behind "QelPack.dll?qel=NAME". It answers with the named
// report file of QelMeta as a download (application/x-qel, an attachment of that name).
//
// Only a bare generated name is served: 32 upper-case hexadecimal digits and ".qel", naming a
// regular file (not a link) directly in QelMeta. Anything else gets a short HTML error page
// with status 400 (bad name) or 404 (no such file). The file is read whole into the answer.
#pragma once

#include "platform/web/WebModule.h"

namespace qel
{

class TPackModule : public TWebModule
{
public:
    explicit TPackModule(AnsiString programFolder = AnsiString());
    AnsiString WorkFolder() const { return FProgramFolder + "QelMeta"; }

private:
    void PackAction(TWebRequest &request, TWebResponse &response, bool &handled);
    AnsiString FProgramFolder;
};

// True for a generated report file name: 32 characters 0-9 A-F and ".qel".
bool IsGeneratedReportName(ByteView name);

} // namespace qel
