/*
 * Checks how TVynPageSetup holds paper size, margins, units and printer options, and how it moves
 * them into the TQelPrinterSetup it owns and back. WriteToSetup pushes values out, ReadFromSetup
 * pulls them in, and ApplyToPrinter and ReadFromPrinter deal with the installed printer.
 * VynDevMode translates each enumeration to and from numeric device codes. Unit changes convert
 * values only when the setup belongs to a TVynGrouppage, and definition text reads and writes the
 * setup as nested PageSetup properties of a page.
 */
#include "report/engine/VynPage.h"
#include "report/engine/VynVars.h"

#include "platform/classes/Definition.h"
#include "platform/printing/Printer.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

using namespace qel;

namespace
{
struct NoPrinter : ::testing::Test {
    void SetUp() override { test::InstallFakePrinters(); }
};
// Installs a single fake printer with standard capabilities. TearDown restores the fake printer
// set so later tests don't see it.
struct OnePrinter : ::testing::Test {
    void SetUp() override { test::InstallFakePrinter(TFakePrinterBackend::StandardCapabilities()); }
    void TearDown() override { test::InstallFakePrinters(); }
};
} // namespace

TEST_F(NoPrinter, NewSetupDefaultsAndItsStoredForm)
{
    TVynPageSetup s;
    EXPECT_EQ(s.Height(), 11.0);
    EXPECT_EQ(s.Width(), 8.5);
    // The printable sizes below show that top plus bottom is 1 and left plus right is 1. For
    // example, 11 - 1 = 10 and 8.5 - 1 = 7.5.
    EXPECT_EQ(s.LeftMargin() + s.RightMargin() + s.TopMargin() + s.BottomMargin(), 2.0);
    EXPECT_EQ(s.Orientation(), poUseCurrent);
    EXPECT_EQ(s.Size(), zqUseCurrent);
    EXPECT_EQ(s.Source(), ppsUseCurrent);
    EXPECT_EQ(s.Duplex(), pdUseCurrent);
    EXPECT_EQ(s.PrintQuality(), pqUseCurrent);
    EXPECT_EQ(s.TrueTypeOption(), ttUseCurrent);
    EXPECT_EQ(s.Destination, destScreen);
    // Only Height and Width are written, so the other defaults never appear in a stored
    // definition.
    std::vector<TDfmProperty> props = WriteProperties(s);
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0].Name, "Height");
    EXPECT_EQ(props[1].Name, "Width");
    EXPECT_EQ(s.PrintableHeight(), 10.0);
    EXPECT_EQ(s.PrintableWidth(), 7.5);
}

TEST_F(NoPrinter, PaperSizesInEveryUnit)
{
    TVynPageSetup s;
    // A setup without a page only changes its unit and does not convert values. SetSize then gives
    // the paper in the new unit.
    s.SetUnits(unitMiliMeters); // no page: only the unit changes
    EXPECT_EQ(s.Height(), 11.0);
    s.SetSize(zqA4);
    EXPECT_EQ(s.Width(), 210);
    EXPECT_EQ(s.Height(), 297);
    TVynPageSetup l;
    // Landscape swaps the sides, so A4 becomes 297 by 210.
    l.SetOrientation(poLandscape);
    l.SetUnits(unitMiliMeters);
    l.SetSize(zqA4);
    EXPECT_EQ(l.Width(), 297);
    EXPECT_EQ(l.Height(), 210);
    TVynPageSetup in;
    in.SetSize(zqA4);
    // In inches, A4 is 210 / 25.4 and 297 / 25.4.
    EXPECT_NEAR(in.Width(), 8.2677165, 1e-6);
    EXPECT_NEAR(in.Height(), 11.6929134, 1e-6);
    // zqCustom keeps the current width and does not reset it.
    in.SetSize(zqCustom);
    EXPECT_NEAR(in.Width(), 8.2677165, 1e-6);
    in.SetSize(zqEnv_10);
    EXPECT_EQ(in.Width(), 4.125);
    EXPECT_EQ(in.Height(), 9.5);
}

TEST_F(NoPrinter, UnitsConvertOnlyOnAPage)
{
    TVynGrouppage page;
    TVynPageSetup &s = page.PageSetup();
    s.SetLeftMargin(1.0);
    s.SetUnits(unitCentiMeters);
    // On a page the values convert: 11 in becomes 27.94 cm, a 1 in left margin becomes 2.54, and
    // the default 0.5 in top becomes 1.27.
    EXPECT_DOUBLE_EQ(s.Height(), 11 * 2.54);
    EXPECT_DOUBLE_EQ(s.Width(), 8.5 * 2.54);
    EXPECT_DOUBLE_EQ(s.LeftMargin(), 2.54);
    EXPECT_DOUBLE_EQ(s.TopMargin(), 1.27);
    s.SetUnits(unitInches);
    EXPECT_DOUBLE_EQ(s.Height(), 11);
    TVynPageSetup alone;
    alone.SetUnits(unitCentiMeters);
    EXPECT_EQ(alone.Height(), 11);
}

TEST_F(NoPrinter, MillimetresAndCentimetresConvertDirectly)
{
    // Metric papers in centimetres are the millimetres over ten, with no detour through inches.
    struct Paper {
        TVynPaperSize size;
        double width, height; // millimetres
    } papers[] = {{zqA4, 210, 297}, {zqA3, 297, 420}, {zqA5, 148, 210}, {zqB4, 250, 354}, {zqB5, 182, 257},
                  {zqQuarto, 215, 275}, {zqA4Small, 210, 297}};
    for (const Paper &p : papers) {
        TVynPageSetup cm;
        cm.SetUnits(unitCentiMeters);
        cm.SetSize(p.size);
        // Exact equality needs mm / 10 computed directly, because going through inches could leave
        // rounding error.
        EXPECT_EQ(cm.Width(), p.width / 10) << p.size;
        EXPECT_EQ(cm.Height(), p.height / 10) << p.size;
    }
    TVynGrouppage page;
    TVynPageSetup &s = page.PageSetup();
    s.SetUnits(unitMiliMeters);
    s.SetSize(zqA4);
    // 12.5 mm goes to 1.25 cm and back to exactly 12.5 mm.
    s.SetLeftMargin(12.5);
    s.SetUnits(unitCentiMeters);
    EXPECT_EQ(s.Width(), 21.0);
    EXPECT_EQ(s.Height(), 29.7);
    EXPECT_EQ(s.LeftMargin(), 1.25);
    s.SetUnits(unitMiliMeters);
    EXPECT_EQ(s.Width(), 210.0);
    EXPECT_EQ(s.Height(), 297.0);
    EXPECT_EQ(s.LeftMargin(), 12.5);
}

TEST_F(NoPrinter, CopiesStayWithinOneToNineThousandNineHundredNinetyNine)
{
    struct Case {
        int v, expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {9999, 9999}, {10000, 9999}, {70000, 9999}, {-1, 1}, {INT32_MIN, 1}};
    for (const Case &c : cases) {
        TVynPageSetup s;
        s.SetCopies(c.v);
        EXPECT_EQ(s.Copies(), c.expected) << c.v;
    }
    // Set from a definition, the bounded number is what the printer setup (and so the report
    // file) gets; a printer setup holding more reads back bounded too.
    RegisterVynClasses();
    TVynGrouppage page;
    // A definition's 70000 is bounded when read. That bound holds through WriteToSetup, through
    // ReadFromSetup of a printer value of 20000, and through Assign.
    ReadComponentText("object P: TVynGrouppage\n  PageSetup.Copies = 70000\nend\n", page);
    TVynPageSetup &s = page.PageSetup();
    EXPECT_EQ(s.Copies(), 9999);
    s.WriteToSetup();
    EXPECT_EQ(s.PrinterSetup().Copies(), 9999);
    s.PrinterSetup().SetCopies(20000);
    s.ReadFromSetup();
    EXPECT_EQ(s.Copies(), 9999);
    TVynPageSetup copy;
    copy.Assign(s);
    EXPECT_EQ(copy.Copies(), 9999);
}

TEST(PageSetupMaps, DeviceModeCodesBothWays)
{
    using namespace VynDevMode;
    struct Orient {
        TVynPaperOrientation v;
        int code;
    } orients[] = {{poPortrait, 1}, {poLandscape, 2}, {poUseCurrent, 1}};
    for (auto c : orients)
        EXPECT_EQ(Orientation(c.v), c.code);
    EXPECT_EQ(OrientationOf(2), poLandscape);
    EXPECT_EQ(OrientationOf(7), poPortrait);
    // The bins list holds 7 twice, at index 2 and last. The reverse loop stops before
    // ppsUseCurrent, so code 7 reads back as the source at index 2, and the unlisted code 12 gives
    // ppsUseCurrent.
    int bins[] = {1, 2, 7, 4, 5, 6, 14, 3, 9, 11, 8, 10, 7};
    for (int i = 0; i <= ppsUseCurrent; ++i)
        EXPECT_EQ(Bin(static_cast<TVynPaperSource>(i)), bins[i]);
    for (int i = 0; i < ppsUseCurrent; ++i)
        EXPECT_EQ(BinOf(bins[i]), i);
    EXPECT_EQ(BinOf(12), ppsUseCurrent);
    EXPECT_EQ(Duplex(pdDuplexShortEdge), 3);
    EXPECT_EQ(Duplex(pdUseCurrent), 1);
    EXPECT_EQ(DuplexOf(2), pdDuplexLongEdge);
    EXPECT_EQ(DuplexOf(9), pdSimplex);
    // Use-current quality shares -4 with the first value, and TrueType use-current shares 2, which
    // TrueTypeOf maps to ttDownLoad.
    int qualities[] = {-4, -3, -2, -1, 0, -4};
    for (int i = 0; i <= pqUseCurrent; ++i)
        EXPECT_EQ(Quality(static_cast<TVynPrintQuality>(i)), qualities[i]);
    EXPECT_EQ(QualityOf(-1), pqDraft);
    EXPECT_EQ(QualityOf(600), pqCustom);
    EXPECT_EQ(Color(true), 2);
    EXPECT_FALSE(ColorOf(1));
    int tt[] = {1, 2, 3, 4, 2};
    for (int i = 0; i <= ttUseCurrent; ++i)
        EXPECT_EQ(TrueType(static_cast<TVynTrueTypeOption>(i)), tt[i]);
    EXPECT_EQ(TrueTypeOf(2), ttDownLoad);
    EXPECT_EQ(TrueTypeOf(4), ttDownLoadOutline);
    // zqCustom maps to 256. The use-current entry shares 1 with zqLetter, so code 1 reads back as
    // zqLetter and the unlisted 99 gives zqUseCurrent.
    int papers[] = {1, 7, 5, 9, 256, 2, 3, 4, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 1};
    for (int i = 0; i <= zqUseCurrent; ++i)
        EXPECT_EQ(PaperSize(static_cast<TVynPaperSize>(i)), papers[i]);
    EXPECT_EQ(PaperSizeOf(1), zqLetter);
    EXPECT_EQ(PaperSizeOf(256), zqCustom);
    EXPECT_EQ(PaperSizeOf(9), zqA4);
    EXPECT_EQ(PaperSizeOf(99), zqUseCurrent);
}

TEST_F(NoPrinter, UseCurrentValuesNeverReachThePrinterSetup)
{
    TVynPageSetup s;
    TQelPrinterSetup &p = s.PrinterSetup();
    p.SetCopies(3);
    p.SetBin(4);
    p.SetDuplex(2);
    p.SetPrintQuality(-2);
    p.SetTrueTypeOption(3);
    p.SetOrientation(2);
    // Once the flags are cleared, any tag marked changed afterwards must come from WriteToSetup.
    p.ClearChanged();
    // With copies 0 and every other option left on use-current, WriteToSetup changes nothing and
    // the printer keeps 3 and 4. ReadFromSetup then leaves the setup on use-current and does not
    // take those values.
    s.SetCopies(0);
    s.WriteToSetup();
    for (int tag : {stOrientation, stCopies, stBin, stDuplex, stPrintQuality, stTrueTypeOption})
        EXPECT_FALSE(p.Changed(tag)) << tag;
    EXPECT_EQ(p.Copies(), 3);
    EXPECT_EQ(p.Bin(), 4);
    s.ReadFromSetup();
    EXPECT_EQ(s.Copies(), 0);
    EXPECT_EQ(s.Source(), ppsUseCurrent);
    EXPECT_EQ(s.Orientation(), poUseCurrent);

    // Set values go through, mapped.
    s.SetCopies(2);
    s.SetSource(zqManual);
    s.SetDuplex(pdDuplexShortEdge);
    s.SetPrintQuality(pqDraft);
    s.SetOrientation(poPortrait);
    s.WriteToSetup();
    EXPECT_EQ(p.Copies(), 2);
    EXPECT_EQ(p.Bin(), 4);
    // Short-edge duplex is written as 3, draft as -1 and portrait as 1.
    EXPECT_EQ(p.Duplex(), 3);
    EXPECT_EQ(p.PrintQuality(), -1);
    EXPECT_EQ(p.Orientation(), 1);
}

TEST_F(NoPrinter, WithoutPrinterUseCurrentPaperBecomesLetter)
{
    TVynPageSetup s;
    TQelPrinterSetup &p = s.PrinterSetup();
    p.ClearChanged();
    // With the size on use-current, applying to the printer sets Letter: code 1, 11 by 8.5, with
    // length and width flagged as changed.
    s.ApplyToPrinter();
    EXPECT_EQ(s.Size(), zqLetter);
    EXPECT_EQ(p.PaperSize(), 1);
    EXPECT_TRUE(p.Changed(stPaperLength));
    EXPECT_TRUE(p.Changed(stPaperWidth));
    EXPECT_EQ(p.PaperLength(), 11);
    EXPECT_EQ(p.PaperWidth(), 8.5);
}

TEST_F(OnePrinter, MarginsRiseToThePrintersUnprintableMargins)
{
    TVynPageSetup s;
    ASSERT_TRUE(s.HasPrinter());
    s.SetSize(zqA4);
    // A 0.1 left margin rises to the printer's unprintable 0.25. The top margin of 0.5 is already
    // above that and stays.
    s.SetLeftMargin(0.1);
    s.ApplyToPrinter();
    s.ReadFromPrinter();
    EXPECT_NEAR(s.PrinterLeftMargin, 0.25, 0.01);
    EXPECT_NEAR(s.LeftMargin(), 0.25, 0.01);
    EXPECT_EQ(s.TopMargin(), 0.5);
    EXPECT_NEAR(s.Width(), 8.27, 0.01);

    // A custom paper keeps its margins.
    TVynPageSetup custom;
    custom.SetSize(zqCustom);
    custom.SetLeftMargin(0.1);
    // Code 256 reads as zqCustom. The printer's margin is recorded, but the set left margin of 0.1
    // stays.
    custom.PrinterSetup().SetPaperSize(256);
    custom.PrinterSetup().SetUnprintableMargins(0.25, 0.25, 0.25, 0.25);
    custom.ReadFromSetup();
    EXPECT_EQ(custom.Size(), zqCustom);
    EXPECT_EQ(custom.PrinterLeftMargin, 0.25);
    EXPECT_EQ(custom.LeftMargin(), 0.1);
}

TEST_F(NoPrinter, AssignCopiesAllButThreeAndPreviewKeepsZoom)
{
    TVynPageSetup a, b;
    a.SetSize(zqLegal);
    a.SetCopies(4);
    a.SetBottomMargin(0.75);
    a.RangeStart = 2;
    a.Destination = destFile;
    a.AdjustMargin = false;
    a.TextDriverCompatibility = true;
    a.SetTrueTypeOption(ttBitmap);
    a.PreviewSettings().ModalPreview = mpModal;
    a.PreviewSettings().Zoom = 9;
    // Assign copies most of the settings. AdjustMargin, TextDriverCompatibility and TrueTypeOption
    // come out as their defaults of true, false and use-current.
    b.Assign(a);
    EXPECT_EQ(b.Size(), zqLegal);
    EXPECT_EQ(b.Copies(), 4);
    EXPECT_EQ(b.BottomMargin(), 0.75);
    EXPECT_EQ(b.RangeStart, 2);
    EXPECT_EQ(b.Destination, destFile);
    EXPECT_TRUE(b.AdjustMargin);
    EXPECT_FALSE(b.TextDriverCompatibility);
    EXPECT_EQ(b.TrueTypeOption(), ttUseCurrent);
    EXPECT_EQ(b.PreviewSettings().ModalPreview, mpModal);
    EXPECT_EQ(b.PreviewSettings().Zoom, 2);
    TVynPreviewSettings other;
    // Assigning anything but a page setup raises EConvertError.
    EXPECT_THROW(b.Assign(other), EConvertError);
}

TEST_F(NoPrinter, NestedPageSetupInADefinition)
{
    RegisterVynClasses();
    // Units comes after Height and Width, so the sizes are read as given and reading Units
    // converts nothing. Writing the page back must reproduce this text exactly, in the same order.
    const char *text = "object TVynGrouppage1: TVynGrouppage\n"
                       "  Left = 0\n"
                       "  Top = 0\n"
                       "  Width = 0\n"
                       "  Height = 0\n"
                       "  PageSetup.Orientation = poPortrait\n"
                       "  PageSetup.Size = zqLetter\n"
                       "  PageSetup.Source = zqUpper\n"
                       "  PageSetup.Duplex = pdSimplex\n"
                       "  PageSetup.Height = 11.0\n"
                       "  PageSetup.Width = 8.5\n"
                       "  PageSetup.PrintQuality = pqHigh\n"
                       "  PageSetup.Units = unitCentiMeters\n"
                       "  PageSetup.PreviewSettings.Zoom = azWidth\n"
                       "  PageSetup.BottomMargin = 0.75\n"
                       "end\n";
    TVynGrouppage page;
    ReadComponentText(AnsiString(text) + "", page);
    TVynPageSetup &s = page.PageSetup();
    EXPECT_EQ(s.Size(), zqLetter);
    EXPECT_EQ(s.Height(), 11.0); // units read after the sizes convert nothing
    EXPECT_EQ(s.Units(), unitCentiMeters);
    EXPECT_EQ(s.BottomMargin(), 0.75);
    EXPECT_EQ(s.PreviewSettings().Zoom, 7);
    EXPECT_EQ(WriteComponentText(page), text);
    // "PixelsPerUnit" is read and dropped.
    TVynGrouppage other;
    // PixelsPerUnit is read without error but is never written. Only the default Height and Width
    // come out, after the page's bounds.
    ReadComponentText("object P: TVynGrouppage\n  PageSetup.PixelsPerUnit = 96.0\nend\n", other);
    EXPECT_EQ(WriteComponentText(other), "object P: TVynGrouppage\n  Left = 0\n  Top = 0\n  Width = 0\n  Height = 0\n  PageSetup.Height = 11.0\n  PageSetup.Width = 8.5\nend\n");
}
