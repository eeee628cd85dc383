// The control words the RTF reader acts on, looked up by name.
//
// Each known word maps to what it does (TRtfWordId) and, for characters and font families, the
// value it stands for. Unknown words map to rwUnknown, which the reader ignores.
#pragma once

#include <string_view>

namespace qel
{

enum TRtfWordId {
    rwUnknown,
    // document
    rwAnsi,
    rwMac,
    rwPc,
    rwPca,
    rwAnsicpg,
    rwDeff,
    rwDeftab,
    rwUc,
    rwU,
    // destinations
    rwFonttbl,
    rwColortbl,
    rwPict,
    rwObject,
    rwResult,
    rwSkipDest,
    // characters
    rwChar,
    rwTab,
    rwLine,
    rwCell,
    rwRow,
    rwPar,
    rwBreak,
    // character format
    rwF,
    rwFs,
    rwB,
    rwI,
    rwUl,
    rwUlnone,
    rwStrike,
    rwCf,
    rwHighlight,
    rwPlain,
    rwSuper,
    rwSub,
    rwNosupersub,
    rwUp,
    rwDn,
    rwV,
    // paragraph format
    rwPard,
    rwQl,
    rwQr,
    rwQc,
    rwQj,
    rwLi,
    rwRi,
    rwFi,
    rwSb,
    rwSa,
    rwSl,
    rwSlmult,
    rwTx,
    // font table
    rwFcharset,
    rwFamily,
    rwFprq,
    // colour table
    rwRed,
    rwGreen,
    rwBlue,
    // pictures
    rwPicw,
    rwPich,
    rwPicwgoal,
    rwPichgoal,
    rwPicscalex,
    rwPicscaley,
    rwPicMetafile,
    rwPicBitmap
};

struct TRtfWord {
    TRtfWordId Id = rwUnknown;
    char16_t Value = 0; // rwChar: the character; rwFamily: the FF_ family bits
};

TRtfWord LookUpRtfWord(std::string_view name);

} // namespace qel
