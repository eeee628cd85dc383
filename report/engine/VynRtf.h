// The RTF document the engine writes directly: one paragraph per band row, labels on tab stops.
//
// Call order: construct with the file name (the file's folder must take a new file: a temporary
// file is made there at once, else EFCreateError), SetPageSetup, then for each row NewParagraph,
// AddTabStop / WriteTab / SetFont / WriteText as the labels go, EndParagraph; borders with
// BeginBorder / EndBorder around a band's rows. Close writes the document (header, font table,
// paper, margins, body) into the temporary file, syncs it and renames it to the file name,
// replacing an older file; a failure raises (EFCreateError when the name is not a regular file,
// else EWriteError) and leaves no file of the name behind changed. A writer destroyed without
// Close removes its temporary file and writes nothing.
//
// Text is escaped for RTF: '\', '{' and '}' get a backslash; bytes above 127, and both bytes of
// a double-byte character of the font's code page, are written as \'hh, so no byte of a Big5
// character can read as a control character. Font table entries carry the font's character set
// (a default character set as that of the ANSI code page: 136 for Big5).
#pragma once

#include "platform/classes/Stream.h"
#include "platform/gdi/Graphics.h"
#include "report/engine/VynPageSetup.h"

#include <memory>
#include <vector>

namespace qel
{

class TVynRtfFont
{
public:
    TVynRtfFont() = default;
    virtual ~TVynRtfFont() = default;
    TVynRtfFont(const TVynRtfFont &) = delete;
    TVynRtfFont &operator=(const TVynRtfFont &) = delete;

    virtual void SetFont(const TFont &font); // copies it and takes its logical font's bytes
    virtual void Assign(const TVynRtfFont &other) { SetFont(other.Font); }
    virtual bool SameFont(const TFont &font) const;
    virtual bool SameTypeface(const TFont &font) const;
    virtual void WriteTableEntry(TStream &stream) const;
    AnsiString FontSwitch() const; // "\f1\fs20\b "
    uint8_t RtfCharset() const;    // the character set written for the entry

    int32_t Index = 0;
    uint8_t PitchAndFamily = 0;
    uint8_t CharSet = 0;
    AnsiString TypefaceName;
    TFont Font;
};

class TVynRtfFile
{
public:
    explicit TVynRtfFile(const AnsiString &fileName);
    virtual ~TVynRtfFile();
    TVynRtfFile(const TVynRtfFile &) = delete;
    TVynRtfFile &operator=(const TVynRtfFile &) = delete;

    void SetPageSetup(const TVynPageSetup &pageSetup);
    void SetFont(const TFont &font);
    virtual void SelectFont(TVynRtfFont *entry) { FCurrentFont = entry; }
    virtual void AddFont(std::unique_ptr<TVynRtfFont> entry);
    void NewParagraph();
    virtual void EndParagraph();
    virtual void AddTabStop(int position, int alignment); // twips; 0 left, 1 centre, 2 right
    virtual void WriteTab();
    virtual void WriteText(const AnsiString &text);
    virtual void WriteStream(TStream &stream); // the whole stream, from its start
    virtual void BeginBorder() { Border = true; }
    virtual void EndBorder();
    virtual void BeginGroup();
    virtual void EndGroup();
    // Writes the file; raises on failure. Later calls do nothing.
    void Close();

    bool Border = false;
    bool UnderlineOnly = false;
    bool PageBreak = false;
    TVynRtfFont *CurrentFont() const { return FCurrentFont; }
    const std::vector<std::unique_ptr<TVynRtfFont>> &FontTable() const { return FFontTable; }
    const TVynPageSetup &PageSetup() const { return FPageSetup; }
    const AnsiString &FileName() const { return FFileName; }

protected:
    virtual void WriteDocument(TStream &out);

private:
    void Put(const AnsiString &s) { FBody.WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }
    void PutText(const char *data, size_t size);

    AnsiString FFileName;
    AnsiString FTempName;
    bool FClosed = false;
    TMemoryStream FBody;
    TFont FCurrentFontCopy;
    TVynRtfFont *FCurrentFont = nullptr;
    std::vector<std::unique_ptr<TVynRtfFont>> FFontTable;
    int32_t FOpenGroups = 0;
    TVynPageSetup FPageSetup;
};

} // namespace qel
