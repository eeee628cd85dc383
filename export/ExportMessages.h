// Identifiers of the export units' user texts (UserTexts.inc) and the driver's own messages.
#pragma once

namespace qel
{

inline constexpr int sZqProgressPages = 65045;      // "%d / %d"
inline constexpr int sZqCannotCreateFile = 65185;   // the output file cannot be created
inline constexpr int sZqCannotCreateCss = 65186;    // the style sheet cannot be created
inline constexpr int sZqCannotCreateScript = 65187; // the script file cannot be created
inline constexpr int sZqInvalidPageRange = 65188;   // page numbers or ranges such as 1,3,5-12
inline constexpr int sZqTextDisplayName = 65204;    // "文字文件 (*.txt)"
inline constexpr int sZqTextExtension = 65205;      // "txt"
inline constexpr int sZqDefaultCreator = 65218;     // "Qel Reporter"

// Refusals of an export that would write nothing.
inline constexpr const char *sZqNoPagesInReport = "The report holds no pages to export.";
inline constexpr const char *sZqNoPagesInRange = "The page range selects no page of the report.";

} // namespace qel
