// Every device context of the export tests measures with the fake font (fixed metrics), so
// expected positions do not move with the installed fonts.
#include "platform/gdi/DeviceContext.h"

namespace
{
const bool FakeFontsOn = (qel::SetFakeFontsDefault(true), true);
}
