// Twebmain: the web module of QelHtml.
//
//   /default (and every unknown path)  converts QelMeta/<qel> to <type> and redirects to the
//                                      result (htmlexcel: streams it back), then deletes the
//                                      report file
//   /help                              usage page
//   /clear                             starts the folder cleaner
//
// `qel` names a file of QelMeta and nothing else: a bare name (no "\", "/", ":", NUL or
// control character, not "." or ".."), a regular file that is not a symbolic link. Output
// names are created exclusively, so two requests never share a file; a failed conversion
// leaves no output behind. A HEAD request converts nothing and deletes nothing. Links and
// refreshes begin with the script's folder (the script name up to its last "/"), so they hold
// with or without a path info after the program's name. Every answer
// is a message page (or the redirect, or the streamed document); texts are escaped for their
// place.
#pragma once

#include "platform/web/WebModule.h"
#include "web/util/ClearDir.h"

namespace qel
{

class Twebmain : public TWebModule
{
public:
    // programFolder and programName default to the running program's.
    explicit Twebmain(AnsiString programFolder = {}, AnsiString programName = {},
                      TCleanerStarter startCleaner = {});

    AnsiString WorkFolder() const { return FProgramFolder + "QelMeta"; }

    // The whole CGI answer of a request stopped at its processor-time bound: the
    // "Error Occures:" page.
    static AnsiString OverLimitAnswer(double seconds, bool headOnly);
    // The same for a request past its memory bound, made without the XML library (which loading
    // would cost every request: the answer is made before the bound is armed).
    static AnsiString MemoryLimitAnswer(double megabytes, bool headOnly);

    void WebModuleCreate();
    void webmaindefaultAction(TWebRequest &request, TWebResponse &response, bool &handled);
    void webmainhelpAction(TWebRequest &request, TWebResponse &response, bool &handled);
    void webmainclearAction(TWebRequest &request, TWebResponse &response, bool &handled);

private:
    void MessageAnswer(TWebResponse &response, const AnsiString &msg, const AnsiString &action);
    // The "Error Occures:" page of a failed conversion, in place of anything begun.
    void FailedAnswer(TWebResponse &response, const AnsiString &msg);
    void Convert(const AnsiString &type, const AnsiString &reportFile, AnsiString &scriptDir,
                 TWebResponse &response);

    AnsiString FProgramFolder, FProgramName;
    TCleanerStarter FStartCleaner;
};

// True when qel may name a file of the working folder.
bool IsBareFileName(ByteView qel);

// What a type converts to: the runner's extension ("" for the streamed htmlexcel) and whether
// the output name is a short one.
struct TOutputKind {
    const char *Type;
    const char *Extension;
    bool ShortName;
    void (*Runner)(const AnsiString &, const AnsiString &, int, bool, bool);
};
const TOutputKind &OutputKindFor(const AnsiString &type);

} // namespace qel
