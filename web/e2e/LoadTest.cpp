// The service under load: 100 round trips over every output type, at most 25 at a time,
// through lighttpd on 127.0.0.1, each bounded in time and both redirects followed. With the
// report engine linked into qelweb a round trip is the whole service (POST to /run, the
// sample report generated and converted); without it, report files placed in QelMeta are
// converted. Every answer is a result, every result is whole and valid, no two share a file,
// and QelMeta ends with the results alone.
#include "platform/rtl/Files.h"
#include "web/convert/tests/ServiceReports.h"
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

struct TTransfer {
    int Status = 0;
    AnsiString Url, ContentType;
};

AnsiString ReadAll(const AnsiString &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One transfer of a curl configuration: it follows redirects and writes its index, the last
// answer's status, content type and address.
void AddTransfer(std::ostream &config, int index, const AnsiString &url, const AnsiString &data,
                 const AnsiString &output)
{
    if (index > 0)
        config << "next\n";
    config << "url = \"" << url << "\"\n";
    if (!data.empty())
        config << "data = \"" << data << "\"\n";
    config << "output = \"" << output << "\"\nmax-time = 300\nlocation\nwrite-out = \"" << index
           << "|%{http_code}|%{content_type}|%{url_effective}\\n\"\n";
}

// Runs the transfers of a curl configuration with at most `parallel` at once, by index.
std::map<int, TTransfer> RunParallel(const AnsiString &config, int parallel)
{
    AnsiString out = RunProgram({"curl", "-s", "--no-progress-meter", "--parallel",
                                 "--parallel-max", std::to_string(parallel), "-K", config});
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

// How a text run of the report shows in a result of this type ("" where it is not checked).
AnsiString Shown(const AnsiString &type, const AnsiString &text)
{
    if (type == "txt")
        return text;
    if (type == "pdf")
        return "(" + text + ")";
    if (type == "html" || type == "htmlexcel")
        return text; // looked for with the blanks the page shows
    return {};
}

} // namespace

TEST(LoadTest, HundredRoundTripsOverEveryType)
{
    struct Kind {
        const char *type, *magic, *contentType; // how the result begins, as what it is served
    } kinds[] = {{"txt", "", "text/plain; charset=big5"},
                 {"excel", "\x09\x08", "application/vnd.ms-excel"},
                 {"gif", "GIF89a", "image/gif"},
                 {"jpg", "\xFF\xD8\xFF", "image/jpeg"},
                 {"bmp", "BM", "image/bmp"},
                 {"emp", "\x01", "image/emf"},
                 {"wmp", "\xD7\xCD\xC6\x9A", "image/wmf"},
                 {"rtf", "{\\rtf1", "application/rtf"},
                 {"pdf", "%PDF-1.3", "application/pdf"},
                 {"html", "<!DOCTYPE HTML", "text/html; charset=big5"},
                 {"htmlexcel", "<!DOCTYPE HTML", "application/vnd.ms-excel"}};
    const int count = 100;
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString work = server.WebFolder() + "../load/";
    fs::create_directories(work);

    // With the engine: round trips from /run. The probe's report file is removed again.
    THttpAnswer probe = server.Post("/qelweb/run", "rptType=qel");
    const bool generate = probe.Status == 302;
    // A generated sample has several pages; its raster page images (GIF, JPEG, BMP) take
    // seconds each under the sanitizers and are left to the round trips of every form choice.
    std::vector<Kind> mix;
    for (const Kind &kind : kinds)
        if (!generate || (AnsiString(kind.type) != "gif" && AnsiString(kind.type) != "jpg" &&
                          AnsiString(kind.type) != "bmp"))
            mix.push_back(kind);
    if (generate)
        fs::remove(meta + probe.Header("location").substr(probe.Header("location").find('=') + 1));
    const AnsiString title = generate ? "Clown Triggerfish" : "Price list";
    auto report = ServiceReport();

    std::ofstream config(work + "requests");
    for (int i = 0; i < count; ++i) {
        const AnsiString type = mix[i % mix.size()].type;
        const AnsiString output = work + "answer" + std::to_string(i);
        if (generate) {
            AddTransfer(config, i, server.Url("/qelweb/run"), "rptType=" + type, output);
        } else {
            char name[40];
            std::snprintf(name, sizeof name, "%032X.qel", 0x10000 + i);
            report->SaveToFile(meta + name);
            AddTransfer(config, i,
                        server.Url("/QelHtml.exe?qel=" + AnsiString(name) + "&type=" + type), "",
                        output);
        }
    }
    config.close();

    std::map<int, TTransfer> answers = RunParallel(work + "requests", 25);
    ASSERT_EQ(answers.size(), size_t(count));
    std::set<AnsiString> results;
    for (int i = 0; i < count; ++i) {
        const Kind &kind = mix[i % mix.size()];
        const TTransfer &a = answers[i];
        AnsiString bytes = ReadAll(work + "answer" + std::to_string(i));
        SCOPED_TRACE(std::to_string(i) + " " + kind.type + " " + a.Url);
        EXPECT_EQ(a.Status, 200) << bytes.substr(0, 2000);
        EXPECT_EQ(a.ContentType, kind.contentType);
        EXPECT_TRUE(StartsWith(bytes, kind.magic)) << bytes.substr(0, 16);
        AnsiString shown = bytes;
        for (size_t at; (at = shown.find("&nbsp;")) != AnsiString::npos;)
            shown.replace(at, 6, " ");
        // (The sample's title is set in bold runs the PDF may split: poppler reads it in the
        // round trips of every form choice.)
        if (!generate || AnsiString(kind.type) != "pdf") {
            EXPECT_NE(shown.find(Shown(kind.type, title)), AnsiString::npos);
        }
        if (AnsiString(kind.type) == "htmlexcel") {
            EXPECT_NE(bytes.find("</HTML>"), AnsiString::npos);
            continue;
        }
        EXPECT_TRUE(results.insert(ExtractFileName(a.Url)).second) << "a result shared";
        if (AnsiString(kind.type) == "pdf") {
            int status = -1;
            RunProgram({"qpdf", "--check", work + "answer" + std::to_string(i)}, &status);
            EXPECT_EQ(status, 0);
        }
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

// A short soak (bench/web_soak.py is the long one): round trips from 12 clients at once, the
// working folder aged by a test clock (every file's time moved eleven minutes back) between two
// rounds. Every answer is a result, and once the second round's programs have ended no file
// older than ten minutes is left.
TEST(LoadTest, RoundTripsWhileTheFolderAgesLeaveNoOldFile)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString work = server.WebFolder() + "../soak/";
    fs::create_directories(work);
    // The choices whose programs clean (QelPack.dll for "qel", QelHtml.exe for the others);
    // the raster page images are left to the round trips of every form choice (slow under the
    // sanitizers).
    const char *choices[] = {"qel", "txt", "pdf", "html", "rtf", "excel", "emp", "wmp"};
    auto round = [&](int first) {
        std::ofstream config(work + "round" + std::to_string(first));
        for (int i = 0; i < 12; ++i)
            AddTransfer(config, i, server.Url("/qelweb/run"),
                        "rptType=" + AnsiString(choices[(first + i) % std::size(choices)]),
                        work + "answer" + std::to_string(first + i));
        config.close();
        return RunParallel(work + "round" + std::to_string(first), 12);
    };
    auto oldFiles = [&] {
        std::vector<AnsiString> old;
        const auto limit = fs::file_time_type::clock::now() - std::chrono::minutes(10);
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(meta, ec)) {
            const auto time = fs::last_write_time(e.path(), ec);
            if (!ec && e.is_regular_file(ec) && time < limit)
                old.push_back(e.path().filename().string());
        }
        return old;
    };
    int failed = 0;
    for (int first : {0, 12}) {
        std::map<int, TTransfer> answers = round(first);
        EXPECT_EQ(answers.size(), 12u);
        for (const auto &[i, a] : answers)
            if (a.Status != 200) {
                ++failed;
                ADD_FAILURE() << choices[(first + i) % std::size(choices)] << " answered "
                              << a.Status << " at " << a.Url;
            }
        if (first == 0) { // the clock: every file of the first round is eleven minutes old
            for (const auto &e : fs::directory_iterator(meta)) {
                const auto time = fs::last_write_time(e.path());
                fs::last_write_time(e.path(), time - std::chrono::minutes(11));
            }
            EXPECT_FALSE(oldFiles().empty());
        }
    }
    EXPECT_EQ(failed, 0);
    std::vector<AnsiString> left = oldFiles();
    for (int i = 0; i < 300 && !left.empty(); ++i) { // the last programs may still be cleaning
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = oldFiles();
    }
    EXPECT_TRUE(left.empty()) << left.size() << " old files, " << left.front();
}

} // namespace qel::testing
