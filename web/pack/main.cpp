// QelPack.dll: hands a generated report file of QelMeta to the browser as a download.
#include "platform/web/WebApplication.h"
#include "web/pack/PackModule.h"
#include "web/util/CgiProcess.h"
#include "web/util/RequestLimit.h"

#include <cstdlib>
#include <cstring>

int main()
{
    const double limit = qel::CpuLimitSeconds();
    qel::ArmCpuLimit(limit, [limit] {
        const char *method = std::getenv("REQUEST_METHOD");
        return qel::TPackModule::OverLimitAnswer(limit, method && std::strcmp(method, "HEAD") == 0);
    });
    const double memory = qel::MemoryLimitMB();
    qel::ArmResourceLimits(memory, qel::OutputLimitMB());
    if (qel::AnswerOtherMethod(std::getenv("REQUEST_METHOD")))
        qel::EndCgiProcess();
    {
        qel::TWebApplication application;
        application.OnAnswer = qel::BeginCgiAnswer;
        application.Initialize();
        application.CreateModule(std::make_unique<qel::TPackModule>("", qel::CleanAfterAnswer));
        application.Run();
    }
    // The answer is out; the cleaning the request asked for runs (bounded) before the end.
    qel::EndCgiProcess();
}
