// The CGI programs start once per request: they load no print-system and no X11 library, not
// when they start and not while they work (the dynamic loader's own record of every object it
// loads, LD_DEBUG=files, is read for a run, conversions and a download).
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace qel::testing
{

namespace
{

// Runs a program of the web folder as the server would for one request; answers what the
// dynamic loader reported, and the answer's first line in *status.
AnsiString LoaderRecord(const AnsiString &folder, const AnsiString &program,
                        const AnsiString &environment, const AnsiString &input,
                        AnsiString *status)
{
    const AnsiString record = folder + "../loader-" + program + ".log";
    AnsiString answer = RunProgram(
        {"sh", "-c",
         "cd '" + folder + "' && printf '%s' '" + input + "' | env " + environment +
             " LD_DEBUG=files LD_DEBUG_OUTPUT='" + record + "' ./" + program});
    *status = answer.substr(0, answer.find('\r'));
    AnsiString log;
    for (const auto &e : std::filesystem::directory_iterator(folder + ".."))
        if (e.path().filename().string().rfind("loader-" + program + ".log", 0) == 0) {
            log += RunProgram({"cat", e.path().string()});
            std::filesystem::remove(e.path());
        }
    return log;
}

void ExpectNoPrintSystemOrX11(const AnsiString &log, const AnsiString &what)
{
    EXPECT_NE(log.find("libc.so"), AnsiString::npos) << what << ": no loader record";
    for (const char *library : {"libcups", "libX11", "libxcb", "libgnutls", "libavahi"})
        EXPECT_EQ(log.find(library), AnsiString::npos) << what << " loads " << library;
}

} // namespace

TEST(LoadedLibrariesTest, TheProgramsLoadNoPrintSystemOrX11Library)
{
    TWebServer server; // lays out the web folder; the programs are run directly
    ASSERT_TRUE(server.Running());
    const AnsiString web = server.WebFolder();
    for (const char *program : {"qelweb", "QelHtml.exe", "QelPack.dll"}) {
        AnsiString needed = RunProgram({"ldd", web + program});
        for (const char *library : {"libcups", "libX11", "libxcb"})
            EXPECT_EQ(needed.find(library), AnsiString::npos) << program << " needs " << library;
    }

    AnsiString status;
    AnsiString log = LoaderRecord(web, "qelweb",
                                  "REQUEST_METHOD=POST PATH_INFO=/run CONTENT_LENGTH=11 "
                                  "CONTENT_TYPE=application/x-www-form-urlencoded",
                                  "rptType=qel", &status);
    ExpectNoPrintSystemOrX11(log, "qelweb /run");
    ASSERT_EQ(status, "Status: 302 Moved Temporarily");
    std::smatch m;
    std::string entries;
    for (const auto &e : std::filesystem::directory_iterator(web + "QelMeta"))
        entries += e.path().filename().string() + " ";
    ASSERT_TRUE(std::regex_search(entries, m, std::regex("[0-9A-F]{32}\\.qel"))) << entries;
    const AnsiString report = m[0];

    log = LoaderRecord(web, "QelPack.dll", "REQUEST_METHOD=GET QUERY_STRING=qel=" + report, "",
                       &status);
    ExpectNoPrintSystemOrX11(log, "QelPack.dll");
    EXPECT_EQ(status, "Status: 200 OK");

    for (const char *type : {"gif", "pdf"}) { // a page drawn with cairo, a document
        std::filesystem::copy_file(web + "QelMeta/" + report, web + "QelMeta/" + type + report);
        log = LoaderRecord(web, "QelHtml.exe",
                           "REQUEST_METHOD=GET 'QUERY_STRING=qel=" + AnsiString(type) + report +
                               "&type=" + type + "'",
                           "", &status);
        ExpectNoPrintSystemOrX11(log, AnsiString("QelHtml.exe type=") + type);
        EXPECT_EQ(status, "Status: 302 Moved Temporarily") << type;
    }
}

// A request answered by a redirect or a file pays for no library beyond the C and C++ run time
// (and, in sanitizer builds, the sanitizers'): the libraries of fonts, pictures, compression and
// the database are linked into the programs, and libxml2 with ICU is loaded only to build a
// message page.
TEST(LoadedLibrariesTest, ARequestLoadsOnlyTheRunTimeLibraries)
{
    TWebServer server; // lays out the web folder; the programs are run directly
    ASSERT_TRUE(server.Running());
    const AnsiString web = server.WebFolder();
    const char *const linkedIn[] = {"libxml2", "libicu", "libfontconfig", "libfreetype", "libexpat",
                                    "libpng", "libjpeg", "libsqlite3", "libgif", "libdeflate",
                                    "libbrotli", "libz.", "liblzma"};
    auto expectLean = [&](const AnsiString &log, const AnsiString &what) {
        EXPECT_NE(log.find("libc.so"), AnsiString::npos) << what << ": no loader record";
        for (const char *library : linkedIn)
            EXPECT_EQ(log.find(library), AnsiString::npos) << what << " loads " << library;
    };
    AnsiString status;
    expectLean(LoaderRecord(web, "qelweb", "REQUEST_METHOD=GET PATH_INFO=/form", "", &status),
               "qelweb /form");
    EXPECT_EQ(status, "Status: 200 OK");
    expectLean(LoaderRecord(web, "qelweb",
                            "REQUEST_METHOD=POST PATH_INFO=/run CONTENT_LENGTH=11 "
                            "CONTENT_TYPE=application/x-www-form-urlencoded",
                            "rptType=qel", &status),
               "qelweb /run");
    ASSERT_EQ(status, "Status: 302 Moved Temporarily");
    std::smatch m;
    std::string entries;
    for (const auto &e : std::filesystem::directory_iterator(web + "QelMeta"))
        entries += e.path().filename().string() + " ";
    ASSERT_TRUE(std::regex_search(entries, m, std::regex("[0-9A-F]{32}\\.qel"))) << entries;
    const AnsiString report = m[0];
    for (const char *type : {"gif", "pdf"}) {
        std::filesystem::copy_file(web + "QelMeta/" + report, web + "QelMeta/" + type + report);
        expectLean(LoaderRecord(web, "QelHtml.exe",
                                "REQUEST_METHOD=GET 'QUERY_STRING=qel=" + AnsiString(type) +
                                    report + "&type=" + type + "'",
                                "", &status),
                   AnsiString("QelHtml.exe type=") + type);
        EXPECT_EQ(status, "Status: 302 Moved Temporarily") << type;
    }
    // A message page is built with libxml2, loaded for it.
    AnsiString log = LoaderRecord(web, "QelHtml.exe", "REQUEST_METHOD=GET PATH_INFO=/help", "",
                                  &status);
    EXPECT_EQ(status, "Status: 200 OK");
    EXPECT_NE(log.find("libxml2"), AnsiString::npos);
}

} // namespace qel::testing
