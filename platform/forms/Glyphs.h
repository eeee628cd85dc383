// Private to the forms module: button glyphs Qt's style does not offer, drawn here at the sizes
// a tool button asks for, with a grey form for a disabled button.
#pragma once

#include <QIcon>

namespace qel
{

// A printer: paper going in at the top, the printed sheet coming out at the front.
QIcon PrinterGlyph();

} // namespace qel
