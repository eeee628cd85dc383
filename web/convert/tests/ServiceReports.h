// Report files for the tests of the web service, recorded through the report document.
#pragma once

#include "platform/classes/Stream.h"

#include <memory>

namespace qel::testing
{

// Three pages of a price list: on every page a title, "Fish N" rows and "page N of 3"; on page
// 1 also a Big5 heading (ServiceReportChinese), a filled box, an ellipse, a diagonal line, a
// shade, a picture and a bar code, so that every writer has text, rules, figures and a picture.
std::unique_ptr<TMemoryStream> ServiceReport();

// The Big5 heading of page 1, and the same text in UTF-8 as readers show it.
const char *ServiceReportChineseUtf8();

} // namespace qel::testing
