// Memo text layout: multi-line text word-wrapped to a width and drawn line by line through the
// recording canvas, with line spacing, alignment or full justification, half-inch tab stops and
// optional removal of blank lines.
//
// Order of use: set the fields (PixelsPerInch first, then SetFont, Width, ...), LoadFromStream,
// then WrapLines to size the block (LineCount, LineHeight), FirstLine/LastLine for the lines
// that fit, and Draw. Draw wraps again; DrawWrapped draws the lines of the last wrap. Text is
// bytes in the ANSI code page with CR LF (or LF) line breaks; lines are measured on the
// invisible form at PixelsPerInch. The memo owns its font, text, lines and pieces; the canvas
// is the caller's.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/gdi/Graphics.h"
#include "platform/rtl/AnsiString.h"

#include <cstdint>
#include <vector>

namespace qel
{

class TQelCanvas;

// One piece of a line between tabs.
struct TQelTabStringPos {
    int32_t Position = 0; // pixel offset from the line's left edge
    AnsiString Text;      // without its tab
    int32_t Width = 0;    // measured width
};

enum TQelMemoAlignment : uint8_t { maLeft = 0, maCenter = 1, maRight = 2, maJustify = 3 };

class TQelMemo
{
public:
    TQelMemo();
    virtual ~TQelMemo() = default;
    TQelMemo(const TQelMemo &) = delete;
    TQelMemo &operator=(const TQelMemo &) = delete;

    //----- settings
    int32_t PixelsPerInch;                // the screen's; scales the font and spaces tabs
    int32_t Width;                        // wrapping width in pixels; PixelsPerInch by default
    int32_t WrapHeightPercent = 100;      // line spacing, percent of the font's cell height
    bool WrapText = true;                 // false: only the first wrapped line remains
    bool JustifyLastLine = false;         // with justification, justify the last line too
    uint8_t Alignment = maLeft;           // TQelMemoAlignment
    int32_t FirstLine = -1;               // first line to draw; below 0: the first
    int32_t LastLine = -1;                // last line to draw; outside 0..LineCount-1: the last
    bool TextDriverCompatibility = false; // pieces as plain text-out records at their points
    bool SuppressBlankLines = false;      // remove every empty line
    bool SuppressWhiteSpace = false;      // remove empty lines at the start and the end

    virtual void SetFont(const TFont &font); // copies the font
    const TFont &Font() const { return FFont; }
    TFont &Font() { return FFont; }
    void LoadFromStream(TStream &stream); // the whole stream becomes the text
    TMemoryStream &Text() { return FText; }

    //----- layout
    // Fills Lines, LineCount, LineHeight and ParagraphEnds from the text.
    void WrapLines();
    const std::vector<AnsiString> &Lines() const { return FLines; }
    int32_t LineCount() const { return FLineCount; }
    int32_t LineHeight() const { return FLineHeight; } // 10 until the first wrap
    // Index of the last wrapped line of every paragraph, ascending; justification only.
    const std::vector<int32_t> &ParagraphEnds() const { return FParagraphEnds; }

    //----- drawing
    // Wraps, then draws lines FirstLine..LastLine with the first one's top-left at (x, y).
    void Draw(TQelCanvas &canvas, int x, int y);
    // Draw without wrapping again: for a caller that has just wrapped with the settings and
    // text unchanged since.
    void DrawWrapped(TQelCanvas &canvas, int x, int y);
    // Draws wrapped line index in its rectangle (right and bottom exclusive, Width wide).
    void DrawLine(TQelCanvas &canvas, const AnsiString &text, int index, const TRect &rect);
    // Splits a line at its tabs into TabPieces and sets LineWidth (measured as the last wrap
    // left the invisible form).
    void SplitTabs(const AnsiString &text);
    const std::vector<TQelTabStringPos> &TabPieces() const { return FTabPieces; }
    int32_t LineWidth() const { return FLineWidth; }
    // Distance of the tab stops: half an inch, PixelsPerInch div 2.
    int32_t TabDistance() const { return PixelsPerInch / 2; }

private:
    TFont MeasuringFont() const; // the font at PixelsPerInch
    // Keeps the lines marked in keep, with the paragraph ends that lie on them.
    void DeleteLines(std::vector<AnsiString> &lines, const std::vector<bool> &keep);
    bool JustifyLine(int index) const;

    TFont FFont;
    std::vector<int32_t> FParagraphEnds;
    std::vector<AnsiString> FLines;
    int32_t FLineCount = 0;
    TMemoryStream FText;
    int32_t FLineHeight = 10;
    std::vector<TQelTabStringPos> FTabPieces;
    int32_t FLineWidth = 0;
};

} // namespace qel
