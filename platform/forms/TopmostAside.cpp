/*
 * Takes each given stay-on-top form off the topmost band and keeps its token, then puts back only
 * those whose tokens still resolve.
 */
#include "platform/forms/TopmostAside.h"

#include "platform/forms/Form.h"

namespace qel
{

TTopmostAside::TTopmostAside(std::initializer_list<TForm *> forms)
{
    for (TForm *f : forms)
        if (f && f->StayOnTop()) {
            f->SetStayOnTop(false);
            FLowered.push_back(f->Token());
        }
}

TTopmostAside::~TTopmostAside()
{
    for (const auto &token : FLowered)
        if (TForm *f = FormOf<TForm>(token))
            f->SetStayOnTop(true);
}

} // namespace qel
