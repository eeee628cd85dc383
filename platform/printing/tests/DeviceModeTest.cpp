// Device-mode values keep their 16-bit width without wrapping, and copies stay within 1..9999.
#include "platform/printing/DeviceMode.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

TEST(DeviceModeTest, CopiesStayWithinOneAndNineThousandNineHundredNinetyNine)
{
    struct Case {
        int32_t Given;
        int16_t Kept;
    };
    // Copies are clamped to 1..9999 rather than truncated: 0 and -3 give 1, while 10000 and 70000
    // give 9999. The field bit is set in every case.
    for (Case c : {Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{250, 250}, Case{9999, 9999},
                   Case{10000, 9999}, Case{70000, 9999}}) {
        TDeviceMode mode;
        mode.SetField(DM_COPIES, c.Given);
        EXPECT_EQ(mode.dmCopies, c.Kept) << c.Given;
        EXPECT_TRUE(mode.Has(DM_COPIES));
    }
}

TEST(DeviceModeTest, ValuesBeyondSixteenBitsAreClampedNotWrapped)
{
    TDeviceMode mode;
    // 40000 is beyond int16_t's 32767 and would wrap to -25536 if cast. Clamping keeps the nearer
    // limit instead, and Field reads back the clamped value.
    mode.SetField(DM_PAPERLENGTH, 40000);
    mode.SetField(DM_PRINTQUALITY, -40000);
    EXPECT_EQ(mode.dmPaperLength, 32767);
    EXPECT_EQ(mode.dmPrintQuality, -32768);
    EXPECT_EQ(mode.Field(DM_PAPERLENGTH), 32767);
}

TEST(DeviceModeTest, FieldBitsTellWhatIsSet)
{
    TDeviceMode mode;
    mode.SetField(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    mode.SetFormName("A4");
    EXPECT_TRUE(mode.IsLandscape());
    EXPECT_EQ(mode.dmFields, DM_ORIENTATION | DM_FORMNAME);
    mode.Clear(DM_ORIENTATION);
    EXPECT_FALSE(mode.IsLandscape());
    // The form name is set through SetFormName, so setting it as a number raises EListError, as
    // does reading an unknown field bit.
    EXPECT_THROW(mode.SetField(DM_FORMNAME, 1), EListError);
    EXPECT_THROW((void)mode.Field(0x40000000), EListError);
}

} // namespace
} // namespace qel
