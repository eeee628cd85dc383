// A page image whose drawing runs out of memory under the request's bound is refused with the
// bound's message, never answered with a blank page.
#include "platform/rtl/Files.h"
#include "web/e2e/WebServer.h"
#include "web/util/RequestLimit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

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

// One justified line of 50,000 "W" at 1,000 points as a GIF under memory bounds from 21 to
// 25 MB, 0.2 MB apart (the least under which it converts lies between): each request converts
// to the page of the default bound or answers the bound's message.
TEST(DrawingBoundTest, AWideLineAsAGifIsDrawnOrRefusedWithTheBound)
{
    if (!MemoryBoundIsArmed())
        GTEST_SKIP() << "no memory bound under AddressSanitizer";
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
