// QelHtml.exe: the report conversion CGI program. One request per process.
#include "platform/gdi/PixelBuffer.h"
#include "platform/printing/NoPrinterBackend.h"
#include "platform/printing/Printer.h"
#include "platform/rtl/Files.h"
#include "platform/web/WebApplication.h"
#include "web/convert/WebMain.h"
#include "web/util/CgiProcess.h"
#include "web/util/ClientWatch.h"
#include "web/util/RequestLimit.h"

#include <cstdlib>
#include <cstring>

namespace
{

void Serve()
{
    const double limit = qel::CpuLimitSeconds();
    qel::ArmCpuLimit(limit, [limit] {
        const char *method = std::getenv("REQUEST_METHOD");
        return qel::Twebmain::OverLimitAnswer(limit, method && std::strcmp(method, "HEAD") == 0);
    });
    const double memory = qel::MemoryLimitMB();
    qel::ArmResourceLimits(memory, qel::OutputLimitMB(), [memory] {
        const char *method = std::getenv("REQUEST_METHOD");
        return qel::Twebmain::MemoryLimitAnswer(memory, method && std::strcmp(method, "HEAD") == 0);
    });
    qel::SetPicturePixelLimit(qel::PicturePixelBound(memory));
    // A conversion stops, while its report loads or at its next page, once its client has gone.
    qel::WatchClient(qel::ProbeThroughServer);
    if (qel::AnswerOtherMethod(std::getenv("REQUEST_METHOD")))
        qel::EndCgiProcess();
    // The files of QelMeta are working files, read moments later and soon removed: they take
    // their names without waiting for the disk.
    qel::SetSyncSavedFiles(false);
    // The program serves files and prints nothing: it takes no paper or margins from the
    // server's printers and loads no print system.
    qel::SetPrinterBackend(std::make_unique<qel::TNoPrinterBackend>());
    {
        qel::TWebApplication application;
        application.OnAnswer = qel::BeginCgiAnswer;
        application.OnMemoryExhausted = qel::EndPastMemoryBound;
        application.Initialize();
        application.CreateModule(std::make_unique<qel::Twebmain>("", "", qel::CleanAfterAnswer));
        application.Run();
    }
    // The answer is out; the cleaning the request asked for runs (bounded) before the end.
    qel::EndCgiProcess();
}

} // namespace

int main()
{
    qel::ServeWithinMemoryBound(Serve);
}
