#include "report/format/QelInvisibleForm.h"

namespace qel
{

TQelInvisibleForm::TQelInvisibleForm() : FCanvas(CreateScreenDC()) {}

TDeviceContext &TQelInvisibleForm::Canvas()
{
    // Tests switch fake fonts on after the form may have been made.
    FCanvas->SetFakeFonts(FakeFontsDefault());
    return *FCanvas;
}

TQelInvisibleForm &QelInvisibleForm()
{
    static TQelInvisibleForm form;
    return form;
}

} // namespace qel
