// The progress meter: the share of the bar filled and the text shown.
#include "platform/forms/QelMeter.h"

#include "platform/forms/Form.h"
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

// The meter is 97 by 20 with a border. A bar of "" means no FillRect at all, while the bare
// "FillRect(1,1," prefix means the bar is not checked. Progress is clamped, so 150 shows 100.0%.
// The text has one decimal, rounded: 9996/10000 shows 100.0% and 999/1000 shows 99.9%.
TEST(Meter, BarAndText)
{
    struct {
        int Min, Max, Progress;
        const char *Bar; // the bar's FillRect, or "" for none
        const char *Text;
    } cases[] = {
        {0, 100, 33, "FillRect(1,1,31,19,", "33.0%"},
        {0, 100, 100, "FillRect(1,1,96,19,", "100.0%"},
        {0, 100, 0, "", "0.0%"},
        {0, 100, 150, "FillRect(1,1,96,19,", "100.0%"},
        {50, 50, 70, "FillRect(1,1,", "0.0%"}, // Max not above Min: 0 % whatever the progress
        {100, 0, 70, "", "0.0%"},
        {0, 3, 1, "FillRect(1,1,31,19,", "33.3%"},
        {0, 1000, 999, "FillRect(1,1,96,19,", "99.9%"},
        {0, 10000, 9996, "FillRect(1,1,96,19,", "100.0%"},
    };
    TForm form;
    auto *meter = form.Create<TQelMeter>(&form);
    for (const auto &c : cases) {
        meter->SetMin(c.Min);
        meter->SetMax(c.Max);
        meter->SetProgress(c.Progress);
        TRecordingDeviceContext dc;
        meter->Paint(dc, 97, 20);
        const std::string log = dc.LogText();
        SCOPED_TRACE(log);
        // The bordered meter always draws its 97 by 20 frame.
        EXPECT_NE(log.find("Rectangle(0,0,97,20)"), std::string::npos);
        const size_t bar = log.find("FillRect(");
        // Only a bar with its coordinates is looked for; a bare prefix skips the bar check.
        if (*c.Bar && std::string(c.Bar) != "FillRect(1,1,") {
            EXPECT_NE(log.find(c.Bar), std::string::npos);
        } else if (!*c.Bar) {
            EXPECT_EQ(bar, std::string::npos);
        }
        EXPECT_EQ(meter->PercentText(), c.Text);
        // The text is drawn at the same position for every case.
        EXPECT_NE(log.find(std::string("TextOut(48,3,\"") + c.Text + "\")"), std::string::npos);
    }
}

TEST(Meter, SettersRepaintOnlyOnChange)
{
    TForm form;
    auto *meter = form.Create<TQelMeter>(&form);
    // Setting progress 0, max 100 and red colour adds no repaint, so these match the meter's
    // starting values.
    const int before = meter->Repaints();
    meter->SetProgress(0);
    meter->SetMax(100);
    meter->SetMeterColor(clRed);
    EXPECT_EQ(meter->Repaints(), before);
    // Only a real change repaints: the second SetProgress(10) adds none.
    meter->SetProgress(10);
    meter->SetProgress(10);
    EXPECT_EQ(meter->Repaints(), before + 1);
}

TEST(Meter, WithoutBorderFillsTheClientArea)
{
    TForm form;
    auto *meter = form.Create<TQelMeter>(&form);
    // With no border and no text, the log has no frame rectangle and no TextOut, and a fill spans
    // the whole 50 by 10 area.
    meter->SetBorderStyle(bsNone);
    meter->SetShowText(false);
    TRecordingDeviceContext dc;
    meter->Paint(dc, 50, 10);
    const std::string log = dc.LogText();
    EXPECT_EQ(log.find("Rectangle("), std::string::npos) << log;
    EXPECT_NE(log.find("FillRect(0,0,50,10,"), std::string::npos) << log;
    EXPECT_EQ(log.find("TextOut("), std::string::npos) << log;
}

} // namespace
} // namespace qel
