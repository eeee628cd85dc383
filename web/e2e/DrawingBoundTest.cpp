// A page image whose drawing runs out of memory under the request's bound is refused with the
// bound's message, never answered with a blank page.
#include "platform/rtl/Files.h"
#include "web/e2e/WebServer.h"
#include "web/util/RequestLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <sys/mount.h>

namespace qel::testing
{
namespace fs = std::filesystem;
namespace
{

AnsiString ReadBytes(const AnsiString &path)
{
    std::ifstream in(path, std::ios::binary);
    return AnsiString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const fs::path FontCaches = "/var/cache/fontconfig";

// Puts this process (and the server it starts) into a mount namespace of its own in which
// fontconfig's cache folder is a copy, in `copy`: a program under a low bound may find no room
// to read a cache and write what it found (no face) in its place. Empty when it could; else why.
std::string PrivateFontCaches(const fs::path &copy)
{
    const fs::path &caches = FontCaches;
    std::error_code ec;
    fs::copy(caches, copy, fs::copy_options::recursive, ec);
    if (ec)
        return "cannot copy " + caches.string() + ": " + ec.message();
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace of its own (unshare): ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(copy.c_str(), caches.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("cannot mount a copy of the caches: ") + std::strerror(errno);
    return {};
}

// One justified line of 50,000 "W" at 1,000 points as a GIF under memory bounds from 21 to
// 25 MB, 0.2 MB apart (the least under which it converts lies between): each request converts
// to the page of the default bound or answers the bound's message.
TEST(DrawingBoundTest, AWideLineAsAGifIsDrawnOrRefusedWithTheBound)
{
    if (!MemoryBoundIsArmed())
        GTEST_SKIP() << "no memory bound under AddressSanitizer";
    char folder[] = "/tmp/qel-font-caches-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const fs::path copy = fs::path(folder) / "fontconfig";
    struct TRemove {
        fs::path Folder;
        ~TRemove()
        {
            ::umount2(FontCaches.c_str(), MNT_DETACH); // the copy, where it was mounted
            fs::remove_all(Folder);
        }
    } remove{folder};
    if (const std::string why = PrivateFontCaches(copy); !why.empty())
        GTEST_SKIP() << why;
    const AnsiString fixture =
        AnsiString(QEL_SOURCE_DIR) + "/export/tests/corpus/writers/justified-wide-50k.qel";
    const AnsiString report = "0000000000000000000000000000D1A0.qel";
    auto convert = [&](const TWebServer &server) {
        const AnsiString meta = server.WebFolder() + "QelMeta/";
        fs::copy_file(fixture, meta + report, fs::copy_options::overwrite_existing);
        THttpAnswer a = server.Get("/QelHtml.exe?qel=" + report + "&type=gif");
        if (a.Status == 302)
            a.Body = ReadBytes(server.WebFolder() + a.Header("location").substr(1));
        for (const auto &e : fs::directory_iterator(meta))
            fs::remove(e.path());
        return a;
    };
    TWebServer usual;
    ASSERT_TRUE(usual.Running());
    const THttpAnswer page = convert(usual);
    ASSERT_EQ(page.Status, 302);
    ASSERT_FALSE(page.Body.empty());
    int converted = 0, refused = 0;
    for (int tenths = 210; tenths <= 250; tenths += 2) {
        char megabytes[16];
        std::snprintf(megabytes, sizeof megabytes, "%d.%d", tenths / 10, tenths % 10);
        SCOPED_TRACE(megabytes);
        TWebServer server({AnsiString("QEL_MEMORY_LIMIT_MB=") + megabytes});
        ASSERT_TRUE(server.Running());
        const THttpAnswer a = convert(server);
        if (a.Status == 302) {
            ++converted;
            EXPECT_TRUE(a.Body == page.Body) << "another page, answered as converted";
        } else {
            ++refused;
            EXPECT_NE(a.Body.find("Error Occures:" + MemoryLimitMessage(tenths / 10.0)),
                      AnsiString::npos)
                << a.Status << " " << a.Body;
        }
    }
    EXPECT_GT(converted, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace qel::testing
