/*
 * Builds an RTF document in memory and writes it to its file only at Close. TVynRtfFont is one
 * font-table entry: it copies a font, keeps its logical font's pitch, family, character set and
 * face name, and gives the control words that select it. TVynRtfFile appends the body to FBody as
 * the engine writes rows, text and font changes, and grows the font table whenever a new typeface
 * appears. Close closes the open groups, then WriteDocument puts the header, font table, paper and
 * margins before the body in a temporary file beside the target, which is renamed over the target.
 * Until then nothing reaches the file name.
 */
#include "report/engine/VynRtf.h"

#include "platform/classes/RegularFile.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/NumberFormat.h"

#include <cstdio>
#include <filesystem>

namespace qel
{

namespace
{

void Write(TStream &s, const AnsiString &text)
{
    // Writes the raw bytes with no escaping, so callers pass only control words or text they have
    // already escaped.
    s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// The character set a code page stands for, for fonts of the default character set.
uint8_t CharsetOfCodePage(int codePage)
{
    // Used only for fonts of the default character set (see RtfCharset). Any code page not listed
    // answers 0.
    switch (codePage) {
    case 950: return CHINESEBIG5_CHARSET;
    case 936: return 134;
    case 932: return 128;
    case 949: return 129;
    default: return 0;
    }
}

// Rounded twips of inches; empty when the value or its rounding is 0.
AnsiString Twips(double inches)
{
    // One inch is 1440 twips, so 0.5 inch gives "720". 0.0003 inch gives 0.432, which rounds to 0
    // and so answers an empty string.
    int64_t t = RoundHalfEven(inches * 1440);
    return inches == 0 || t == 0 ? AnsiString() : IntToStr(t);
}

} // namespace

//----- font table entries

void TVynRtfFont::SetFont(const TFont &font)
{
    // The entry keeps its own copy of the font, so a later change to the caller's font does not
    // change the entry.
    Font.Assign(font);
    TLogFont lf = Font.GetLogFont();
    PitchAndFamily = lf.lfPitchAndFamily;
    CharSet = lf.lfCharSet;
    TypefaceName = lf.lfFaceName;
}

bool TVynRtfFont::SameTypeface(const TFont &font) const
{
    TLogFont lf = font.GetLogFont();
    // Style, size and colour are left out, so a bold or larger font of the same face and character
    // set shares this entry.
    return font.Pitch() == Font.Pitch() && SameText(font.Name(), Font.Name()) &&
           lf.lfPitchAndFamily == PitchAndFamily && lf.lfCharSet == CharSet;
}

bool TVynRtfFont::SameFont(const TFont &font) const
{
    // A full match. SetFont uses it to skip switching when nothing changed since the last switch.
    return font.Style() == Font.Style() && font.Size() == Font.Size() && font.Color() == Font.Color() &&
           SameTypeface(font);
}

uint8_t TVynRtfFont::RtfCharset() const
{
    // A default character set would say nothing about the bytes, so the set that matches the ANSI
    // code page is written instead.
    return CharSet == DEFAULT_CHARSET ? CharsetOfCodePage(AnsiCodePage()) : CharSet;
}

void TVynRtfFont::WriteTableEntry(TStream &stream) const
{
    static const char *const families[] = {"nil", "roman", "swiss", "modern", "script", "decor"};
    // The high nibble of the pitch-and-family byte picks the family word. 0, or anything above 5,
    // gives "nil".
    int nibble = PitchAndFamily >> 4;
    const char *family = nibble >= 1 && nibble <= 5 ? families[nibble] : "nil";
    // The low two bits give the pitch: variable pitch writes 2, fixed pitch writes 1, any other
    // value writes 0.
    int pitch = (PitchAndFamily & 3) == VARIABLE_PITCH ? 2 : (PitchAndFamily & 3) == FIXED_PITCH ? 1 : 0;
    Write(stream, "{\\f" + IntToStr(Index) + "\\f" + family + "\\fcharset" + IntToStr(RtfCharset()) + "\\fprq" +
                      IntToStr(pitch) + " ");
    // The face name is text too: escaped like the body's.
    for (size_t i = 0; i < TypefaceName.size(); ++i) {
        auto c = static_cast<unsigned char>(TypefaceName[i]);
        char hex[8];
        // ';' ends an entry in the font table, so inside a face name it has to be hex-escaped like
        // any byte above 127.
        if (c > 127 || c == ';') {
            std::snprintf(hex, sizeof hex, "\\'%02x", c);
            Write(stream, hex);
        } else if (c == '\\' || c == '{' || c == '}') {
            Write(stream, AnsiString("\\") + char(c));
        } else {
            Write(stream, AnsiString(1, char(c)));
        }
    }
    Write(stream, ";}");
}

AnsiString TVynRtfFont::FontSwitch() const
{
    // RTF measures font size in half-points, so a 10-point font writes "\fs20". Styles other than
    // bold, italic and underline are not written.
    AnsiString s = "\\f" + IntToStr(Index) + "\\fs" + IntToStr(2 * Font.Size());
    if (Font.Style().Contains(fsBold))
        s += "\\b";
    if (Font.Style().Contains(fsItalic))
        s += "\\i";
    if (Font.Style().Contains(fsUnderline))
        s += "\\ul";
    return s + " ";
}

//----- document

TVynRtfFile::TVynRtfFile(const AnsiString &fileName) : FFileName(fileName)
{
    AnsiString folder = ExtractFilePath(fileName);
    // The temporary file is made at once in the target's folder, or in "." when the name has no
    // folder. Because it sits on the same file system as the target, Close can end with a rename.
    FTempName = CreateTempFile(ExtractFileName(fileName) + ".", folder.empty() ? AnsiString(".") : folder);
    auto entry = std::make_unique<TVynRtfFont>();
    TVynRtfFont *raw = entry.get();
    // The first entry gets Index 1 and becomes the current font. NewParagraph goes back to this
    // entry for each new row.
    AddFont(std::move(entry));
    raw->SetFont(FCurrentFontCopy);
    // The body starts with the default font selected, before any group is opened.
    Put("\\pard\\plain " + raw->FontSwitch());
}

TVynRtfFile::~TVynRtfFile()
{
    // A writer that was never closed leaves nothing behind: its temporary file is removed and the
    // target is not touched.
    if (!FClosed)
        DeleteFile(FTempName);
}

void TVynRtfFile::SetPageSetup(const TVynPageSetup &pageSetup)
{
    FPageSetup.Assign(pageSetup);
}

void TVynRtfFile::AddFont(std::unique_ptr<TVynRtfFont> entry)
{
    FFontTable.push_back(std::move(entry));
    // Indexes are 1-based and match each entry's position in the table, so "\f3" is the third
    // entry written by WriteDocument.
    FFontTable.back()->Index = static_cast<int32_t>(FFontTable.size());
    SelectFont(FFontTable.back().get());
}

void TVynRtfFile::SetFont(const TFont &font)
{
    // This is skipped only when the current entry was last set to the exact same style, size and
    // colour.
    if (FCurrentFont && FCurrentFont->SameFont(font))
        return;
    TVynRtfFont *found = nullptr;
    for (const auto &e : FFontTable)
        if (e->SameTypeface(font)) {
            found = e.get();
            break;
        }
    if (found) {
        SelectFont(found);
    } else {
        AddFont(std::make_unique<TVynRtfFont>());
        found = FCurrentFont;
    }
    FCurrentFontCopy.Assign(font);
    found->SetFont(FCurrentFontCopy);
    // Closing the previous group and opening a new one keeps the switch's bold or italic from
    // leaking into text written after the group.
    EndGroup();
    BeginGroup();
    Put(found->FontSwitch());
}

void TVynRtfFile::BeginGroup()
{
    ++FOpenGroups;
    Put("{");
}

void TVynRtfFile::EndGroup()
{
    // A close with no open group writes nothing, so NewParagraph may call EndGroup even before any
    // font change.
    if (FOpenGroups > 0) {
        --FOpenGroups;
        Put("}");
    }
}

void TVynRtfFile::NewParagraph()
{
    EndGroup();
    Put("\\pard");
    if (PageBreak)
        Put(" \\page");
    if (Border)
        Put(UnderlineOnly ? "\\brdrb\\brdrs " : "\\box\\brdrs ");
    // Each paragraph starts again in the first font. The row's first SetFont then opens a fresh
    // group for its own font.
    SelectFont(FFontTable.front().get());
    Put(FCurrentFont->FontSwitch());
}

void TVynRtfFile::EndParagraph()
{
    Put("\\par ");
}

void TVynRtfFile::WriteTab()
{
    Put("\\tab ");
}

void TVynRtfFile::AddTabStop(int position, int alignment)
{
    // Alignment 0, or any value other than 1 or 2, writes no alignment word, which gives a left
    // tab.
    if (alignment == 1)
        Put("\\tqc");
    else if (alignment == 2)
        Put("\\tqr");
    Put("\\tx" + IntToStr(position) + " ");
}

void TVynRtfFile::PutText(const char *data, size_t size)
{
    int codePage = CharsetToCodePage(FCurrentFont ? FCurrentFont->RtfCharset() : 0);
    ByteView text(data, size);
    AnsiString out;
    char hex[8];
    for (size_t i = 0; i < size;) {
        // CharLength gives the length, in the font's code page, of the character that starts at i.
        // A double-byte character has both bytes hex-escaped, so a trail byte equal to '\' or '{'
        // is never read as a control character. 'A' is written as it is; a two-byte character
        // becomes two \'hh escapes.
        size_t n = CharLength(text, i, codePage);
        auto c = static_cast<unsigned char>(data[i]);
        if (n == 2 || c > 127) {
            for (size_t k = 0; k < n; ++k) {
                std::snprintf(hex, sizeof hex, "\\'%02x", static_cast<unsigned char>(data[i + k]));
                out += hex;
            }
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else {
            out += char(c);
        }
        i += n;
    }
    Put(out);
}

void TVynRtfFile::WriteText(const AnsiString &text)
{
    PutText(text.data(), text.size());
}

void TVynRtfFile::WriteStream(TStream &stream)
{
    // The stream is rewound first, so its whole content is written no matter where its position
    // was.
    stream.SetPosition(0);
    AnsiString bytes(static_cast<size_t>(stream.Size()), '\0');
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    PutText(bytes.data(), bytes.size());
}

void TVynRtfFile::EndBorder()
{
    Border = false;
    // For a box, an empty paragraph with no border is written after the boxed rows. An
    // underline-only border writes nothing extra.
    if (!UnderlineOnly) {
        NewParagraph();
        EndParagraph();
    }
}

void TVynRtfFile::WriteDocument(TStream &out)
{
    Write(out, "{\\rtf1\\ansi ");
    Write(out, "{\\fonttbl");
    for (const auto &e : FFontTable)
        e->WriteTableEntry(out);
    Write(out, "}");
    const TVynUnitMaster &u = FPageSetup.UnitMaster();
    auto inches = [&](double v) { return u.ToInches(FPageSetup.Units(), v); };
    AnsiString code = IntToStr(const_cast<TVynPageSetup &>(FPageSetup).PrinterSetup().PaperSize());
    // A custom size writes width before height, rounded by itself and never left empty. A fixed
    // size goes through Twips, and zqUseCurrent writes no paper size at all.
    if (FPageSetup.Size() == zqCustom) {
        Write(out, "\\paperw" + IntToStr(RoundHalfEven(inches(FPageSetup.Width()) * 1440)) + "\\paperh" +
                       IntToStr(RoundHalfEven(inches(FPageSetup.Height()) * 1440)) + "\\psz" + code);
    } else if (FPageSetup.Size() != zqUseCurrent) {
        Write(out, "\\paperh" + Twips(inches(FPageSetup.Height())) + "\\paperw" + Twips(inches(FPageSetup.Width())) +
                       "\\psz" + code);
    }
    Write(out, "\\margl" + Twips(inches(FPageSetup.LeftMargin())) + "\\margr" +
                   Twips(inches(FPageSetup.RightMargin())) + "\\margt" + Twips(inches(FPageSetup.TopMargin())) +
                   "\\margb" + Twips(inches(FPageSetup.BottomMargin())));
    if (FPageSetup.Orientation() == poLandscape)
        Write(out, "\\landscape");
    Write(out, " ");
    // The body already ends with the "}" that Close added, and that brace closes the "{\rtf1"
    // written here.
    FBody.SaveToStream(out);
}

void TVynRtfFile::Close()
{
    if (FClosed)
        return;
    // Any group a font change left open is closed here, before the brace that ends the document.
    while (FOpenGroups > 0) {
        --FOpenGroups;
        Put("}");
    }
    Put("}");
    try {
        // A folder or device of the name would not become the document (nor take the rename).
        RequireRegularFile(FFileName, fmCreate);
        {
            TFileStream out(FTempName, fmCreate);
            WriteDocument(out);
            out.Flush();
        }
        // The temporary file was made private; the document gets a file's usual rights.
        std::error_code ec;
        // Any failure to change the rights is kept in ec and ignored. Only a failed rename stops
        // the close.
        std::filesystem::permissions(FTempName.c_str(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                     ec);
        if (!RenameFile(FTempName, FFileName))
            throw EWriteError("Cannot write " + FFileName);
    } catch (...) {
        // On failure the temporary file is removed and the writer is marked closed, so the
        // destructor deletes nothing more and a second Close does nothing.
        DeleteFile(FTempName);
        FClosed = true;
        throw;
    }
    FClosed = true;
}

} // namespace qel
