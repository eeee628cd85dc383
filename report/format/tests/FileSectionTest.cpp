// Reading and writing the part of a report file in front of the record area.
#include "FileFixtures.h"

#include "platform/rtl/Exceptions.h"
#include "report/format/QelFileSection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace qel;
using qel::test::TBytes;
using ::testing::HasSubstr;

namespace
{

TMemoryStream StreamOf(const TBytes &b)
{
    return TMemoryStream(b.Data());
}

// Collate is the value expected after reading; for 1.0 and 2.0 no collate byte is stored, so the
// setup's own value of 1 remains. FormName is "Letter" wherever the fixed record leaves the preset
// name alone.
struct VersionCase {
    float Version;
    uint8_t Collate;
    const char *FormName;
};

class SampleVersions : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(SampleVersions, DecodesEveryPart)
{
    const VersionCase c = GetParam();
    TMemoryStream s = StreamOf(test::SampleFile(c.Version));
    TQelPrinterSetup setup;
    // Only the tagged record of version 4.0 holds a form name, so below 4.0 this preset must
    // survive the read.
    setup.SetFormName("Letter"); // a fixed record keeps the form name
    TQelFileSection section;
    ASSERT_TRUE(section.Read(s, setup));

    EXPECT_EQ(section.Header.Version, c.Version);
    EXPECT_EQ(section.Header.Description, "Monthly sales");
    EXPECT_EQ(section.Header.Pages, 2);
    EXPECT_EQ(section.Header.Objects, 4);
    EXPECT_EQ(section.Header.PixelsPerInchX, 96);
    EXPECT_EQ(section.Header.PixelsPerInchY, 96);

    EXPECT_EQ(setup.Orientation(), 2);
    EXPECT_EQ(setup.PaperSize(), 9);
    // A tolerance is used because version 4.0 stores tenths of a millimetre (2970), converted to
    // inches on reading, while older versions store the doubles themselves.
    EXPECT_NEAR(setup.PaperLength(), 297 / 25.4, 1e-12);
    EXPECT_NEAR(setup.PaperWidth(), 210 / 25.4, 1e-12);
    EXPECT_EQ(setup.Copies(), 3);
    EXPECT_EQ(setup.Bin(), 4);
    EXPECT_EQ(setup.PrintQuality(), -3);
    EXPECT_EQ(setup.Duplex(), 2);
    EXPECT_EQ(setup.Collate(), c.Collate);
    EXPECT_EQ(setup.FormName(), c.FormName);

    EXPECT_EQ(section.UserBlock, "abc");
    ASSERT_EQ(section.Pages.Count(), 2);
    EXPECT_EQ(section.Pages[0].Offset, 0);
    EXPECT_EQ(section.Pages[1].Offset, 60);

    ASSERT_EQ(section.Objects.size(), 4u);
    const auto &font = std::get<TQelFontBody>(section.Objects[0].Body);
    EXPECT_EQ(font.FaceName, "Arial");
    EXPECT_EQ(font.Size, 10);
    EXPECT_EQ(font.Weight, 700);
    EXPECT_EQ(font.Underline, 1);
    EXPECT_EQ(font.CharSet, 136);
    EXPECT_EQ(std::get<TQelPenBody>(section.Objects[1].Body), (TQelPenBody{0x00112233, 1, 3, 14}));
    EXPECT_EQ(std::get<TQelBrushBody>(section.Objects[2].Body), (TQelBrushBody{-16, 6}));
    EXPECT_EQ(section.Objects[3].Kind, 7);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(section.Objects[3].Body));

    // The stream is left at the first byte of the record area.
    EXPECT_EQ(s.Position(), static_cast<int64_t>(test::SampleSection(c.Version).Size()));
}

INSTANTIATE_TEST_SUITE_P(Versions, SampleVersions,
                         ::testing::Values(VersionCase{1.0f, 1, "Letter"},
                                           VersionCase{2.0f, 1, "Letter"},
                                           VersionCase{3.5f, 0, "Letter"},
                                           VersionCase{4.0f, 0, "A4"}),
                         [](const auto &info) {
                             // Parameter names may not hold a decimal point, so 3.5 becomes 35 and
                             // the test is named "v35".
                             return "v" + std::to_string(static_cast<int>(info.param.Version * 10));
                         });

TEST(FileSection, FixedSetupFlagsAllValuesAndTaggedOnlyThoseItHolds)
{
    TQelPrinterSetup fixed, tagged;
    TQelFileSection section;
    TMemoryStream v35 = StreamOf(test::SampleFile(3.5f));
    TMemoryStream v40 = StreamOf(test::SampleFile(4.0f));
    ASSERT_TRUE(section.Read(v35, fixed));
    ASSERT_TRUE(section.Read(v40, tagged));
    // A fixed record sets every value and marks each one changed. The tagged record marks only the
    // tags it holds, so YResolution, absent from it, stays 0.
    for (int tag = 0; tag < QelSetupValueCount; ++tag)
        EXPECT_TRUE(fixed.Changed(tag)) << tag;
    for (int tag : {stScale, stColor, stYResolution, stTrueTypeOption})
        EXPECT_FALSE(tagged.Changed(tag)) << tag;
    EXPECT_EQ(fixed.YResolution(), 600);
    EXPECT_EQ(tagged.YResolution(), 0);
}

TEST(FileSection, WrongMagicReadsOnlyTheHeader)
{
    TBytes b = test::SampleFile(4.0f);
    // The magic sits at byte offset 3; 101071 is changed to 101070.
    b.PutI32At(3, 101070);
    TMemoryStream s = StreamOf(b);
    TQelPrinterSetup setup;
    TQelFileSection section;
    EXPECT_FALSE(section.Read(s, setup));
    // Read returns false after the 116-byte header and touches neither the page table nor the
    // setup.
    EXPECT_EQ(s.Position(), QelHeaderSize);
    EXPECT_EQ(section.Pages.Count(), 0);
    EXPECT_FALSE(setup.Changed(stOrientation));
}

TEST(FileSection, WriteThenReadRoundTrips)
{
    TQelFileSection out;
    out.Header.Description = "Round trip";
    out.Header.PixelsPerInchX = 120;
    out.Header.PixelsPerInchY = 72;
    // An explicit length keeps the embedded NUL bytes, which a C-string constructor would stop at.
    out.UserBlock = std::string("\0\1\2", 3);
    for (int32_t i = 0; i < 2500; ++i) // crosses two list blocks
        out.Pages.Add({i * 37});
    TQelFontBody font;
    font.FaceName = "Courier New";
    font.Size = 12;
    out.Objects = {TQelObjectEntry::Font(font), TQelObjectEntry::Pen({5, 2, 1, 4}),
                   TQelObjectEntry::Brush({0x00FFFFFF, 1}), TQelObjectEntry{9, {}}};
    TQelPrinterSetup setupOut;
    setupOut.SetCopies(4);
    setupOut.SetFormName("Form \xA4\xA4"); // Big5 bytes kept as they are

    TMemoryStream s;
    // The record-area offset is counted from where the file starts, so it must equal end - 2
    // rather than the stream position.
    s.Write("xy", 2); // the file may start anywhere in the stream
    out.Write(s, setupOut);
    const int64_t end = s.Position();
    EXPECT_EQ(end, s.Size());
    EXPECT_EQ(out.Header.RecordOffset, end - 2);
    EXPECT_EQ(out.Header.Pages, 2500);
    EXPECT_EQ(out.Header.Objects, 4);

    s.SetPosition(2);
    TQelFileSection in;
    TQelPrinterSetup setupIn;
    ASSERT_TRUE(in.Read(s, setupIn));
    EXPECT_EQ(s.Position(), end);
    // A newly made section's header writes version 4.0, hence the tagged setup and the form name.
    EXPECT_EQ(in.Header.Version, 4.0f);
    EXPECT_EQ(in.Header.RecordOffset, out.Header.RecordOffset);
    EXPECT_EQ(in.Header.Description, "Round trip");
    EXPECT_EQ(in.Header.PixelsPerInchX, 120);
    EXPECT_EQ(in.Header.PixelsPerInchY, 72);
    EXPECT_EQ(in.UserBlock, out.UserBlock);
    ASSERT_EQ(in.Pages.Count(), 2500);
    EXPECT_EQ(in.Pages[2499].Offset, 2499 * 37);
    EXPECT_EQ(in.Objects, out.Objects);
    EXPECT_EQ(setupIn.Copies(), 4);
    EXPECT_EQ(setupIn.FormName(), "Form \xA4\xA4");
}

TEST(FileSection, OlderVersionIsWrittenWithItsOwnSetupForm)
{
    // A document loaded from an older file keeps its version and its records' string form, so
    // its setup must be saved in that version's form to stay readable.
    for (float version : {2.0f, 3.5f}) {
        TMemoryStream in = StreamOf(test::SampleFile(version));
        TQelPrinterSetup setup;
        TQelFileSection section;
        ASSERT_TRUE(section.Read(in, setup));
        TMemoryStream out;
        section.Write(out, setup);
        TBytes expected = test::SampleSection(version);
        // The fixture leaves a zero at byte 11, while Write fills in the section's length there,
        // so only that field is patched before the byte-for-byte comparison.
        expected.PutI32At(11, static_cast<int32_t>(expected.Size())); // record-area offset
        EXPECT_EQ(out.Bytes(), expected.Data()) << version;
    }
}

TEST(FileSection, TooManyObjectsRefusedBeforeWriting)
{
    TQelFileSection section;
    // 65536 objects cannot fit the 16-bit object count; the error must come before any byte is
    // written.
    section.Objects.resize(65536, TQelObjectEntry::Brush({}));
    TQelPrinterSetup setup;
    TMemoryStream s;
    EXPECT_THROW(section.Write(s, setup), EWriteError);
    EXPECT_EQ(s.Size(), 0);
}

TEST(FileHeader, DescriptionIsCutTo100AndEndsWithNul)
{
    // Lengths of 99 and 100 are kept whole, while 150 is cut to its first 100 bytes, dropping the
    // final 'z'. Byte 115 (15 header bytes before the description, plus 100) is always NUL.
    for (size_t length : {99u, 100u, 150u}) {
        TQelFileHeader h;
        h.Description.assign(length, 'd');
        h.Description.back() = 'z';
        TMemoryStream s;
        h.Write(s);
        ASSERT_EQ(s.Size(), QelHeaderSize + QelCountsSize);
        EXPECT_EQ(s.Bytes()[15 + 100], 0) << length;
        s.SetPosition(0);
        TQelFileHeader r;
        ASSERT_TRUE(r.Read(s));
        const std::string expected = length <= 100 ? h.Description : std::string(100, 'd');
        EXPECT_EQ(r.Description, expected) << length;
    }
}

TEST(FileHeader, DescriptionIsNotCutInsideATwoByteCharacter)
{
    TQelFileHeader h;
    // Cutting at 100 bytes would keep only the first half of the two-byte character, so the whole
    // character is dropped and 99 bytes remain.
    h.Description = std::string(99, 'a') + "\xA4\xA4" + "b"; // Big5 character at bytes 99-100
    EXPECT_EQ(QelStoredDescription(h.Description), std::string(99, 'a'));
}

//----- corrupt and truncated input

TEST(FileSectionCorrupt, EveryTruncationRaisesReadError)
{
    // Every proper prefix, down to zero bytes, must throw instead of returning partial results.
    for (float version : {1.0f, 3.5f, 4.0f}) {
        const TBytes whole = test::SampleSection(version);
        for (size_t cut = 0; cut < whole.Size(); ++cut) {
            std::vector<uint8_t> part(whole.Data().begin(), whole.Data().begin() + cut);
            TMemoryStream s(part);
            TQelPrinterSetup setup;
            TQelFileSection section;
            EXPECT_THROW(section.Read(s, setup), EReadError) << version << " cut at " << cut;
        }
    }
}

struct CorruptCase {
    const char *Name;
    TBytes Bytes;
    const char *Message; // part of the error message
};

// Builds a version 4.0 header with no pages or objects, then a tagged setup whose declared length
// is given separately from its entries so the two can disagree, then a zero-length user block.
TBytes WithSetup(const TBytes &setupEntries, int32_t declaredLength)
{
    TBytes b = test::HeaderBytes(4.0f, "", 0, 0);
    b.I16(101).I32(declaredLength).Append(setupEntries);
    return b.I32(0);
}

std::vector<CorruptCase> CorruptCases()
{
    std::vector<CorruptCase> cases;
    auto add = [&](const char *name, TBytes b, const char *message) {
        cases.push_back({name, std::move(b), message});
    };
    // The 64 padding bytes ensure the error comes from the checked value and not from running out
    // of data.
    add("ppiXZero", test::HeaderBytes(4.0f, "", 0, 0, 0, 96).Zeros(64), "pixels per inch");
    add("ppiYNegative", test::HeaderBytes(4.0f, "", 0, 0, 96, -96).Zeros(64), "pixels per inch");
    add("negativePages", test::HeaderBytes(4.0f, "", -1, 0).Zeros(64), "page count");
    add("pagesBeyondData", test::HeaderBytes(4.0f, "", 1000000000, 0).Zeros(64), "pages");
    add("objectsBeyondData", test::HeaderBytes(4.0f, "", 0, 65535).Zeros(64), "objects");
    add("setupLengthBeyondData", WithSetup(TBytes().I16(0).I16(1), 1 << 30), "setup record");
    // Here the declared record length covers all 256 bytes, so only the length limit itself can
    // reject it.
    add("formNameTooLong", WithSetup(TBytes().I16(13).I16(256).Zeros(256), 4 + 256),
        "form name length 256");
    add("formNameNegative", WithSetup(TBytes().I16(13).I16(-1), 4), "form name length -1");
    // Tag 2 carries a 4-byte value, so the entry needs 2 + 4 = 6 bytes of a record declared as 4.
    add("entryPastRecord", WithSetup(TBytes().I16(2).I32(2970), 4), "runs past the record");
    // 2 tag bytes + 2 length bytes + 4 name bytes = 8, past the declared 6.
    add("formNamePastRecord", WithSetup(TBytes().I16(13).I16(4).Raw("A4A4"), 6),
        "runs past the record");
    {
        TBytes b = test::HeaderBytes(4.0f, "", 0, 0);
        // A setup length of 0 is followed by a user block declaring 0x7FFFFFFF bytes with only 16
        // present.
        b.I16(101).I32(0).I32(0x7FFFFFFF).Zeros(16);
        add("userBlockBeyondData", b, "user block");
    }
    {
        TBytes b = test::HeaderBytes(4.0f, "", 2, 0);
        b.I16(101).I32(0).I32(0).I32(0); // one page offset of two
        add("pageTableShort", b, "page table");
    }
    {
        TBytes b = test::HeaderBytes(4.0f, "", 0, 1);
        // One object of kind 1 needs a 50-byte font body, but only 20 bytes follow.
        b.I16(101).I32(0).I32(0).I16(1).Zeros(20); // font body cut short
        add("fontBodyShort", b, "read");
    }
    return cases;
}

TEST(FileSectionCorrupt, RaisesReadErrorNamingWhat)
{
    for (const CorruptCase &c : CorruptCases()) {
        TMemoryStream s(c.Bytes.Data());
        TQelPrinterSetup setup;
        TQelFileSection section;
        // try/catch is used instead of EXPECT_THROW so each case's message can be matched and the
        // case named when nothing is thrown.
        try {
            section.Read(s, setup);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EReadError &e) {
            EXPECT_THAT(e.Message(), HasSubstr(c.Message)) << c.Name;
        }
    }
}

TEST(FileSectionCorrupt, NonPositiveUserBlockLengthIsEmpty)
{
    // Zero and negative lengths both give an empty block and consume only the 4-byte length field.
    for (int32_t length : {0, -5}) {
        TBytes b = test::HeaderBytes(4.0f, "", 0, 0);
        b.I16(101).I32(0).I32(length);
        TMemoryStream s(b.Data());
        TQelPrinterSetup setup;
        TQelFileSection section;
        ASSERT_TRUE(section.Read(s, setup));
        EXPECT_EQ(section.UserBlock, "");
        EXPECT_EQ(s.Position(), s.Size());
    }
}

} // namespace

namespace
{

// The fuzz seeds are what their names say: "valid-*" read, the rest are refused.
TEST(FileSectionCorpus, SeedsReadOrFailAsNamed)
{
    const std::filesystem::path dir =
        std::filesystem::path(QEL_SOURCE_DIR) / "report/format/tests/corpus/header";
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        TMemoryStream s;
        s.LoadFromFile(entry.path().string());
        TQelPrinterSetup setup;
        TQelFileSection section;
        const std::string name = entry.path().filename().string();
        bool read = false;
        try {
            // A seed counts as refused whether Read returns false (wrong magic) or throws
            // EReadError.
            read = section.Read(s, setup);
        } catch (const EReadError &) {
        }
        // rfind with position 0 tests for a prefix. Besides the "valid-" names,
        // "setup-unknown-tag" must also read, because unknown setup tags are accepted.
        const bool valid = name.rfind("valid-", 0) == 0 || name == "setup-unknown-tag";
        EXPECT_EQ(read, valid) << name;
        ++seen;
    }
    // This fails the test when the directory yields too few seeds, instead of letting the loop
    // pass vacuously.
    EXPECT_GE(seen, 10);
}

} // namespace
