/*
 * Tests TPackModule through whole CGI exchanges against a temporary program folder: QelMeta holds
 * one nine-byte report file with a zero byte inside, and secret.qel lies outside QelMeta. The
 * cleaner is replaced by a lambda that only records the folder and the names to keep in FCleaned,
 * so tests check when cleaning starts without deleting anything.
 */
#include "web/pack/PackModule.h"

#include "platform/web/WebApplication.h"
#include "platform/web/tests/CgiAnswer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qel
{

using testing::RunCgi;
using testing::TCgiAnswer;

namespace
{

const AnsiString Name = "0123456789ABCDEF0123456789ABCDEF.qel";

class PackModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qel-pack-XXXXXX";
        FFolder = std::string(::mkdtemp(tmpl)) + "/";
        std::filesystem::create_directory(FFolder + "QelMeta");
        // The explicit length keeps the zero byte, so the download must return binary content
        // intact.
        std::ofstream(FFolder + "QelMeta/" + Name, std::ios::binary) << AnsiString("QEL\0bytes", 9);
        std::ofstream(FFolder + "secret.qel") << "outside";
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    TCgiAnswer Get(const AnsiString &query, const char *method = "GET")
    {
        TWebApplication app;
        app.CreateModule(std::make_unique<TPackModule>(
            FFolder, [this](const AnsiString &folder, std::vector<AnsiString> keep) {
                FCleaned.push_back({folder, std::move(keep)});
            }));
        return RunCgi(app, {{"REQUEST_METHOD", method}, {"QUERY_STRING", query}});
    }

    AnsiString FFolder;
    std::vector<std::pair<AnsiString, std::vector<AnsiString>>> FCleaned; // cleaners started
};

} // namespace

TEST_F(PackModuleTest, ServesTheReportFileAsADownload)
{
    TCgiAnswer a = Get("qel=" + Name);
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("Content-Type"), "application/x-qel");
    EXPECT_EQ(a.Header("Content-Disposition"), "attachment; filename=\"" + Name + "\"");
    EXPECT_EQ(a.Body, AnsiString("QEL\0bytes", 9));
    // HEAD gives no body but the Content-Length of the 9 bytes.
    TCgiAnswer h = Get("qel=" + Name, "HEAD");
    EXPECT_EQ(h.Body, "");
    EXPECT_EQ(h.Header("Content-Length"), "9");
}

TEST_F(PackModuleTest, RefusesAnythingButAGeneratedName)
{
    // Missing, empty, a parent path plain or percent-encoded, lower-case hex, another extension,
    // and markup are all refused with 400; the page neither shows "<b>" nor the outside file's
    // content.
    for (const char *q : {"", "qel=", "qel=../secret.qel", "qel=%2E%2E%2Fsecret.qel",
                          "qel=0123456789abcdef0123456789abcdef.qel",
                          "qel=0123456789ABCDEF0123456789ABCDEF.pdf", "qel=%3Cb%3E.qel"}) {
        TCgiAnswer a = Get(q);
        EXPECT_EQ(a.Status, 400) << q;
        EXPECT_EQ(a.Body.find("<b>"), AnsiString::npos);
        EXPECT_EQ(a.Body.find("outside"), AnsiString::npos);
    }
}

TEST_F(PackModuleTest, MissingLinkedOrFolderNamesAreNotFound)
{
    // 404 for a name that does not exist, then for a link to the outside file, then for a folder
    // of a valid name.
    const AnsiString other = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF.qel";
    EXPECT_EQ(Get("qel=" + other).Status, 404);
    std::filesystem::create_symlink(FFolder + "secret.qel", FFolder + "QelMeta/" + other);
    EXPECT_EQ(Get("qel=" + other).Status, 404);
    std::filesystem::remove(FFolder + "QelMeta/" + other);
    std::filesystem::create_directory(FFolder + "QelMeta/" + other);
    EXPECT_EQ(Get("qel=" + other).Status, 404);
}

TEST_F(PackModuleTest, EveryRequestButHeadStartsTheCleanerKeepingItsFile)
{
    Get("qel=" + Name, "HEAD");
    EXPECT_TRUE(FCleaned.empty());
    Get("qel=" + Name);
    Get("qel=../secret.qel");
    ASSERT_EQ(FCleaned.size(), 2u);
    EXPECT_EQ(FCleaned[0].first, FFolder + "QelMeta");
    EXPECT_EQ(FCleaned[0].second, std::vector<AnsiString>{Name});
    // The refused name is still passed to the cleaner as given, since the cleaner starts before
    // the check.
    EXPECT_EQ(FCleaned[1].second, std::vector<AnsiString>{"../secret.qel"});
}

} // namespace qel
