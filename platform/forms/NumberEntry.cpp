/*
 * Reads a whole number from a dialog's edit; a bad entry gets an error box above the given forms,
 * and the focus goes back to the edit.
 */
#include "platform/forms/NumberEntry.h"

#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/TopmostAside.h"
#include "platform/rtl/NumberFormat.h"

namespace qel
{

bool ReadNumberEntry(TEdit &edit, std::initializer_list<TForm *> above, int32_t &value)
{
    try {
        value = StrToInt(TrimRight(edit.Text()));
        return true;
    } catch (const EConvertError &e) {
        {
            // The aside lasts only for this block, so the forms are back on their band before the
            // focus returns.
            TTopmostAside aside(above);
            Dialogs().MessageBox(e.Message(), "Error", MB_OK | MB_ICONERROR);
        }
        edit.SetFocus();
        return false;
    }
}

} // namespace qel
