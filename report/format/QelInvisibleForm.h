// The program's one invisible form, "QEL_Invisible_Form": the place where memo text is measured
// and wrapped and rich text is laid out.
//
// It offers a screen device context for measuring (1000 x 1000 pixels, never shown). It is made
// on first use and lives until the program ends; callers borrow it and must not keep state on
// it between calls: whoever measures selects their own font first. One thread only.
#pragma once

#include "platform/gdi/DeviceContext.h"

namespace qel
{

inline constexpr const char *QelInvisibleFormName = "QEL_Invisible_Form";

class TQelInvisibleForm
{
public:
    TQelInvisibleForm();
    TQelInvisibleForm(const TQelInvisibleForm &) = delete;
    TQelInvisibleForm &operator=(const TQelInvisibleForm &) = delete;

    // The measuring device context, with the fake-font switch of new device contexts.
    TDeviceContext &Canvas();
    int Width() const { return 1000; }
    int Height() const { return 1000; }

private:
    std::unique_ptr<TDeviceContext> FCanvas;
};

TQelInvisibleForm &QelInvisibleForm();

} // namespace qel
