// The message page every answer of QelHtml is: one centred yellow text on black between two
// rules, and a script that after three seconds goes back, closes the window, moves on to an
// address, or does nothing. Also GetRequestField, which reads a field whatever the method.
//
// Msg is ANSI text (the active code page); it reaches the page as a text node, so markup in it
// shows as text. Action goes into the script as an escaped string literal. The page is UTF-8.
//
// The page is built in the XML DOM (HtmlDoc.h), whose library is loaded on first use. Where it
// can't be loaded or fails (a request past its memory bound has no room for it and ICU), the
// same page is written out directly (MakePlainMessagePage): a failure is always answered.
#pragma once

#include "platform/web/WebRequest.h"

namespace qel
{

// Content type of a message page answer.
inline constexpr const char *MessagePageContentType = "text/html; charset=utf-8";

AnsiString MakeMessagePage(bool refresh, const AnsiString &msg, const AnsiString &action);

// The same page, byte for byte, written without the XML library.
AnsiString MakePlainMessagePage(bool refresh, const AnsiString &msg, const AnsiString &action);

// The script text of a page for Action (without the comment around it).
AnsiString MessagePageScript(const AnsiString &action);

// The font size a message of that many characters gets: "32pt", "24pt", "12pt" or "9pt".
const char *MessageFontSize(int characters);

// GET: the query field; POST: the content field; HEAD: the header of that name; else empty.
AnsiString GetRequestField(const TWebRequest *request, const AnsiString &name);

// Escapes a text for a double-quoted JavaScript string inside a script comment: backslash,
// quotes, "<", ">", "&", control and non-ASCII bytes become escapes.
AnsiString ScriptStringEscape(ByteView s);

} // namespace qel
