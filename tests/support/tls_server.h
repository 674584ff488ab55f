// The HTTPS server on 127.0.0.1 that the CTest fixture open_tls_server runs
// (tests/playback/tls_server.py), with a self-signed certificate for
// "127.0.0.1". It answers a request target named in its routes with that
// route's answer, and any other with the file it was started with; it logs
// each request head. Tests that set routes share the RESOURCE_LOCK
// tls_server_routes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Folder of the running server (<build>\tests\tls-server).
std::wstring TlsServerDir();
// Its port; 0 when the fixture is not running.
int TlsServerPort();
// "https://127.0.0.1:<port>" and the path.
std::string TlsServerUrl(const std::string& path);
// Its certificate as DER bytes (empty when there is none) and its PEM file.
std::vector<BYTE> TlsServerCertificate();
std::wstring TlsServerCertificatePath();
// The same server on a second port, with a self-signed certificate made for
// another name ("other.invalid"): its port (0 when not running), its URLs
// and its certificate, which a client that checks names refuses even when
// it trusts it.
int TlsServerOtherNamePort();
std::string TlsServerOtherNameUrl(const std::string& path);
std::vector<BYTE> TlsServerOtherNameCertificate();

// One answer: the status, further header lines (each ending in "\r\n",
// such as "Location: ...\r\n") and the body; Content-Length is added.
struct TlsRoute {
    std::string target;  // the request line's target, "/a?b=c"
    int status = 200;
    std::string body;
    std::string headers;
};
// Replaces the server's routes and empties its request log.
bool TlsServerSetRoutes(const std::vector<TlsRoute>& routes);
// The request heads logged since the routes were set, in order.
std::vector<std::string> TlsServerRequests();
