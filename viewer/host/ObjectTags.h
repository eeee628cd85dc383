// Reading a web page the way the browser does to find the controls it embeds: the OBJECT
// elements with a class identifier ("clsid:" followed by the GUID without braces) and their
// PARAM children, and resolving the URLs they give against the page's own URL.
//
// The reader is forgiving, as browsers are: names without case, attribute values in double,
// single or no quotes, character references (&amp; &lt; &gt; &quot; &apos; &#N; &#xN;)
// decoded, comments skipped; an OBJECT without an end tag takes the PARAMs up to the end of the
// page. It never fails: bytes it cannot read are skipped.
#pragma once

#include "platform/rtl/Guid.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel
{

struct TObjectTag {
    TGuid ClassID;
    std::string Id;
    int Width = 0; // 0: not given
    int Height = 0;
    std::vector<std::pair<std::string, std::string>> Params; // in page order, as written
    // The value of the first PARAM of that name (without case); empty when there is none.
    const std::string *Param(std::string_view name) const;
};

std::vector<TObjectTag> ReadObjectTags(std::string_view html);

// Resolves a URL written in a page against the page's URL: absolute URLs stand as they are,
// "/x" takes the page's scheme and host, anything else the page's folder. Query and fragment
// of the page are dropped; "." and ".." segments are not simplified (the server does that).
std::string ResolveUrl(const std::string &pageUrl, const std::string &ref);

} // namespace qel
