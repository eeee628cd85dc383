// The small font configuration: the faces the alias table names are found without the
// machine's configuration files, and match, fallbacks included, as in the usual configuration.
// Making a configuration's fonts writes no font cache.
#include "platform/gdi/FontConfig.h"
#include "platform/gdi/FontSelection.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/tests/RasterTestUtil.h"
#include "platform/rtl/CodePage.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qel
{
namespace
{

using namespace qel::test;

// The families the alias table names.
const char *const kLatin[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono"};
const char *const kChinese[] = {"AR PL UMing TW", "AR PL UMing CN", "AR PL UMing HK",
                                "AR PL UKai TW", "AR PL UKai CN"};
const char *const kSymbol[] = {"Standard Symbols PS"};

// The characters text in a code page can hold: every single byte and double-byte character
// that decodes to one character, user-defined characters (the private use area) aside.
std::vector<uint32_t> CharactersOf(int codePage)
{
    std::vector<uint32_t> out;
    auto add = [&](ByteView bytes) {
        std::u16string u = AnsiToUtf16(bytes, codePage, cmReplace);
        // U+2010 (hyphen, in code page 936) is in none of the Chinese faces: which of the
        // other faces draws it next to them is left open.
        if (u.size() == 1 && u[0] != 0xFFFD && u[0] >= 0x20 && (u[0] < 0xD800 || u[0] >= 0xF900) &&
            u[0] != 0x2010)
            out.push_back(u[0]);
    };
    for (int b = 0x20; b <= 0xFF; ++b) {
        const char one[1] = {char(b)};
        add(ByteView(one, 1));
    }
    if (codePage != 1252)
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char two[2] = {char(lead), char(trail)};
                add(ByteView(two, 2));
            }
    return out;
}

// What a match in config gives: the faces in fontconfig's order (file#index), and for each
// character the index of the face that draws it (the first whose character set holds it, as the
// font engine takes fallbacks; -1 for none).
struct TMatchResult {
    std::vector<std::string> Faces;
    std::vector<int> DrawnBy;
    std::string Drawing(size_t i) const
    {
        return DrawnBy[i] < 0 ? "none" : Faces[size_t(DrawnBy[i])];
    }
};

TMatchResult MatchIn(const TFontConfig *config, const char *family, const char *lang, int weight,
                     bool italic, const std::vector<uint32_t> &chars)
{
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    // The face linked to for the language, as the font engine adds it.
    const std::string link = lang == nullptr                ? ""
                             : std::string(lang) == "zh-tw" ? "AR PL UMing TW"
                                                            : "AR PL UMing CN";
    if (!link.empty() && link != family)
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(link.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    if (lang != nullptr)
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8 *>(lang));
    FcFontSet *set = config->Sort(p);
    FcPatternDestroy(p);
    TMatchResult out;
    if (set == nullptr)
        return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8 *file = nullptr;
        int index = 0;
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        out.Faces.push_back(std::string(reinterpret_cast<const char *>(file)) + "#" +
                            std::to_string(index));
    }
    for (uint32_t c : chars) {
        int drawnBy = -1;
        for (int i = 0; i < set->nfont && drawnBy < 0; ++i) {
            FcCharSet *cs = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch &&
                FcCharSetHasChar(cs, c))
                drawnBy = i;
        }
        out.DrawnBy.push_back(drawnBy);
    }
    FcFontSetDestroy(set);
    return out;
}

// Every alias family in every language the font engine asks for finds the same face first, and
// the text of the language's code page falls back to the same faces; under a single-byte code
// page (no language) only for the Latin faces, and the symbol face's text is no code page's.
TEST(FontConfiguration, TheAliasFacesMatchAsInTheUsualConfiguration)
{
    const TFontConfig *small = SmallFontConfig();
    ASSERT_NE(small, nullptr) << "the fonts of scripts/deps.txt are not installed";
    struct TCase {
        std::vector<const char *> Families;
        const char *Lang;
        int CodePage; // 0: the first face only
    };
    auto all = [](std::initializer_list<std::span<const char *const>> lists) {
        std::vector<const char *> out;
        for (auto list : lists)
            out.insert(out.end(), list.begin(), list.end());
        return out;
    };
    const TCase cases[] = {
        {all({kLatin, kChinese}), "zh-tw", 950},
        {all({kLatin, kChinese}), "zh-cn", 936},
        {all({kLatin}), nullptr, 1252},
        {all({kChinese, kSymbol}), nullptr, 0},
        {all({kSymbol}), "zh-tw", 0},
    };
    for (const TCase &c : cases) {
        const std::vector<uint32_t> chars =
            c.CodePage ? CharactersOf(c.CodePage) : std::vector<uint32_t>{};
        for (const char *family : c.Families) {
            EXPECT_EQ(FontConfigFor({family}), small) << family;
            for (auto [weight, italic] : {std::pair{400, false}, std::pair{700, true}}) {
                TMatchResult inSmall = MatchIn(small, family, c.Lang, weight, italic, chars);
                TMatchResult inSystem =
                    MatchIn(SystemFontConfig(), family, c.Lang, weight, italic, chars);
                const std::string what = std::string(family) + " " + (c.Lang ? c.Lang : "-") + " " +
                                         std::to_string(weight) + (italic ? " italic" : "");
                ASSERT_FALSE(inSmall.Faces.empty() || inSystem.Faces.empty()) << what;
                EXPECT_EQ(inSmall.Faces[0], inSystem.Faces[0]) << what;
                int differences = 0;
                for (size_t i = 0; i < chars.size() && differences < 5; ++i)
                    if (inSmall.Drawing(i) != inSystem.Drawing(i)) {
                        ++differences;
                        ADD_FAILURE() << what << ", U+" << std::hex << chars[i] << std::dec << ": "
                                      << inSmall.Drawing(i) << " against " << inSystem.Drawing(i);
                    }
            }
        }
    }
    // A family outside the small set is matched in the usual configuration.
    EXPECT_EQ(FontConfigFor({"Liberation Sans", "No Such Family Qel"}), SystemFontConfig());
}

// Whether the faces the programs use are found and draw.
bool AliasFacesFound()
{
    SetAnsiCodePage(950);
    TRasterDeviceContext dc(200, 40);
    dc.SetBkMode(TRANSPARENT);
    struct TFace {
        const char *Name;
        uint8_t Charset;
        const char *Family;
    };
    const TFace faces[] = {
        {"Arial", ANSI_CHARSET, "Liberation Sans"},
        {"Times New Roman", ANSI_CHARSET, "Liberation Serif"},
        {"Courier New", ANSI_CHARSET, "Liberation Mono"},
        {"\xBC\xD0\xB7\xA2\xC5\xE9", CHINESEBIG5_CHARSET, "AR PL UKai TW"},  // 標楷體
        {"\xB2\xD3\xA9\xFA\xC5\xE9", CHINESEBIG5_CHARSET, "AR PL UMing TW"}, // 細明體
    };
    bool found = true;
    for (const TFace &f : faces) {
        dc.SelectObject(CreateFont(-24, 0, 0, 0, FW_NORMAL, false, false, false, f.Charset, 0, 0, 0,
                                   0, f.Name));
        found = found && dc.GetTextFace() == f.Family;
    }
    dc.TextOut(0, 0, "\xA4\xA4"); // 中, drawn by the Ming face
    return found && CountInk(dc, TRect{0, 0, 30, 40}) > 30;
}

// In a process of its own: fontconfig's configuration files are replaced by one that holds
// no font; the faces the programs use are still found.
TEST(FontConfigurationDeathTest, TheAliasFacesNeedNoConfigurationFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string empty = ::testing::TempDir() + "qel-empty-fonts.conf";
    std::ofstream(empty) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    setenv("FONTCONFIG_FILE", empty.c_str(), 1);
    EXPECT_EXIT(std::exit(AliasFacesFound() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    unsetenv("FONTCONFIG_FILE");
    std::remove(empty.c_str());
}

// The <selectfont> rules of a configuration file, as fontconfig applies them: an accepting glob
// keeps a file a rejecting glob matches, an accepting pattern a face a rejecting pattern matches;
// a rejecting one drops the others it matches.
TEST(FontConfiguration, TheSelectionRulesOfAConfigurationApply)
{
    const std::string folder = "/usr/share/fonts/truetype/liberation2/";
    if (!std::filesystem::exists(folder + "LiberationMono-Bold.ttf"))
        GTEST_SKIP() << "the Liberation faces are not installed";
    TFontSelection selection;
    selection.AddRules(R"(<?xml version="1.0"?>
<fontconfig>
  <selectfont>
    <acceptfont>
      <glob>*/LiberationSerif-Bold.ttf</glob>
      <pattern>
        <patelt name="family"><string>Liberation Mono</string></patelt>
        <patelt name="weight"><const>bold</const></patelt>
      </pattern>
    </acceptfont>
    <rejectfont>
      <glob>*/LiberationSerif-*</glob>
      <pattern><patelt name="family"><string>Liberation Mono</string></patelt></pattern>
    </rejectfont>
  </selectfont>
</fontconfig>)");
    EXPECT_FALSE(selection.TakesPath((folder + "LiberationSerif-Regular.ttf").c_str()));
    EXPECT_TRUE(selection.TakesPath((folder + "LiberationSerif-Bold.ttf").c_str()));
    EXPECT_TRUE(selection.TakesPath((folder + "LiberationSans-Regular.ttf").c_str()));

    FcConfig *config = FcConfigCreate();
    FcFontSet *fonts = FcFontSetCreate();
    for (const char *file :
         {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationSans-Regular.ttf"}) {
        int count = 0;
        FcFreeTypeQueryAll(reinterpret_cast<const FcChar8 *>((folder + file).c_str()), 0, nullptr,
                           &count, fonts);
    }
    ASSERT_EQ(fonts->nfont, 3);
    selection.SelectByPattern(config, fonts);
    std::vector<std::string> kept;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8 *file = nullptr;
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
        kept.push_back(std::filesystem::path(reinterpret_cast<const char *>(file)).filename());
    }
    EXPECT_EQ(kept,
              (std::vector<std::string>{"LiberationMono-Bold.ttf", "LiberationSans-Regular.ttf"}));
    FcFontSetDestroy(fonts);
    FcConfigDestroy(config);
}

// Whether this build sets memory bounds (AddressSanitizer's shadow memory needs terabytes of
// address space).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QEL_TEST_ASAN)
#define QEL_TEST_ASAN 1
#endif
#if defined(QEL_TEST_ASAN)
constexpr bool kAddressSpaceCanBeBounded = false;
#else
constexpr bool kAddressSpaceCanBeBounded = true;
#endif

std::map<std::string, std::string> Contents(const std::filesystem::path &folder)
{
    std::map<std::string, std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

// Bounds the address space to what is mapped now and `extra` bytes more, leaving a little heap:
// mapping a cache or a face larger than that fails from here on, small allocations don't.
void BoundAddressSpaceToNow(rlim_t extra = 0)
{
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    ::free(::malloc(256 << 10));
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) {
            const rlim_t bytes = rlim_t(std::stoull(line.substr(7))) * 1024 + extra;
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
}

// A folder of the test's own in /tmp holding `face` in fonts/, a configuration fonts.conf of that
// folder alone with its cache folder cache/, which fc-cache has filled; FONTCONFIG_FILE names it.
std::filesystem::path MakeCachedFontFolder(const std::filesystem::path &face)
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/qel-font-cache-XXXXXX";
    const fs::path folder = ::mkdtemp(tmpl), fonts = folder / "fonts", cache = folder / "cache";
    fs::create_directory(fonts);
    fs::create_directory(cache);
    fs::copy_file(face, fonts / face.filename());
    const fs::path conf = folder / "fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?><fontconfig><dir>" << fonts.string()
                        << "</dir><cachedir>" << cache.string() << "</cachedir></fontconfig>";
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    if (std::system("fc-cache") != 0)
        throw std::runtime_error("fc-cache failed for " + conf.string());
    return folder;
}

// Making the fonts of a configuration writes no cache, whatever keeps a folder's cache from
// being used: a cache older than its folder, or no room to map the cache. The configuration is the
// usual one, made here of a folder of the test's own whose cache folder fc-cache filled; each is
// made in a child process.
TEST(FontConfiguration, MakingTheFontsWritesNoCache)
{
    namespace fs = std::filesystem;
    const fs::path face = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (!fs::exists(face))
        GTEST_SKIP() << "the Liberation faces are not installed";
    enum TCase { cStale, cNoRoom };
    for (TCase c : {cStale, cNoRoom}) {
        SCOPED_TRACE(c == cStale ? "stale cache" : "no room to map the cache");
        if (c == cNoRoom && !kAddressSpaceCanBeBounded) {
            std::printf("(no room to map the cache: no address-space bound under "
                        "AddressSanitizer)\n");
            continue;
        }
        const fs::path folder = MakeCachedFontFolder(face), fonts = folder / "fonts",
                       cache = folder / "cache";
        const std::map<std::string, std::string> before = Contents(cache);
        ASSERT_FALSE(before.empty()) << "fc-cache wrote no cache";
        if (c == cStale)
            fs::last_write_time(fonts, fs::last_write_time(fonts) - std::chrono::hours(1));
        const pid_t child = ::fork();
        if (child == 0) {
            if (c == cNoRoom)
                BoundAddressSpaceToNow();
            try {
                SystemFontConfig();
            } catch (const std::bad_alloc &) {
            }
            std::_Exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ::unsetenv("FONTCONFIG_FILE");
        EXPECT_TRUE(Contents(cache) == before) << "the cache folder was written";
        fs::remove_all(folder);
    }
}

// A folder whose cache can't be used is read from its faces; a face there is never left out for
// want of room to map it (a request's memory bound): that is the bound's error, not a folder
// without the face. The 21 MB Ming face, with its cache out of date, and 8 MB of room. The fonts
// are read in a new run of this program (the environment names the row), as no configuration
// may have been made in the process before.
TEST(FontConfiguration, AFolderReadFromItsFacesLeavesNoFaceOutForWantOfRoom)
{
    namespace fs = std::filesystem;
    enum TOutcome { oListed = 10, oNoRoom = 11, oLeftOut = 12 };
    if (const char *row = std::getenv("QEL_FONT_SCAN_ROW"); row != nullptr) {
        if (std::strcmp(row, "bounded") == 0)
            BoundAddressSpaceToNow(8 << 20);
        try {
            const TFontConfig *config = SystemFontConfig();
            std::_Exit(config != nullptr && config->Holds("AR PL UMing TW") ? oListed : oLeftOut);
        } catch (const std::bad_alloc &) {
            std::_Exit(oNoRoom);
        }
    }
    const fs::path face = "/usr/share/fonts/truetype/arphic/uming.ttc";
    if (!fs::exists(face))
        GTEST_SKIP() << "the AR PL Ming face is not installed";
    for (const bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "8 MB of room" : "no bound");
        if (bounded && !kAddressSpaceCanBeBounded) {
            std::printf("(8 MB of room: no address-space bound under AddressSanitizer)\n");
            continue;
        }
        const fs::path folder = MakeCachedFontFolder(face), fonts = folder / "fonts";
        fs::last_write_time(fonts, fs::last_write_time(fonts) - std::chrono::hours(1));
        ::setenv("QEL_FONT_SCAN_ROW", bounded ? "bounded" : "plain", 1);
        const pid_t child = ::fork();
        if (child == 0) {
            const char *const argv[] = {"gdi_tests",
                                        "--gtest_filter=FontConfiguration."
                                        "AFolderReadFromItsFacesLeavesNoFaceOutForWantOfRoom",
                                        nullptr};
            ::execv("/proc/self/exe", const_cast<char *const *>(argv));
            std::_Exit(127);
        }
        ::unsetenv("QEL_FONT_SCAN_ROW");
        ::unsetenv("FONTCONFIG_FILE");
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        fs::remove_all(folder);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), bounded ? oNoRoom : oListed);
    }
}

} // namespace
} // namespace qel
