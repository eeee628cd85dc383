// The conversion service under load: 100 conversions over every output type, at most 25 at a
// time, through lighttpd on 127.0.0.1. Every answer is a result, every result is whole and
// valid, no two share a file, and QelMeta ends with the results alone.
#include "platform/rtl/Files.h"
#include "web/convert/tests/ServiceReports.h"
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

struct TTransfer {
    int Status = 0;
    AnsiString Location, ContentType;
};

AnsiString ReadAll(const AnsiString &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the requests of a curl configuration with at most `parallel` at once, by index.
std::map<int, TTransfer> RunParallel(const AnsiString &config, int parallel)
{
    AnsiString out = RunProgram({"curl", "-s", "--no-progress-meter", "--parallel",
                                 "--parallel-max", std::to_string(parallel), "-K", config, "-w",
                                 "%{urlnum}|%{http_code}|%{content_type}|%{redirect_url}\\n"});
    std::map<int, TTransfer> transfers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<AnsiString> fields(1);
        for (char c : line)
            if (c == '|')
                fields.emplace_back();
            else
                fields.back() += c;
        if (fields.size() != 4)
            continue;
        transfers[std::atoi(fields[0].c_str())] = {std::atoi(fields[1].c_str()), fields[3],
                                                   fields[2]};
    }
    return transfers;
}

bool StartsWith(const AnsiString &bytes, const AnsiString &magic)
{
    return bytes.compare(0, magic.size(), magic) == 0;
}

} // namespace

TEST(LoadTest, HundredConversionsOverEveryType)
{
    struct Kind {
        const char *type, *magic, *text; // how the result begins, a text it holds
    } kinds[] = {{"txt", "", "Price list"},
                 {"excel", "\x09\x08", ""},
                 {"gif", "GIF89a", ""},
                 {"jpg", "\xFF\xD8\xFF", ""},
                 {"bmp", "BM", ""},
                 {"emp", "\x01", ""},
                 {"wmp", "\xD7\xCD\xC6\x9A", ""},
                 {"rtf", "{\\rtf1", "Price list"},
                 {"pdf", "%PDF-1.3", "(Price list)"},
                 {"html", "<!DOCTYPE HTML", "Price&nbsp;list"},
                 {"htmlexcel", "", ""}};
    const int count = 100;
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString work = server.WebFolder() + "../load/";
    fs::create_directories(work);
    auto report = ServiceReport();
    std::ofstream config(work + "requests");
    for (int i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "%032X.qel", 0x10000 + i);
        report->SaveToFile(meta + name);
        config << "url = \""
               << server.Url("/QelHtml.exe?qel=" + AnsiString(name) +
                             "&type=" + kinds[i % std::size(kinds)].type)
               << "\"\noutput = \"" << work << "answer" << i << "\"\nmax-time = 120\n";
    }
    config.close();

    std::map<int, TTransfer> answers = RunParallel(work + "requests", 25);
    ASSERT_EQ(answers.size(), size_t(count));
    std::set<AnsiString> results;
    std::ofstream fetch(work + "results");
    int fetches = 0;
    std::map<int, int> fetchOf; // fetch index -> request index
    for (int i = 0; i < count; ++i) {
        const Kind &kind = kinds[i % std::size(kinds)];
        const TTransfer &a = answers[i];
        SCOPED_TRACE(std::to_string(i) + " " + kind.type);
        if (AnsiString(kind.type) == "htmlexcel") {
            EXPECT_EQ(a.Status, 200);
            EXPECT_EQ(a.ContentType, "application/vnd.ms-excel");
            AnsiString body = ReadAll(work + "answer" + std::to_string(i));
            EXPECT_NE(body.find("page&nbsp;3&nbsp;of&nbsp;3"), AnsiString::npos);
            EXPECT_NE(body.find("</HTML>"), AnsiString::npos);
            continue;
        }
        ASSERT_EQ(a.Status, 302) << ReadAll(work + "answer" + std::to_string(i));
        EXPECT_TRUE(results.insert(ExtractFileName(a.Location)).second) << a.Location;
        fetch << "url = \"" << a.Location << "\"\noutput = \"" << work << "result" << fetches
              << ExtractFileExt(a.Location) << "\"\nmax-time = 60\n";
        fetchOf[fetches++] = i;
    }
    fetch.close();

    // Every result is served whole and is what its type says.
    std::map<int, TTransfer> served = RunParallel(work + "results", 25);
    ASSERT_EQ(served.size(), size_t(fetches));
    for (const auto &[f, i] : fetchOf) {
        const Kind &kind = kinds[i % std::size(kinds)];
        SCOPED_TRACE(std::to_string(i) + " " + kind.type);
        EXPECT_EQ(served[f].Status, 200);
        const AnsiString file =
            work + "result" + std::to_string(f) + ExtractFileExt(answers[i].Location);
        const AnsiString bytes = ReadAll(file);
        EXPECT_TRUE(StartsWith(bytes, kind.magic)) << bytes.substr(0, 16);
        if (AnsiString(kind.type) == "pdf") {
            int status = -1;
            RunProgram({"qpdf", "--check", file}, &status);
            EXPECT_EQ(status, 0);
        }
        EXPECT_NE(bytes.find(kind.text), AnsiString::npos);
    }

    // No report is left, and every file of QelMeta belongs to a result (further pages, style
    // sheets and pictures carry the first page's name).
    for (const auto &entry : fs::directory_iterator(meta)) {
        const AnsiString name = entry.path().filename().string();
        EXPECT_NE(ExtractFileExt(name), ".qel") << name;
        bool ours = results.count(name) > 0;
        for (const AnsiString &r : results) // GUID-named results: pages and side files beside
            ours = ours || (r.compare(0, 3, "WBX") != 0 && name.compare(0, 32, r, 0, 32) == 0);
        EXPECT_TRUE(ours) << name;
    }
}

} // namespace qel::testing
