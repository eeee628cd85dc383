// Font realization: fontconfig matching, FreeType tables, cairo scaled fonts for advances.
//
// Opened faces and fontconfig matches live for the whole process (an immortal cache: fonts are
// few, and cairo may keep references to the FreeType faces until exit). Realized instances are
// kept in a bounded cache and shared.
#include "platform/gdi/FontEngine.h"

#include "platform/gdi/CairoStatus.h"
#include "platform/gdi/FontAlias.h"
#include "platform/gdi/FontConfig.h"
#include "platform/gdi/FontError.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

// The measuring tables of an instance, filled as characters are met (so that no fallback face
// is opened for a character no text has). A single byte's entry is -1 when the byte does not
// stand alone (it starts a longer character) or does not decode to exactly one character by
// itself: text with such a byte could decode differently as a whole. Double-byte characters
// are kept under the tables' own lock.
struct TFontInstance::TAdvanceTables {
    static constexpr int32_t kUnknown = -2;
    int AnsiCodePageAtMaking = 0;
    std::array<std::atomic<int32_t>, 256> Single;
    std::mutex Lock;
    std::unordered_map<uint16_t, int32_t> Double; // -1: lay the text out

    TAdvanceTables()
    {
        for (auto &a : Single)
            a.store(kUnknown, std::memory_order_relaxed);
    }
};

TFontInstance::~TFontInstance() = default;

namespace
{

// Whether a character decodes by itself to exactly one Unicode character (so that decoding it
// within any text gives the same), as the layout's decoding sees it.
bool DecodesAlone(ByteView ch, int codePage)
{
    if (codePage == CP_SYMBOL)
        return ch.size() == 1;
    std::u16string u = AnsiToUtf16(ch, codePage, cmReplace);
    if (u.size() == 1)
        return u[0] < 0xD800 || u[0] >= 0xE000;
    return u.size() == 2 && u[0] >= 0xD800 && u[0] < 0xDC00 && u[1] >= 0xDC00 && u[1] < 0xE000;
}

} // namespace

const TFontInstance::TAdvanceTables &TFontInstance::Tables() const
{
    std::call_once(FTablesOnce, [this] {
        FTables = std::make_unique<TAdvanceTables>();
        FTables->AnsiCodePageAtMaking = AnsiCodePage();
    });
    return *FTables;
}

int32_t TFontInstance::SingleByteAdvance(uint8_t b) const
{
    std::atomic<int32_t> &entry = FTables->Single[b];
    int32_t a = entry.load(std::memory_order_relaxed);
    if (a != TAdvanceTables::kUnknown)
        return a;
    int cp = CodePage();
    char bytes[2] = {char(b), 'A'};
    ByteView one(bytes, 1);
    a = -1;
    // A byte that starts a longer character when another byte follows stays out.
    if ((cp == CP_SYMBOL || CharLength(ByteView(bytes, 2), 0, cp) == 1) && DecodesAlone(one, cp)) {
        std::vector<TFontChar> chars = Layout(one);
        if (chars.size() == 1 && chars[0].ByteCount == 1)
            a = chars[0].Advance;
    }
    entry.store(a, std::memory_order_relaxed);
    return a;
}

bool TFontInstance::DoubleByteAdvance(ByteView ch, int32_t &advance) const
{
    TAdvanceTables &t = *FTables;
    uint16_t key = uint16_t((uint8_t(ch[0]) << 8) | uint8_t(ch[1]));
    {
        std::lock_guard lock(t.Lock);
        auto it = t.Double.find(key);
        if (it != t.Double.end()) {
            advance = it->second;
            return advance >= 0;
        }
    }
    int32_t value = -1;
    if (DecodesAlone(ch, CodePage())) {
        std::vector<TFontChar> chars = Layout(ch);
        if (chars.size() == 1 && chars[0].ByteCount == 2)
            value = chars[0].Advance;
    }
    std::lock_guard lock(t.Lock);
    t.Double.emplace(key, value);
    advance = value;
    return value >= 0;
}

void TFontInstance::Advances(ByteView text, std::vector<TCharAdvance> &out) const
{
    out.clear();
    const TAdvanceTables &t = Tables();
    int cp = CodePage();
    bool tablesHold = cp != CP_ACP || AnsiCodePage() == t.AnsiCodePageAtMaking;
    for (size_t i = 0; tablesHold && i < text.size();) {
        uint8_t b = uint8_t(text[i]);
        int32_t a = t.Single[b].load(std::memory_order_relaxed);
        if (a == TAdvanceTables::kUnknown)
            a = SingleByteAdvance(b);
        if (a >= 0) {
            out.push_back(TCharAdvance{uint32_t(i), 1, a});
            ++i;
            continue;
        }
        size_t n = cp == CP_SYMBOL ? 1 : CharLength(text, i, cp);
        if (n != 2 || !DoubleByteAdvance(text.substr(i, 2), a)) {
            tablesHold = false;
            break;
        }
        out.push_back(TCharAdvance{uint32_t(i), 2, a});
        i += 2;
    }
    if (tablesHold)
        return;
    // A character the tables cannot answer: the text is laid out, piece by piece.
    out.clear();
    for (size_t from = 0; from < text.size();) {
        const size_t end = PieceEnd(text, from);
        for (const TFontChar &c : Layout(text.substr(from, end - from)))
            out.push_back(TCharAdvance{uint32_t(c.ByteIndex + from), c.ByteCount, c.Advance});
        from = end;
    }
}

size_t TFontInstance::PieceEnd(ByteView text, size_t from) const
{
    const size_t goal = std::min(text.size(), from + kLayoutPieceBytes);
    const int cp = CodePage();
    if (cp == CP_SYMBOL)
        return goal;
    size_t i = from;
    while (i < goal)
        i += std::max<size_t>(1, CharLength(text, i, cp));
    return std::min(i, text.size());
}

int TFontInstance::TextWidth(ByteView text) const
{
    static thread_local std::vector<TCharAdvance> chars;
    int64_t w = 0;
    for (size_t from = 0; from < text.size();) {
        const size_t end = PieceEnd(text, from);
        Advances(text.substr(from, end - from), chars);
        for (const TCharAdvance &c : chars)
            w += c.Advance;
        from = end;
    }
    return int(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
}

namespace
{

// The largest em, in device pixels, a font is realized at.
constexpr int kMaxCellPixels = 32767;

int Round(double v)
{
    return int(std::lround(v));
}

std::recursive_mutex &Mutex()
{
    static std::recursive_mutex m;
    return m;
}

//----- text bytes to characters

std::vector<TFontChar> DecodeChars(ByteView text, int codePage)
{
    std::vector<TFontChar> out;
    if (codePage == CP_SYMBOL) {
        for (size_t i = 0; i < text.size(); ++i)
            out.push_back(TFontChar{uint8_t(text[i]), uint32_t(i), 1, 0, 0, 0});
        return out;
    }
    for (size_t i = 0; i < text.size();) {
        size_t n = std::max<size_t>(1, CharLength(text, i, codePage));
        n = std::min(n, text.size() - i);
        out.push_back(TFontChar{0xFFFD, uint32_t(i), uint32_t(n), 0, 0, 0});
        i += n;
    }
    auto codePoints = [](const std::u16string &u) {
        std::vector<uint32_t> cps;
        for (size_t k = 0; k < u.size(); ++k) {
            uint32_t c = u[k];
            if (c >= 0xD800 && c < 0xDC00 && k + 1 < u.size() && u[k + 1] >= 0xDC00 &&
                u[k + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (u[k + 1] - 0xDC00);
                ++k;
            }
            cps.push_back(c);
        }
        return cps;
    };
    std::vector<uint32_t> cps = codePoints(AnsiToUtf16(text, codePage, cmReplace));
    if (cps.size() == out.size()) {
        for (size_t k = 0; k < out.size(); ++k)
            out[k].CodePoint = cps[k];
        return out;
    }
    // The converter merged or split something: convert character by character.
    for (TFontChar &c : out) {
        std::vector<uint32_t> one =
            codePoints(AnsiToUtf16(text.substr(c.ByteIndex, c.ByteCount), codePage, cmReplace));
        c.CodePoint = one.size() == 1 ? one[0] : 0xFFFD;
    }
    return out;
}

//----- FreeType faces

FT_Library Library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        // The classic TrueType interpreter hints in both directions, as GDI's bi-level
        // rendering does; the newer one leaves the horizontal direction alone, which breaks up
        // glyphs drawn without antialiasing.
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(l, "truetype", "interpreter-version", &version);
        return l;
    }();
    return lib;
}

// One opened face with the font-unit values GDI metrics come from.
struct TFaceData {
    FT_Face Face = nullptr;
    std::string Family;
    cairo_font_face_t *Cairo[4] = {}; // by synthesis: 1 bold, 2 oblique
    double Upem = 1000;
    int WinAscent = 800, WinDescent = 200;
    int HheaAscent = 800, HheaDescent = -200, LineGap = 0;
    int TypoAscent = 800, TypoDescent = -200, TypoLineGap = 0;
    int AvgWidth = 0;
    FT_BBox BBox{0, -200, 1000, 800};
    int Weight = 400;
    int UnderPos = -100, UnderThick = 50;
    int StrikePos = 250, StrikeSize = 50;
    int ItalicAngle10 = 0;
    bool FixedPitch = false;
    bool Outline = true;
    uint8_t FamilyBits = FF_DONTCARE;

    cairo_font_face_t *CairoFace(int synth)
    {
        // A face cairo failed to scale (for lack of memory) stays failed; a new one is made.
        if (Cairo[synth] != nullptr &&
            cairo_font_face_status(Cairo[synth]) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(Cairo[synth]);
            Cairo[synth] = nullptr;
        }
        if (Cairo[synth] == nullptr) {
            // cairo shares one font face among requests with equal load flags, and the
            // synthesis flags are set on the face afterwards; distinct harmless load flags keep
            // the plain, bold and oblique faces apart.
            int flags = ((synth & 1) ? FT_LOAD_LINEAR_DESIGN : 0) |
                        ((synth & 2) ? FT_LOAD_COMPUTE_METRICS : 0);
            cairo_font_face_t *face = cairo_ft_font_face_create_for_ft_face(Face, flags);
            if (const cairo_status_t status = cairo_font_face_status(face);
                status != CAIRO_STATUS_SUCCESS) {
                cairo_font_face_destroy(face);
                RaiseCairoStatus(status);
            }
            Cairo[synth] = face;
            unsigned synthesis = ((synth & 1) ? CAIRO_FT_SYNTHESIZE_BOLD : 0) |
                                 ((synth & 2) ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
            if (synthesis != 0)
                cairo_ft_font_face_set_synthesize(Cairo[synth], synthesis);
        }
        return Cairo[synth];
    }
};

// The average character width as GDI's TrueType faces of old define it: the advances of the
// lower-case letters and the blank weighted by their frequency in English text. Recent fonts
// fill xAvgCharWidth with the mean of all glyphs (CJK included), which says little about text.
int WeightedAverageWidth(FT_Face face)
{
    static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                    56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
    long sum = 0;
    for (int i = 0; i < 27; ++i) {
        FT_ULong ch = i < 26 ? FT_ULong('a' + i) : FT_ULong(' ');
        FT_UInt g = FT_Get_Char_Index(face, ch);
        FT_Fixed adv = 0;
        if (g == 0 || FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv) != 0)
            return 0;
        sum += long(adv) * weights[i];
    }
    return int(sum / 1000);
}

void ReadTables(TFaceData &f)
{
    FT_Face face = f.Face;
    f.Upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    f.BBox = face->bbox;
    f.HheaAscent = face->ascender;
    f.HheaDescent = face->descender;
    f.WinAscent = face->ascender;
    f.WinDescent = -face->descender;
    f.FixedPitch = FT_IS_FIXED_WIDTH(face);
    f.Outline = FT_IS_SFNT(face) && FT_IS_SCALABLE(face);
    f.UnderPos = face->underline_position;
    f.UnderThick = face->underline_thickness;
    if (auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        f.HheaAscent = hhea->Ascender;
        f.HheaDescent = hhea->Descender;
        f.LineGap = hhea->Line_Gap;
    }
    if (auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            f.WinAscent = os2->usWinAscent;
            f.WinDescent = os2->usWinDescent;
        }
        f.TypoAscent = os2->sTypoAscender;
        f.TypoDescent = os2->sTypoDescender;
        f.TypoLineGap = os2->sTypoLineGap;
        f.AvgWidth = os2->xAvgCharWidth;
        f.Weight = os2->usWeightClass;
        f.StrikePos = os2->yStrikeoutPosition;
        f.StrikeSize = os2->yStrikeoutSize;
        const uint8_t *panose = os2->panose;
        if (panose[0] == 2) { // Latin text
            if (panose[3] == 9)
                f.FamilyBits = FF_MODERN;
            else if (panose[1] >= 11 && panose[1] <= 13)
                f.FamilyBits = FF_SWISS;
            else if (panose[1] >= 2)
                f.FamilyBits = FF_ROMAN;
        } else if (panose[0] == 3) {
            f.FamilyBits = FF_SCRIPT;
        } else if (panose[0] == 4) {
            f.FamilyBits = FF_DECORATIVE;
        }
    } else {
        f.TypoAscent = f.HheaAscent;
        f.TypoDescent = f.HheaDescent;
    }
    if (auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
        f.UnderPos = post->underlinePosition;
        f.UnderThick = post->underlineThickness;
        f.ItalicAngle10 = int(std::lround(double(post->italicAngle) / 65536.0 * 10.0));
        if (post->isFixedPitch)
            f.FixedPitch = true;
    }
    if (int avg = WeightedAverageWidth(face); avg > 0)
        f.AvgWidth = avg;
    if (f.FixedPitch && f.FamilyBits == FF_DONTCARE)
        f.FamilyBits = FF_MODERN;
    if (f.StrikeSize <= 0)
        f.StrikeSize = std::max(1, f.UnderThick);
    if (f.StrikePos <= 0)
        f.StrikePos = int(f.Upem * 0.25);
}

size_t gOpenedFaces = 0;

// A font file, opened once for the whole process and read as FreeType asks for its bytes (faces
// are never closed, and the faces of one collection share the descriptor). The file is not
// mapped: a mapping counts the whole file against a request's address-space bound (the Ming
// face: 21 MB), where FreeType reads only the tables and glyphs the text needs (under 1 MB). Nor
// does FreeType open it by name, whose failure to open or map a file is retried as other kinds
// of file and ends in a format error, which would make a file that can't be read now look like
// one that is no font (left out for good). A file fontconfig lists that can't be opened or read
// now (unreadable, gone, no file descriptor) raises EFontError, and the font gives way to its
// next face (TRealFont::Slot); want of memory raises std::bad_alloc, as any allocation does.
struct TFontFile {
    int Fd = -1;
    unsigned long Size = 0;
};

[[noreturn]] void RaiseFontFileError(const std::string &file, int error)
{
    if (error == ENOMEM)
        throw std::bad_alloc();
    throw EFontError("The font file \"" + file + "\" cannot be loaded: " + std::strerror(error) +
                     ".");
}

TFontFile OpenFontFile(const std::string &file)
{
    static auto &opened = *new std::map<std::string, TFontFile>();
    if (auto it = opened.find(file); it != opened.end())
        return it->second;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseFontFileError(file, errno);
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > INT32_MAX) {
        const int error = st.st_size <= 0 || st.st_size > INT32_MAX ? EINVAL : errno;
        ::close(fd);
        RaiseFontFileError(file, error);
    }
    const TFontFile font{fd, static_cast<unsigned long>(st.st_size)};
    try {
        opened.emplace(file, font);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return font;
}

// FreeType's view of a face's file: reads at an offset, and keeps the first failure to read.
struct TFontStream : FT_StreamRec {
    int Error = 0;
};

unsigned long ReadFontStream(FT_Stream stream, unsigned long offset, unsigned char *buffer,
                             unsigned long count)
{
    if (count == 0) // a seek: 0 when it stays within the file
        return offset <= stream->size ? 0 : 1;
    auto *s = static_cast<TFontStream *>(stream);
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = ::pread(int(stream->descriptor.value), buffer + done, count - done,
                                  off_t(offset + done));
        if (n > 0) {
            done += static_cast<unsigned long>(n);
        } else if (n == 0 || errno != EINTR) {
            if (n < 0 && s->Error == 0)
                s->Error = errno;
            break; // FreeType fails the read that came short
        }
    }
    return done;
}

// Faces by file and index, opened once for the process. A face whose file can't be loaded now
// raises (OpenFontFile) and is tried again by the next font that asks for it; a file that is no
// usable font (its format) is left out.
TFaceData *OpenFace(const std::string &file, int index, const std::string &family)
{
    static auto &faces = *new std::map<std::pair<std::string, int>, TFaceData *>();
    auto key = std::make_pair(file, index);
    auto it = faces.find(key);
    if (it != faces.end())
        return it->second;
    const TFontFile font = OpenFontFile(file);
    // The stream lives as long as the face: for the whole process.
    auto stream = std::make_unique<TFontStream>();
    stream->descriptor.value = font.Fd;
    stream->size = font.Size;
    stream->read = ReadFontStream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream.get();
    auto data = std::make_unique<TFaceData>(); // immortal: cairo may refer to the face until exit
    data->Family = family;
    FT_Face face = nullptr;
    const FT_Error error = FT_Open_Face(Library(), &args, index, &face);
    if (error == FT_Err_Out_Of_Memory)
        throw std::bad_alloc();
    if (error != 0 && stream->Error != 0)
        RaiseFontFileError(file, stream->Error);
    if (error != 0 || !FT_IS_SCALABLE(face)) { // no usable font
        if (error == 0)
            FT_Done_Face(face);
        faces[key] = nullptr;
        return nullptr;
    }
    stream.release(); // lives with the face
    data->Face = face;
    ReadTables(*data);
    ++gOpenedFaces;
    return faces[key] = data.release();
}

//----- fontconfig matching

// Every face fontconfig ranks for a pattern, best first. The set is not trimmed to the faces that
// add characters: a face that can't be loaded gives way to the next one, which may be another
// style of its family with the same characters. Taking each character from the first face that
// has it gives what the trimmed set gives.
struct TMatch {
    FcFontSet *Set = nullptr;
};

const char *LangOfCharset(uint8_t charset)
{
    switch (charset) {
    case CHINESEBIG5_CHARSET:
        return "zh-tw";
    case GB2312_CHARSET:
        return "zh-cn";
    case SHIFTJIS_CHARSET:
        return "ja";
    case HANGEUL_CHARSET:
        return "ko";
    case DEFAULT_CHARSET:
    case ANSI_CHARSET:
        switch (AnsiCodePage()) {
        case 950:
            return "zh-tw";
        case 936:
            return "zh-cn";
        case 932:
            return "ja";
        case 949:
            return "ko";
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

const char *LinkedFamilyOfLang(const char *lang)
{
    if (lang == nullptr)
        return nullptr;
    if (std::strcmp(lang, "zh-tw") == 0)
        return "AR PL UMing TW";
    if (std::strcmp(lang, "zh-cn") == 0)
        return "AR PL UMing CN";
    return nullptr;
}

const TMatch *FindMatch(const std::string &family, int weight, bool italic, const char *lang)
{
    static auto &matches = *new std::map<std::string, TMatch *>();
    std::string key = family + '\n' + std::to_string(weight) + '\n' + (italic ? "i" : "r") + '\n' +
                      (lang ? lang : "");
    auto it = matches.find(key);
    if (it != matches.end())
        return it->second;
    EnsureRoomToMatch(); // before any call into fontconfig
    std::unique_ptr<FcPattern, void (*)(FcPattern *)> pattern(FcPatternCreate(), FcPatternDestroy);
    if (pattern == nullptr)
        throw std::bad_alloc();
    FcPattern *p = pattern.get();
    std::vector<std::string> families{family};
    // The face Windows links to Latin faces for the characters they lack comes first among
    // the fallbacks (Traditional Chinese: the Ming face).
    if (const char *link = LinkedFamilyOfLang(lang); link != nullptr && family != link)
        families.emplace_back(link);
    for (const std::string &f : families)
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(f.c_str()));
    const TFontConfig *config = FontConfigFor(families);
    FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    if (lang != nullptr)
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8 *>(lang));
    auto m = std::make_unique<TMatch>(); // immortal with the face cache
    m->Set = config->Sort(p);
    matches[key] = m.get();
    return m.release();
}

std::string DecodeFaceName(const AnsiString &face, uint8_t charset)
{
    int cp = CharsetToCodePage(charset);
    if (cp == CP_SYMBOL)
        cp = 1252;
    try {
        return AnsiToUtf8(face, cp, cmStrict);
    } catch (...) {
        return AnsiToUtf8(face, 1252, cmReplace);
    }
}

std::string FamilyFor(const TLogFont &lf)
{
    std::string face = DecodeFaceName(lf.lfFaceName, lf.lfCharSet);
    if (!face.empty())
        return FontAliasFor(face);
    uint8_t family = lf.lfPitchAndFamily & 0xF0;
    if (lf.lfCharSet == CHINESEBIG5_CHARSET)
        return "AR PL UMing TW";
    if (family == FF_ROMAN)
        return "Liberation Serif";
    if (family == FF_MODERN || (lf.lfPitchAndFamily & 3) == FIXED_PITCH)
        return "Liberation Mono";
    return "Liberation Sans";
}

bool EqualsNoCase(const AnsiString &a, const char *b)
{
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

uint8_t ResolvedCharset(uint8_t charset)
{
    if (charset != DEFAULT_CHARSET)
        return charset;
    switch (AnsiCodePage()) {
    case 950:
        return CHINESEBIG5_CHARSET;
    case 936:
        return GB2312_CHARSET;
    case 932:
        return SHIFTJIS_CHARSET;
    case 949:
        return HANGEUL_CHARSET;
    default:
        return ANSI_CHARSET;
    }
}

int DefaultHeight(int dpiY)
{
    return MulDiv(12, dpiY, 72);
}

//----- the fake font

class TFakeFont final : public TFontInstance
{
public:
    TFakeFont(const TLogFont &lf, int deviceHeight, int deviceWidth, int dpiX, int dpiY)
        : FLog(lf), FDeviceHeight(deviceHeight), FWidth(std::abs(deviceWidth))
    {
        int h = deviceHeight == 0 ? DefaultHeight(dpiY) : std::abs(deviceHeight);
        h = std::max(1, h);
        FCell = h;
        TTextMetric &tm = FMetrics;
        tm.tmHeight = h;
        tm.tmAscent = (4 * h + 2) / 5;
        tm.tmDescent = h - tm.tmAscent;
        tm.tmAveCharWidth = FWidth > 0 ? FWidth : h / 2;
        tm.tmMaxCharWidth = FWidth > 0 ? 2 * FWidth : h;
        tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
        tm.tmDigitizedAspectX = dpiX;
        tm.tmDigitizedAspectY = dpiY;
        tm.tmFirstChar = 32;
        tm.tmLastChar = 255;
        tm.tmDefaultChar = 31;
        tm.tmBreakChar = 32;
        tm.tmItalic = lf.lfItalic ? 255 : 0;
        tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
        tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
        tm.tmPitchAndFamily = FF_MODERN | TMPF_TRUETYPE;
        tm.tmCharSet = ResolvedCharset(lf.lfCharSet);
        FOutline.otmTextMetrics = tm;
        FOutline.otmEMSquare = uint32_t(h);
        FOutline.otmItalicAngle = lf.lfItalic ? -120 : 0;
        FOutline.otmAscent = tm.tmAscent;
        FOutline.otmDescent = -tm.tmDescent;
        FOutline.otmsStrikeoutSize = std::max(1, h / 16);
        FOutline.otmsStrikeoutPosition = tm.tmAscent / 3;
        FOutline.otmsUnderscoreSize = std::max(1, h / 16);
        FOutline.otmsUnderscorePosition = -std::max(1, tm.tmDescent / 2);
        FOutline.otmrcFontBox = TRect{0, -tm.tmDescent, h, tm.tmAscent};
        FCodePage = CharsetToCodePage(lf.lfCharSet);
    }
    const TLogFont &LogFont() const override { return FLog; }
    int DeviceHeight() const override { return FDeviceHeight; }
    bool IsFake() const override { return true; }
    AnsiString FaceName() const override { return kFakeFontFace; }
    int CodePage() const override { return FCodePage; }
    const TTextMetric &Metrics() const override { return FMetrics; }
    bool HasOutline() const override { return true; }
    const TOutlineTextMetric &Outline() const override { return FOutline; }
    int UnderlinePosition() const override { return -FOutline.otmsUnderscorePosition; }
    int UnderlineThickness() const override { return FOutline.otmsUnderscoreSize; }
    int StrikeOutPosition() const override { return FOutline.otmsStrikeoutPosition; }
    int StrikeOutThickness() const override { return FOutline.otmsStrikeoutSize; }
    std::vector<TFontChar> Layout(ByteView text) const override
    {
        std::vector<TFontChar> chars = DecodeChars(text, FCodePage);
        for (TFontChar &c : chars) {
            bool wide = c.ByteCount > 1;
            c.Advance = FWidth > 0 ? (wide ? 2 * FWidth : FWidth) : (wide ? FCell : FCell / 2);
            c.Glyph = c.CodePoint;
        }
        return chars;
    }
    cairo_font_face_t *CairoFace(int) const override { return nullptr; }
    double PixelSize(int) const override { return FCell; }
    double WidthScale() const override { return 1.0; }
    bool Antialias() const override { return false; }

private:
    TLogFont FLog;
    int FDeviceHeight;
    int FWidth;
    int FCell = 1;
    int FCodePage = 0;
    TTextMetric FMetrics;
    TOutlineTextMetric FOutline;
};

//----- a real font

class TRealFont final : public TFontInstance
{
public:
    TRealFont(const TLogFont &lf, int deviceHeight, int deviceWidth, int dpiX, int dpiY)
        : FLog(lf), FDeviceHeight(deviceHeight)
    {
        FCodePage = CharsetToCodePage(lf.lfCharSet);
        int weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
        FMatch = FindMatch(FamilyFor(lf), weight, lf.lfItalic != 0, LangOfCharset(lf.lfCharSet));
        int count = FMatch->Set ? FMatch->Set->nfont : 0;
        FSlots.assign(size_t(count), nullptr);
        FOpened.assign(size_t(count), false);
        FScaled.assign(size_t(count), nullptr);
        // The best face that can be loaded; the ones before it stay out of this font.
        for (int i = 0; i < count; ++i) {
            if (Slot(i) != nullptr) {
                FPrimary = i;
                break;
            }
        }
        if (FPrimary < 0) {
            if (FFirstFailure)
                std::rethrow_exception(FFirstFailure);
            throw EFontError("No usable font is installed.");
        }
        int w = 0, slant = 0;
        FcPatternGetInteger(FMatch->Set->fonts[FPrimary], FC_WEIGHT, 0, &w);
        FcPatternGetInteger(FMatch->Set->fonts[FPrimary], FC_SLANT, 0, &slant);
        FSynthBold = weight >= FW_SEMIBOLD && w < FC_WEIGHT_DEMIBOLD;
        FSynthItalic = lf.lfItalic != 0 && slant == FC_SLANT_ROMAN;
        FSynth = (FSynthBold ? 1 : 0) | (FSynthItalic ? 2 : 0);
        ComputeMetrics(deviceHeight, deviceWidth, dpiX, dpiY, weight);
    }

    ~TRealFont() override
    {
        for (cairo_scaled_font_t *s : FScaled)
            if (s != nullptr)
                cairo_scaled_font_destroy(s);
    }

    const TLogFont &LogFont() const override { return FLog; }
    int DeviceHeight() const override { return FDeviceHeight; }
    bool IsFake() const override { return false; }
    AnsiString FaceName() const override
    {
        return Utf8ToAnsi(FSlots[size_t(FPrimary)]->Family,
                          FCodePage == CP_SYMBOL ? 1252 : FCodePage);
    }
    int CodePage() const override { return FCodePage; }
    const TTextMetric &Metrics() const override { return FMetrics; }
    bool HasOutline() const override { return FSlots[size_t(FPrimary)]->Outline; }
    const TOutlineTextMetric &Outline() const override { return FOutline; }
    int UnderlinePosition() const override { return FUnderPos; }
    int UnderlineThickness() const override { return FUnderThick; }
    int StrikeOutPosition() const override { return FStrikePos; }
    int StrikeOutThickness() const override { return FStrikeThick; }

    std::vector<TFontChar> Layout(ByteView text) const override
    {
        std::vector<TFontChar> chars = DecodeChars(text, FCodePage);
        std::lock_guard lock(Mutex());
        for (TFontChar &c : chars) {
            const TGlyphInfo &g = Lookup(c.CodePoint);
            c.Face = g.Slot;
            c.Glyph = g.Glyph;
            c.Advance = g.Advance;
        }
        return chars;
    }

    cairo_font_face_t *CairoFace(int face) const override
    {
        std::lock_guard lock(Mutex());
        TFaceData *f = Slot(face);
        return f ? f->CairoFace(FSynth) : nullptr;
    }
    double PixelSize(int) const override { return FPpem; }
    double WidthScale() const override { return FWidthScale; }
    bool Antialias() const override
    {
        return FLog.lfQuality == ANTIALIASED_QUALITY || FLog.lfQuality == CLEARTYPE_QUALITY;
    }

private:
    struct TGlyphInfo {
        int Slot = 0;
        uint32_t Glyph = 0;
        int Advance = 0;
    };

    // Face i of the match, opened on first need; null when it is no usable font or its file
    // can't be loaded now: the font then goes on to the next face, as it does for characters a
    // face lacks, and keeps to that. Want of memory raises std::bad_alloc and leaves the face to
    // be tried again.
    TFaceData *Slot(int i) const
    {
        std::lock_guard lock(Mutex());
        if (i < 0 || size_t(i) >= FSlots.size())
            return nullptr;
        if (!FOpened[size_t(i)]) {
            FcPattern *p = FMatch->Set->fonts[i];
            FcChar8 *file = nullptr, *family = nullptr;
            int index = 0;
            if (FcPatternGetString(p, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(p, FC_INDEX, 0, &index);
                FcPatternGetString(p, FC_FAMILY, 0, &family);
                try {
                    FSlots[size_t(i)] =
                        OpenFace(reinterpret_cast<const char *>(file), index,
                                 family ? reinterpret_cast<const char *>(family) : "");
                } catch (const EFontError &) {
                    if (!FFirstFailure)
                        FFirstFailure = std::current_exception();
                }
            }
            FOpened[size_t(i)] = true;
        }
        return FSlots[size_t(i)];
    }

    cairo_scaled_font_t *Scaled(int i) const
    {
        if (FScaled[size_t(i)] == nullptr) {
            cairo_matrix_t fm, ctm;
            cairo_matrix_init_scale(&fm, FPpem * FWidthScale, FPpem);
            cairo_matrix_init_identity(&ctm);
            cairo_font_options_t *o = cairo_font_options_create();
            cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
            cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
            FScaled[size_t(i)] = cairo_scaled_font_create(Slot(i)->CairoFace(FSynth), &fm, &ctm, o);
            cairo_font_options_destroy(o);
            CheckScaled(i);
        }
        return FScaled[size_t(i)];
    }

    // A scaled font cairo failed (to make, or to load a glyph into) measures nothing from then
    // on: it goes, and the failure is raised; the next measure makes a new one.
    void CheckScaled(int i) const
    {
        cairo_scaled_font_t *&s = FScaled[size_t(i)];
        if (const cairo_status_t status = cairo_scaled_font_status(s);
            status != CAIRO_STATUS_SUCCESS) {
            cairo_scaled_font_destroy(s);
            s = nullptr;
            RaiseCairoStatus(status);
        }
    }

    uint32_t GlyphIn(int i, uint32_t cp) const
    {
        // A fallback face is opened only for a character it has.
        if (i != FPrimary) {
            FcCharSet *cs = nullptr;
            if (FcPatternGetCharSet(FMatch->Set->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch &&
                !FcCharSetHasChar(cs, cp))
                return 0;
        }
        TFaceData *f = Slot(i);
        if (f == nullptr)
            return 0;
        cairo_scaled_font_t *s = Scaled(i);
        FT_Face face = cairo_ft_scaled_font_lock_face(s);
        if (face == nullptr) {
            CheckScaled(i);
            return 0;
        }
        uint32_t g = FT_Get_Char_Index(face, cp);
        if (g == 0 && cp < 0x100 && face->charmap &&
            face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
            g = FT_Get_Char_Index(face, 0xF000 + cp);
        cairo_ft_scaled_font_unlock_face(s);
        return g;
    }

    int AdvanceOf(int i, uint32_t glyph) const
    {
        cairo_glyph_t g{glyph, 0, 0};
        cairo_text_extents_t ext;
        cairo_scaled_font_glyph_extents(Scaled(i), &g, 1, &ext);
        CheckScaled(i);
        return Round(ext.x_advance);
    }

    const TGlyphInfo &Lookup(uint32_t cp) const
    {
        auto it = FGlyphs.find(cp);
        if (it != FGlyphs.end())
            return it->second;
        TGlyphInfo info{FPrimary, 0, 0};
        // The matched face first, then the fallbacks in fontconfig's order (font linking).
        std::vector<int> order{FPrimary};
        for (int i = 0; i < int(FSlots.size()); ++i)
            if (i != FPrimary)
                order.push_back(i);
        for (int i : order) {
            uint32_t g = GlyphIn(i, cp);
            if (g != 0) {
                info = TGlyphInfo{i, g, 0};
                break;
            }
        }
        info.Advance = AdvanceOf(info.Slot, info.Glyph);
        return FGlyphs.emplace(cp, info).first->second;
    }

    void ComputeMetrics(int deviceHeight, int deviceWidth, int dpiX, int dpiY, int weight)
    {
        const TFaceData &f = *FSlots[size_t(FPrimary)];
        double upem = f.Upem;
        int winSum = std::max(1, f.WinAscent + f.WinDescent);
        int h = deviceHeight == 0 ? -DefaultHeight(dpiY) : deviceHeight;
        int ascent, descent, ppem;
        if (h < 0) {
            ppem = std::min(-h, kMaxCellPixels);
            ascent = Round(f.WinAscent * ppem / upem);
            descent = Round(f.WinDescent * ppem / upem);
        } else {
            h = std::min(h, kMaxCellPixels);
            double scale = double(h) / winSum;
            ppem = std::max(1, Round(upem * scale));
            ascent = Round(f.WinAscent * scale);
            descent = h - ascent;
        }
        FPpem = ppem;
        double s = ppem / upem;
        double naturalAvg = f.AvgWidth > 0 ? f.AvgWidth * s : ppem / 2.0;
        if (deviceWidth != 0 && naturalAvg > 0)
            FWidthScale = std::abs(deviceWidth) / naturalAvg;
        // The horizontal em stays within the rasterizer's range too: cairo marks a face it
        // cannot scale as broken, for every size of it the process makes afterwards.
        FWidthScale = std::min(FWidthScale, kMaxCellPixels / FPpem);
        TTextMetric &tm = FMetrics;
        tm.tmAscent = ascent;
        tm.tmDescent = descent;
        tm.tmHeight = ascent + descent;
        tm.tmInternalLeading = std::max(0, tm.tmHeight - ppem);
        int hheaSum = f.HheaAscent - f.HheaDescent;
        tm.tmExternalLeading = std::max(0, Round((f.LineGap - (winSum - hheaSum)) * s));
        tm.tmAveCharWidth = deviceWidth != 0 ? std::abs(deviceWidth) : Round(naturalAvg);
        tm.tmMaxCharWidth = Round((f.BBox.xMax - f.BBox.xMin) * s * FWidthScale);
        tm.tmWeight = FSynthBold ? weight : (f.Weight > 0 ? f.Weight : weight);
        tm.tmOverhang = 0;
        tm.tmDigitizedAspectX = dpiX;
        tm.tmDigitizedAspectY = dpiY;
        tm.tmFirstChar = 30;
        tm.tmLastChar = 255;
        tm.tmDefaultChar = 31;
        tm.tmBreakChar = 32;
        tm.tmItalic = FLog.lfItalic ? 255 : 0;
        tm.tmUnderlined = FLog.lfUnderline ? 255 : 0;
        tm.tmStruckOut = FLog.lfStrikeOut ? 255 : 0;
        tm.tmPitchAndFamily =
            uint8_t((f.FixedPitch ? 0 : TMPF_FIXED_PITCH) |
                    (f.Outline ? TMPF_VECTOR | TMPF_TRUETYPE : TMPF_VECTOR) |
                    (f.FamilyBits != FF_DONTCARE ? f.FamilyBits : (FLog.lfPitchAndFamily & 0xF0)));
        tm.tmCharSet = ResolvedCharset(FLog.lfCharSet);

        TOutlineTextMetric &o = FOutline;
        o.otmTextMetrics = tm;
        o.otmEMSquare = uint32_t(upem);
        o.otmItalicAngle = FSynthItalic ? -120 : f.ItalicAngle10;
        o.otmAscent = Round(f.TypoAscent * s);
        o.otmDescent = Round(f.TypoDescent * s);
        o.otmLineGap = uint32_t(std::max(0, Round(f.TypoLineGap * s)));
        o.otmsStrikeoutSize = std::max(1, Round(f.StrikeSize * s));
        o.otmsStrikeoutPosition = Round(f.StrikePos * s);
        o.otmsUnderscoreSize = std::max(1, Round(f.UnderThick * s));
        o.otmsUnderscorePosition = Round(f.UnderPos * s);
        o.otmrcFontBox = TRect{Round(f.BBox.xMin * s), Round(f.BBox.yMax * s),
                               Round(f.BBox.xMax * s), Round(f.BBox.yMin * s)};
        FUnderPos = std::max(1, -o.otmsUnderscorePosition);
        FUnderThick = o.otmsUnderscoreSize;
        FStrikePos = std::max(1, o.otmsStrikeoutPosition);
        FStrikeThick = o.otmsStrikeoutSize;
        // Keep the lines inside the cell.
        FUnderPos = std::min(FUnderPos, std::max(0, descent - FUnderThick));
    }

    TLogFont FLog;
    int FDeviceHeight;
    int FCodePage = 0;
    const TMatch *FMatch = nullptr;
    int FPrimary = -1;
    bool FSynthBold = false, FSynthItalic = false;
    int FSynth = 0; // cairo synthesis: 1 bold, 2 oblique
    double FPpem = 16;
    double FWidthScale = 1.0;
    TTextMetric FMetrics;
    TOutlineTextMetric FOutline;
    int FUnderPos = 1, FUnderThick = 1, FStrikePos = 1, FStrikeThick = 1;
    mutable std::vector<TFaceData *> FSlots;
    mutable std::vector<bool> FOpened;
    mutable std::exception_ptr FFirstFailure; // the first face's EFontError: raised if none loads
    mutable std::vector<cairo_scaled_font_t *> FScaled;
    mutable std::unordered_map<uint32_t, TGlyphInfo> FGlyphs;
};

std::string InstanceKey(const TLogFont &lf, int h, int w, int dx, int dy, bool fake)
{
    uint8_t bytes[LOGFONT_BYTES];
    WriteLogFont(lf, bytes);
    std::string key(reinterpret_cast<const char *>(bytes), sizeof bytes);
    key += std::to_string(h) + ',' + std::to_string(w) + ',' + std::to_string(dx) + ',' +
           std::to_string(dy) + (fake ? ",f" : ",r") + AnsiString(1, char(AnsiCodePage() & 0xFF)) +
           std::to_string(AnsiCodePage());
    return key;
}

} // namespace

TFontInstancePtr RealizeFont(const TLogFont &lf, int deviceHeight, int deviceWidth, int dpiX,
                             int dpiY, bool fake)
{
    fake = fake || EqualsNoCase(lf.lfFaceName, kFakeFontFace);
    // Sizes beyond the largest em a face is realized at (a font mapped through a large scale)
    // are held to it, so that the metrics computed from them stay in range.
    deviceHeight = std::clamp(deviceHeight, -kMaxCellPixels, kMaxCellPixels);
    deviceWidth = std::clamp(deviceWidth, -kMaxCellPixels, kMaxCellPixels);
    std::lock_guard lock(Mutex());
    static auto &cache = *new std::map<std::string, TFontInstancePtr>();
    std::string key = InstanceKey(lf, deviceHeight, deviceWidth, dpiX, dpiY, fake);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    if (cache.size() >= 256)
        cache.clear(); // instances in use stay alive through their holders
    TFontInstancePtr inst;
    if (fake)
        inst = std::make_shared<TFakeFont>(lf, deviceHeight, deviceWidth, dpiX, dpiY);
    else
        inst = std::make_shared<TRealFont>(lf, deviceHeight, deviceWidth, dpiX, dpiY);
    cache.emplace(key, inst);
    return inst;
}

size_t FontCacheFaceCount()
{
    std::lock_guard lock(Mutex());
    return gOpenedFaces;
}

} // namespace qel

// fontconfig loses a few hundred bytes once while it parses its configuration files (inside
// FcInitLoadConfig, not through any call of ours). The leak checker of the sanitizer
// build is told to pass over fontconfig's own allocations. gcc announces AddressSanitizer with
// __SANITIZE_ADDRESS__, clang only through __has_feature. This must stay the one definition of
// the hook in any program.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QEL_LEAK_CHECKED)
#define QEL_LEAK_CHECKED 1
#endif
#if defined(QEL_LEAK_CHECKED)
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
