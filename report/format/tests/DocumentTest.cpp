// The report document: recording, saving and loading.
#include "report/format/tests/DocumentFixtures.h"

#include "platform/classes/BinaryIO.h"
#include "platform/gdi/Graphics.h"
#include "platform/gdi/RecordingDC.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "report/format/QelFiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace qel;
using namespace qel::test;

namespace
{

TFont Font(const char *name, int size)
{
    TFont f;
    f.SetName(name);
    f.SetSize(size);
    return f;
}

// A document of two pages: font, pen and brush selected on page 1, a text, a line and a fill on
// each page.
std::unique_ptr<TQelQelFile> RecordTwoPages()
{
    auto doc = std::make_unique<TQelQelFile>();
    doc->Description = "Two pages";
    doc->BeginDoc();
    TFont arial = Font("Arial", 10);
    doc->SelectFont(arial);
    TPen pen;
    pen.SetWidth(2);
    doc->SelectPen(pen);
    TBrush brush;
    brush.SetColor(clYellow);
    doc->SelectBrush(brush);
    doc->SelectFont(arial); // the same font again: no new entry, a second select record
    doc->WriteTextOut(10, 20, "page one");
    doc->WriteMoveTo(0, 0);
    doc->WriteLineTo(100, 0);
    doc->NewPage();
    doc->WriteTextOut(10, 20, "page two");
    doc->WriteFillRect(Rect(0, 0, 50, 50));
    doc->EndDoc();
    return doc;
}

std::unique_ptr<TQelQelFile> Reload(TQelQelFile &doc)
{
    TMemoryStream stream;
    doc.SaveToStream(stream);
    stream.SetPosition(0);
    auto loaded = std::make_unique<TQelQelFile>();
    loaded->LoadFromStream(stream);
    return loaded;
}

std::string TempDir(const char *name)
{
    auto dir = std::filesystem::temp_directory_path() /
               ("qel-doc-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

int FilesIn(const std::string &dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

} // namespace

TEST(Document, TwoPagesSurviveSaveAndLoad)
{
    auto recorded = RecordTwoPages();
    auto doc = Reload(*recorded);

    EXPECT_EQ(doc->Description, "Two pages");
    EXPECT_EQ(doc->PercentDone, 100.0f);
    ASSERT_EQ(doc->PageCount(), 2);
    EXPECT_EQ(doc->Pages()[0].Offset, 0);
    EXPECT_EQ(doc->Pages()[1].Offset, recorded->Pages()[1].Offset);
    // Font, pen and brush: the font selected twice is one entry.
    ASSERT_EQ(doc->ObjectCount(), 3);
    EXPECT_EQ(doc->Objects(0).Kind(), okFont);
    EXPECT_EQ(doc->Objects(1).Kind(), okPen);
    EXPECT_EQ(doc->Objects(2).Kind(), okBrush);

    const std::vector<int> page1 = {rcPageSetup,    rcStartPage,    rcSelectObject, rcSelectObject,
                                    rcSelectObject, rcSelectObject, rcTextOut,      rcMoveTo,
                                    rcLineTo,       rcEndPage};
    // Page 2 re-selects the font, pen and brush in use, in that order.
    const std::vector<int> page2 = {rcPageSetup,    rcStartPage, rcSelectObject, rcSelectObject,
                                    rcSelectObject, rcTextOut,   rcFillRect,     rcEndPage};
    EXPECT_EQ(PageCodes(*doc, 1), page1);
    EXPECT_EQ(PageCodes(*doc, 2), page2);

    // The re-selects name font 0, pen 1, brush 2.
    TStream &s = *doc->Records();
    s.SetPosition(doc->Pages()[1].Offset);
    ReadI16(s);
    ReadBytes(s, ReadI32(s));
    ReadI16(s);
    std::vector<int> numbers;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadI16(s), rcSelectObject);
        numbers.push_back(ReadI16(s));
    }
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
}

TEST(Document, EndDocLeavesTheDocumentsOwnCountsRight)
{
    auto doc = RecordTwoPages();
    EXPECT_EQ(doc->Header().Pages, 2);
    EXPECT_EQ(doc->Header().Objects, 3);
    EXPECT_EQ(doc->Header().Description, "Two pages");
}

TEST(Document, FontsStoreTheirPointSize)
{
    struct TCase {
        int Height; // pixels at 96 per inch: negative a character height, positive a cell height
        uint16_t Points;
    };
    const TCase cases[] = {{-16, 12}, {16, 12}, {-13, 10}, {0, 0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Height);
        TQelQelFile doc;
        doc.BeginDoc();
        TFont font;
        font.SetName("Arial");
        font.SetPixelsPerInch(96);
        font.SetHeight(c.Height);
        doc.SelectFont(font);
        ASSERT_EQ(doc.ObjectCount(), 1);
        EXPECT_EQ(std::get<TQelFontBody>(doc.Objects(0).Entry().Body).Size, c.Points);
    }
    // A size no font record holds is refused for what it is.
    TQelQelFile doc;
    doc.BeginDoc();
    TFont huge;
    huge.SetPixelsPerInch(72);
    huge.SetHeight(70000);
    try {
        doc.SelectFont(huge);
        ADD_FAILURE() << "no error";
    } catch (const EQelDocumentError &e) {
        EXPECT_NE(e.Message().find("70000 points"), std::string::npos) << e.Message();
    }
}

TEST(Document, FontEntriesCompareFaceNamesWithCase)
{
    TQelQelFile doc;
    doc.BeginDoc();
    doc.SelectFont(Font("Arial", 10));
    doc.SelectFont(Font("ARIAL", 10));
    doc.SelectFont(Font("Arial", 12));
    doc.SelectFont(Font("Arial", 10));
    doc.EndDoc();
    EXPECT_EQ(doc.ObjectCount(), 3);
    EXPECT_EQ(doc.RecordFont(), 0);
}

TEST(Document, LongFaceNamesAreCutBetweenCharacters)
{
    // At most 31 bytes are stored. Sixteen double-byte characters are 32 bytes: the stored name
    // keeps fifteen of them rather than a lead byte without its trail byte.
    const AnsiString chinese = Utf8ToAnsi("中文字型名稱測試用的很長很長名字", 950, cmStrict);
    ASSERT_EQ(chinese.size(), 32u);
    const struct {
        AnsiString name, stored;
    } cases[] = {
        {chinese, chinese.substr(0, 30)},
        {"A" + chinese, "A" + chinese.substr(0, 30)},
        {std::string(40, 'f'), std::string(31, 'f')},
    };
    for (const auto &c : cases) {
        TQelQelFile doc;
        doc.BeginDoc();
        doc.SelectFont(Font(c.name.c_str(), 10));
        doc.EndDoc();
        auto loaded = Reload(doc);
        ASSERT_EQ(loaded->ObjectCount(), 1);
        EXPECT_EQ(std::get<TQelFontBody>(loaded->Objects(0).Entry().Body).FaceName, c.stored)
            << c.name.size() << " bytes";
    }
}

TEST(Document, SavesFromTheStreamPositionAndKeepsTheRecordPosition)
{
    auto doc = RecordTwoPages();
    doc->Records()->SetPosition(7);
    TMemoryStream stream;
    stream.Write("prefix", 6);
    doc->SaveToStream(stream);
    EXPECT_EQ(doc->Records()->Position(), 7);

    // The record-area offset counts from where the file starts.
    stream.SetPosition(6 + 11);
    const int32_t recordOffset = ReadI32(stream);
    EXPECT_EQ(stream.Size() - 6 - recordOffset, doc->Records()->Size());

    stream.SetPosition(6);
    TQelQelFile loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.PageCount(), 2);
    EXPECT_EQ(loaded.Records()->Size(), doc->Records()->Size());
}

TEST(Document, SavingWhileRecordingRaises)
{
    TQelQelFile doc;
    doc.BeginDoc();
    TMemoryStream stream;
    EXPECT_THROW(doc.SaveToStream(stream), EQelDocumentError);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_THROW(doc.SaveToFile(TempDir("rec") + "/x.qel"), EQelDocumentError);
}

TEST(Document, SaveToFileReplacesTheTargetOnlyWhenComplete)
{
    const std::string dir = TempDir("save");
    const std::string target = dir + "/report.qel";
    auto doc = RecordTwoPages();
    doc->SaveToFile(target);
    doc->SaveToFile(target); // over an existing file
    EXPECT_EQ(FilesIn(dir), 1) << "no temporary file left behind";
    TQelQelFile loaded;
    loaded.LoadFromFile(target);
    EXPECT_EQ(loaded.PageCount(), 2);

    // A target that can't be replaced (a folder) fails; no temporary file stays.
    const std::string folder = dir + "/folder.qel";
    std::filesystem::create_directories(folder + "/inside");
    EXPECT_THROW(doc->SaveToFile(folder), EStreamError);
    EXPECT_EQ(FilesIn(dir), 2);
    // A folder that does not exist: nothing is created.
    EXPECT_THROW(doc->SaveToFile(dir + "/missing/report.qel"), EStreamError);
    EXPECT_EQ(FilesIn(dir), 2);
    std::filesystem::remove_all(dir);
}

TEST(Document, AutoSaveWritesTheSetupInForceWhenRecordingBegan)
{
    const std::string dir = TempDir("auto");
    TQelQelFile doc;
    doc.FileName = dir + "/auto.qel";
    doc.AutoSave = true;
    doc.PrinterSetup().SetOrientation(2);
    doc.BeginDoc();
    doc.PrinterSetup().SetOrientation(1); // a later page's setup
    doc.NewPage();
    doc.EndDoc();
    EXPECT_FALSE(doc.Recording());
    EXPECT_EQ(doc.PercentDone, 100.0f);

    TQelQelFile loaded;
    loaded.LoadFromFile(doc.FileName);
    EXPECT_EQ(loaded.PageCount(), 2);
    EXPECT_EQ(loaded.PrinterSetup().Orientation(), 2);

    // A save that fails raises from EndDoc, and the document is finished all the same.
    TQelQelFile failing;
    failing.FileName = dir + "/missing/auto.qel";
    failing.AutoSave = true;
    failing.BeginDoc();
    EXPECT_THROW(failing.EndDoc(), EStreamError);
    EXPECT_FALSE(failing.Recording());
    EXPECT_EQ(failing.PageCount(), 1);
    EXPECT_EQ(FilesIn(dir), 1);
    std::filesystem::remove_all(dir);
}

// The document sends its pages to a target, which decides how to render them.
TEST(Document, SendsPagesToTargets)
{
    struct TTarget : TQelFile {
        std::vector<std::string> Calls;
        void PrintAll(TQelQelFile &source) override
        {
            Calls.push_back("all " + std::to_string(source.PageCount()));
        }
        void PrintPage(TQelQelFile &, int page) override
        {
            Calls.push_back("page " + std::to_string(page));
        }
        void PrintRange(TQelQelFile &, int first, int last) override
        {
            Calls.push_back("range " + std::to_string(first) + "-" + std::to_string(last));
        }
    };
    auto doc = RecordTwoPages();
    TTarget target;
    doc->SendAll(target);
    doc->SendPage(target, 2);
    doc->SendRange(target, 3, 2);
    EXPECT_EQ(target.Calls, (std::vector<std::string>{"all 2", "page 2", "range 3-2"}));

    // Page clamping of the targets: while recording the last page is left out.
    EXPECT_EQ(TQelFile::ClampTargetPage(*doc, 5), 2);
    EXPECT_EQ(TQelFile::ClampTargetPage(*doc, 0), 1);
    TQelQelFile recording;
    recording.BeginDoc();
    recording.NewPage();
    recording.NewPage();
    EXPECT_EQ(TQelFile::ClampTargetPage(recording, 3), 2);
    EXPECT_EQ(TQelFile::ClampTargetPage(recording, 2), 2);
}

TEST(Document, RecordFieldsOutside16BitsRaiseAndLeaveNoPartialRecord)
{
    TQelQelFile doc;
    doc.BeginDoc();
    const int64_t size = doc.Records()->Size();
    EXPECT_THROW(doc.WriteTextOut(40000, 0, "x"), EQelDocumentError);
    EXPECT_THROW(doc.WriteFillRect(Rect(0, 0, 10, -40000)), EQelDocumentError);
    EXPECT_THROW(doc.WriteBarCode3of9(0, 0, 10, 10, 1, 70000, false, false, "A"),
                 EQelDocumentError);
    EXPECT_EQ(doc.Records()->Size(), size);
    EXPECT_EQ(doc.Records()->Position(), size);
    doc.WriteTextOut(-32768, 32767, "x"); // the edges fit
    doc.EndDoc();
    EXPECT_EQ(PageCodes(doc, 1).back(), rcEndPage);
}

TEST(Document, ObjectTableStopsWhereSelectRecordsCanNumber)
{
    TQelQelFile doc;
    doc.BeginDoc();
    TBrush brush;
    for (int i = 0; i < QelMaxObjects; ++i) {
        brush.SetColor(i);
        doc.SelectBrush(brush);
    }
    EXPECT_EQ(doc.RecordBrush(), 32767);
    brush.SetColor(QelMaxObjects);
    EXPECT_THROW(doc.SelectBrush(brush), EQelDocumentError);
    EXPECT_EQ(doc.ObjectCount(), QelMaxObjects);
    brush.SetColor(5);
    doc.SelectBrush(brush); // an existing entry is still found
    EXPECT_EQ(doc.RecordBrush(), 5);
}

TEST(Document, ReadPageSetupClampsThePage)
{
    TQelQelFile doc;
    doc.PrinterSetup().SetCopies(4);
    doc.BeginDoc();
    TQelPrinterSetup setup;
    setup.SetCopies(9);
    // Recording with one page: nothing complete to read; the document setup is given.
    EXPECT_FALSE(doc.ReadPageSetup(setup, 1));
    EXPECT_EQ(setup.Copies(), 4);

    doc.PrinterSetup().SetCopies(2);
    doc.NewPage();
    doc.PrinterSetup().SetCopies(3);
    doc.NewPage();
    // Recording with three pages: page 3 is not complete, so page 2 is read.
    EXPECT_TRUE(doc.ReadPageSetup(setup, 3));
    EXPECT_EQ(setup.Copies(), 2);
    doc.EndDoc();

    EXPECT_TRUE(doc.ReadPageSetup(setup, 0));
    EXPECT_EQ(setup.Copies(), 4);
    EXPECT_TRUE(doc.ReadPageSetup(setup, 99));
    EXPECT_EQ(setup.Copies(), 3);
}

TEST(Document, DescriptionIsStoredAsItsFirst100Characters)
{
    TQelQelFile doc;
    doc.Description = std::string(150, 'd');
    doc.BeginDoc();
    doc.EndDoc();
    auto loaded = Reload(doc);
    EXPECT_EQ(loaded->Description, std::string(100, 'd'));
}

TEST(Document, WrongMagicLeavesAnEmptyDocument)
{
    TBytes file = OnePageFile(4.0f, TBytes());
    file.PutI32At(3, 12345);
    TMemoryStream stream(file.Data());
    auto doc = RecordTwoPages();
    doc->LoadFromStream(stream);
    EXPECT_EQ(doc->PageCount(), 0);
    EXPECT_EQ(doc->ObjectCount(), 0);
}

// Corrupt files raise EReadError, leave an empty document and never read past the data.
TEST(Document, CorruptFilesRaiseAndLeaveAnEmptyDocument)
{
    struct Case {
        const char *name;
        TBytes file;
    };
    std::vector<Case> cases;
    {
        TBytes f = OnePageFile(4.0f, TBytes());
        const size_t pageTable = 116 + 10 + 6 + 4;
        f.PutI32At(pageTable, 5000); // page 1 starts beyond the record area
        cases.push_back({"page offset past the end", f});
        f.PutI32At(pageTable, -2);
        cases.push_back({"negative page offset", f});
    }
    {
        const TBytes full = OnePageFile(4.0f, TBytes());
        TBytes cut;
        // Cut inside the object table.
        for (size_t i = 0; i < 116 + 10 + 6 + 4 + 4 + 30; ++i)
            cut.U8(full.Data()[i]);
        cases.push_back({"object table cut short", cut});
        TBytes noRecords;
        for (size_t i = 0; i < 116 + 10 + 6 + 4 + 4; ++i)
            noRecords.U8(full.Data()[i]);
        cases.push_back({"no object table", noRecords});
    }
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.file.Data());
        TQelQelFile doc;
        EXPECT_THROW(doc.LoadFromStream(stream), EReadError);
        EXPECT_EQ(doc.PageCount(), 0);
        EXPECT_EQ(doc.ObjectCount(), 0);

        // The loader reports the error and holds no document.
        TQelFiler filer;
        filer.SetFile(RecordTwoPages());
        stream.SetPosition(0);
        EXPECT_FALSE(filer.LoadFromStream(stream));
        EXPECT_EQ(filer.Document(), nullptr);
        EXPECT_NE(filer.LastError().find("corrupt"), std::string::npos) << filer.LastError();
    }
}

// A load calls OnLoading as it goes (at its start and after every LoadStepBytes of records),
// so a large report is never read far without it; an exception from it stops the load where
// it comes, leaves an empty document and goes on to the caller.
TEST(Document, ALoadCallsOnLoadingAsItGoesAndStopsWhereItRaises)
{
    constexpr int pages = 3000; // some 3.5 MB of records
    TQelQelFile recorded;
    recorded.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            recorded.NewPage();
        for (int row = 0; row < 40; ++row)
            recorded.WriteTextOut(40, 70 + row * 20,
                                  "Row " + std::to_string(row) + " of page " +
                                      std::to_string(page));
    }
    recorded.EndDoc();
    TMemoryStream stream;
    recorded.SaveToStream(stream);
    ASSERT_GT(stream.Size(), 3 * TQelQelFile::LoadStepBytes);

    TQelQelFile whole;
    int calls = 0;
    whole.OnLoading = [&] { ++calls; };
    stream.SetPosition(0);
    whole.LoadFromStream(stream);
    EXPECT_EQ(whole.PageCount(), pages);
    EXPECT_GE(calls, stream.Size() / TQelQelFile::LoadStepBytes);

    for (int stopAt : {1, calls / 2, calls}) {
        SCOPED_TRACE(stopAt);
        TQelQelFile stopped;
        int n = 0;
        stopped.OnLoading = [&] {
            if (++n == stopAt)
                throw EAbort("stopped");
        };
        stream.SetPosition(0);
        EXPECT_THROW(stopped.LoadFromStream(stream), EAbort);
        EXPECT_EQ(n, stopAt);
        EXPECT_EQ(stopped.PageCount(), 0);
        EXPECT_EQ(stopped.ObjectCount(), 0);
    }
}

TEST(Filer, KeepsItsDocumentForAStreamThatIsNoReportFile)
{
    TQelFiler filer;
    filer.SetFile(RecordTwoPages());
    TQelQelFile *held = filer.Document();
    TMemoryStream junk(std::vector<uint8_t>(200, 'x'));
    EXPECT_FALSE(filer.LoadFromStream(junk));
    EXPECT_EQ(filer.Document(), held);
    EXPECT_TRUE(filer.LastError().empty());

    TMemoryStream file;
    RecordTwoPages()->SaveToStream(file);
    file.SetPosition(0);
    EXPECT_TRUE(filer.LoadFromStream(file));
    ASSERT_NE(filer.Document(), nullptr);
    EXPECT_EQ(filer.Document()->PageCount(), 2);

    // A file that cannot be opened raises; the document stays.
    EXPECT_THROW(filer.LoadFromFile("/nonexistent/file.qel"), EStreamError);
    EXPECT_NE(filer.Document(), nullptr);
}

TEST(Filer, AHeaderCutShortWithTheMagicNumberLeavesNoDocument)
{
    TMemoryStream file;
    RecordTwoPages()->SaveToStream(file);
    for (int64_t size : {int64_t(7), int64_t(60), int64_t(QelHeaderSize - 1)}) {
        SCOPED_TRACE(size);
        TMemoryStream cut(std::vector<uint8_t>(file.Bytes().begin(), file.Bytes().begin() + size));
        TQelFiler filer;
        filer.SetFile(RecordTwoPages());
        EXPECT_FALSE(filer.LoadFromStream(cut));
        EXPECT_EQ(filer.Document(), nullptr);
        EXPECT_FALSE(filer.LastError().empty());
    }
    // Too short to hold the magic number: not a report file, the document stays.
    TMemoryStream tiny(std::vector<uint8_t>(file.Bytes().begin(), file.Bytes().begin() + 6));
    TQelFiler filer;
    filer.SetFile(RecordTwoPages());
    EXPECT_FALSE(filer.LoadFromStream(tiny));
    EXPECT_NE(filer.Document(), nullptr);
}

TEST(Filer, ReadsTheReportFromTheStreamsBeginning)
{
    // A one-page report, then a two-page one; the stream stands on the second. Its header is
    // checked there, and the report is read from the stream's beginning.
    const TBytes one = OnePageFile(4.0f, TBytes());
    TMemoryStream two;
    RecordTwoPages()->SaveToStream(two);
    std::vector<uint8_t> bytes(one.Data().begin(), one.Data().end());
    bytes.insert(bytes.end(), two.Bytes().begin(), two.Bytes().end());
    TMemoryStream both(bytes);
    both.SetPosition(int64_t(one.Data().size()));
    TQelFiler filer;
    ASSERT_TRUE(filer.LoadFromStream(both)) << filer.LastError();
    EXPECT_EQ(filer.Document()->PageCount(), 1);
}

TEST(DeviceContextTarget, LoadFromFileOpensTheFile)
{
    TQelDeviceContext target;
    EXPECT_THROW(target.LoadFromFile("/nonexistent/file.qel"), EStreamError);
    TMemoryStream file;
    RecordTwoPages()->SaveToStream(file);
    const AnsiString name =
        (std::filesystem::temp_directory_path() / ("qel-dc-target-" + std::to_string(getpid())))
            .string();
    file.SaveToFile(name);
    EXPECT_NO_THROW(target.LoadFromFile(name));
    DeleteFile(name);
}

TEST(ExportFilter, ActiveListIsCreatedOnFirstAndFreedOnLast)
{
    ASSERT_EQ(ActiveExportFilters(), nullptr);
    {
        auto a = std::make_unique<TLoggingFilter>();
        ASSERT_NE(ActiveExportFilters(), nullptr);
        TComponent owner;
        TLoggingFilter *b = owner.Create<TLoggingFilter>();
        EXPECT_EQ(*ActiveExportFilters(), (std::vector<TQelExportFilter *>{a.get(), b}));
        a->SetActive(true); // already a member: one entry
        EXPECT_EQ(ActiveExportFilters()->size(), 2u);
        a->SetActive(false);
        a->SetActive(false); // not a member: nothing changes
        EXPECT_EQ(*ActiveExportFilters(), (std::vector<TQelExportFilter *>{b}));
        a->SetActive(true); // joins at the end again
        EXPECT_EQ(*ActiveExportFilters(), (std::vector<TQelExportFilter *>{b, a.get()}));
    }
    EXPECT_EQ(ActiveExportFilters(), nullptr);
    TLoggingFilter c;
    ASSERT_NE(ActiveExportFilters(), nullptr);
    EXPECT_EQ(ActiveExportFilters()->size(), 1u);
}

// Live preview: a page played while the next one is recorded leaves the recording where it was,
// and the document's setup follows the setup record of the page played.
TEST(Document, PlayingWhileRecordingKeepsTheRecordingPosition)
{
    TQelQelFile doc;
    doc.PrinterSetup().SetOrientation(2);
    doc.BeginDoc();
    doc.WriteMoveTo(1, 1);
    doc.PrinterSetup().SetOrientation(1);
    doc.NewPage();
    doc.WriteMoveTo(2, 2);
    TRecordingDeviceContext dc;
    doc.PlayPage(dc, 1);
    EXPECT_EQ(doc.PrinterSetup().Orientation(), 2);
    EXPECT_EQ(doc.Records()->Position(), doc.Records()->Size());
    doc.PrinterSetup().SetOrientation(1);
    doc.WriteLineTo(3, 3);
    doc.EndDoc();
    EXPECT_EQ(PageCodes(doc, 2),
              (std::vector<int>{rcPageSetup, rcStartPage, rcMoveTo, rcLineTo, rcEndPage}));
}
