// TWebModule1: the web module of qelweb with its three actions.
//
//   /default (and every unknown path)  redirect to the form of this program
//   /form                              the fixed form page that picks an output type
//   /run                               runs the sample report into QelMeta and redirects to
//                                      the converter (QelHtml.exe) or the packager (QelPack.dll)
//
// The module finds its working folder "QelMeta" in its program folder (ModulePath unless a
// test gives another). Texts that reach an answer are escaped; the host header goes into a
// redirect only when it is a valid host. The module owns nothing but its actions.
#pragma once

#include "platform/web/WebModule.h"

namespace qel
{

class TWebModule1 : public TWebModule
{
public:
    explicit TWebModule1(AnsiString programFolder = AnsiString());

    const AnsiString &ProgramFolder() const { return FProgramFolder; } // with a trailing "/"
    AnsiString WorkFolder() const { return FProgramFolder + "QelMeta"; }

    void WebModule1defaultAction(TWebRequest &request, TWebResponse &response, bool &handled);
    void WebModule1formAction(TWebRequest &request, TWebResponse &response, bool &handled);
    void WebModule1runAction(TWebRequest &request, TWebResponse &response, bool &handled);

private:
    AnsiString FProgramFolder;
};

// The form page, one line of 898 characters.
const AnsiString &FormPage();

// Where /run sends the browser for a report file name and the posted rptType.
AnsiString RunRedirectTarget(const AnsiString &reportName, const AnsiString &rptType);

} // namespace qel
