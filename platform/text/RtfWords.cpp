/*
 * Maps RTF control-word names to what the reader does with them, using one constant array that is
 * turned into a hash table the first time a word is looked up. Each entry pairs a name with a
 * TRtfWordId and, for special characters and font families, a value. Many names share one id, so
 * variants collapse into a single effect: every underline style becomes plain underline, "page"
 * and "sect" both become a break, "nestcell" is a cell, "qd" is justified, and "cb" and "chcbpat"
 * act like "highlight". Any name not in the array comes back as rwUnknown, which the reader
 * ignores.
 */
#include "platform/text/RtfWords.h"

#include "platform/gdi/GdiConsts.h"

#include <unordered_map>

namespace qel
{

namespace
{

// One row of the word list; the table built from these rows stores only Id and Value, with Name as
// the key.
struct TEntry {
    // Matched exactly and case-sensitively, as RTF words are (hence "mmathPr" with its capital
    // letter).
    std::string_view Name;
    TRtfWordId Id;
    // For rwChar, the UTF-16 character the word stands for, e.g. "emdash" gives 0x2014. For
    // rwFamily, an FF_ constant, with "ftech" treated as decorative and "fbidi" as don't-care.
    // Zero for all other words.
    char16_t Value;
};

// clang-format off
constexpr TEntry kWords[] = {
    {"ansi", rwAnsi, 0}, {"mac", rwMac, 0}, {"pc", rwPc, 0}, {"pca", rwPca, 0},
    {"ansicpg", rwAnsicpg, 0}, {"deff", rwDeff, 0}, {"deftab", rwDeftab, 0}, {"uc", rwUc, 0},
    {"u", rwU, 0},
    {"fonttbl", rwFonttbl, 0}, {"colortbl", rwColortbl, 0}, {"pict", rwPict, 0},
    {"object", rwObject, 0}, {"result", rwResult, 0},
    // destinations whose text is not shown
    {"stylesheet", rwSkipDest, 0}, {"info", rwSkipDest, 0}, {"header", rwSkipDest, 0},
    {"headerl", rwSkipDest, 0}, {"headerr", rwSkipDest, 0}, {"headerf", rwSkipDest, 0},
    {"footer", rwSkipDest, 0}, {"footerl", rwSkipDest, 0}, {"footerr", rwSkipDest, 0},
    {"footerf", rwSkipDest, 0}, {"footnote", rwSkipDest, 0}, {"annotation", rwSkipDest, 0},
    {"atnauthor", rwSkipDest, 0}, {"atnid", rwSkipDest, 0}, {"atndate", rwSkipDest, 0},
    {"atnref", rwSkipDest, 0}, {"atnparent", rwSkipDest, 0}, {"atrfstart", rwSkipDest, 0},
    {"atrfend", rwSkipDest, 0}, {"pn", rwSkipDest, 0}, {"pntxta", rwSkipDest, 0},
    {"pntxtb", rwSkipDest, 0}, {"listtable", rwSkipDest, 0},
    {"listoverridetable", rwSkipDest, 0}, {"revtbl", rwSkipDest, 0}, {"rsidtbl", rwSkipDest, 0},
    {"xmlnstbl", rwSkipDest, 0}, {"fldinst", rwSkipDest, 0}, {"template", rwSkipDest, 0},
    {"bkmkstart", rwSkipDest, 0}, {"bkmkend", rwSkipDest, 0}, {"txe", rwSkipDest, 0},
    {"xe", rwSkipDest, 0}, {"tc", rwSkipDest, 0}, {"tcn", rwSkipDest, 0},
    {"comment", rwSkipDest, 0}, {"doccomm", rwSkipDest, 0}, {"author", rwSkipDest, 0},
    {"operator", rwSkipDest, 0}, {"title", rwSkipDest, 0}, {"subject", rwSkipDest, 0},
    {"keywords", rwSkipDest, 0}, {"creatim", rwSkipDest, 0}, {"revtim", rwSkipDest, 0},
    {"printim", rwSkipDest, 0}, {"buptim", rwSkipDest, 0}, {"company", rwSkipDest, 0},
    {"category", rwSkipDest, 0}, {"manager", rwSkipDest, 0}, {"hlinkbase", rwSkipDest, 0},
    {"generator", rwSkipDest, 0}, {"themedata", rwSkipDest, 0},
    {"colorschememapping", rwSkipDest, 0}, {"latentstyles", rwSkipDest, 0},
    {"datastore", rwSkipDest, 0}, {"pgdsctbl", rwSkipDest, 0}, {"filetbl", rwSkipDest, 0},
    {"docvar", rwSkipDest, 0}, {"userprops", rwSkipDest, 0}, {"private", rwSkipDest, 0},
    {"mmathPr", rwSkipDest, 0}, {"objdata", rwSkipDest, 0}, {"objclass", rwSkipDest, 0},
    {"objname", rwSkipDest, 0}, {"objalias", rwSkipDest, 0}, {"objsect", rwSkipDest, 0},
    {"objtime", rwSkipDest, 0}, {"shpinst", rwSkipDest, 0}, {"sp", rwSkipDest, 0},
    {"sn", rwSkipDest, 0}, {"sv", rwSkipDest, 0}, {"nonesttables", rwSkipDest, 0},
    {"fchars", rwSkipDest, 0}, {"lchars", rwSkipDest, 0}, {"blipuid", rwSkipDest, 0},
    {"falt", rwSkipDest, 0}, {"fname", rwSkipDest, 0}, {"panose", rwSkipDest, 0},
    {"ftnsep", rwSkipDest, 0}, {"ftnsepc", rwSkipDest, 0}, {"ftncn", rwSkipDest, 0},
    {"aftnsep", rwSkipDest, 0}, {"aftnsepc", rwSkipDest, 0}, {"aftncn", rwSkipDest, 0},
    {"gridtbl", rwSkipDest, 0}, {"pgptbl", rwSkipDest, 0}, {"protusertbl", rwSkipDest, 0},
    {"wgrffmtfilter", rwSkipDest, 0}, {"mhtmltag", rwSkipDest, 0}, {"htmltag", rwSkipDest, 0},
    {"picprop", rwSkipDest, 0}, {"shppict", rwSkipDest, 0}, {"listpicture", rwSkipDest, 0},
    {"background", rwSkipDest, 0},
    // characters
    {"tab", rwTab, 0}, {"line", rwLine, 0}, {"cell", rwCell, 0}, {"nestcell", rwCell, 0},
    {"row", rwRow, 0}, {"nestrow", rwRow, 0}, {"par", rwPar, 0}, {"page", rwBreak, 0},
    {"sect", rwBreak, 0},
    {"emdash", rwChar, 0x2014}, {"endash", rwChar, 0x2013}, {"emspace", rwChar, 0x2003},
    {"enspace", rwChar, 0x2002}, {"qmspace", rwChar, 0x2005}, {"bullet", rwChar, 0x2022},
    {"lquote", rwChar, 0x2018}, {"rquote", rwChar, 0x2019}, {"ldblquote", rwChar, 0x201C},
    {"rdblquote", rwChar, 0x201D}, {"zwj", rwChar, 0x200D}, {"zwnj", rwChar, 0x200C},
    {"zwbo", rwChar, 0x200B}, {"zwnbo", rwChar, 0x2060}, {"ltrmark", rwChar, 0x200E},
    {"rtlmark", rwChar, 0x200F},
    // character format
    {"f", rwF, 0}, {"fs", rwFs, 0}, {"b", rwB, 0}, {"i", rwI, 0},
    {"ul", rwUl, 0}, {"uld", rwUl, 0}, {"uldash", rwUl, 0}, {"uldashd", rwUl, 0},
    {"uldashdd", rwUl, 0}, {"uldb", rwUl, 0}, {"ulhwave", rwUl, 0}, {"ulldash", rwUl, 0},
    {"ulth", rwUl, 0}, {"ulthd", rwUl, 0}, {"ulthdash", rwUl, 0}, {"ulthdashd", rwUl, 0},
    {"ulthdashdd", rwUl, 0}, {"ulthldash", rwUl, 0}, {"ululdbwave", rwUl, 0}, {"ulw", rwUl, 0},
    {"ulwave", rwUl, 0}, {"ulnone", rwUlnone, 0},
    {"strike", rwStrike, 0}, {"striked", rwStrike, 0},
    {"cf", rwCf, 0}, {"highlight", rwHighlight, 0}, {"cb", rwHighlight, 0},
    {"chcbpat", rwHighlight, 0}, {"plain", rwPlain, 0}, {"super", rwSuper, 0},
    {"sub", rwSub, 0}, {"nosupersub", rwNosupersub, 0}, {"up", rwUp, 0}, {"dn", rwDn, 0},
    {"v", rwV, 0},
    // paragraph format
    {"pard", rwPard, 0}, {"ql", rwQl, 0}, {"qr", rwQr, 0}, {"qc", rwQc, 0}, {"qj", rwQj, 0},
    {"qd", rwQj, 0}, {"li", rwLi, 0}, {"lin", rwLi, 0}, {"ri", rwRi, 0}, {"rin", rwRi, 0},
    {"fi", rwFi, 0}, {"sb", rwSb, 0}, {"sa", rwSa, 0}, {"sl", rwSl, 0}, {"slmult", rwSlmult, 0},
    {"tx", rwTx, 0}, {"tb", rwTx, 0},
    // font table
    {"fcharset", rwFcharset, 0}, {"fprq", rwFprq, 0},
    {"fnil", rwFamily, FF_DONTCARE}, {"froman", rwFamily, FF_ROMAN},
    {"fswiss", rwFamily, FF_SWISS}, {"fmodern", rwFamily, FF_MODERN},
    {"fscript", rwFamily, FF_SCRIPT}, {"fdecor", rwFamily, FF_DECORATIVE},
    {"ftech", rwFamily, FF_DECORATIVE}, {"fbidi", rwFamily, FF_DONTCARE},
    // colour table
    {"red", rwRed, 0}, {"green", rwGreen, 0}, {"blue", rwBlue, 0},
    // pictures
    {"picw", rwPicw, 0}, {"pich", rwPich, 0}, {"picwgoal", rwPicwgoal, 0},
    {"pichgoal", rwPichgoal, 0}, {"picscalex", rwPicscalex, 0}, {"picscaley", rwPicscaley, 0},
    {"wmetafile", rwPicMetafile, 0}, {"emfblip", rwPicMetafile, 0},
    {"macpict", rwPicMetafile, 0}, {"pngblip", rwPicBitmap, 0}, {"jpegblip", rwPicBitmap, 0},
    {"dibitmap", rwPicBitmap, 0}, {"wbitmap", rwPicBitmap, 0},
};
// clang-format on

} // namespace

// Returns the entry for an exact name. "par" gives {rwPar, 0}, "emdash" gives {rwChar, 0x2014},
// and a name not in the list, or an empty name, gives the default {rwUnknown, 0}.
TRtfWord LookUpRtfWord(std::string_view name)
{
    // The table is built once, on the first call, and C++ makes that static initialisation
    // thread-safe. Its string_view keys point at the literals in kWords, which live for the whole
    // program, so the keys never dangle.
    static const std::unordered_map<std::string_view, TRtfWord> table = [] {
        std::unordered_map<std::string_view, TRtfWord> t;
        // The assignment overwrites, so if a name were listed twice the later entry would win.
        for (const TEntry &e : kWords)
            t[e.Name] = TRtfWord{e.Id, e.Value};
        return t;
    }();
    auto it = table.find(name);
    return it == table.end() ? TRtfWord{} : it->second;
}

} // namespace qel
