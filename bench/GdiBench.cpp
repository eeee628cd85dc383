// Text measurement of the device-context layer on the screen device with a real font: the
// extents the positioned-text model and the report writers ask for on every run of text.
// Counters: strings measured per second.
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace qel
{
namespace
{

// Runs of text as a columnar report has them: names, numbers, headings.
const std::vector<AnsiString> &AsciiRuns()
{
    static const std::vector<AnsiString> runs = [] {
        std::vector<AnsiString> v;
        for (int i = 0; i < 64; ++i) {
            v.push_back("Customer " + std::to_string(10000 + i * 37));
            v.push_back("Region " + std::to_string(i % 7));
            v.push_back(std::to_string(i * 1234 % 99999) + ".50");
            v.push_back("Quarterly sales by customer, page " + std::to_string(i));
        }
        return v;
    }();
    return runs;
}

// Traditional Chinese runs in code page 950, mixed with Latin digits.
const std::vector<AnsiString> &Big5Runs()
{
    static const std::vector<AnsiString> runs = [] {
        std::vector<AnsiString> v;
        for (int i = 0; i < 64; ++i)
            v.push_back(Utf8ToAnsi("客戶名稱 " + std::to_string(i) + " 銷售報表", 950));
        return v;
    }();
    return runs;
}

HFONT ReportFont(uint8_t charset, const char *face)
{
    return CreateFont(-12, 0, 0, 0, FW_NORMAL, false, false, false, charset, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

void Rate(benchmark::State &state, size_t perIteration)
{
    state.counters["strings/s"] = benchmark::Counter(
        double(state.iterations()) * double(perIteration), benchmark::Counter::kIsRate);
}

void BM_TextExtentAscii(benchmark::State &state)
{
    auto dc = CreateScreenDC();
    dc->SelectFont(ReportFont(ANSI_CHARSET, "Arial"));
    const auto &runs = AsciiRuns();
    TSize size;
    for (auto _ : state)
        for (const AnsiString &s : runs) {
            dc->GetTextExtentPoint32(s, size);
            benchmark::DoNotOptimize(size);
        }
    Rate(state, runs.size());
}

void BM_TextExtentExAscii(benchmark::State &state)
{
    auto dc = CreateScreenDC();
    dc->SelectFont(ReportFont(ANSI_CHARSET, "Arial"));
    const auto &runs = AsciiRuns();
    TSize size;
    std::vector<int> partial;
    int fit = 0;
    for (auto _ : state)
        for (const AnsiString &s : runs) {
            dc->GetTextExtentExPoint(s, 80, &fit, &partial, size);
            benchmark::DoNotOptimize(fit);
        }
    Rate(state, runs.size());
}

void BM_TextExtentBig5(benchmark::State &state)
{
    auto dc = CreateScreenDC();
    dc->SelectFont(ReportFont(CHINESEBIG5_CHARSET, "MingLiU"));
    const auto &runs = Big5Runs();
    TSize size;
    for (auto _ : state)
        for (const AnsiString &s : runs) {
            dc->GetTextExtentPoint32(s, size);
            benchmark::DoNotOptimize(size);
        }
    Rate(state, runs.size());
}

// A font selected before every measurement and the previous one put back, as the export
// writers do around each run.
void BM_SelectAndMeasure(benchmark::State &state)
{
    auto dc = CreateScreenDC();
    HFONT font = ReportFont(ANSI_CHARSET, "Arial");
    const auto &runs = AsciiRuns();
    TSize size;
    for (auto _ : state)
        for (const AnsiString &s : runs) {
            HFONT previous = dc->SelectFont(font);
            dc->GetTextExtentPoint32(s, size);
            dc->SelectFont(previous);
            benchmark::DoNotOptimize(size);
        }
    Rate(state, runs.size());
}

void BM_CharWidths(benchmark::State &state)
{
    auto dc = CreateScreenDC();
    dc->SelectFont(ReportFont(ANSI_CHARSET, "Arial"));
    std::vector<int> widths;
    for (auto _ : state) {
        dc->GetCharWidth32(32, 255, widths);
        benchmark::DoNotOptimize(widths.data());
    }
    Rate(state, 1);
}

BENCHMARK(BM_TextExtentAscii);
BENCHMARK(BM_TextExtentExAscii);
BENCHMARK(BM_TextExtentBig5);
BENCHMARK(BM_SelectAndMeasure);
BENCHMARK(BM_CharWidths);

} // namespace
} // namespace qel

BENCHMARK_MAIN();
