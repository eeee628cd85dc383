/*
 * Merges character formats group by group and resolves a run's format against the document
 * defaults. ResolveCharFormat starts from the defaults and copies in only the groups the run's
 * mask names, so attributes a run never set follow the defaults; MergeCharFormat also records each
 * copied group in the target's mask.
 */
#include "platform/text/TextFormat.h"

namespace qel
{

void MergeCharFormat(TCharFormat &into, const TCharFormat &from, uint32_t mask)
{
    if (mask & cfmFace) {
        into.FaceName = from.FaceName;
        into.Charset = from.Charset;
        into.PitchAndFamily = from.PitchAndFamily;
    }
    if (mask & cfmSize)
        into.Size = from.Size;
    if (mask & cfmBold)
        into.Bold = from.Bold;
    if (mask & cfmItalic)
        into.Italic = from.Italic;
    if (mask & cfmUnderline)
        into.Underline = from.Underline;
    if (mask & cfmStrikeOut)
        into.StrikeOut = from.StrikeOut;
    if (mask & cfmColor) {
        into.AutoColor = from.AutoColor;
        into.Color = from.Color;
    }
    if (mask & cfmBackColor) {
        into.AutoBackColor = from.AutoBackColor;
        into.BackColor = from.BackColor;
    }
    if (mask & cfmSuperSub) {
        into.SuperSub = from.SuperSub;
        into.Offset = from.Offset;
    }
    if (mask & cfmHidden)
        into.Hidden = from.Hidden;
    // Bits above cfmAll are dropped, and groups already in the mask stay there: merging adds bits,
    // never clears them.
    into.Mask |= mask & cfmAll;
}

TCharFormat ResolveCharFormat(const TCharFormat &run, const TCharFormat &defaults)
{
    TCharFormat out = defaults;
    MergeCharFormat(out, run, run.Mask);
    // Every member now holds a value from the run or the defaults, so a run with Mask cfmBold
    // still comes out with cfmAll.
    out.Mask = cfmAll;
    return out;
}

TColorRef TextColorOf(const TCharFormat &f)
{
    return f.AutoColor ? RGB(0, 0, 0) : f.Color;
}

} // namespace qel
