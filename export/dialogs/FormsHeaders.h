// The forms layer as the export dialogs include it.
//
// The drawing layer (platform/gdi/Graphics.h) and the forms layer (platform/forms/Controls.h)
// both declare a type qel::TFontStyle: the font-style enumeration and the font of a control.
// The two can't meet in one translation unit, and the dialogs need both layers; so the drawing
// layer's header comes first and the forms layer's type is seen here under another name. The
// dialogs never use that type (no control font is read or set through it). Once the forms
// layer names its type differently, this header becomes plain includes.
#pragma once

#include "platform/gdi/Graphics.h"

#define TFontStyle TFormsControlFont
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#undef TFontStyle
