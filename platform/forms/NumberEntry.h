// Whole numbers typed into the edits of a dialog. A dialog reads each number when its OK button
// is pressed; an entry that is no number is said in an error box, shown above the dialog (and
// the forms it stands over) even when they stay on top, and the dialog stays open on it.
#pragma once

#include "platform/forms/StdControls.h"

#include <cstdint>
#include <initializer_list>

namespace qel
{

class TForm;

// The number in edit (trailing blanks removed, as the class library converts it). Not a number:
// the conversion error's text in an error box above the given forms (Dialogs().MessageBox; null
// forms are skipped), the focus on the edit, and false with value unchanged.
bool ReadNumberEntry(TEdit &edit, std::initializer_list<TForm *> above, int32_t &value);

} // namespace qel
