// Text helpers, temporary file names, the version text and the cancel question.
#include "report/format/QelUtil.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/StringTable.h"

namespace qel
{

namespace
{

constexpr char Blank = ' ';

// User texts of the cancel question: three answer lines and the caption.
constexpr int SConfirmYes = 56450;
constexpr int SConfirmNo = 56451;
constexpr int SConfirmCancel = 56452;
constexpr int SConfirmCaption = 56453;

TQelMessageBoxHook &MessageBoxHook()
{
    static TQelMessageBoxHook hook;
    return hook;
}

} // namespace

AnsiString QelVersion()
{
    return "1.40 beta 1";
}

bool IsBlank(ByteView s)
{
    return s.find_first_not_of(Blank) == ByteView::npos;
}

AnsiString TrimTrailingBlanks(ByteView s)
{
    // A blank is never the second byte of a double-byte character, so trimming bytes is safe.
    size_t end = s.find_last_not_of(Blank);
    return AnsiString(end == ByteView::npos ? ByteView() : s.substr(0, end + 1));
}

int CountInnerBlanks(ByteView s)
{
    int total = 0;
    for (char c : s)
        if (c == Blank)
            ++total;
    size_t first = s.find_first_not_of(Blank);
    size_t last = s.find_last_not_of(Blank);
    size_t leading = first == ByteView::npos ? s.size() : first;
    size_t trailing = last == ByteView::npos ? s.size() : s.size() - 1 - last;
    return total - int(leading) - int(trailing);
}

int TextWidth(TDeviceContext &dc, ByteView s)
{
    TSize size;
    if (s.empty() || !dc.GetTextExtentPoint32(s, size))
        return 0;
    return size.cx;
}

AnsiString DecimalText(int64_t n)
{
    return std::to_string(n);
}

AnsiString MakeTempFileName(const AnsiString &prefix)
{
    return CreateTempFile(prefix, TempFolder());
}

void SetQelMessageBoxHook(TQelMessageBoxHook hook)
{
    MessageBoxHook() = std::move(hook);
}

int ConfirmCancelReport()
{
    const TQelMessageBoxHook &hook = MessageBoxHook();
    if (!hook)
        return caYes;
    AnsiString text =
        LoadStr(SConfirmYes) + '\r' + LoadStr(SConfirmNo) + '\r' + LoadStr(SConfirmCancel);
    return hook(text, LoadStr(SConfirmCaption), QelMessageBoxYesNoCancel);
}

} // namespace qel
