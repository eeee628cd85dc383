// Values, flags, conversions and setup records of the printer setup.
#include "FileFixtures.h"

#include "platform/classes/BinaryIO.h"
#include "platform/rtl/Exceptions.h"
#include "report/format/QelPrinterSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qel;
using qel::test::TBytes;

namespace
{

// Builds the full record as ReadRecord's counterpart writes it: the 16-bit record code 101, a
// 32-bit byte length, then entries of a 16-bit tag followed by that tag's value.
std::vector<uint8_t> RecordOf(const TQelPrinterSetup &setup)
{
    TMemoryStream s;
    setup.WriteRecord(s);
    return s.Bytes();
}

// Applies a record (without its code) to `setup`.
bool Apply(TQelPrinterSetup &setup, const std::vector<uint8_t> &record)
{
    // Drops the first two bytes, the record code, because ReadRecord starts at the length field.
    TMemoryStream s(std::vector<uint8_t>(record.begin() + 2, record.end()));
    const bool read = setup.ReadRecord(s);
    // Checks that ReadRecord consumed exactly the record's bytes and stopped nowhere short of its
    // end.
    EXPECT_EQ(s.Position(), s.Size()) << "stream left after the record";
    return read;
}

// Prefixes `entries` with their byte count as a 32-bit length, which is the layout ReadRecord
// expects after the code.
TBytes Entries(const TBytes &entries)
{
    TBytes b;
    return b.I32(static_cast<int32_t>(entries.Size())).Append(entries);
}

TEST(PrinterSetup, FreshSetupWritesTheFourFixedTags)
{
    TQelPrinterSetup setup;
    // The length is 16 because each of tags 0, 1, 6 and 9 takes 2 bytes of tag and 2 of value.
    // These four tags appear even though nothing was set.
    const TBytes expected =
        TBytes().I16(101).I32(16).I16(0).I16(1).I16(1).I16(1).I16(6).I16(1).I16(9).I16(1);
    EXPECT_EQ(RecordOf(setup), expected.Data());
}

TEST(PrinterSetup, SetterFlagsOnlyAChange)
{
    TQelPrinterSetup setup;
    setup.SetCopies(1);
    EXPECT_FALSE(setup.Changed(stCopies));
    // 2 + 4 + 16 = 22 bytes. Setting the current value raises no flag, so no copies entry is
    // added.
    EXPECT_EQ(RecordOf(setup).size(), 2u + 4 + 16);
    setup.SetCopies(2);
    EXPECT_TRUE(setup.Changed(stCopies));
    // The copies entry, tag 5 with value 2, lands between tags 1 and 6 because entries go out in
    // tag order. This grows the length from 16 to 20.
    const TBytes expected = TBytes()
                                .I16(101)
                                .I32(20)
                                .I16(0)
                                .I16(1)
                                .I16(1)
                                .I16(1)
                                .I16(5)
                                .I16(2)
                                .I16(6)
                                .I16(1)
                                .I16(9)
                                .I16(1);
    EXPECT_EQ(RecordOf(setup), expected.Data());
    setup.ClearChanged();
    EXPECT_FALSE(setup.Changed(stCopies));
}

TEST(PrinterSetup, ReadFixedFlagsEverythingSoEveryTagIsWrittenInOrder)
{
    TBytes fixed;
    // The fixed block is read in this order of widths and values. The form name is not part of it,
    // so the "Wide" set before it is kept.
    fixed.U16(2).U16(256).F64(1.25).F64(0.75).U16(90).U16(2).U16(7).I16(-2).U16(1).U16(3);
    fixed.U16(300).U16(1).U8(0);
    TQelPrinterSetup setup;
    setup.SetFormName("Wide");
    setup.ReadFixed(fixed.Data().data());

    TBytes e;
    // Paper length and width travel as 32-bit tenths of a millimetre: 1.25 in becomes 318 and 0.75
    // in becomes 190. Tag 12 carries a single byte, and tag 13 is a 16-bit length followed by the
    // name's bytes.
    e.I16(0).I16(2).I16(1).I16(256).I16(2).I32(318).I16(3).I32(190).I16(4).I16(90);
    e.I16(5).I16(2).I16(6).I16(7).I16(7).I16(-2).I16(8).I16(1).I16(9).I16(3);
    e.I16(10).I16(300).I16(11).I16(1).I16(12).U8(0).I16(13).I16(4).Raw("Wide");
    const TBytes expected = TBytes().I16(101).Append(Entries(e));
    EXPECT_EQ(RecordOf(setup), expected.Data());
}

TEST(PrinterSetup, WriteFixedThenReadFixedKeepsEveryValueButTheFormName)
{
    TQelPrinterSetup a, b;
    a.SetOrientation(2);
    a.SetPaperLength(11.69);
    a.SetPrintQuality(-4);
    a.SetCollate(0);
    a.SetFormName("A4");
    // The fixed block carries no form name, so `b` reads it back empty until the name is set by
    // hand.
    uint8_t fixed[QelFixedSetupSize];
    a.WriteFixed(fixed);
    b.ReadFixed(fixed);
    EXPECT_EQ(b.FormName(), "");
    b.SetFormName("A4");
    EXPECT_TRUE(a.IsEqual(b));
}

TEST(PrinterSetup, NegativeQualitySurvivesTheRecord)
{
    TQelPrinterSetup writer;
    writer.SetPrintQuality(-1);
    // Only the last value, -4, is written, as a signed 16-bit entry. The reader's earlier 300 is
    // replaced and its flag raised again.
    writer.SetPrintQuality(-4);
    TQelPrinterSetup reader;
    reader.SetPrintQuality(300);
    reader.ClearChanged();
    EXPECT_TRUE(Apply(reader, RecordOf(writer)));
    EXPECT_EQ(reader.PrintQuality(), -4);
    EXPECT_TRUE(reader.Changed(stPrintQuality));
}

TEST(PrinterSetup, SixteenBitValuesAreTheLowBitsSignExtended)
{
    TQelPrinterSetup writer, reader;
    // 0x18000 is 98304. Its low 16 bits are 0x8000, which read back signed gives -32768.
    writer.SetScale(0x18000); // low 16 bits 0x8000
    Apply(reader, RecordOf(writer));
    EXPECT_EQ(reader.Scale(), -32768);
}

TEST(PrinterSetup, InchesToTenthsOfMillimetres)
{
    struct Case {
        double Inches;
        int32_t Tenths;
    } cases[] = {
        {297 / 25.4, 2970},
        {210 / 25.4, 2100},
        {1.25, 318},   // 317.5: halves go to the even neighbour
        {0.75, 190},   // 190.5
        {-1.25, -318}, // -317.5
        {std::nan(""), 0},
        {1e300, std::numeric_limits<int32_t>::max()},
        {-1e300, std::numeric_limits<int32_t>::min()},
    };
    // 297/25.4 in × 254 = 2970 tenths. Exact halves round to even: 317.5 gives 318, but 190.5
    // gives 190. NaN gives 0, and out-of-range values clamp to the int32 limits.
    for (const Case &c : cases)
        EXPECT_EQ(InchesToTenthsMm(c.Inches), c.Tenths) << c.Inches;
}

TEST(PrinterSetup, PaperLengthTravelsInTenthsOfMillimetres)
{
    TQelPrinterSetup writer, reader;
    writer.SetPaperLength(297 / 25.4);
    const auto record = RecordOf(writer);
    // Tags 0 and 1, then tag 2 with 2970.
    EXPECT_EQ(GetI16(record.data() + 14), stPaperLength);
    // 2 bytes of code, 4 of length and two 4-byte entries put tag 2 at offset 14 and its 32-bit
    // value at 16.
    EXPECT_EQ(GetI32(record.data() + 16), 2970);
    Apply(reader, record);
    // The reader gets back 2970/254 inches rather than the written 297/25.4, since only whole
    // tenths travel.
    EXPECT_EQ(reader.PaperLength(), 2970 / 254.0);
}

TEST(PrinterSetup, EmptyFormNameChangedToEmptyIsWrittenWithLengthZero)
{
    TQelPrinterSetup setup;
    setup.SetFormName("Letter");
    setup.SetFormName("");
    const auto record = RecordOf(setup);
    // The last four bytes are tag 13 as a little-endian 16-bit value, then a 16-bit length of 0.
    const std::vector<uint8_t> tail(record.end() - 4, record.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{13, 0, 0, 0}));

    TQelPrinterSetup reader;
    reader.SetFormName("Legal");
    reader.ClearChanged();
    Apply(reader, record);
    EXPECT_EQ(reader.FormName(), "");
    EXPECT_TRUE(reader.Changed(stFormName));
}

TEST(PrinterSetup, FormNameIsCutTo255WholeCharacters)
{
    TQelPrinterSetup writer, reader;
    // The two \xA4 bytes would straddle the 255-byte limit, so the cut falls before them and
    // leaves only the 254 'f's.
    writer.SetFormName(std::string(254, 'f') + "\xA4\xA4" + "tail");
    Apply(reader, RecordOf(writer));
    EXPECT_EQ(reader.FormName(), std::string(254, 'f'));
    // A name of exactly 255 bytes is kept whole.
    writer.SetFormName(std::string(255, 'g'));
    Apply(reader, RecordOf(writer));
    EXPECT_EQ(reader.FormName(), std::string(255, 'g'));
}

TEST(PrinterSetup, CollateAndFormNameEntriesAlwaysMarkTheirValues)
{
    TQelPrinterSetup reader;
    // This has no record code. The entries are tag 12 with byte 1 and tag 13 with length 0, both
    // equal to the defaults yet still flagged on reading.
    TMemoryStream s(Entries(TBytes().I16(12).U8(1).I16(13).I16(0)).Data());
    EXPECT_TRUE(reader.ReadRecord(s));
    EXPECT_TRUE(reader.Changed(stCollate));
    EXPECT_TRUE(reader.Changed(stFormName));
    EXPECT_FALSE(reader.Changed(stOrientation));
}

TEST(PrinterSetup, RecordOfLengthZeroOrLessReadsNothing)
{
    for (int32_t length : {0, -1}) {
        TQelPrinterSetup reader;
        // A length of 0 or -1 consumes only the 4 length bytes. The orientation entry after it
        // stays unread, so the default 1 remains.
        TMemoryStream s(TBytes().I32(length).I16(0).I16(2).Data());
        EXPECT_FALSE(reader.ReadRecord(s));
        EXPECT_EQ(reader.Orientation(), 1);
        EXPECT_EQ(s.Position(), 4);
    }
}

TEST(PrinterSetup, UnknownTagSkipsTheRestOfTheRecord)
{
    TQelPrinterSetup reader;
    // Tag 14 is unknown, so its 77 and the later tag 1 entry are skipped. The stream still ends up
    // just past the record, where rcStartPage follows.
    TBytes b = Entries(TBytes().I16(0).I16(2).I16(14).I16(77).I16(1).I16(9));
    b.I16(rcStartPage);
    TMemoryStream s(b.Data());
    EXPECT_TRUE(reader.ReadRecord(s));
    EXPECT_EQ(reader.Orientation(), 2);
    EXPECT_EQ(reader.PaperSize(), 1); // after the unknown tag: not read
    EXPECT_EQ(ReadI16(s), rcStartPage);
}

TEST(PrinterSetup, CorruptRecordsRaiseReadError)
{
    const TBytes cases[] = {
        Entries(TBytes().I16(13).I16(256).Zeros(256)), // form name longer than 255
        Entries(TBytes().I16(13).I16(-2)),             // negative form name length
        TBytes().I32(20).I16(0).I16(1),                // length beyond the data
        Entries(TBytes().I16(0).I16(1).U8(3)),         // a tag cut in half
        TBytes().I32(3).I16(0).I16(1),                 // value beyond the length
    };
    for (const TBytes &c : cases) {
        TQelPrinterSetup reader;
        TMemoryStream s(c.Data());
        EXPECT_THROW(reader.ReadRecord(s), EReadError);
    }
}

TEST(PrinterSetup, SamePageIgnoresQualityAndScale)
{
    TQelPrinterSetup a, b;
    // Quality, scale and color all differ here, yet IsSamePage still holds. Collate is compared by
    // IsSamePage, as the next check shows.
    b.SetPrintQuality(600);
    b.SetScale(50);
    b.SetColor(1);
    EXPECT_TRUE(a.IsSamePage(b));
    EXPECT_FALSE(a.IsEqual(b));
    b.SetCollate(0);
    EXPECT_FALSE(a.IsSamePage(b));
}

TEST(PrinterSetup, AssignCopiesValuesFlagsAndSettingsButNotMargins)
{
    TQelPrinterSetup a, b;
    a.SetBin(3);
    a.SetFormName("Legal");
    a.Settings().SetValue(stCopies, 9);
    // Assign leaves these margins behind, so `b` keeps its left margin of 0.
    a.SetUnprintableMargins(0.25, 0.25, 0.25, 0.25);
    b.Assign(a);
    EXPECT_TRUE(b.IsEqual(a));
    EXPECT_TRUE(b.Changed(stBin));
    EXPECT_TRUE(b.Changed(stFormName));
    EXPECT_EQ(b.Settings(), a.Settings());
    EXPECT_EQ(b.UnprintableLeft(), 0);
}

TEST(PrinterSetup, ToSettingsStoresFlaggedValuesButNotCollate)
{
    TQelPrinterSetup setup;
    // The flagged paper length is stored in tenths (2970). Collate is flagged but not stored, and
    // unflagged orientation and width are absent.
    setup.SetPaperLength(297 / 25.4);
    setup.SetCollate(0);
    setup.SetFormName("A4");
    setup.ToSettings();
    const TQelPrinterSettings &st = setup.Settings();
    EXPECT_TRUE(st.IsSet(stPaperLength));
    EXPECT_EQ(st.GetValue(stPaperLength), 2970);
    EXPECT_FALSE(st.IsSet(stPaperWidth));
    EXPECT_FALSE(st.IsSet(stOrientation));
    EXPECT_FALSE(st.IsSet(stCollate));
    EXPECT_TRUE(st.IsSet(stFormName));
    EXPECT_EQ(st.FormName(), "A4");
}

TEST(PrinterSetup, FromSettingsWithoutPaperLengthGivesLetter)
{
    TQelPrinterSetup setup;
    // With no paper length in the settings, both sides become Letter, 11 × 8.5 in, even though a
    // width of 2100 is stored. Collate comes back as 1 despite the stored 0. Loaded values stay
    // unflagged.
    setup.SetPaperLength(5);
    setup.Settings().SetValue(stOrientation, 2);
    setup.Settings().SetValue(stPaperWidth, 2100);
    setup.Settings().SetValue(stCollate, 0);
    setup.ClearChanged();
    setup.FromSettings();
    EXPECT_EQ(setup.Orientation(), 2);
    EXPECT_EQ(setup.PaperLength(), 11.0);
    EXPECT_EQ(setup.PaperWidth(), 8.5);
    EXPECT_EQ(setup.Collate(), 1);
    EXPECT_FALSE(setup.Changed(stOrientation));

    // Once a length is present, both length and width come from their tenths.
    setup.Settings().SetValue(stPaperLength, 2970);
    setup.FromSettings();
    EXPECT_EQ(setup.PaperLength(), 2970 / 254.0);
    EXPECT_EQ(setup.PaperWidth(), 2100 / 254.0);
}

TEST(PrinterSetup, WithoutPrintersApplyOnlyFillsTheSettings)
{
    // With no printers, ApplyToPrinter copies the values into the settings and keeps the values
    // and margins unchanged.
    EXPECT_EQ(TQelPrinterSetup::PrinterCount(), 0);
    TQelPrinterSetup setup;
    setup.SetCopies(2);
    setup.SetUnprintableMargins(0.1, 0.2, 0.3, 0.4);
    setup.ApplyToPrinter();
    EXPECT_EQ(setup.Copies(), 2);
    EXPECT_EQ(setup.Settings().GetValue(stCopies), 2);
    EXPECT_EQ(setup.UnprintableBottom(), 0.4);
}

TEST(PrinterSettings, SetValueFlagsAndAssignCopiesAll)
{
    TQelPrinterSettings a;
    EXPECT_FALSE(a.IsSet(stScale));
    a.SetValue(stScale, 80);
    // Setting even an empty form name marks it as set.
    a.SetFormName("");
    a.SetCustom(true);
    EXPECT_TRUE(a.IsSet(stScale));
    EXPECT_TRUE(a.IsSet(stFormName));
    TQelPrinterSettings b;
    b.Assign(a);
    EXPECT_EQ(b, a);
    // Index 13 (the form name) and -1 are both outside the value slots, so both raise EListError.
    EXPECT_THROW(a.GetValue(13), EListError);
    EXPECT_THROW(a.SetValue(-1, 0), EListError);
}

} // namespace
