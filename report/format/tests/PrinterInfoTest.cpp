// Printer capabilities and the printer settings' exchange with the printer's device mode, on the
// fake print system and on a private CUPS scheduler.
#include "platform/printing/CupsPrinterBackend.h"
#include "platform/printing/FakePrinterBackend.h"
#include "platform/printing/Printer.h"
#include "platform/printing/tests/CupsFixture.h"
#include "report/format/QelPrinterInfo.h"
#include "report/format/QelPrinterSettings.h"
#include "report/format/QelPrinterSetup.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

// Each test starts on its own fake print system with no printers, and AddPrinter adds one. The
// destructor puts back a fresh fake system and platform 2, so the next test sees neither this
// test's printer nor its platform change.
class PrinterInfoTest : public ::testing::Test
{
protected:
    PrinterInfoTest()
    {
        auto fake = std::make_unique<TFakePrinterBackend>();
        Fake = fake.get();
        // Fake is a plain pointer into the backend, which the printing layer now owns; it stays
        // valid until the next SetPrinterBackend replaces that backend.
        SetPrinterBackend(std::move(fake));
    }
    ~PrinterInfoTest() override
    {
        SetWindowsPlatform(2);
        SetPrinterBackend(std::make_unique<TFakePrinterBackend>());
    }
    void AddPrinter(TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities())
    {
        Fake->AddPrinter("Fake", std::move(caps), true);
        // The process's printer is refreshed after the add, before any test reads capabilities or
        // the device mode.
        Printer().Refresh();
    }
    // This is a reference to the live device mode: SetField and Clear through it change the
    // printer's settings directly, as several tests do to set up a case.
    static TDeviceMode &Mode() { return Printer().DeviceMode(); }
    // Writes settings holding the given values into the printer.
    static void Write(std::initializer_list<std::pair<int, int32_t>> values,
                      const AnsiString *formName = nullptr)
    {
        // A fresh settings object holds only the listed values, so every other field is left to
        // the printer's own settings when written.
        TQelPrinterSettings settings;
        for (auto [index, value] : values)
            settings.SetValue(index, value);
        if (formName)
            settings.SetFormName(*formName);
        settings.WriteToPrinter();
    }

    TFakePrinterBackend *Fake = nullptr;
};

TEST_F(PrinterInfoTest, WithoutPrintersNothingIsTouched)
{
    EXPECT_EQ(PrinterCount(), 0);
    TQelPrinterInfo info;
    EXPECT_TRUE(info.Papers().empty());
    EXPECT_TRUE(info.Bins().empty());
    // With no printer the device mode cannot be locked, and RefreshPrinter also runs without one.
    EXPECT_FALSE(info.LockDevMode(true));
    RefreshPrinter();

    TQelPrinterSetup setup;
    setup.SetPaperSize(DMPAPER_A4);
    setup.SetUnprintableMargins(0.1, 0.2, 0.3, 0.4);
    setup.ApplyToPrinter();
    EXPECT_EQ(setup.PaperSize(), DMPAPER_A4);
    // Nothing is read back, so the length stays at 11 inches although the paper code is A4, and
    // the margins keep the values set above.
    EXPECT_DOUBLE_EQ(setup.PaperLength(), 11.0);
    EXPECT_DOUBLE_EQ(setup.UnprintableLeft(), 0.1);
    EXPECT_DOUBLE_EQ(setup.UnprintableBottom(), 0.4);

    TQelPrinterSettings settings;
    settings.ReadFromPrinter();
    EXPECT_FALSE(settings.IsSet(stOrientation));
}

TEST_F(PrinterInfoTest, CapabilitiesOfThePrinter)
{
    AddPrinter();
    EXPECT_EQ(PrinterCount(), 1);
    TQelPrinterInfo info;
    EXPECT_EQ(info.PrinterName(), "Fake");
    // The standard capabilities have five papers, three bins and two resolutions; the counts below
    // rely on them.
    ASSERT_EQ(info.Papers().size(), 5u);
    const TQelPaper *a4 = info.FindPaperByCode(DMPAPER_A4);
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->Name, "A4");
    EXPECT_EQ(a4->Width, 2100);
    EXPECT_EQ(a4->Height, 2970);
    ASSERT_EQ(info.Bins().size(), 3u);
    EXPECT_EQ(info.Bins()[1].Name, "Lower");
    EXPECT_EQ(info.Bins()[1].Code, DMBIN_LOWER);
    ASSERT_EQ(info.Resolutions().size(), 2u);
    EXPECT_EQ(info.Resolutions()[1].X, 600);
    EXPECT_EQ(info.MaxCopies(), 9999);
    EXPECT_TRUE(info.DuplexCapable());
    EXPECT_EQ(info.TrueTypeCapability(), 0);
    // The printer's own settings came with the capabilities.
    EXPECT_EQ(info.Settings().GetValue(stPaperSize), DMPAPER_A4);
    // Paper length is in tenths of a millimetre, the same 2970 as the A4 paper's height.
    EXPECT_EQ(info.Settings().GetValue(stPaperLength), 2970);
    EXPECT_EQ(info.Settings().FormName(), "A4");

    // The locked device mode is the process printer's own object, not a copy, which the address
    // comparison checks; UnlockDevMode then clears Locked.
    ASSERT_TRUE(info.LockDevMode(false));
    EXPECT_EQ(info.DevMode(), &Printer().DeviceMode());
    EXPECT_EQ(info.Device(), "Fake");
    EXPECT_EQ(info.DC()->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    info.UnlockDevMode();
    EXPECT_FALSE(info.Locked());
}

TEST_F(PrinterInfoTest, CapabilitiesAreAskedOncePerPrinterName)
{
    AddPrinter();
    {
        TQelPrinterInfo first;
    }
    // The first info object asked for the capabilities. A second one for the same printer name
    // asks no more, even after the printer object refreshes.
    int asked = Fake->CapabilityQueries();
    Printer().Refresh(); // the printer object forgets; the cache does not
    TQelPrinterInfo second;
    EXPECT_EQ(second.Papers().size(), 5u);
    EXPECT_EQ(Fake->CapabilityQueries(), asked);
}

TEST_F(PrinterInfoTest, EveryBinAndPaperThePrinterReportsIsListed)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    // Three hundred bins and papers are added on top of the standard three and five. Added bins
    // are numbered from DMBIN_USER, so tray-300, the last one, is DMBIN_USER + 299. Each paper is
    // i inches wide (2540 hundredths of a millimetre per inch) by five inches long.
    for (int i = 1; i <= 300; ++i) {
        AddPrinterBin(caps, "tray-" + std::to_string(i));
        AddPrinterPaper(caps, "oe_size-" + std::to_string(i) + "_" + std::to_string(i) + "x5in",
                        i * 2540, 12700);
    }
    AddPrinter(caps);
    TQelPrinterInfo info;
    EXPECT_EQ(info.Bins().size(), 303u);
    EXPECT_EQ(info.Papers().size(), 305u);
    EXPECT_EQ(info.FindBinByWords("Tray 300")->Code, DMBIN_USER + 299);
}

TEST_F(PrinterInfoTest, LookupsByCodeNameAndWords)
{
    TPrinterCapabilities caps;
    // Sizes here are in hundredths of a millimetre, and this printer gives A4 its own code 300
    // rather than DMPAPER_A4.
    caps.Papers = {{300, "A4 210 x 297 mm", "iso_a4_210x297mm", 21000, 29700},
                   {1, "Letter", "na_letter_8.5x11in", 21590, 27940},
                   {301, "Envelope #10 (Com10)", "na_number-10_4.125x9.5in", 10480, 24130}};
    caps.Bins = {{300, "Manual Feed", "by-pass-tray"}, {301, "Tray 1", "tray-1"}};
    AddPrinter(caps);
    TQelPrinterInfo info;

    // FindPaperByName compares whole names without case, so "letter" finds Letter but "A4" misses
    // "A4 210 x 297 mm". FindPaperByWords matches by words, so "a4" finds A4 and "ENV 10" finds
    // the #10 envelope, while an empty or blank query finds nothing.
    EXPECT_EQ(info.FindPaperByName("letter")->Code, 1);
    EXPECT_EQ(info.FindPaperByName("A4"), nullptr);
    EXPECT_EQ(info.FindPaperByWords("a4")->Code, 300);
    EXPECT_EQ(info.FindPaperByWords("ENV 10")->Code, 301);
    EXPECT_EQ(info.FindPaperByWords(""), nullptr);
    EXPECT_EQ(info.FindPaperByWords("   "), nullptr);

    EXPECT_EQ(info.FindBin(300)->Name, "Manual Feed"); // by code
    EXPECT_EQ(info.FindBin(DMBIN_MANUAL)->Code, 300);  // by the words of "Manual"
    EXPECT_EQ(info.FindBin(DMBIN_UPPER), nullptr);     // "Upper": no such bin
    EXPECT_EQ(info.FindBin(12), nullptr);              // no standard name

    // PaperName and BinName are static lookups by code; a code they have no name for gives an
    // empty string.
    EXPECT_EQ(TQelPrinterInfo::PaperName(1), "Letter");
    EXPECT_EQ(TQelPrinterInfo::PaperName(9), "A4");
    EXPECT_EQ(TQelPrinterInfo::PaperName(256), "Custom");
    EXPECT_EQ(TQelPrinterInfo::PaperName(27), "");
    EXPECT_EQ(TQelPrinterInfo::BinName(15), "Form Source");
    EXPECT_EQ(TQelPrinterInfo::BinName(12), "");
}

TEST_F(PrinterInfoTest, APaperCodeIsMatchedByItsStandardNameWhenThePrinterNumbersItsOwn)
{
    TPrinterCapabilities caps;
    caps.Papers = {{1, "Letter", "na_letter_8.5x11in", 21590, 27940},
                   {300, "A4 210 x 297 mm", "iso_a4_210x297mm", 21000, 29700}};
    caps.Defaults.SetField(DM_PAPERSIZE, DMPAPER_LETTER);
    AddPrinter(caps);

    // DMPAPER_A4 is turned into the printer's own code 300 through its standard name A4.
    Write({{stPaperSize, DMPAPER_A4}});
    EXPECT_TRUE(Mode().Has(DM_PAPERSIZE));
    EXPECT_EQ(Mode().dmPaperSize, 300);

    // A code nobody names matches nothing: the paper is left unset, not turned into Letter.
    Write({{stPaperSize, 48}});
    EXPECT_FALSE(Mode().Has(DM_PAPERSIZE));
    Write({{stPaperSize, 27}}); // a table size (Envelope DL) the printer lacks
    EXPECT_FALSE(Mode().Has(DM_PAPERSIZE));
}

TEST_F(PrinterInfoTest, TheFormNameIsWrittenOnlyOnTheNtLine)
{
    AddPrinter();
    const AnsiString legal = "legal";
    Write({}, &legal);
    EXPECT_TRUE(Mode().Has(DM_FORMNAME));
    EXPECT_EQ(Mode().dmFormName, "Legal"); // the printer's own spelling
    EXPECT_EQ(Mode().dmPaperSize, DMPAPER_LEGAL);

    // On platform 1 the form name field is left unset, yet the paper code still comes from the
    // form.
    SetWindowsPlatform(1);
    Write({}, &legal);
    EXPECT_FALSE(Mode().Has(DM_FORMNAME));
    EXPECT_EQ(Mode().dmPaperSize, DMPAPER_LEGAL);
}

TEST_F(PrinterInfoTest, OnlyValuesThePrinterTakesAreWritten)
{
    AddPrinter();
    struct Case {
        const char *What;
        int Index;
        int32_t Value;
        uint32_t Field;
        int32_t Expected; // the device mode's value afterwards (the printer's own when refused)
    };
    const Case cases[] = {
        {"quality code", stPrintQuality, DMRES_MEDIUM, DM_PRINTQUALITY, DMRES_MEDIUM},
        {"dots per inch", stPrintQuality, 300, DM_PRINTQUALITY, 600},
        {"orientation", stOrientation, DMORIENT_LANDSCAPE, DM_ORIENTATION, DMORIENT_LANDSCAPE},
        {"bad orientation", stOrientation, 3, DM_ORIENTATION, DMORIENT_PORTRAIT},
        {"monochrome", stColor, DMCOLOR_MONOCHROME, DM_COLOR, DMCOLOR_MONOCHROME},
        {"bad colour", stColor, 0, DM_COLOR, DMCOLOR_COLOR},
        {"bin", stBin, DMBIN_MANUAL, DM_DEFAULTSOURCE, DMBIN_MANUAL},
        {"bin the printer lacks", stBin, DMBIN_TRACTOR, DM_DEFAULTSOURCE, DMBIN_UPPER},
        {"copies", stCopies, 3, DM_COPIES, 3},
        {"no copies", stCopies, 0, DM_COPIES, 1},
        {"too many copies", stCopies, 20000, DM_COPIES, 9999},
        {"duplex", stDuplex, DMDUP_HORIZONTAL, DM_DUPLEX, DMDUP_HORIZONTAL},
        {"TrueType option", stTrueTypeOption, DMTT_SUBDEV, DM_TTOPTION, DMTT_DOWNLOAD},
        {"y resolution", stYResolution, 300, DM_YRESOLUTION, 600},
    };
    // Each case writes one value. Since every write starts from the printer's own settings, a
    // refused value shows the printer's default, not the previous case's. For example, 20000
    // copies gives MaxCopies 9999, 0 copies gives 1, and 300 dots per inch is not taken, leaving
    // 600.
    for (const Case &c : cases) {
        Write({{c.Index, c.Value}});
        EXPECT_EQ(Mode().Field(c.Field), c.Expected) << c.What;
    }
}

TEST_F(PrinterInfoTest, EachWriteStartsFromThePrintersOwnSettings)
{
    AddPrinter();
    Write({{stOrientation, DMORIENT_LANDSCAPE}, {stPaperSize, DMPAPER_A5}});
    EXPECT_TRUE(Mode().IsLandscape());
    EXPECT_EQ(Mode().dmPaperSize, DMPAPER_A5);
    // The second write starts again from the printer's settings, so the landscape and A5 of the
    // first are gone.
    Write({{stCopies, 2}});
    EXPECT_FALSE(Mode().IsLandscape());
    EXPECT_EQ(Mode().dmPaperSize, DMPAPER_A4);

    // While a job prints there is no refresh: the running settings are the base, and values
    // neither side sets stay as they are.
    Printer().BeginDoc();
    Write({{stPaperSize, DMPAPER_A5}});
    Write({{stCopies, 1}});
    EXPECT_EQ(Mode().dmPaperSize, DMPAPER_A5);
    // Abort ends the job begun above, so nothing after it runs with a job in progress.
    Printer().Abort();
}

TEST_F(PrinterInfoTest, LandscapeA4ReadsAsTwentyOneHundredByTwentyNineSeventy)
{
    AddPrinter();
    Mode().SetField(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    TQelPrinterSettings settings;
    settings.ReadFromPrinter();
    EXPECT_EQ(settings.GetValue(stOrientation), DMORIENT_LANDSCAPE);
    // In landscape the length and width read swapped against the paper: A4's 2970 by 2100 becomes
    // 2100 by 2970, while the paper code stays A4.
    EXPECT_EQ(settings.GetValue(stPaperSize), DMPAPER_A4);
    EXPECT_EQ(settings.GetValue(stPaperLength), 2100);
    EXPECT_EQ(settings.GetValue(stPaperWidth), 2970);
    EXPECT_EQ(settings.FormName(), "A4");
    EXPECT_EQ(settings.GetValue(stPrintQuality), 600);
    EXPECT_EQ(settings.GetValue(stBin), DMBIN_UPPER);
    EXPECT_FALSE(settings.Custom());

    Mode().SetField(DM_ORIENTATION, DMORIENT_PORTRAIT);
    settings.ReadFromPrinter();
    EXPECT_EQ(settings.GetValue(stPaperLength), 2970);
    EXPECT_EQ(settings.GetValue(stPaperWidth), 2100);
}

TEST_F(PrinterInfoTest, LengthAndWidthComeFromTheMatchedPaper)
{
    AddPrinter();
    struct TCase {
        const char *Name;
        int32_t Paper;
        const char *Form; // none: the device mode names no form
        bool HasSize;
        int32_t Length, Width;
    };
    const TCase cases[] = {
        // Stray length and width fields of a standard paper are not its size.
        {"A4 with stray fields", DMPAPER_A4, nullptr, true, 2970, 2100},
        {"A5 by its form", DMPAPER_A4, "A5", true, 2100, 1480},
        // A form the printer does not list names no paper, whatever the code says.
        {"unknown form", DMPAPER_A4, "No Such Form", false, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Mode().SetField(DM_ORIENTATION, DMORIENT_PORTRAIT);
        Mode().SetField(DM_PAPERSIZE, c.Paper);
        Mode().SetField(DM_PAPERLENGTH, 1234);
        Mode().SetField(DM_PAPERWIDTH, 567);
        // The form name is cleared each round so that a form set in an earlier case does not
        // decide this one's paper.
        Mode().Clear(DM_FORMNAME);
        if (c.Form)
            Mode().SetFormName(c.Form);
        TQelPrinterSettings settings;
        settings.ReadFromPrinter();
        // The paper code read is the device mode's own even where a form supplies another size: A4
        // with form A5 reads code A4 but A5's 2100 by 1480.
        EXPECT_EQ(settings.GetValue(stPaperSize), c.Paper);
        EXPECT_EQ(settings.IsSet(stPaperLength), c.HasSize);
        EXPECT_EQ(settings.IsSet(stPaperWidth), c.HasSize);
        // Without a matched paper the size fields stay unset and read 0.
        EXPECT_EQ(settings.GetValue(stPaperLength), c.Length);
        EXPECT_EQ(settings.GetValue(stPaperWidth), c.Width);
        EXPECT_FALSE(settings.Custom());
    }
}

TEST_F(PrinterInfoTest, ACustomPaperTakesItsLengthAndWidth)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    TPrinterPaper custom;
    // The custom paper carries no size of its own; the size comes from the written length and
    // width.
    custom.Code = DMPAPER_USER;
    custom.Name = "Custom";
    caps.Papers.push_back(custom);
    AddPrinter(caps);

    Write({{stPaperSize, DMPAPER_USER}, {stPaperLength, 1500}, {stPaperWidth, 1000}});
    // The custom size is written as given, in tenths of a millimetre, and the page geometry
    // reports the width of 1000 tenths as 10000 hundredths.
    EXPECT_EQ(Mode().dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(Mode().dmPaperLength, 1500);
    EXPECT_EQ(Mode().dmPaperWidth, 1000);
    EXPECT_EQ(Printer().PageGeometry().Width, 10000); // hundredths of a millimetre

    TQelPrinterSettings settings;
    settings.ReadFromPrinter();
    EXPECT_TRUE(settings.Custom());
    EXPECT_EQ(settings.GetValue(stPaperLength), 1500);
    EXPECT_EQ(settings.GetValue(stPaperWidth), 1000);
}

TEST_F(PrinterInfoTest, ASetupAppliedToThePrinterReadsBackWhatItTook)
{
    AddPrinter();
    TQelPrinterSetup setup;
    setup.SetPaperSize(DMPAPER_A5);
    setup.SetOrientation(DMORIENT_LANDSCAPE);
    setup.SetBin(DMBIN_TRACTOR); // not there: the printer keeps its own bin
    setup.SetCopies(0);
    setup.ApplyToPrinter();
    EXPECT_EQ(setup.PaperSize(), DMPAPER_A5);
    EXPECT_EQ(setup.Orientation(), DMORIENT_LANDSCAPE);
    // The setup's sizes are inches read back from the printer. Landscape A5 reads 1480 by 2100
    // tenths of a millimetre, so the length is 1480/254 and the width 2100/254.
    EXPECT_DOUBLE_EQ(setup.PaperLength(), 1480 / 254.0);
    EXPECT_DOUBLE_EQ(setup.PaperWidth(), 2100 / 254.0);
    EXPECT_EQ(setup.Bin(), DMBIN_UPPER);
    EXPECT_EQ(setup.Copies(), 1);
    EXPECT_EQ(setup.FormName(), ""); // the setup named no form, so none was written or read
    // A quarter inch all round, as the printer's device context reports it at 600 dpi.
    EXPECT_DOUBLE_EQ(setup.UnprintableLeft(), 0.25);
    EXPECT_DOUBLE_EQ(setup.UnprintableTop(), 0.25);
    EXPECT_NEAR(setup.UnprintableRight(), 0.25, 1.0 / 600);
    EXPECT_NEAR(setup.UnprintableBottom(), 0.25, 1.0 / 600);
}

// A setup that has read the printer holds the printer's form name. A page that then sets another
// paper (its setup record carries the paper code, not the form name) prints on that paper: the
// form name read before named the old paper and no longer counts. A form name the report set
// still does, and a setup read and applied unchanged keeps the printer's form.
TEST_F(PrinterInfoTest, APaperSetAfterReadingThePrinterIsNotHeldBackByItsFormName)
{
    AddPrinter();
    struct Case {
        const char *What;
        bool Read;
        const char *ReportForm; // null: the report sets none
        int Paper;              // 0: the report sets none
        int ExpectPaper;
        const char *ExpectForm;
        double ExpectWidth;
    };
    const Case cases[] = {
        {"page sets Letter after reading A4", true, nullptr, DMPAPER_LETTER, DMPAPER_LETTER, "",
         8.5},
        {"page sets A5 after reading A4", true, nullptr, DMPAPER_A5, DMPAPER_A5, "", 1480 / 254.0},
        {"report's own form name wins", false, "Letter", DMPAPER_A4, DMPAPER_LETTER, "Letter",
         8.5},
        {"read and applied unchanged", true, nullptr, 0, DMPAPER_A4, "A4", 2100 / 254.0},
        {"page sets the paper it read", true, nullptr, DMPAPER_A4, DMPAPER_A4, "A4",
         2100 / 254.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // RefreshPrinter brings back the printer's A4 form before each case, so one case's applied
        // setup does not become the next one's start.
        RefreshPrinter();
        ASSERT_EQ(Mode().dmFormName, "A4");
        TQelPrinterSetup setup;
        if (c.Read)
            setup.ReadFromPrinter();
        if (c.ReportForm)
            setup.SetFormName(c.ReportForm);
        if (c.Paper)
            setup.SetPaperSize(c.Paper);
        setup.ApplyToPrinter();
        EXPECT_EQ(setup.PaperSize(), c.ExpectPaper);
        EXPECT_EQ(setup.FormName(), c.ExpectForm);
        EXPECT_DOUBLE_EQ(setup.PaperWidth(), c.ExpectWidth);
        // Page geometry is in hundredths of a millimetre: 8.5 inches gives 8.5 × 2540 = 21590, and
        // A5's width of 1480/254 inches gives 14800. Adding 0.5 rounds to the nearest.
        EXPECT_EQ(Printer().PageGeometry().Width, int(c.ExpectWidth * 2540 + 0.5));
    }
}

TEST_F(PrinterInfoTest, RefreshPrinterDropsChangesButNotWhilePrinting)
{
    AddPrinter();
    // Outside a job RefreshPrinter replaces a changed device mode with the printer's own. Inside
    // one begun by BeginDoc, the Letter set by hand survives, and Abort ends that job.
    Mode().SetField(DM_PAPERSIZE, DMPAPER_LETTER);
    RefreshPrinter();
    EXPECT_EQ(Mode().dmPaperSize, DMPAPER_A4);
    Printer().BeginDoc();
    Mode().SetField(DM_PAPERSIZE, DMPAPER_LETTER);
    RefreshPrinter();
    EXPECT_EQ(Mode().dmPaperSize, DMPAPER_LETTER);
    Printer().Abort();
}

// The same exchange with a real print system: a queue of the private CUPS scheduler.
class CupsPrinterInfoTest : public testing::CupsTest
{
protected:
    void SetUp() override
    {
        CupsTest::SetUp();
        // When the scheduler fixture skips the test, nothing more is set up and the backend stays
        // the fake one.
        if (IsSkipped())
            return;
        // The static flag adds the queue once for the whole program, and later tests of this
        // fixture reuse it.
        static bool added = false;
        if (!added) {
            Cups().AddQueue("QelInfo", testing::TCupsQueueKind::PdfPrinter, true);
            added = true;
        }
        SetPrinterBackend(std::make_unique<TCupsPrinterBackend>());
    }
    // TearDown always goes back to a fake system, also after a skipped test.
    void TearDown() override { SetPrinterBackend(std::make_unique<TFakePrinterBackend>()); }
};

TEST_F(CupsPrinterInfoTest, ASetupReadsTheQueuesPapersAndMargins)
{
    ASSERT_EQ(PrinterCount(), 1);
    TQelPrinterInfo info;
    EXPECT_EQ(info.PrinterName(), "QelInfo");
    EXPECT_NE(info.FindPaperByWords("ENV 10"), nullptr);
    EXPECT_EQ(info.FindBin(DMBIN_LOWER)->Name, "Lower");

    TQelPrinterSetup setup;
    setup.SetPaperSize(DMPAPER_LEGAL);
    setup.SetBin(DMBIN_MANUAL);
    setup.ApplyToPrinter();
    EXPECT_EQ(setup.PaperSize(), DMPAPER_LEGAL);
    EXPECT_DOUBLE_EQ(setup.PaperLength(), 14.0);
    EXPECT_DOUBLE_EQ(setup.PaperWidth(), 8.5);
    EXPECT_EQ(setup.Bin(), DMBIN_MANUAL);
    // The queue's driver prints a quarter inch from the sides and half an inch from the ends.
    EXPECT_DOUBLE_EQ(setup.UnprintableLeft(), 0.25);
    EXPECT_DOUBLE_EQ(setup.UnprintableTop(), 0.5);
    EXPECT_NEAR(setup.UnprintableRight(), 0.25, 1.0 / 600);
    EXPECT_NEAR(setup.UnprintableBottom(), 0.5, 1.0 / 600);
}

} // namespace
} // namespace qel
