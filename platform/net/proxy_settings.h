// The proxy of the user's Windows Internet settings, the one WinINet's
// preconfigured access follows: the manual proxy under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings
// (ProxyEnable, ProxyServer, ProxyOverride), read again for every
// connection so a change applies at once. A proxy script or automatic
// detection is not followed: those requests connect directly.
//
// ProxyServer is "host:port" for every scheme, or a list such as
// "http=host:port;https=host:port" (a scheme not in the list connects
// directly; socks= entries are not used). ProxyOverride is a list of host
// patterns with "*" wildcards that connect directly, with "<local>" for the
// names without a dot. Loopback names and addresses always connect directly
// unless the list holds "<-loopback>".
#pragma once

#include <windows.h>

#include <string>

#include "platform/net/net_transport.h"

struct ProxySettings {
    bool enabled = false;
    std::wstring server;  // ProxyServer
    std::wstring bypass;  // ProxyOverride
};

// The settings under root\subkey; disabled when the key or ProxyEnable is
// missing.
ProxySettings ReadProxySettings(HKEY root, const wchar_t* subkey);

// The proxy for a request to host (as in its URL, without brackets) over
// http (tls false) or https; false for a direct connection.
bool ChooseProxy(const ProxySettings& settings, bool tls, const std::string& host, NetProxy* proxy);

// The same under the current user's settings (or those a test has set).
bool SystemProxyFor(bool tls, const std::string& host, NetProxy* proxy);
