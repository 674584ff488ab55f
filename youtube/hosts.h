// Where the YouTube subsystem's requests go and which links are the site's.
#pragma once

#include <string>

struct YouTubeHosts {
    const wchar_t* apiBase;     // the Data API: scheme and host
    const wchar_t* siteHost;    // the host of the watch and playlist addresses
    const wchar_t* siteDomain;  // a text holding it is a link of the site
    const wchar_t* shortHost;   // the short links' host, a link too
};

extern const YouTubeHosts kYouTubeHosts;

// The Data API's scheme, host and port, without a trailing slash: the
// table's, unless a test set another.
std::wstring YouTubeApiBase();
