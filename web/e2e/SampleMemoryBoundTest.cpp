// The sample report under a memory bound well below the faces its text is drawn with: its
// Chinese notes take the Ming face, a file of 21 MB, of which a request reads only the tables
// and glyphs the notes need. /run records the sample and every type converts it under 30 MB of
// address space, each as under the default bound.
#include "web/e2e/Readers.h"
#include "web/e2e/WebServer.h"
#include "web/util/RequestLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

AnsiString ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The random part of the names the programs give their outputs (and that HTML pages refer to),
// and an RTF file's time of making (to the minute: two requests may fall in two minutes).
AnsiString WithoutRandomNames(const AnsiString &text)
{
    static const std::regex name("[0-9A-F]{32}|WBX[0-9A-F]{8}|\\{\\\\creatim[^}]*\\}");
    return std::regex_replace(text, name, "#");
}

// What a request gave as its reader sees it: every file it left in QelMeta but reports (a
// PDF as poppler reads its text, the others byte for byte, random names left out), or the
// answer's body when it wrote no file (the streamed spreadsheet, an error page). QelMeta is
// emptied afterwards.
std::map<AnsiString, AnsiString> Outputs(const TWebServer &server, const THttpAnswer &answer)
{
    const fs::path meta = server.WebFolder() + "QelMeta";
    std::map<AnsiString, AnsiString> out;
    for (const auto &e : fs::directory_iterator(meta)) {
        const AnsiString name = e.path().filename().string();
        if (e.path().extension() == ".qel") // the report converted
            continue;
        out[WithoutRandomNames(name)] = e.path().extension() == ".pdf"
                                            ? PdfText(e.path().string())
                                            : WithoutRandomNames(ReadAll(e.path()));
    }
    if (out.empty())
        out[""] = answer.Body;
    for (const auto &e : fs::directory_iterator(meta))
        fs::remove_all(e.path());
    return out;
}

// /run (to PDF, its redirect followed) and the conversion of report to each type; the run under
// "run", each type under its name.
std::map<AnsiString, std::map<AnsiString, AnsiString>>
Answers(const TWebServer &server, const AnsiString &report, const AnsiString &bytes)
{
    std::map<AnsiString, std::map<AnsiString, AnsiString>> answers;
    const THttpAnswer run =
        server.Request("/qelweb/run", {"--max-time", "120", "--data-raw", "rptType=pdf"});
    const AnsiString location = run.Header("location");
    if (run.Status == 302 && location.compare(0, 3, "../") == 0) {
        const THttpAnswer pdf = server.Request("/" + location.substr(3), {"--max-time", "120"});
        answers["run"] = Outputs(server, pdf);
    } else {
        answers["run"] = Outputs(server, run);
    }
    for (const char *type :
         {"pdf", "html", "rtf", "excel", "txt", "gif", "jpg", "bmp", "emp", "wmp", "htmlexcel"}) {
        std::ofstream(server.WebFolder() + "QelMeta/" + report, std::ios::binary) << bytes;
        const THttpAnswer a =
            server.Request("/QelHtml.exe?qel=" + report + "&type=" + type, {"--max-time", "120"});
        answers[type] = Outputs(server, a);
    }
    return answers;
}

// "name: size, ..." of files, or the message of an answer that wrote none.
AnsiString Described(const std::map<AnsiString, AnsiString> &files)
{
    if (files.size() == 1 && files.begin()->first.empty()) {
        const AnsiString &body = files.begin()->second;
        const size_t error = body.find("Error");
        return error == AnsiString::npos ? body.substr(0, 300)
                                         : body.substr(error, body.find('<', error) - error);
    }
    AnsiString out;
    for (const auto &[name, bytes] : files)
        out += (out.empty() ? "" : ", ") + name + ": " + std::to_string(bytes.size());
    return out;
}

} // namespace

TEST(SampleMemoryBoundTest, TheSampleRunsAndConvertsToEveryTypeUnder30MB)
{
    if (!MemoryBoundIsArmed())
        GTEST_SKIP() << "no memory bound under AddressSanitizer";
    if (!HaveProgram("pdftotext") || !HaveProgram("qpdf"))
        GTEST_SKIP() << "poppler-utils and qpdf are not installed";
    const AnsiString report = "000000000000000000000000000030AB.qel";
    // The sample as /run records it under the default bound.
    AnsiString sample;
    std::map<AnsiString, std::map<AnsiString, AnsiString>> usual;
    {
        TWebServer server;
        ASSERT_TRUE(server.Running());
        const THttpAnswer run = server.Post("/qelweb/run", "rptType=qel");
        ASSERT_EQ(run.Status, 302) << run.Body;
        const AnsiString location = run.Header("location");
        const AnsiString name = location.substr(location.find("qel=") + 4);
        sample = ReadAll(server.WebFolder() + "QelMeta/" + name);
        ASSERT_FALSE(sample.empty()) << location;
        fs::remove(server.WebFolder() + "QelMeta/" + name);
        usual = Answers(server, report, sample);
    }
    // One PDF file, and in it the Chinese notes, to be laid out with the Ming face.
    ASSERT_EQ(usual["pdf"].size(), 1u) << Described(usual["pdf"]);
    EXPECT_NE(usual["pdf"].begin()->second.find("又稱獅子魚"), AnsiString::npos)
        << usual["pdf"].begin()->second;

    TWebServer server({"QEL_MEMORY_LIMIT_MB=30"});
    ASSERT_TRUE(server.Running());
    const auto bounded = Answers(server, report, sample);
    for (const auto &[type, files] : usual) {
        SCOPED_TRACE(type);
        ASSERT_EQ(files.count(""), type == "htmlexcel" ? 1u : 0u) << Described(files);
        const std::map<AnsiString, AnsiString> &under = bounded.at(type);
        EXPECT_TRUE(under == files) << "under 30 MB: " << Described(under)
                                    << "\nunder the default bound: " << Described(files);
    }
}

} // namespace qel::testing
