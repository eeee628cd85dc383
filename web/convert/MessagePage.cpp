/*
 * Builds the message page in two ways that give the same bytes: DomMessagePage through THTMLDoc,
 * and MakePlainMessagePage as strings escaped the way the DOM serializes text and attributes.
 * MakeMessagePage tries the DOM first and falls back to the plain writer when the DOM throws
 * EXMLError or runs out of memory. Both share MessagePageScript, MessageFontSize and HTMLDocMetas,
 * so script, font size and head agree. GetRequestField reads a request field according to the
 * request's method.
 */
#include "web/convert/MessagePage.h"

#include "platform/rtl/CodePage.h"
#include "web/convert/HtmlDoc.h"
#include "web/util/JqlUtil.h"

#include <cstdio>
#include <new>

namespace qel
{

namespace
{

bool StartsWithText(const AnsiString &s, const char *prefix)
{
    // The length is checked first, so a shorter s is false. Case is ignored: "back3" matches
    // "BACK".
    AnsiString p(prefix);
    return s.size() >= p.size() && SameText(ByteView(s).substr(0, p.size()), p);
}

// The close button of a page whose action is "close": its caption (UTF-8) and style.
const char *const CloseCaption = "關閉";
const char *const CloseButtonStyle = "{border:1 outset;filter:progid:DXImageTransform.Microsoft."
                                     "Gradient(GradientType=1, StartColorStr=gray, "
                                     "EndColorStr=white)}";

// Control characters have no place in the page's text (XML refuses them): shown as "?".
AnsiString PrintableText(AnsiString s)
{
    // Tab, LF and CR are kept, and other bytes below 0x20 become '?'. Bytes of 0x80 and above are
    // left alone, so multibyte text survives.
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            c = '?';
    return s;
}

// Text as the DOM serializes it in a text node, and in an attribute value.
AnsiString TextXml(ByteView s)
{
    // A CR is written as "&#13;" so it survives the page as written; quotes stay as they are in
    // text.
    AnsiString out;
    for (char c : s)
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out.push_back(c);
        }
    return out;
}

AnsiString AttributeXml(ByteView s)
{
    // Quote, LF and tab are added to what TextXml escapes, and every other byte goes through
    // TextXml one at a time. For example, a"b followed by LF becomes a&quot;b&#10;.
    AnsiString out;
    for (char c : s)
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            out += TextXml(ByteView(&c, 1));
        }
    return out;
}

// The message page through the DOM.
AnsiString DomMessagePage(bool refresh, const AnsiString &msg, const AnsiString &action)
{
    THTMLDoc doc;
    // A refresh page holds only the refresh meta and the fixed metas: no script and an empty body.
    if (refresh) {
        doc.AddMeta("refresh")->SetAttribute("content", "1;URL=" + AnsiToUtf8(action));
        return doc.GetHTML();
    }
    IHTMLElementPtr body = doc.Body();
    body->SetAttribute("onload", "DoLoad()");
    // The size follows the character count (MbcsLength), not the byte count. A 12-character
    // message gets "24pt".
    body->SetAttribute("style", AnsiString("background-color:black;color:yellow;font-size:") +
                                    MessageFontSize(MbcsLength(msg)));
    doc.AddScript(MessagePageScript(action));
    body->AppendElement(doc.CreateBR());
    body->AppendElement(doc.CreateElement("HR"))->SetAttribute("style", "background-color:white");
    // Control characters are replaced before the UTF-8 conversion, and the text enters as a text
    // node, so markup shows as text.
    body->AppendElement(doc.CreateDiv(AnsiToUtf8(PrintableText(msg))))
        ->SetAttribute("align", "center");
    body->AppendElement(doc.CreateElement("HR"))->SetAttribute("style", "background-color:white");
    // The close button appears only for the action "close", in any case.
    if (SameText(action, "close")) {
        IHTMLElementPtr div = body->AppendElement(doc.CreateDiv(""));
        div->SetAttribute("align", "center");
        // The empty name leaves the input with no name attribute; the caption becomes its value.
        IHTMLElementPtr button = div->AppendElement(doc.CreateInput("button", "", CloseCaption));
        button->SetAttribute("onclick", "window.close()");
        button->SetAttribute("style", CloseButtonStyle);
    }
    return doc.GetHTML();
}

} // namespace

const char *MessageFontSize(int characters)
{
    // The bounds are exclusive: 9 characters get "32pt", 10 get "24pt", 59 get "12pt" and 60 get
    // "9pt".
    if (characters < 10)
        return "32pt";
    if (characters < 30)
        return "24pt";
    if (characters < 60)
        return "12pt";
    return "9pt";
}

AnsiString ScriptStringEscape(ByteView s)
{
    AnsiString out;
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        // Each listed byte becomes \x with two lowercase hex digits, so a double quote becomes
        // \x22 while a space stays. Since '<' and '>' never pass through, the text cannot form
        // "</script>" or "-->".
        if (b < 0x20 || b >= 0x7F || c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>' ||
            c == '&') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

AnsiString MessagePageScript(const AnsiString &action)
{
    // DoLoad calls DoBack 3000 ms after the page loads; each branch below supplies the body of
    // DoBack and its closing brace.
    AnsiString script =
        " function DoLoad(){ window.setTimeout(\"DoBack()\",3000)}  function DoBack(){";
    if (action.empty()) {
        script += " history.go(-1)}\r";
    } else if (StartsWithText(action, "BACK")) {
        // Whatever follows "BACK" counts as a number of steps only when it is all digits: "back2"
        // gives history.go(-2), while "BACKx" gives history.go(-1).
        AnsiString rest = action.substr(4);
        bool digits = !rest.empty() && rest.find_first_not_of("0123456789") == AnsiString::npos;
        if (rest.empty())
            script += " history.go(-1)}";
        else if (digits)
            script += " history.go(-" + rest + ")}";
        else // not a number of steps: go back once rather than write it into the script
            script += " history.go(-1)}";
    } else if (SameText(action, "close")) {
        script += " window.close()} \r";
    } else if (SameText(action, "none")) {
        script += "}";
    } else {
        // Any other action is treated as an address, escaped, so a"b becomes a\x22b in the
        // literal.
        script += " document.location.replace(\"" + ScriptStringEscape(action) + "\")}";
    }
    return script;
}

AnsiString MakeMessagePage(bool refresh, const AnsiString &msg, const AnsiString &action)
{
    // Both failures lead to the same page written without the DOM, so a failure still gets an
    // answer.
    try {
        return DomMessagePage(refresh, msg, action);
    } catch (const EXMLError &) {
    } catch (const std::bad_alloc &) {
    }
    return MakePlainMessagePage(refresh, msg, action);
}

AnsiString MakePlainMessagePage(bool refresh, const AnsiString &msg, const AnsiString &action)
{
    // The parts follow the DOM's order: the refresh meta first, then the fixed metas. Only the
    // ASCII "1;URL=" is converted to UTF-8 along with the action, so the bytes match the DOM's.
    AnsiString page = "<html><head>";
    if (refresh)
        page += "<meta http-equiv=\"refresh\" content=\"" +
                AttributeXml(AnsiToUtf8("1;URL=" + action)) + "\"/>";
    for (const THTMLMeta &m : HTMLDocMetas) {
        page +=
            AnsiString("<meta http-equiv=\"") + m.HttpEquiv + "\" content=\"" + m.Content + "\"";
        if (m.Charset)
            page += AnsiString(" charset=\"") + m.Charset + "\"";
        page += "/>";
    }
    // The refresh page ends with an empty, self-closed body, as the DOM writes it.
    if (refresh)
        return page + "</head><body/></html>";
    const AnsiString rule = "<HR style=\"background-color:white\"/>";
    page += "<script><!--\r\n" + MessagePageScript(action) + "\r\n--></script></head>";
    page += AnsiString("<body onload=\"DoLoad()\" style=\"background-color:black;color:yellow;"
                       "font-size:") +
            MessageFontSize(MbcsLength(msg)) + "\"><br/>" + rule + "<div align=\"center\"";
    // An element without children is written closed in itself, as the DOM does.
    page += msg.empty() ? "/>" : ">" + TextXml(AnsiToUtf8(PrintableText(msg))) + "</div>";
    page += rule;
    // The button markup repeats the DOM's attribute order: type, value, onclick, style.
    if (SameText(action, "close"))
        page += AnsiString("<div align=\"center\"><input type=\"button\" value=\"") + CloseCaption +
                "\" onclick=\"window.close()\" style=\"" + AttributeXml(CloseButtonStyle) +
                "\"/></div>";
    return page + "</body></html>";
}

AnsiString GetRequestField(const TWebRequest *request, const AnsiString &name)
{
    // A null request, or any method other than GET, POST or HEAD, gives an empty field.
    if (!request)
        return {};
    switch (request->MethodType()) {
    case mtGet:
        return request->QueryFields().Value(name);
    case mtPost:
        return request->ContentFields().Value(name);
    case mtHead:
        return request->GetFieldByName(name);
    default:
        return {};
    }
}

} // namespace qel
