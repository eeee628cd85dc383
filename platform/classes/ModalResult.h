// Modal results of dialogs, numbered as the class library numbers them (and as message box
// buttons answer: IDOK 1 .. IDNO 7).
#pragma once

namespace qel
{

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

} // namespace qel
