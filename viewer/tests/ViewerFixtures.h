// Helpers of the viewer tests: report documents to show (plain numbered pages, and a report
// with Chinese text, bar codes and pictures), and a scripted dialog service per test.
#pragma once

#include "platform/forms/Dialogs.h"
#include "report/format/QelQelFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qel::test
{

// count Letter pages at 96 pixels per inch; page n draws "Page n" and a line across at y=200.
std::unique_ptr<TQelQelFile> MakeLetterDocument(int count);
// Letter pages at 96 pixels per inch, page n with orientations[n - 1] (1 portrait, 2 landscape).
std::unique_ptr<TQelQelFile> MakeOrientedDocument(const std::vector<int> &orientations);
// A three-page report with Chinese text (Big5), bar codes, pictures and shapes.
std::unique_ptr<TQelQelFile> MakeShowcaseDocument();

// A named pipe at path for the test's length, for paths that must never be read. Should a
// reader wait on it anyway, the pipe is opened and closed from the other end after the bound,
// so that the test fails instead of hanging.
class TFifo
{
public:
    explicit TFifo(std::string path, std::chrono::seconds bound = std::chrono::seconds(20));
    ~TFifo();
    TFifo(const TFifo &) = delete;
    TFifo &operator=(const TFifo &) = delete;
    const std::string &Path() const { return FPath; }

private:
    std::string FPath;
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FStop = false;
    std::thread FReleaser;
};

// Installs a scripted dialog service for the test's length.
class ScriptedTest : public ::testing::Test
{
protected:
    ScriptedTest();
    ~ScriptedTest() override;
    TScriptedDialogs &Script() { return *FScript; }

private:
    std::unique_ptr<TDialogServiceScope> FScope;
    TScriptedDialogs *FScript;
};

} // namespace qel::test
