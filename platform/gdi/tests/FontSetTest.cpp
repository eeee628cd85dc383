// The fonts of the usual configuration as the programs make them are the font set fontconfig
// builds itself for the same configuration, face for face (file and index) and in its order:
// under every selection rule a configuration file can hold, and from a font folder without a
// usable cache whatever else lies beside its faces. Each side is listed by gdi_font_probe in a
// process of its own. fontconfig's own building writes caches: the rules are tried in a mount
// namespace of the test's own over copies of the cache folders (and of /etc/fonts, which a case
// changes), skipped where such a namespace can't be made; the folder's configuration names a
// cache folder of its own, which is removed before the programs read the folder.
#include "platform/gdi/tests/FontProbeRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace qel
{
namespace
{

namespace fs = std::filesystem;
using namespace qel::test;

// A temporary folder in /tmp (which every user can pass through), removed with what it holds;
// the folders bound over others are unmounted first.
class TScratch
{
public:
    TScratch()
    {
        std::string pattern = "/tmp/qel-font-set-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            FRoot = pattern;
    }
    ~TScratch()
    {
        for (auto it = FMounted.rbegin(); it != FMounted.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!FRoot.empty())
            fs::remove_all(FRoot, ignored);
    }
    TScratch(const TScratch &) = delete;
    TScratch &operator=(const TScratch &) = delete;

    const fs::path &Root() const { return FRoot; }

    // Puts this process (and the programs it starts) into a mount namespace of its own in which
    // each of folders that exists is a copy of it: what is written there reaches no other
    // program. Empty when done; else why not.
    std::string PrivateCopies(const std::vector<fs::path> &folders)
    {
        if (FRoot.empty())
            return "no temporary folder";
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of its own (unshare): ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        for (const fs::path &folder : folders) {
            if (!fs::is_directory(folder))
                continue;
            const fs::path copy = FRoot / ("copy-" + std::to_string(FMounted.size()));
            std::error_code ec;
            fs::copy(folder, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                     ec);
            if (ec)
                return "cannot copy " + folder.string() + ": " + ec.message();
            if (::mount(copy.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return "cannot mount a copy over " + folder.string() + ": " + std::strerror(errno);
            FMounted.push_back(folder);
        }
        return {};
    }

private:
    fs::path FRoot;
    std::vector<fs::path> FMounted;
};

// The folders fontconfig's usual configuration keeps its caches in.
std::vector<fs::path> CacheFolders()
{
    std::vector<fs::path> out{"/var/cache/fontconfig"};
    if (const char *xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg != 0)
        out.push_back(fs::path(xdg) / "fontconfig");
    if (const char *home = std::getenv("HOME"); home != nullptr && *home != 0) {
        out.push_back(fs::path(home) / ".cache/fontconfig");
        out.push_back(fs::path(home) / ".fontconfig");
    }
    return out;
}

// The faces (FILE#INDEX) a probe run printed, or its output when it listed none.
struct TFaces {
    std::vector<std::string> Faces;
    std::string Failure; // the run's output when it did not end well
};

TFaces Listed(const TProbeRun &run)
{
    if (run.Code != 0 || run.Lines("faces ").size() != 1)
        return {{}, "exit " + std::to_string(run.Code) + ": " + run.Output};
    return {run.Lines("face "), {}};
}

// The first difference of two lists of faces, for a failure's message.
std::string Difference(const std::vector<std::string> &ours, const std::vector<std::string> &theirs)
{
    size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
        ++i;
    return std::to_string(ours.size()) + " faces against fontconfig's " +
           std::to_string(theirs.size()) + "; first difference at " + std::to_string(i) + ": " +
           (i < ours.size() ? ours[i] : "(none)") + " against " +
           (i < theirs.size() ? theirs[i] : "(none)");
}

// Where a case's rule is written.
enum TPlace {
    pMainFile,  // a FONTCONFIG_FILE that includes the machine's fonts.conf and holds the rule
    pLocalConf, // /etc/fonts/local.conf, which the machine's configuration includes if present
    pNowhere    // the machine's configuration as it is
};

TEST(FontConfiguration, TheFontsAreFontconfigsUnderEverySelectionRule)
{
    TScratch scratch;
    std::vector<fs::path> folders = CacheFolders();
    folders.push_back("/etc/fonts");
    if (const std::string why = scratch.PrivateCopies(folders); !why.empty())
        GTEST_SKIP() << why;
    if (!fs::exists("/etc/fonts/fonts.conf") ||
        !fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fontconfig's configuration or the DejaVu faces are not installed";

    const std::string dejavu = "/usr/share/fonts/truetype/dejavu";
    // A rejecting pattern of DejaVu Sans and one more element.
    auto sansWith = [](const std::string &patelt) {
        return "<selectfont><rejectfont><pattern><patelt name=\"family\"><string>DejaVu "
               "Sans</string></patelt>" +
               patelt + "</pattern></rejectfont></selectfont>";
    };
    auto rejecting = [](const std::string &selector) {
        return "<selectfont><rejectfont>" + selector + "</rejectfont></selectfont>";
    };
    auto pattern = [](const std::string &patelts) { return "<pattern>" + patelts + "</pattern>"; };
    auto patelt = [](const std::string &name, const std::string &values) {
        return "<patelt name=\"" + name + "\">" + values + "</patelt>";
    };
    auto glob = [](const std::string &g) { return "<glob>" + g + "</glob>"; };
    const std::string familySans = patelt("family", "<string>DejaVu Sans</string>");
    const std::string matrix =
        "<matrix><double>1</double><double>0</double><double>0</double><double>1</double></matrix>";

    struct TCase {
        std::string Name;
        std::string Rule;
        TPlace Place = pMainFile;
    };
    std::vector<TCase> cases = {
        {"the machine's configuration", "", pNowhere},
        {"no rule", ""},
        {"a charset",
         rejecting(pattern(patelt("charset", "<charset><int>0x4e2d</int></charset>")))},
        {"a charset of a range",
         rejecting(pattern(patelt(
             "charset", "<charset><range><int>0x4e00</int><int>0x4e2d</int></range></charset>")))},
        {"a charset in local.conf",
         rejecting(pattern(patelt("charset", "<charset><int>0x4e2d</int></charset>"))), pLocalConf},
        {"a langset",
         rejecting(pattern(patelt("lang", "<langset><string>zh-tw</string></langset>")))},
        {"a string of another case", rejecting(pattern(patelt("family", "<string>dejavu "
                                                                        "serif</string>")))},
        {"an integer in hexadecimal", sansWith(patelt("weight", "<int>0xc8</int>"))},
        {"an integer in octal", sansWith(patelt("weight", "<int>0310</int>"))},
        {"an integer led by blanks", sansWith(patelt("weight", "<int>  200</int>"))},
        {"a double", sansWith(patelt("weight", "<double>2e2</double>"))},
        {"a range of integers", sansWith(patelt("weight", "<range><int>180</int><int>210</int>"
                                                          "</range>"))},
        {"a range of doubles",
         sansWith(patelt("weight", "<range><double>50.5</double><int>90</int></range>"))},
        {"a constant", sansWith(patelt("weight", "<const>bold</const>"))},
        {"an unknown constant", sansWith(patelt("weight", "<const>heavyish</const>"))},
        {"a value of another type", sansWith(patelt("weight", "<string>bold</string>"))},
        {"a matrix", rejecting(pattern(patelt("matrix", matrix)))},
        {"a matrix after a string", sansWith(patelt("style", "<string>Bold</string>" + matrix))},
        {"a string after a matrix", sansWith(patelt("style", matrix + "<string>Bold</string>"))},
        {"a name", sansWith(patelt("style", "<name>style</name>"))},
        {"an expression", sansWith(patelt("weight", "<plus><int>100</int><int>100</int></plus>"))},
        {"a test", sansWith(patelt("style", "<string>Bold</string><test name=\"family\">"
                                            "<string>x</string></test>"))},
        {"a value left within a string",
         rejecting(
             pattern(patelt("family", "<string>DejaVu Sans<string>zh-tw</string></string>")))},
        {"a value left within a string, taken by a later element",
         rejecting(
             pattern(patelt("family", "<string>DejaVu Sans<string>zh-tw</string></string>"))) +
             rejecting(pattern(patelt("lang", "<langset/>")))},
        {"an unknown element", sansWith(patelt("style", "<string>Bold</string><extra/>"))},
        {"an element without its name", sansWith("<patelt><string>Bold</string></patelt>")},
        {"a pattern without elements", rejecting("<pattern/>")},
        {"an invalid integer in the main file", sansWith(patelt("weight", "<int>200 </int>"))},
        {"an invalid integer in local.conf", sansWith(patelt("weight", "<int>2OO</int>")),
         pLocalConf},
        {"an invalid charset in local.conf",
         rejecting(pattern(patelt("charset", "<charset><string>a</string></charset>"))),
         pLocalConf},
        {"a file that breaks off after its rule",
         rejecting(glob("*/DejaVuSans.ttf")) + "<selectfont><rejectfont><glob>", pLocalConf},
        {"a rule outside <selectfont>",
         "<rejectfont>" + glob(dejavu + "/DejaVuSans.ttf") + "</rejectfont>"},
        {"a glob of a character class", rejecting(glob(dejavu + "/DejaVuSans[-.]*"))},
        {"a glob of one character", rejecting(glob(dejavu + "/DejaVuSans?Bold.ttf"))},
        {"a glob ending in two stars", rejecting(glob(dejavu + "/DejaVuSans.ttf**"))},
        {"a glob within blanks", rejecting(glob(" " + dejavu + "/DejaVuSans.ttf "))},
        {"a glob of a folder", rejecting(glob(dejavu))},
        {"an accepting glob against a rejecting glob",
         "<selectfont><acceptfont>" + glob("*/DejaVuSans.ttf") + "</acceptfont><rejectfont>" +
             glob(dejavu + "/*") + "</rejectfont></selectfont>"},
        {"an accepting glob against a rejecting pattern",
         "<selectfont><acceptfont>" + glob("*/DejaVuSans.ttf") + "</acceptfont><rejectfont>" +
             pattern(familySans) + "</rejectfont></selectfont>"},
        {"an accepting pattern against a rejecting glob",
         "<selectfont><acceptfont>" + pattern(familySans) + "</acceptfont><rejectfont>" +
             glob(dejavu + "/*") + "</rejectfont></selectfont>"},
        {"an accepting pattern against a rejecting pattern",
         "<selectfont><acceptfont>" + pattern(patelt("style", "<string>Bold</string>")) +
             "</acceptfont><rejectfont>" + pattern(familySans) + "</rejectfont></selectfont>"},
    };
    for (const char *value : {"True", "FALSE", "yes", "no", "on", "off", "1", "dontcare", "maybe"})
        cases.push_back({std::string("a bool ") + value,
                         sansWith(patelt("outline", std::string("<bool>") + value + "</bool>"))});

    const fs::path config = scratch.Root() / "fonts.conf", local = "/etc/fonts/local.conf";
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Place == pLocalConf)
            std::ofstream(local) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                 << c.Rule << "\n</fontconfig>\n";
        else if (c.Place == pMainFile)
            std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                     "<include>/etc/fonts/fonts.conf</include>\n"
                                  << c.Rule << "\n</fontconfig>\n";
        const fs::path file = c.Place == pMainFile ? config : fs::path();
        // The programs' set first: fontconfig's building may write caches.
        const TFaces ours = Listed(RunProbe(file, {"--faces"}, false));
        const TFaces theirs = Listed(RunProbe(file, {"--fontconfig-faces"}, false));
        fs::remove(local);
        ASSERT_EQ(theirs.Failure, "");
        EXPECT_EQ(ours.Failure, "");
        EXPECT_TRUE(ours.Faces == theirs.Faces) << Difference(ours.Faces, theirs.Faces);
        std::printf("%-50s %3zu faces\n", c.Name.c_str(), theirs.Faces.size());
    }
}

// A font folder without a usable cache is read from its files, as fontconfig reads it: its faces
// are found, and a file beside them that is empty, that the user can't read, that is no font, or
// that is no font and large (1.1 GB, sparse) is skipped as fontconfig skips it, under a memory
// bound too (where the build sets one). The probe runs as `nobody` where the tests run as root.
TEST(FontConfiguration, AFolderReadFromItsFilesTakesItsFacesAndSkipsTheRest)
{
    const fs::path liberation = "/usr/share/fonts/truetype/liberation2";
    const std::vector<fs::path> faces = {liberation / "LiberationSans-Regular.ttf",
                                         liberation / "LiberationMono-Bold.ttf"};
    const fs::path serif = liberation / "LiberationSerif-Regular.ttf";
    for (const fs::path &face : {faces[0], faces[1], serif})
        if (!fs::exists(face))
            GTEST_SKIP() << "the Liberation faces are not installed";
    enum TBeside { bEmpty, bUnreadable, bText, bLarge };
    for (TBeside beside : {bEmpty, bUnreadable, bText, bLarge}) {
        SCOPED_TRACE(beside == bEmpty        ? "an empty file"
                     : beside == bUnreadable ? "a face the user can't read"
                     : beside == bText       ? "a text file"
                                             : "a large file that is no font");
        TScratch scratch;
        ASSERT_FALSE(scratch.Root().empty());
        const fs::path folder = scratch.Root() / "fonts";
        fs::create_directory(folder);
        for (const fs::path &face : faces)
            fs::copy_file(face, folder / face.filename());
        if (beside == bEmpty) {
            std::ofstream(folder / "empty.ttf");
        } else if (beside == bUnreadable) {
            fs::copy_file(serif, folder / serif.filename());
            fs::permissions(folder / serif.filename(), fs::perms::none);
        } else if (beside == bText) {
            std::ofstream(folder / "README") << "The fonts of the reports.\n";
        } else {
            std::ofstream(folder / "archive.tar");
            fs::resize_file(folder / "archive.tar", uintmax_t(1100) << 20);
        }
        // Another user passes through the folders.
        fs::permissions(scratch.Root(), fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
        const fs::path config = scratch.Root() / "fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << folder.string()
                              << "</dir><cachedir>" << (scratch.Root() / "cache").string()
                              << "</cachedir></fontconfig>\n";

        const TProbeRun reference = RunProbe(config, {"--fontconfig-faces"}, true);
        if (reference.Code == kCannotDrop || reference.Code == kCannotRun)
            GTEST_SKIP() << "the probe can't run as another user here";
        const TFaces theirs = Listed(reference);
        ASSERT_EQ(theirs.Failure, "");
        ASSERT_EQ(theirs.Faces.size(), faces.size()) << reference.Output;
        fs::remove_all(scratch.Root() / "cache"); // where fontconfig could write one
        for (const char *bound : {"", "64"}) {
            SCOPED_TRACE(*bound ? std::string(bound) + " MB of room" : "no bound");
            std::vector<std::string> args{"--faces"};
            if (*bound)
                args.emplace_back(bound);
            const TProbeRun run = RunProbe(config, args, true);
            if (run.Has("no bound: ")) {
                std::printf("(%s MB of room: %s)\n", bound, run.Lines("no bound: ")[0].c_str());
                continue;
            }
            const TFaces ours = Listed(run);
            EXPECT_EQ(ours.Failure, "");
            EXPECT_TRUE(ours.Faces == theirs.Faces) << Difference(ours.Faces, theirs.Faces);
        }
    }
}

} // namespace
} // namespace qel
