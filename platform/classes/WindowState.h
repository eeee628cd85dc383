// The window states a form can be shown in, shared by the forms layer and by the non-GUI
// settings that name one (a preview's starting state).
#pragma once

#include <cstdint>

namespace qel
{

enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };

} // namespace qel
