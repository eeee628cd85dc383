/*
 * Converts text between the bytes of a code page and Unicode (UTF-8, UTF-16 and UTF-32), and
 * measures characters in double-byte code pages. The process-wide ANSI code page is an atomic. It
 * is set on first use from QEL_ANSI_CODEPAGE, or 950 when that is absent or not positive, and
 * changed later only by SetAnsiCodePage. CP_ACP and CP_OEMCP are resolved against it before any
 * conversion. UTF-8 is handled by the codec at the end of the file, while every other page goes
 * through iconv to or from UTF-32LE, with converters cached per thread and opened on first need.
 * Conversion runs one character at a time: in lenient mode a bad character becomes U+FFFD or '?'
 * and the rest survives, and cmStrict raises EConvertError.
 */
#include "platform/rtl/CodePage.h"

#include "platform/rtl/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace qel
{

namespace
{

// atoi gives 0 for text that is not a number, so QEL_ANSI_CODEPAGE=abc falls back to 950, as a
// negative value does.
int InitialCodePage()
{
    if (const char *env = std::getenv("QEL_ANSI_CODEPAGE")) {
        int cp = std::atoi(env);
        if (cp > 0)
            return cp;
    }
    return 950;
}

std::atomic<int> &ActiveCodePage()
{
    // Initialised once, on first use, so the environment is read only then. After that only
    // SetAnsiCodePage changes the page.
    static std::atomic<int> cp{InitialCodePage()};
    return cp;
}

int Resolve(int codePage)
{
    // Only these two values change, and every other number, known or not, passes through
    // unchanged.
    if (codePage == CP_ACP)
        return AnsiCodePage();
    if (codePage == CP_OEMCP)
        return 437;
    return codePage;
}

const char *IconvName(int codePage)
{
    // Pages not listed give nullptr, and TIconvCache::Get then converts them as CP1252. That
    // includes 10000 and 1361, which CharsetToCodePage can return.
    switch (codePage) {
    case 950:
        return "CP950";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 932:
        return "CP932";
    case 874:
        return "CP874";
    case 437:
        return "CP437";
    case CP_UTF8:
        return "UTF-8";
    case CP_SYMBOL:
        return "ISO-8859-1"; // symbol fonts map bytes straight to glyph codes
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    default:
        return nullptr;
    }
}

// Whether the process has room to map size more bytes of address space.
bool RoomToMap(size_t size)
{
    // PROT_NONE with MAP_NORESERVE asks only for address space, not memory, and the mapping is
    // given back at once.
    void *p = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    ::munmap(p, size);
    return true;
}

// One iconv descriptor per direction and code page, per thread (iconv_t is not thread-safe).
struct TIconvCache {
    // Keyed by (code page, toUnicode), since an iconv descriptor converts in one direction only.
    std::map<std::pair<int, bool>, iconv_t> Handles;
    ~TIconvCache()
    {
        // For the thread_local instance this runs at thread exit and closes every converter that
        // thread opened.
        for (auto &[key, h] : Handles)
            iconv_close(h);
    }
    iconv_t Get(int codePage, bool toUnicode)
    {
        auto key = std::make_pair(codePage, toUnicode);
        auto it = Handles.find(key);
        if (it != Handles.end()) {
            // The reset means a converter that the previous call left partway through a sequence
            // starts clean.
            iconv(it->second, nullptr, nullptr, nullptr, nullptr); // reset shift state
            return it->second;
        }
        const char *name = IconvName(codePage);
        if (!name)
            name = "CP1252";
        // UTF-32LE is the Unicode side in both directions, so one character is one four-byte unit.
        iconv_t h = toUnicode ? iconv_open("UTF-32LE", name) : iconv_open(name, "UTF-32LE");
        if (h == reinterpret_cast<iconv_t>(-1)) {
            // glibc answers a converter it could not load for want of memory (a bounded address
            // space) as one it does not know.
            if (errno == ENOMEM || !RoomToMap(1 << 20))
                throw std::bad_alloc();
            // Reached only when neither ENOMEM nor the 1 MiB probe points to a memory bound.
            throw EConvertError("Code page " + std::to_string(codePage) + " is not supported");
        }
        Handles.emplace(key, h);
        return h;
    }
};

iconv_t Handle(int codePage, bool toUnicode)
{
    // thread_local gives each thread converters of its own, which it opens and owns until it ends.
    thread_local TIconvCache cache;
    return cache.Get(codePage, toUnicode);
}

std::u32string DecodeToUtf32(ByteView s, int codePage, TConvertMode mode)
{
    codePage = Resolve(codePage);
    // UTF-8 never goes through iconv.
    if (codePage == CP_UTF8)
        return Utf8ToUtf32(s);
    std::u32string out;
    // Each input byte gives at most one character, so the byte count is enough room.
    out.reserve(s.size());
    iconv_t h = nullptr; // the converter is opened for the first character that needs it
    size_t i = 0;
    while (i < s.size()) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        if (b < 0x80) { // ASCII is the same in every code page served here
            out.push_back(b);
            ++i;
            continue;
        }
        if (h == nullptr)
            h = Handle(codePage, true);
        // Convert one character at a time so a bad sequence costs only itself.
        size_t len = CharLength(s, i, codePage);
        // len is 2 when IsLeadByte holds and another byte follows, and 1 otherwise. A lead byte at
        // the very end is therefore handed over alone, and iconv fails on it as incomplete.
        char32_t ch = 0;
        char *in = const_cast<char *>(s.data() + i);
        size_t inLeft = len;
        char *outp = reinterpret_cast<char *>(&ch);
        size_t outLeft = sizeof ch;
        size_t r = iconv(h, &in, &inLeft, &outp, &outLeft);
        // outLeft != 0 means iconv returned without writing a whole character, which counts as a
        // failure too.
        if (r == static_cast<size_t>(-1) || outLeft != 0) {
            // The reset keeps any state from the bad bytes out of the next character.
            iconv(h, nullptr, nullptr, nullptr, nullptr);
            if (mode == cmStrict)
                throw EConvertError("Byte sequence at offset " + std::to_string(i) +
                                    " has no character in code page " + std::to_string(codePage));
            // Only the first byte is lost: the next one may start a character of its own.
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(ch);
        i += len;
    }
    return out;
}

AnsiString EncodeFromUtf32(std::u32string_view s, int codePage, TConvertMode mode)
{
    codePage = Resolve(codePage);
    if (codePage == CP_UTF8)
        return Utf32ToUtf8(s);
    AnsiString out;
    // Two bytes per character covers the double-byte pages, and append grows the string if more is
    // needed.
    out.reserve(s.size() * 2);
    // Opened before the loop, unlike in the decoder, so even all-ASCII text opens a converter.
    iconv_t h = Handle(codePage, false);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t ch = s[i];
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
            continue;
        }
        char buf[8];
        char *in = reinterpret_cast<char *>(&ch);
        size_t inLeft = sizeof ch;
        char *outp = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(h, &in, &inLeft, &outp, &outLeft);
        if (r == static_cast<size_t>(-1)) {
            iconv(h, nullptr, nullptr, nullptr, nullptr);
            if (mode == cmStrict)
                throw EConvertError("Character U+" + std::to_string(static_cast<uint32_t>(ch)) +
                                    " has no code in code page " + std::to_string(codePage));
            // Lenient mode writes one '?' for each character it cannot encode and carries on.
            out.push_back('?');
            continue;
        }
        // iconv advanced outp past the bytes it wrote, so [buf, outp) is the encoded character.
        out.append(buf, outp);
    }
    return out;
}

} // namespace

int AnsiCodePage()
{
    return ActiveCodePage().load();
}

void SetAnsiCodePage(int codePage)
{
    // Zero or a negative value restores 950, the same rule as at start-up.
    ActiveCodePage().store(codePage > 0 ? codePage : 950);
}

int CharsetToCodePage(uint8_t charset)
{
    // Charsets 0 and 1, and any value not listed, mean the ANSI code page current at the time of
    // the call.
    switch (charset) {
    case 0:
        return AnsiCodePage();
    case 1:
        return AnsiCodePage(); // DEFAULT_CHARSET
    case 2:
        return CP_SYMBOL;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return AnsiCodePage();
    }
}

uint8_t CodePageToCharset(int codePage)
{
    // Resolve runs first, so CP_ACP maps through the current page: with the default 950 it gives
    // 136. This is not an exact inverse, since charset 255 gives 437 but 437 maps back to 0.
    switch (Resolve(codePage)) {
    case 932:
        return 128;
    case 936:
        return 134;
    case 949:
        return 129;
    case 950:
        return 136;
    case 874:
        return 222;
    case 1250:
        return 238;
    case 1251:
        return 204;
    case 1253:
        return 161;
    case 1254:
        return 162;
    case 1255:
        return 177;
    case 1256:
        return 178;
    case 1257:
        return 186;
    case 1258:
        return 163;
    default:
        return 0; // ANSI_CHARSET: 1252 and every code page without a charset of its own
    }
}

bool IsLeadByte(uint8_t b, int codePage)
{
    // Only the four double-byte pages have lead bytes, and every other page, UTF-8 included,
    // reports none.
    switch (Resolve(codePage)) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
        return b >= 0x81 && b <= 0xFE;
    default:
        return false;
    }
}

size_t CharLength(ByteView s, size_t i, int codePage)
{
    // Returns zero past the end, so a caller stepping by the result stops there.
    if (i >= s.size())
        return 0;
    if (Resolve(codePage) == CP_UTF8) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        // The UTF-8 length comes from the first byte alone and is clipped to what remains, so it
        // never points past the end.
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        return std::min(n, s.size() - i);
    }
    // A lead byte in the last position counts as one byte.
    if (IsLeadByte(static_cast<uint8_t>(s[i]), codePage) && i + 1 < s.size())
        return 2;
    return 1;
}

// Returns the longest prefix of at most maxBytes that splits no character. Example in 950 with a
// lead byte, its trail byte and then 'A', and maxBytes 1: the first character needs 2 bytes, 0 + 2
// > 1, so the answer is 0.
size_t CharBoundary(ByteView s, size_t maxBytes, int codePage)
{
    if (maxBytes >= s.size())
        return s.size();
    size_t i = 0;
    while (i < maxBytes) {
        size_t n = CharLength(s, i, codePage);
        if (i + n > maxBytes)
            break;
        i += n;
    }
    return i;
}

std::string AnsiToUtf8(ByteView s, int codePage, TConvertMode mode)
{
    return Utf32ToUtf8(DecodeToUtf32(s, codePage, mode));
}

AnsiString Utf8ToAnsi(std::string_view s, int codePage, TConvertMode mode)
{
    return EncodeFromUtf32(Utf8ToUtf32(s), codePage, mode);
}

std::u16string AnsiToUtf16(ByteView s, int codePage, TConvertMode mode)
{
    std::u32string u = DecodeToUtf32(s, codePage, mode);
    std::u16string out;
    out.reserve(u.size());
    for (char32_t c : u) {
        // Above the BMP a character becomes a surrogate pair. For U+1F600, subtracting 0x10000
        // leaves 0xF600; its top ten bits, 0x3D, give 0xD83D and its bottom ten, 0x200, give
        // 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

AnsiString Utf16ToAnsi(std::u16string_view s, int codePage, TConvertMode mode)
{
    std::u32string u;
    u.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate followed by a low one joins into a single character, and both units are
        // consumed.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A lone high or low surrogate becomes U+FFFD and then goes to the encoder like any
            // other character.
            c = U'\uFFFD';
        }
        u.push_back(c);
    }
    return EncodeFromUtf32(u, codePage, mode);
}

std::u32string Utf8ToUtf32(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        char32_t c;
        size_t n;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            n = 4;
        } else {
            // Bytes 0x80–0xBF and 0xF8–0xFF cannot start a sequence.
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // A sequence cut off by the end of the input fails here, before any byte past the end is
        // read.
        bool ok = i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            uint8_t t = static_cast<uint8_t>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (t & 0x3F);
        }
        // An overlong form (a character in more bytes than it needs) is no character: it
        // would let a byte such as '<' or '/' through in disguise.
        constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Example: C0 AF decodes to 0x2F, below the 0x80 that a two-byte form needs, so it gives
        // U+FFFD. The next round sees AF, which cannot start a sequence, and gives a second
        // U+FFFD.
        if (!ok || c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out.push_back(U'\uFFFD');
            // On failure the decoder steps by one byte only, so a valid sequence right after a bad
            // lead byte is still found.
            ++i;
            continue;
        }
        out.push_back(c);
        i += n;
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view s)
{
    std::string out;
    out.reserve(s.size());
    // Values past 0x10FFFF and surrogates become U+FFFD first, so every value reaching the
    // branches below has a valid UTF-8 form.
    for (char32_t c : s) {
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            c = U'\uFFFD';
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace qel
