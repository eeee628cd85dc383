// Small helpers the export option dialogs share: texts of the string table, lists whose items
// carry values, numbers read from edits, and the enabling of a group's controls.
//
// EditInteger and EditDouble raise EConvertError for an edit that holds anything but the number
// (an empty edit included); the dialogs catch it and stay open.
#pragma once

#include "platform/forms/StdControls.h"

#include <string>
#include <vector>

namespace qel::dialogs
{

// A text of the string table, as UTF-8 for a control.
std::string Str(int id);
// The place of value in values, or -1.
int IndexOf(const std::vector<int> &values, int value);
// The value of the list's chosen item, or fallback when none is chosen.
int ValueAt(const TComboBox *box, const std::vector<int> &values, int fallback);
// Removes the item carrying value from a list and its values.
void RemoveItem(TComboBox *box, std::vector<int> &values, int value);
int EditInteger(const TEdit *edit);
double EditDouble(const TEdit *edit);
// Enables or disables every control inside control, depth first through the containers it
// holds (pages of page controls included); edits and lists take the window colour when
// enabled and the inactive border's when not. Every dialog enables its groups so.
void SetControlsEnabled(TWinControl *control, bool enabled);

} // namespace qel::dialogs
