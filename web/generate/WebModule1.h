// TWebModule1: the web module of qelweb with its three actions.
//
//   /default (and every unknown path)  redirect to the form of this program
//   /form                              the fixed form page that picks an output type
//   /run                               runs the sample report into QelMeta and redirects to
//                                      the converter (QelHtml.exe) or the packager (QelPack.dll)
//
// /run (but not HEAD) starts the working-folder cleaner, keeping the report it writes. A HEAD
// request to /run runs nothing and writes nothing. An rptType longer than any type name
// (MaxReportTypeLength) is answered as unknown, only its beginning shown, and runs nothing.
// Error pages are UTF-8 and say so (ErrorPageContentType), as the converter's pages do.
//
// The module finds its working folder "QelMeta" in its program folder (ModulePath unless a
// test gives another). Texts that reach an answer are escaped; the host header goes into a
// redirect only when it is a valid host. The module owns nothing but its actions.
#pragma once

#include "platform/web/WebModule.h"
#include "web/util/ClearDir.h"

namespace qel
{

inline constexpr size_t MaxReportTypeLength = 32;
inline constexpr const char *ErrorPageContentType = "text/html; charset=utf-8";

class TWebModule1 : public TWebModule
{
public:
    // startCleaner: TClearDir::Start unless given.
    explicit TWebModule1(AnsiString programFolder = AnsiString(), TCleanerStarter startCleaner = {});

    const AnsiString &ProgramFolder() const { return FProgramFolder; } // with a trailing "/"
    AnsiString WorkFolder() const { return FProgramFolder + "QelMeta"; }

    // The whole CGI answer of a request stopped at its processor-time bound: the
    // "Error occured" page.
    static AnsiString OverLimitAnswer(double seconds, bool headOnly);
    // The same for a request past its memory bound.
    static AnsiString MemoryLimitAnswer(double megabytes, bool headOnly);

    void WebModule1defaultAction(TWebRequest &request, TWebResponse &response, bool &handled);
    void WebModule1formAction(TWebRequest &request, TWebResponse &response, bool &handled);
    void WebModule1runAction(TWebRequest &request, TWebResponse &response, bool &handled);

private:
    AnsiString FProgramFolder;
    TCleanerStarter FStartCleaner;
};

// The form page, one line of 898 characters.
const AnsiString &FormPage();

// Where /run sends the browser for a report file name and the posted rptType.
AnsiString RunRedirectTarget(const AnsiString &reportName, const AnsiString &rptType);

} // namespace qel
