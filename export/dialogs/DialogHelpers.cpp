/*
 * Shared helpers for the export dialogs: string-table texts, combo boxes whose item index maps to
 * a parallel vector of int values, strict number parsing from edits, and recursive enabling of a
 * container's controls. Combo helpers rely on items and values staying the same length and order,
 * which RemoveItem keeps.
 */
#include "export/dialogs/DialogHelpers.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace qel::dialogs
{

std::string Str(int id)
{
    return LoadStrUtf8(id);
}

int IndexOf(const std::vector<int> &values, int value)
{
    auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : int(it - values.begin());
}

int ValueAt(const TComboBox *box, const std::vector<int> &values, int fallback)
{
    const int i = box->ItemIndex();
    // A negative index (no selection) or one past the values yields fallback, e.g. index 3 with
    // three values.
    return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : fallback;
}

void RemoveItem(TComboBox *box, std::vector<int> &values, int value)
{
    const int i = IndexOf(values, value);
    if (i < 0)
        return;
    std::vector<std::string> items = box->Items();
    // Same index erased from both lists so item i still carries values[i].
    items.erase(items.begin() + i);
    values.erase(values.begin() + i);
    box->SetItems(items);
}

int EditInteger(const TEdit *edit)
{
    const std::string t = edit->Text();
    char *end = nullptr;
    const long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
    // end must reach the string's end, so "12a" or "12 " is rejected while "-7" passes.
    if (t.empty() || !end || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("'" + t + "' is not a valid integer value");
    return int(v);
}

double EditDouble(const TEdit *edit)
{
    const std::string t = edit->Text();
    char *end = nullptr;
    const double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    if (t.empty() || !end || *end != '\0')
        throw EConvertError("'" + t + "' is not a valid floating point value");
    return v;
}

void SetControlsEnabled(TWinControl *control, bool enabled)
{
    auto set = [enabled](TControl *child) {
        auto *inner = dynamic_cast<TWinControl *>(child);
        auto *pages = dynamic_cast<TPageControl *>(child);
        // Containers with children are handled first, so nested controls change before their
        // parent.
        if ((inner && inner->ControlCount() > 0) || (pages && pages->PageCount() > 0))
            SetControlsEnabled(inner, enabled);
        if (dynamic_cast<TEdit *>(child) || dynamic_cast<TComboBox *>(child))
            child->SetColor(enabled ? clWindow : clInactiveBorder);
        child->SetEnabled(enabled);
    };
    for (int i = 0; i < control->ControlCount(); ++i)
        set(control->Controls(i));
    // The pages of a page control are its children, though not its controls here.
    if (auto *pages = dynamic_cast<TPageControl *>(control))
        for (int i = 0; i < pages->PageCount(); ++i)
            set(pages->Pages(i));
}

} // namespace qel::dialogs
