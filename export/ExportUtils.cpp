/*
 * Implements the shared routines declared in the header. Unit conversions go through
 * ScreenPixelsPerInch. Page and picture file names are built from a file name's base part.
 * ResolveFolder expands a path by name with ExpandPath, then creates its folder with ForceFolder,
 * and never changes the current folder. The text helpers step by CharLength or cut at
 * CharBoundary, so a double-byte character stays whole. GetTextSize and RotatedTextBox measure on
 * the caller's device context and leave its font as they found it.
 */
#include "export/ExportUtils.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace qel
{

double PixelsToPoints(double x)
{
    // Pixels become inches, then 72 points to the inch: at 96 pixels per inch, 48 pixels give 36
    // points.
    return x / ScreenPixelsPerInch() * 72;
}

double PixelsToTwips(double x)
{
    // This is points times 20 twips per point: at 96 pixels per inch, 96 pixels give 1440 twips.
    return x / ScreenPixelsPerInch() * 72 * 20;
}

double DegToRad(double x)
{
    return x * std::numbers::pi / 180;
}

double RadToDeg(double x)
{
    return x * 180 / std::numbers::pi;
}

double MinFloat(double a, double b)
{
    // On equal values, or when a is NaN, the comparison fails and b is returned; MaxFloat below
    // behaves the same way.
    return a < b ? a : b;
}

double MaxFloat(double a, double b)
{
    return a > b ? a : b;
}

namespace
{

// The name part of a file name without its last extension.
AnsiString BaseName(const AnsiString &fileName)
{
    // Only the last dot of the name part counts, and the folder is dropped first, so
    // "dir.x/report.v2.txt" gives "report.v2".
    AnsiString name = ExtractFileName(fileName);
    size_t dot = name.rfind('.');
    return dot == AnsiString::npos ? name : name.substr(0, dot);
}

AnsiString FourDigits(int n)
{
    char buf[16];
    // %.4d pads with zeros to at least four digits: 2 gives "0002", while 12345 stays "12345".
    std::snprintf(buf, sizeof buf, "%.4d", n);
    return buf;
}

} // namespace

AnsiString MakePageFileName(const AnsiString &fileName, const AnsiString &ext, int pageNo)
{
    // An extension holding a dot anywhere is used as it is; "txt" becomes ".txt".
    AnsiString e = ext.find('.') == AnsiString::npos ? "." + ext : ext;
    // The result has no folder: "out/report.txt" with "txt" gives "report.txt" for page -1 and
    // "report0002.txt" for page 2.
    if (pageNo < 0)
        return BaseName(fileName) + e;
    return BaseName(fileName) + FourDigits(pageNo) + e;
}

AnsiString MakeImageFileName(const AnsiString &fileName, const AnsiString &ext, int index)
{
    // Unlike MakePageFileName, a dot is always put before ext: ("report.htm", "jpg", 1) gives
    // "report_I0001.jpg".
    return BaseName(fileName) + "_I" + FourDigits(index) + "." + ext;
}

AnsiString IncludeBackslash(const AnsiString &folder)
{
    // An empty folder is returned unchanged, so names joined to it stay relative.
    if (folder.empty())
        return folder;
    return IncludeTrailingPathDelimiter(folder);
}

namespace
{

// The absolute form of a path: relative paths are taken from base (or the current folder);
// "." and ".." parts are folded by name, without touching the file system.
AnsiString ExpandPath(const AnsiString &path, const AnsiString &base)
{
    AnsiString full = path;
    // Only a leading '/' counts as absolute; anything else is joined to base, and base itself is
    // joined to the current folder when it is relative or empty.
    if (full.empty() || full[0] != '/') {
        AnsiString root = base;
        if (root.empty() || root[0] != '/') {
            AnsiString cwd(4096, '\0');
            // The 4096-byte buffer is cut back at its terminating zero; if getcwd fails,
            // EInOutError is raised instead.
            if (!::getcwd(cwd.data(), cwd.size()))
                throw EInOutError("The current folder cannot be read");
            cwd.resize(std::char_traits<char>::length(cwd.c_str()));
            root = root.empty() ? cwd : IncludeTrailingPathDelimiter(cwd) + root;
        }
        full = IncludeTrailingPathDelimiter(root) + full;
    }
    std::vector<AnsiString> parts;
    size_t i = 0;
    // The <= lets the text after the last slash be read as a part; each turn takes the text
    // between i and the next slash, or the end.
    while (i <= full.size()) {
        size_t slash = full.find('/', i);
        if (slash == AnsiString::npos)
            slash = full.size();
        AnsiString part = full.substr(i, slash - i);
        // ".." drops the previous part and is ignored at the root: "/a/../../b" gives "/b".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    AnsiString out;
    for (const AnsiString &p : parts)
        out += "/" + p;
    // A trailing slash is kept, so the result still names a folder for ExtractFilePath.
    if (!full.empty() && full.back() == '/')
        out += "/";
    // When every part was dropped, the root is what remains.
    return out.empty() ? "/" : out;
}

} // namespace

AnsiString ResolveFolder(const AnsiString &fileName, const AnsiString &baseFolder)
{
    // An empty name gives baseFolder as it is: it is not created and gets no delimiter.
    if (fileName.empty())
        return baseFolder;
    // ("img/a.png", "/out/") expands to "/out/img/a.png", whose folder is "/out/img/".
    AnsiString folder = ExtractFilePath(ExpandPath(fileName, baseFolder));
    if (folder.empty())
        return folder;
    folder = IncludeTrailingPathDelimiter(folder);
    if (!DirectoryExists(folder))
        ForceFolder(folder);
    return folder;
}

void ForceFolder(const AnsiString &folder)
{
    if (folder.empty())
        return;
    // A failed ForceDirectories still counts as success when the folder exists by then.
    if (!ForceDirectories(folder) && !DirectoryExists(folder))
        throw EInOutError("The folder \"" + folder + "\" cannot be created");
}

void DeleteFileQuiet(const AnsiString &fileName)
{
    // Any exception from the test or the delete is swallowed, so the caller never sees a failure.
    try {
        if (!fileName.empty() && FileExists(fileName))
            DeleteFile(fileName);
    } catch (...) {
    }
}

int PosFrom(const AnsiString &sub, const AnsiString &s, int from)
{
    // An empty sub, or a start below 1 or past the end, gives 0; PosFrom("b", "abcb", 3) searches
    // from index 2 and returns 4.
    if (sub.empty() || from < 1 || size_t(from) > s.size())
        return 0;
    size_t at = s.find(sub, size_t(from - 1));
    return at == AnsiString::npos ? 0 : int(at) + 1;
}

void StripLineBreaks(AnsiString &text)
{
    // The text is compacted in place, reading at i and writing at to, from the first CR on; a text
    // with no CR is left untouched.
    size_t from = text.find('\r');
    if (from == AnsiString::npos)
        return;
    size_t to = from;
    for (size_t i = from; i < text.size(); ++i) {
        // Both bytes of a CR LF pair are skipped; a lone CR or a lone LF is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        text[to++] = text[i];
    }
    text.resize(to);
}

AnsiString FitText(const AnsiString &text, int available, int textWidth)
{
    if (textWidth <= 0 || available >= textWidth)
        return text;
    if (available <= 0)
        return AnsiString();
    // The byte count is scaled by the share of the width that is available and rounded half to
    // even: 10 bytes with 50 of 80 units gives 6.25, so 6, then CharBoundary keeps a double-byte
    // character whole.
    int64_t keep = RoundHalfEven(double(text.size()) * available / textWidth);
    if (keep <= 0)
        return AnsiString();
    return text.substr(0, CharBoundary(text, size_t(keep)));
}

namespace
{

char UpperAscii(char c)
{
    // The byte is widened through unsigned char, because toupper takes only values representable
    // as unsigned char or EOF, and bytes of double-byte text are negative as char.
    return char(std::toupper(static_cast<unsigned char>(c)));
}

bool MatchesAt(const AnsiString &s, size_t at, const AnsiString &pattern)
{
    // The caller ensures at + pattern.size() <= s.size().
    for (size_t k = 0; k < pattern.size(); ++k)
        if (UpperAscii(s[at + k]) != UpperAscii(pattern[k]))
            return false;
    return true;
}

} // namespace

AnsiString ReplaceText(const AnsiString &s, const AnsiString &oldText, const AnsiString &newText)
{
    if (oldText.empty())
        return s;
    AnsiString out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // i advances by whole characters, so a match is only tried where a character starts.
        if (i + oldText.size() <= s.size() && MatchesAt(s, i, oldText)) {
            out += newText;
            i += oldText.size();
            continue;
        }
        // With no match here, the character at i (one or two bytes) is copied whole, so its trail
        // byte is never tried as the start of a match.
        size_t len = CharLength(s, i);
        out.append(s, i, len);
        i += len;
    }
    return out;
}

TSize GetTextSize(TDeviceContext &dc, const TFont &font, ByteView text)
{
    // The previous font is selected again after measuring, so dc is returned with the font it had.
    HFONT previous = dc.SelectFont(font.Handle());
    TSize size;
    dc.GetTextExtentPoint32(text, size);
    dc.SelectFont(previous);
    return size;
}

AnsiString ColorToHtmlHex(TColor color)
{
    TColorRef rgb = ColorToRGB(color);
    char buf[8];
    // Two hexadecimal digits per channel, red first: RGB(255, 128, 0) gives "FF8000"; buf holds
    // the six digits and the terminator.
    std::snprintf(buf, sizeof buf, "%.2X%.2X%.2X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    return buf;
}

TLogFont RotatedLogFont(const TFont &font, int angle)
{
    TLogFont lf = font.GetLogFont();
    // Escapement is in tenths of a degree: 45 gives 450.
    lf.lfEscapement = angle * 10;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    return lf;
}

TZqRotatedBox RotatedTextBox(TDeviceContext &dc, const TFont &font, int angle, ByteView text)
{
    // The angle is reduced modulo 360 as an unsigned value, so a lies in 0..359.
    unsigned a = unsigned(angle) % 360;
    // c is the angle between the rotated baseline and the vertical axis of its quadrant: 30
    // degrees gives 60, and 120 gives 30.
    double c;
    if (a < 90)
        c = 90.0 - a;
    else if (a < 180)
        c = a - 90.0;
    else if (a < 270)
        c = 270.0 - a;
    else
        c = a - 270.0;
    c = DegToRad(c);
    TSize extent = GetTextSize(dc, font, text);
    // With W by H as the unrotated extent, A and C are the baseline's horizontal and vertical
    // spans, and B and D those of the text's height; at 0 degrees c is 90, so A = W, B = 0, C = 0
    // and D = H.
    int A = int(RoundHalfEven(std::sin(c) * extent.cx));
    int B = int(RoundHalfEven(std::cos(c) * extent.cy));
    int C = int(RoundHalfEven(std::cos(c) * extent.cx));
    int D = int(RoundHalfEven(std::sin(c) * extent.cy));
    TZqRotatedBox box;
    box.Width = A + B;
    box.Height = C + D;
    // The origin is the corner where the text's reference point sits for the quadrant. At 0
    // degrees it is (0, 0). At 90 degrees c is 0, so the box is H wide and W high, and the origin
    // (0, W) is its bottom left, where upward-running text starts.
    if (a < 90)
        box.Origin = Point(0, C);
    else if (a < 180)
        box.Origin = Point(A, C + D);
    else if (a < 270)
        box.Origin = Point(A + B, D);
    else
        box.Origin = Point(B, 0);
    return box;
}

} // namespace qel
