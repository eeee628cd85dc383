// Identifiers of the export units' user texts (UserTexts.inc) and the driver's own messages.
#pragma once

namespace qel
{

inline constexpr int sZqProgressPages = 65045;      // "%d / %d"
inline constexpr int sZqNoPagesInReport = 65047;    // refusal: the report holds no page
inline constexpr int sZqNoPagesInRange = 65048;     // refusal: the range selects no page
inline constexpr int sZqCannotCreateFile = 65185;   // the output file cannot be created
inline constexpr int sZqCannotCreateCss = 65186;    // the style sheet cannot be created
inline constexpr int sZqCannotCreateScript = 65187; // the script file cannot be created
inline constexpr int sZqInvalidPageRange = 65188;   // page numbers or ranges such as 1,3,5-12
inline constexpr int sZqPdfImageFormats = 65189;    // PDF output takes JPEG or bitmap images
inline constexpr int sZqTextDisplayName = 65204;    // "文字文件 (*.txt)"
inline constexpr int sZqTextExtension = 65205;      // "txt"
inline constexpr int sZqDefaultCreator = 65218;     // "Qel Reporter"
inline constexpr int sZqPaperTooLarge = 65240;      // the page is larger than any paper
inline constexpr int sZqExportTooLarge = 65241;     // out of memory or a limit of the library
inline constexpr int sZqRowFull = 65242;            // text left out: a sheet row has no free column
inline constexpr int sZqPaperWithoutSize = 65243;   // the paper has a side of zero or less
inline constexpr int sZqPdfDisplayName = 65227;     // "Adobe Acrobat 文件 (*.pdf)"
inline constexpr int sZqPdfExtension = 65228;       // "pdf"

// Display names and extensions of the RTF, spreadsheet and page-image writers.
inline constexpr int sZqRtfImageFormatRefused = 65190; // RTF takes JPEG or bitmap pictures only
inline constexpr int sZqRtfDisplayName = 65200;        // "RTF 文件 (*.rtf)"
inline constexpr int sZqRtfExtension = 65201;          // "rtf"
inline constexpr int sZqExcelDisplayName = 65202;      // "Excel 文件 (*.xls)"
inline constexpr int sZqExcelExtension = 65203;        // "xls"
inline constexpr int sZqGifDisplayName = 65206;
inline constexpr int sZqGifExtension = 65207;
inline constexpr int sZqJpegDisplayName = 65208;
inline constexpr int sZqJpegExtension = 65209;  // "jpg"
inline constexpr int sZqJpegExtension2 = 65210; // "jpeg"
inline constexpr int sZqBmpDisplayName = 65211;
inline constexpr int sZqBmpExtension = 65212;
inline constexpr int sZqEmfDisplayName = 65213;
inline constexpr int sZqEmfExtension = 65214;
inline constexpr int sZqWmfDisplayName = 65215;
inline constexpr int sZqWmfExtension = 65184;

} // namespace qel
