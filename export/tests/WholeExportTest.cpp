// Every writer writes whole or nothing: an export that fails on the way (a full disk after so many
// bytes, a file that can't be made) raises and leaves the files it was to replace byte for byte,
// with no temporary beside them; one that succeeds replaces them all, keeping their modes and
// links, and every file its first page names is there. A page beyond any paper is refused by
// every writer alike.
#include "HtmlFixtures.h"

#include "export/ExportExcel.h"
#include "export/ExportImages.h"
#include "export/ExportMessages.h"
#include "export/ExportPDF.h"
#include "export/ExportRtf.h"
#include "export/ExportText.h"
#include "export/PaperGeometry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qel
{
namespace
{

namespace fs = std::filesystem;
using testing::HtmlSampleReport;
using testing::LatinTexts;
using testing::MakeFont;
using testing::MakeReport;
using testing::ReadWholeFile;
using testing::TScratchFolder;

// Bytes a disk takes before it is full, shared by every file of an export and the caller's
// stream; it keeps which file took its first byte at which count.
struct TBudget {
    // Bytes still allowed; a cut sets it to the count after which writes fail.
    int64_t Left = INT64_MAX;
    // Bytes written across every stream on this budget; after an unlimited run it is the whole
    // export's size.
    int64_t Used = 0;
    // A file is listed once, at its first write with bytes, in the order files began.
    std::vector<std::pair<AnsiString, int64_t>> FirstBytes; // file, bytes used before it
};

// A stream on the budget: a write past it puts what fits and fails as a full disk does.
class TBudgetStream : public TStream
{
public:
    // owned is null when the stream wraps one the caller keeps; otherwise it holds the opened file
    // alive as long as this wrapper, while FInner is what every call goes to.
    TBudgetStream(std::unique_ptr<TStream> owned, TStream &inner, TBudget &budget, AnsiString name)
        : FOwned(std::move(owned)), FInner(inner), FBudget(budget), FName(std::move(name))
    {
    }
    int64_t Read(void *buffer, int64_t count) override { return FInner.Read(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        return FInner.Seek(offset, origin);
    }
    void SetSize(int64_t size) override { FInner.SetSize(size); }
    int64_t Size() override { return FInner.Size(); }
    int64_t Write(const void *buffer, int64_t count) override
    {
        // Recording the shared count at a file's first bytes lets a later run cut exactly one byte
        // into that file.
        if (count > 0 && !FWritten) {
            FWritten = true;
            FBudget.FirstBytes.emplace_back(FName, FBudget.Used);
        }
        // A write past the budget still puts what fits: with 10 bytes left and 25 asked, 10 are
        // written, Left becomes 0, Used grows by 10, and the call throws.
        const int64_t fits = std::min(count, FBudget.Left);
        FInner.WriteBuffer(buffer, fits);
        FBudget.Left -= fits;
        FBudget.Used += fits;
        // The error names the file in quotes and carries the system's text for a full disk.
        if (fits < count)
            throw EWriteError("Cannot write \"" + FName + "\" to disk. " + std::strerror(ENOSPC));
        return count;
    }

private:
    std::unique_ptr<TStream> FOwned;
    TStream &FInner;
    TBudget &FBudget;
    AnsiString FName;
    bool FWritten = false;
};

// Writer W with its files on the budget.
template <class W> class TOnBudget : public W
{
public:
    // The dialog and progress are off so the export runs unattended, and each reported error is
    // collected in Errors.
    explicit TOnBudget(TBudget &budget) : FBudget(budget)
    {
        this->ShowSetupDialog = false;
        this->ShowProgress = false;
        this->OnError = [this](TQelExportFilter &, const AnsiString &m) { Errors.push_back(m); };
    }
    // Every file the writer opens, whatever its name, goes through the budget, and the budget
    // stream owns the writer's file.
    std::unique_ptr<TStream> CreateExportFile(const AnsiString &fileName) override
    {
        auto file = W::CreateExportFile(fileName);
        // The reference is taken before the move, since file is empty afterwards.
        TStream &inner = *file;
        return std::make_unique<TBudgetStream>(std::move(file), inner, FBudget, fileName);
    }
    std::vector<AnsiString> Errors;

private:
    TBudget &FBudget;
};

struct TWriterType {
    const char *Name;
    const char *Ext;
    std::function<std::unique_ptr<TZqQelExportFilter>(TBudget &)> Make;
};

// setup runs on the new writer before it is returned, for options such as one text file per page.
template <class W>
std::function<std::unique_ptr<TZqQelExportFilter>(TBudget &)>
Maker(std::function<void(W &)> setup = {})
{
    return [setup](TBudget &budget) {
        auto w = std::make_unique<TOnBudget<W>>(budget);
        if (setup)
            setup(*w);
        return std::unique_ptr<TZqQelExportFilter>(std::move(w));
    };
}

std::vector<TWriterType> TenTypes()
{
    return {
        {"text", ".txt", Maker<TZqQelExportText>([](auto &w) { w.SeparateFilePerPage = true; })},
        {"RTF", ".rtf", Maker<TZqQelExportRTF>()},
        {"spreadsheet", ".xls", Maker<TZqQelExportExcel>()},
        {"PDF", ".pdf", Maker<TZqQelExportPDF>()},
        {"HTML", ".htm", Maker<TZqQelExportHTML>()},
        {"GIF", ".gif", Maker<TZqQelExportGIF>()},
        {"JPEG", ".jpg", Maker<TZqQelExportJPEG>()},
        {"BMP", ".bmp", Maker<TZqQelExportBMP>()},
        {"EMF", ".emf", Maker<TZqQelExportEMF>()},
        {"WMF", ".wmf", Maker<TZqQelExportWMF>()},
    };
}

// Maps each file name in the folder, not its subfolders, to its bytes, so two folders compare by
// names and contents at once; a stray temporary shows as an extra entry.
std::map<std::string, std::string> Files(const AnsiString &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &e : fs::directory_iterator(folder.c_str()))
        files[e.path().filename().string()] = ReadWholeFile(e.path().string());
    return files;
}

// Only the permission bits are kept, dropping the file type; a failing stat leaves st zeroed,
// giving 0.
mode_t ModeOf(const AnsiString &path)
{
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The files an HTML page names (style sheet, script, pictures, other pages).
std::vector<std::string> NamedFiles(const std::string &page)
{
    std::vector<std::string> names;
    // Quoted href, src or SRC values holding no "#" or ":" are taken, so anchors and links with a
    // scheme are skipped.
    static const std::regex ref(R"((?:href|src|SRC)=\"([^\"#:]+)\")");
    for (std::sregex_iterator it(page.begin(), page.end(), ref), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

TEST(WholeExport, AFailingExportLeavesTheEarlierFilesAndNoTemporary)
{
    auto report = HtmlSampleReport(LatinTexts());
    for (const TWriterType &type : TenTypes()) {
        SCOPED_TRACE(type.Name);
        // A first export, on no budget, says which files an export makes and where each one's
        // bytes begin.
        TScratchFolder probe;
        TBudget unlimited;
        {
            auto w = type.Make(unlimited);
            w->ExportToFile(*report, probe / (AnsiString("out") + type.Ext), 1);
            ASSERT_FALSE(w->Cancelled());
        }
        // The probe's files give the names to seed and the count the final export must match.
        const std::map<std::string, std::string> made = Files(probe.Path());
        // Cut after nothing, inside the first byte run of every file (first page, pictures,
        // side files, last page) and before the very last byte.
        std::vector<int64_t> cuts{0, unlimited.Used - 1};
        // before + 1 lets one byte of that file through, so each file fails after it has begun: a
        // file whose first byte came after 1,000 bytes is cut at 1,001.
        for (const auto &[name, before] : unlimited.FirstBytes)
            cuts.push_back(before + 1);

        TScratchFolder dir;
        std::map<std::string, std::string> earlier;
        // Each file is seeded with its own text and mode 0640, so a failed export that touched any
        // of them, or left a new file, changes the map.
        for (const auto &[name, bytes] : made) {
            earlier[name] = "earlier " + name;
            std::ofstream(dir / name, std::ios::binary) << earlier[name];
            ::chmod((dir / name).c_str(), 0640);
        }
        // Every cut must raise EWriteError, cancel the writer and leave the folder exactly as
        // seeded.
        for (int64_t cut : cuts) {
            SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
            TBudget budget;
            budget.Left = cut;
            auto w = type.Make(budget);
            EXPECT_THROW(w->ExportToFile(*report, dir / (AnsiString("out") + type.Ext), 1),
                         EWriteError);
            EXPECT_TRUE(w->Cancelled());
            EXPECT_EQ(Files(dir.Path()), earlier);
        }
        // A caller's stream that fills up: the export raises, and leaves no file.
        for (int64_t cut : {int64_t(0), unlimited.Used / 2}) {
            // The caller's stream shares the budget with any side files; HTML side files go to
            // streamDir so anything left behind is counted.
            TScratchFolder streamDir;
            TBudget budget;
            budget.Left = cut;
            TMemoryStream memory;
            TBudgetStream output(nullptr, memory, budget, "the caller's stream");
            auto w = type.Make(budget);
            if (auto *html = dynamic_cast<TZqQelExportHTML *>(w.get()))
                html->SideFileFolder = streamDir.Path();
            EXPECT_THROW(w->ExportToStream(*report, output, 1), EWriteError);
            EXPECT_EQ(streamDir.FileCount(), 0);
        }
        // On a disk with room, every file is replaced and keeps its mode.
        TBudget room;
        // With no limit, in the same folder, each seeded file must be replaced, keep 0640, and the
        // count must match the probe.
        auto w = type.Make(room);
        w->ExportToFile(*report, dir / (AnsiString("out") + type.Ext), 1);
        ASSERT_FALSE(w->Cancelled());
        const std::map<std::string, std::string> replaced = Files(dir.Path());
        ASSERT_EQ(replaced.size(), made.size());
        for (const auto &[name, bytes] : replaced) {
            EXPECT_NE(bytes, earlier[name]) << name;
            EXPECT_EQ(ModeOf(dir / name), 0640u) << name;
        }
        // Every local file the HTML page names must exist beside it.
        if (type.Ext == std::string(".htm")) {
            for (const std::string &name : NamedFiles(replaced.at("out.htm")))
                EXPECT_TRUE(FileExists(dir / name)) << name;
        }
    }
}

// The target's folder does not exist; the writer does not raise but reports one error naming the
// path in quotes with the system's ENOENT text, and cancels.
TEST(WholeExport, AFileThatCannotBeMadeIsNamedWithTheReason)
{
    auto report = HtmlSampleReport(LatinTexts());
    TBudget unlimited;
    for (const TWriterType &type : TenTypes()) {
        SCOPED_TRACE(type.Name);
        TScratchFolder dir;
        const AnsiString name = dir / (AnsiString("no/such/folder/out") + type.Ext);
        auto w = type.Make(unlimited);
        std::vector<AnsiString> errors;
        w->OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
        w->ExportToFile(*report, name, 1);
        EXPECT_TRUE(w->Cancelled());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("\"" + name + "\""), AnsiString::npos) << errors[0];
        EXPECT_NE(errors[0].find(std::strerror(ENOENT)), AnsiString::npos) << errors[0];
    }
}

TEST(WholeExport, AFullDiskIsNamedWithTheReason)
{
    // A file size limit stands in for the full disk: the system refuses the write past it.
    auto report = HtmlSampleReport(LatinTexts());
    TScratchFolder dir;
    std::ofstream(dir / "out.pdf") << "earlier";
    TZqQelExportPDF w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    std::vector<AnsiString> errors;
    w.OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
    // At 100 bytes the system refuses further writes; SIGXFSZ is ignored so the write fails with
    // EFBIG instead of the signal ending the process.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    // The exception is caught, not expected, so the limit and handler are restored before any
    // assertion can return early.
    try {
        w.ExportToFile(*report, dir / "out.pdf", 1);
    } catch (const EWriteError &) {
        raised = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(raised);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"" + dir / "out.pdf" + "\""), AnsiString::npos) << errors[0];
    EXPECT_NE(errors[0].find(std::strerror(EFBIG)), AnsiString::npos) << errors[0];
    // Only the earlier out.pdf remains with its text: nothing else beside it.
    EXPECT_EQ(Files(dir.Path()), (std::map<std::string, std::string>{{"out.pdf", "earlier"}}));
}

TEST(WholeExport, ALinkStaysAndTheFileItNamesIsReplaced)
{
    auto report = HtmlSampleReport(LatinTexts());
    TScratchFolder dir;
    ASSERT_TRUE(ForceDirectories(dir / "real"));
    std::ofstream(dir / "real/out.pdf") << "earlier";
    // out.pdf is a relative link into real/; the export must write through it, so the link stays,
    // its target holds a PDF, and real/ shows out.pdf as its first entry.
    fs::create_symlink("real/out.pdf", (dir / "out.pdf").c_str());
    TBudget unlimited;
    auto w = Maker<TZqQelExportPDF>()(unlimited);
    w->ExportToFile(*report, dir / "out.pdf", 1);
    ASSERT_FALSE(w->Cancelled());
    EXPECT_TRUE(fs::is_symlink((dir / "out.pdf").c_str()));
    EXPECT_EQ(ReadWholeFile(dir / "real/out.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(fs::directory_iterator((dir / "real").c_str())->path().filename(), "out.pdf");
    fs::remove_all((dir / "real").c_str());
}

TEST(WholeExport, APaperWithoutASizeOrBeyondAnyPrinterIsRefusedByEveryWriter)
{
    struct TPaper {
        const char *Name;
        double Width, Length; // inches
        AnsiString Message;
    };
    // 2147483647 / 254 inches is 2^31 - 1 tenths of a millimetre at 254 tenths an inch, refused as
    // too large rather than as sizeless; -8.5 x 11 inches appears in millimetres as -215.9 x
    // 279.4.
    const TPaper papers[] = {
        {"zero", 0, 0, PaperWithoutSizeMessage(0, 0)},
        {"zero wide", 0, 11, PaperWithoutSizeMessage(0, 11)},
        {"negative", -8.5, 11, PaperWithoutSizeMessage(-8.5, 11)},
        {"negative long", 8.5, -2, PaperWithoutSizeMessage(8.5, -2)},
        {"2^31 - 1 tenths of a millimetre wide", 2147483647.0 / 254.0, 11,
         LoadStr(sZqPaperTooLarge)},
    };
    TBudget unlimited;
    for (const TPaper &paper : papers) {
        // The text lies where any paper of a size would show it.
        auto report = MakeReport(
            1,
            [](TQelQelFile &doc, int) {
                doc.SelectFont(MakeFont("Arial", 12));
                doc.WriteTextOut(10, 10, "text");
            },
            [&](TQelQelFile &doc) {
                // The user-defined code makes the given width and length the paper's size.
                doc.PrinterSetup().SetPaperSize(PaperUserDefined);
                doc.PrinterSetup().SetPaperWidth(paper.Width);
                doc.PrinterSetup().SetPaperLength(paper.Length);
            });
        for (const TWriterType &type : TenTypes()) {
            SCOPED_TRACE(std::string(paper.Name) + ", " + type.Name);
            TScratchFolder dir;
            auto w = type.Make(unlimited);
            std::vector<AnsiString> errors;
            w->OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
            // Each writer must raise, cancel, report exactly the case's message once and make no
            // file.
            EXPECT_THROW(w->ExportToFile(*report, dir / (AnsiString("paper") + type.Ext), 1),
                         Exception);
            EXPECT_TRUE(w->Cancelled());
            EXPECT_EQ(errors, std::vector<AnsiString>{paper.Message});
            EXPECT_EQ(dir.FileCount(), 0);
        }
    }
    // The message names the paper and its size.
    EXPECT_NE(PaperWithoutSizeMessage(-8.5, 11).find("-215.9 x 279.4"), AnsiString::npos);
}

TEST(WholeExport, APipeADeviceOrASocketAtTheTargetIsRefusedAndStays)
{
    auto report = HtmlSampleReport(LatinTexts());
    struct TTarget {
        const char *Name;
        std::function<void(const AnsiString &)> Make;
        bool (*Kind)(const fs::file_status &);
    };
    // Each target is made at the exact output path: a FIFO, a bound Unix socket, and a link to
    // /dev/null.
    const TTarget targets[] = {
        {"pipe", [](const AnsiString &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         [](const fs::file_status &st) { return fs::is_fifo(st); }},
        {"socket",
         [](const AnsiString &path) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // sun_path needs room for the closing zero, so the path must be strictly shorter.
             ASSERT_LT(path.size(), sizeof address.sun_path);
             std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
             // Binding leaves a socket file at the path, the entry the writer then meets.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
             ::close(fd);
         },
         [](const fs::file_status &st) { return fs::is_socket(st); }},
        {"link to a device",
         [](const AnsiString &path) { fs::create_symlink("/dev/null", path.c_str()); },
         [](const fs::file_status &st) { return fs::is_character_file(st); }},
    };
    TBudget unlimited;
    for (const TTarget &target : targets) {
        for (const TWriterType &type : TenTypes()) {
            SCOPED_TRACE(std::string(target.Name) + ", " + type.Name);
            TScratchFolder dir;
            const AnsiString name = dir / (AnsiString("out") + type.Ext);
            target.Make(name);
            auto w = type.Make(unlimited);
            std::vector<AnsiString> errors;
            w->OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
            // The writer reports instead of raising: one error naming the path as not a regular
            // file, and a cancel.
            w->ExportToFile(*report, name, 1);
            EXPECT_TRUE(w->Cancelled());
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("\"" + name + "\". It is not a regular file"),
                      AnsiString::npos)
                << errors[0];
            // fs::status follows the link, so the device case checks /dev/null is still a
            // character device; the target stays the folder's one entry.
            EXPECT_TRUE(target.Kind(fs::status(name.c_str())));
            EXPECT_EQ(dir.FileCount(), 1);
        }
    }
}

} // namespace
} // namespace qel
