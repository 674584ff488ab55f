// Internet radio: web requests, the text scanners of the directories'
// answers, the three station searches and the resolution of a search result
// to the URL the player opens. Everything runs on the GUI thread.
#pragma once

#include <string>

// ---- Web requests (http_get.cpp) ----

// The body of one GET of url ("http://" or "https://", any case), decoded
// from UTF-8 up to its first zero byte; "" when the request fails or the
// body is empty. The request carries "Corvanta/1.0" as its agent,
// "Accept: */*" and then extraHeaders (null for none; each line ending in
// "\r\n"); the body of any status is returned. Each wait ends after a
// time-out and the whole request at a deadline, and a body is read up to a
// cap: what arrived by then is returned, as for a cut transfer.
std::wstring HttpGet(const std::wstring& url, const wchar_t* extraHeaders = nullptr);

// A search text as a query value: letters, digits, "-", ".", "_" and "~" as
// they are, a blank as "+", everything else as the "%XX" escapes of its UTF-8
// bytes.
std::wstring UrlEncodeQuery(const std::wstring& text);
