/*
 * Holds the single installed TVynDialogs in a function-local static that starts empty and is
 * replaced whole by SetVynDialogs.
 */
#include "report/engine/VynDialogHooks.h"

namespace qel
{

namespace
{
TVynDialogs &Installed()
{
    static TVynDialogs dialogs;
    return dialogs;
}
} // namespace

const TVynDialogs &VynDialogs()
{
    return Installed();
}

void SetVynDialogs(TVynDialogs dialogs)
{
    Installed() = std::move(dialogs);
}

} // namespace qel
