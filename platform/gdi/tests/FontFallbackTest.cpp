// A face fontconfig lists whose file can't be opened gives way to the next face: the family's
// next match, then the fallback faces; only when no face can be loaded is it a font error, and
// want of memory stays an error. Each case draws in a process of its own (gdi_font_probe) under a
// fontconfig configuration of a folder of the case's own, whose cache is written while every face
// can still be read, as the caches of installed fonts are.
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/tests/FontProbeRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{
namespace
{

namespace fs = std::filesystem;
using namespace qel::test;

const fs::path kLatinFolder = "/usr/share/fonts/truetype/liberation2";
const fs::path kChineseFolder = "/usr/share/fonts/truetype/arphic";

// The face name the cases draw with; their configuration makes it stand for a family.
constexpr const char *kFace = "Qel Test Face";

// A folder of copies of installed faces and a fontconfig configuration of that folder alone (its
// cache in the folder too), in which kFace stands for `family`. Removed with everything in it.
class TFontFolder
{
public:
    TFontFolder(const std::vector<fs::path> &faces, const std::string &family)
    {
        // In /tmp, which every user can pass through.
        std::string pattern = "/tmp/qel-fonts-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder: " + std::string(std::strerror(errno)));
        FRoot = pattern;
        FFaces = FRoot / "faces";
        fs::create_directory(FFaces);
        for (const fs::path &face : faces)
            fs::copy_file(face, FFaces / face.filename());
        std::ofstream(Config()) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>"
                                << FFaces.string() << "</dir>\n  <cachedir>"
                                << (FRoot / "cache").string()
                                << "</cachedir>\n  <alias binding=\"same\"><family>" << kFace
                                << "</family><prefer><family>" << family
                                << "</family></prefer></alias>\n</fontconfig>\n";
        // The cache fc-cache writes, as after installing fonts: our programs only read caches.
        const std::string cache = "FONTCONFIG_FILE='" + Config().string() + "' fc-cache";
        if (std::system(cache.c_str()) != 0)
            throw std::runtime_error("fc-cache failed for " + Config().string());
        // Another user reads the configuration, the cache and the faces.
        fs::permissions(FRoot, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    ~TFontFolder()
    {
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }
    TFontFolder(const TFontFolder &) = delete;
    TFontFolder &operator=(const TFontFolder &) = delete;

    fs::path Config() const { return FRoot / "fonts.conf"; }
    fs::path Face(const fs::path &source) const { return FFaces / source.filename(); }
    // Runs f on the faces' folder and gives the folder its times back, so that fontconfig's cache
    // of it stays valid: fontconfig still lists what was there.
    template <class F> void Change(F &&f) const
    {
        struct stat before {
        };
        ASSERT_EQ(::stat(FFaces.c_str(), &before), 0);
        f();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, FFaces.c_str(), times, 0), 0);
    }

private:
    fs::path FRoot, FFaces;
};

bool Installed(const std::vector<fs::path> &faces)
{
    for (const fs::path &face : faces)
        if (!fs::exists(face))
            return false;
    return true;
}

enum class TFailure {
    Unreadable, // mode 000, read by a user other than root
    Removed,    // gone since fontconfig listed it
    Directory,  // a directory in its place
};

TEST(FontFallback, AFaceThatCannotBeOpenedGivesWayToTheNext)
{
    const fs::path sans = kLatinFolder / "LiberationSans-Regular.ttf",
                   sansBold = kLatinFolder / "LiberationSans-Bold.ttf",
                   serif = kLatinFolder / "LiberationSerif-Regular.ttf",
                   ming = kChineseFolder / "uming.ttc", kai = kChineseFolder / "ukai.ttc";
    if (!Installed({sans, sansBold, serif, ming, kai}))
        GTEST_SKIP() << "the Liberation and AR PL faces of scripts/deps.txt are not installed";
    struct TCase {
        const char *Name;
        std::vector<fs::path> Faces;
        std::vector<fs::path> Failing; // of Faces
        TFailure How;
        const char *Family; // kFace stands for it
        int Charset;
        const char *Text;
        const char *Outcome; // the probe's last line begins so
    };
    const TCase cases[] = {
        {"the family's next face draws when its best face can't be read",
         {sans, sansBold, serif},
         {sans},
         TFailure::Unreadable,
         "Liberation Sans",
         ANSI_CHARSET,
         "Hello",
         "drawn face=Liberation Sans weight=700 "},
        {"the next fallback face draws the characters of a fallback face that can't be read",
         {sans, ming, kai},
         {ming},
         TFailure::Unreadable,
         "Liberation Sans",
         CHINESEBIG5_CHARSET,
         "A\xA4\xA4",
         "drawn face=Liberation Sans weight=400 "},
        {"another family's face draws when no face of the family can be read",
         {sans, serif},
         {sans},
         TFailure::Unreadable,
         "Liberation Sans",
         ANSI_CHARSET,
         "Hello",
         "drawn face=Liberation Serif weight=400 "},
        {"no face that can be read is a font error",
         {sans, serif},
         {sans, serif},
         TFailure::Unreadable,
         "Liberation Sans",
         ANSI_CHARSET,
         "Hello",
         "font error: "},
        {"a face removed after fontconfig listed it",
         {sans, sansBold, serif},
         {sans},
         TFailure::Removed,
         "Liberation Sans",
         ANSI_CHARSET,
         "Hello",
         "drawn face=Liberation Sans weight=700 "},
        {"a face whose file became a directory after fontconfig listed it",
         {sans, sansBold, serif},
         {sans},
         TFailure::Directory,
         "Liberation Sans",
         ANSI_CHARSET,
         "Hello",
         "drawn face=Liberation Sans weight=700 "},
    };
    std::string skipped;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFontFolder folder(c.Faces, c.Family);
        const std::vector<std::string> args{kFace, std::to_string(c.Charset), c.Text};
        // Every face readable: the faces are listed and the first draws.
        const TProbeRun before = RunProbe(folder.Config(), args, false);
        ASSERT_EQ(before.Code, 0) << before.Output;
        ASSERT_TRUE(before.Has("drawn face=" + std::string(c.Family) + " weight=400 "))
            << before.Output;
        folder.Change([&] {
            for (const fs::path &face : c.Failing) {
                const fs::path copy = folder.Face(face);
                if (c.How == TFailure::Unreadable) {
                    fs::permissions(copy, fs::perms::none);
                } else {
                    fs::remove(copy);
                    if (c.How == TFailure::Directory)
                        fs::create_directory(copy);
                }
            }
        });
        const bool otherUser = c.How == TFailure::Unreadable;
        const TProbeRun run = RunProbe(folder.Config(), args, otherUser);
        if (otherUser && (run.Code == kCannotDrop || run.Code == kCannotRun)) {
            skipped += std::string("\n  ") + c.Name +
                       (run.Code == kCannotDrop ? ": the user can't be changed here"
                                                : ": gdi_font_probe is closed to other users");
            continue;
        }
        // fontconfig still lists the faces that fail, from its cache.
        for (const fs::path &face : c.Failing)
            ASSERT_TRUE(run.Has("listed " + folder.Face(face).string() + "\n")) << run.Output;
        const std::string last =
            run.Output.substr(run.Output.rfind('\n', run.Output.size() - 2) + 1);
        EXPECT_EQ(last.rfind(c.Outcome, 0), 0u) << run.Output;
        if (std::string(c.Outcome).rfind("drawn ", 0) == 0) {
            EXPECT_EQ(run.Code, 0);
            EXPECT_NE(last.find(" missing=0\n"), std::string::npos) << last;
            const size_t ink = last.find(" ink=");
            EXPECT_GT(ink == std::string::npos ? 0 : std::atoi(last.c_str() + ink + 5), 60) << last;
        } else {
            // The error names the best face and why it can't be loaded.
            EXPECT_NE(last.find(folder.Face(c.Failing.front()).string()), std::string::npos)
                << last;
            EXPECT_NE(last.find("Permission denied"), std::string::npos) << last;
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << "a file of mode 000 needs a user other than root:" << skipped;
}

// Want of memory is no reason to give way: a face that can't be loaded for lack of address space
// fails the drawing with std::bad_alloc, as every allocation does, and its characters are never
// drawn without it. A face is read as its text needs it, so loading one takes little memory: the
// Ming face, which the Chinese character takes from the fallbacks of a Latin font, is loaded with
// less and less room, from as much as it needs to less than the drawing needs before it.
TEST(FontFallback, WantOfMemoryIsStillAnError)
{
    const fs::path ming = kChineseFolder / "uming.ttc",
                   sans = kLatinFolder / "LiberationSans-Regular.ttf";
    if (!Installed({ming, sans}))
        GTEST_SKIP() << "the AR PL and Liberation faces of scripts/deps.txt are not installed";
    TFontFolder folder({ming, sans}, "Liberation Sans");
    const std::vector<std::string> args{kFace, std::to_string(CHINESEBIG5_CHARSET), "\xA4\xA4"};
    const TProbeRun before = RunProbe(folder.Config(), args, false);
    ASSERT_EQ(before.Code, 0) << before.Output;
    const std::string drawn = before.Output.substr(before.Output.find("drawn "));
    ASSERT_EQ(drawn.rfind("drawn face=Liberation Sans weight=400 ", 0), 0u) << drawn;
    ASSERT_NE(drawn.find(" missing=0\n"), std::string::npos) << drawn;
    int outOfMemory = 0;
    for (int kilobytes = 1536; kilobytes >= 64; kilobytes -= 64) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KB of room");
        const TProbeRun run =
            RunProbe(folder.Config(),
                     {args[0], args[1], args[2], std::to_string(kilobytes / 1024.0)}, false);
        if (run.Has("no bound: "))
            GTEST_SKIP() << run.Output;
        if (run.Code == 2) {
            EXPECT_TRUE(run.Has("out of memory\n")) << run.Output;
            ++outOfMemory;
        } else {
            EXPECT_EQ(run.Code, 0) << run.Output;
            EXPECT_TRUE(run.Has(drawn)) << "drawn otherwise: " << run.Output;
        }
    }
    EXPECT_GT(outOfMemory, 0) << "no room was too little";
}

} // namespace
} // namespace qel
