// A drawing or a measure that cairo could not make raises; it never passes for a blank drawing or
// a text 0 pixels wide. Each allocation that cairo and pixman make on the way fails in turn, in a
// child process of its own (the font caches are the process's): the work either raises or gives
// what it gives without a failure. A program of its own, as it
// replaces the allocation functions.
#include "platform/gdi/FontConfig.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/tests/DrawingAllocations.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qel
{
namespace
{

HFONT RealFont(int height, const char *face, int escapement = 0)
{
    return CreateFont(height, 0, escapement, 0, FW_NORMAL, false, false, false, ANSI_CHARSET, 0, 0,
                      0, 0, face);
}

struct TOutcome {
    std::string Result;  // what the work gave, or how it failed
    int64_t Allocations; // the drawing libraries' allocations on the way
    bool Failed;         // the armed allocation failed
};

// The work in a child process, the drawing block of index `failing` (among those of
// `leastBlock` bytes or more) failing (-1: none).
TOutcome InChild(const std::function<std::string()> &work, int64_t failing, size_t leastBlock)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {"no pipe", 0, false};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string result;
        if (!testing::ArmDrawingAllocationFailure(failing, leastBlock)) {
            result = "the drawing libraries are not shared libraries here";
        } else {
            try {
                result = work();
            } catch (const std::exception &e) {
                result = std::string("raised: ") + e.what();
            }
        }
        const int64_t count = testing::DrawingAllocationCount();
        const bool failed = testing::DrawingAllocationFailed();
        (void)!::write(ends[1], &count, sizeof count);
        (void)!::write(ends[1], &failed, sizeof failed);
        (void)!::write(ends[1], result.data(), result.size());
        ::close(ends[1]);
        ::_exit(0);
    }
    ::close(ends[1]);
    TOutcome out{"", -1, false};
    (void)!::read(ends[0], &out.Allocations, sizeof out.Allocations);
    (void)!::read(ends[0], &out.Failed, sizeof out.Failed);
    char buf[65536];
    ssize_t n;
    while ((n = ::read(ends[0], buf, sizeof buf)) > 0)
        out.Result.append(buf, size_t(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out.Result = "ended by signal " + std::to_string(WTERMSIG(status));
    return out;
}

// Every drawing block of the work of `leastBlock` bytes or more fails in turn (at most about
// `steps` of them, evenly spread): each run raises or gives what the work gives without a
// failure.
void EachAllocationFailing(const std::function<std::string()> &work, size_t leastBlock,
                           int64_t steps)
{
    // fontconfig's configurations are made here once, so that the children match fonts without
    // reading font files.
    SmallFontConfig();
    SystemFontConfig();
    const TOutcome whole = InChild(work, -1, leastBlock);
    ASSERT_GT(whole.Allocations, 0) << whole.Result;
    ASSERT_EQ(whole.Result.rfind("raised: ", 0), std::string::npos) << whole.Result;
    const int64_t stride = std::max<int64_t>(1, whole.Allocations / steps);
    int failures = 0;
    for (int64_t i = 0; i < whole.Allocations; i += stride) {
        const TOutcome one = InChild(work, i, leastBlock);
        ASSERT_TRUE(one.Failed) << "allocation " << i << " of " << whole.Allocations;
        if (one.Result.rfind("raised: ", 0) == 0) {
            ++failures;
            continue;
        }
        EXPECT_TRUE(one.Result == whole.Result)
            << "allocation " << i << " of " << whole.Allocations << " failed and the work gave "
            << (whole.Result.size() < 200 ? one.Result + " instead of " + whole.Result
                                          : std::string("other pixels"));
    }
    EXPECT_GT(failures, 0);
}

// The pixels of a small page, as bytes.
std::string PixelsOf(TRasterDeviceContext &dc)
{
    const TDibPixels px = dc.Pixels();
    return std::string(reinterpret_cast<const char *>(px.Pixels.data()), px.Pixels.size() * 4);
}

TEST(DrawingFailure, TextMeasuredWhileMemoryRunsOutIsRightOrRaises)
{
    EachAllocationFailing(
        [] {
            auto dc = CreateScreenDC();
            dc->SetFakeFonts(false);
            dc->SelectObject(RealFont(-17, "Times New Roman"));
            TSize size;
            dc->GetTextExtentPoint32("Quarterly totals, 1998", size);
            return std::to_string(size.cx) + " x " + std::to_string(size.cy);
        },
        0, 400);
}

TEST(DrawingFailure, APageDrawnWhileMemoryRunsOutIsWholeOrRaises)
{
    EachAllocationFailing(
        [] {
            TRasterDeviceContext dc(160, 90);
            dc.SetFakeFonts(false);
            dc.SelectObject(RealFont(-16, "Arial"));
            dc.TextOut(4, 4, "Totals 1998");
            dc.SelectObject(RealFont(-12, "Courier New", 900));
            dc.TextOut(140, 80, "Up");
            dc.SelectObject(CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255)));
            dc.SelectObject(GetStockPen(NULL_PEN));
            dc.Ellipse(10, 30, 90, 85);
            dc.SelectObject(CreatePen(PS_SOLID, 3, RGB(255, 0, 0)));
            dc.Rectangle(60, 50, 100, 70);
            dc.SelectObject(CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
            dc.Rectangle(95, 30, 130, 85);
            return PixelsOf(dc);
        },
        testing::kLeastDrawingBlock, 600);
}

// A context that cairo has put into an error state raises at the next drawing, whatever the
// failure (here a target that was finished under it).
TEST(DrawingFailure, ADrawingOnAFailedContextRaises)
{
    TRasterDeviceContext dc(40, 40);
    EXPECT_NO_THROW(dc.Rectangle(2, 2, 20, 20));
    cairo_surface_finish(dc.Surface());
    EXPECT_THROW(dc.Rectangle(2, 2, 20, 20), EOutOfResources);
    EXPECT_THROW(dc.TextOut(2, 2, "x"), EOutOfResources);
}

} // namespace
} // namespace qel
