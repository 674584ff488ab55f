/*
 * Gives tests the ports, URLs, certificates, routes and request log of the local HTTPS test
 * server, all through files in its folder under the build directory. Ports are read from port.txt
 * and other-port.txt, and certificates are decoded from PEM to DER. Routes go to routes.txt, which
 * the server rereads for each request. Setting routes first deletes requests.log, so
 * TlsServerRequests, which splits that log into request heads, reports only what came after.
 */
#include "tests/support/tls_server.h"

#include <wincrypt.h>

#include "tests/support/e2e.h"

std::wstring TlsServerDir() { return E2eBuildDir() + L"\\tests\\tls-server"; }

int TlsServerPort() {
    std::optional<std::string> text = E2eReadFile(TlsServerDir() + L"\\port.txt");
    // A missing file gives 0, as does text atoi cannot parse; a trailing newline after the digits
    // is ignored.
    return text ? std::atoi(text->c_str()) : 0;
}

std::string TlsServerUrl(const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(TlsServerPort()) + path;
}

int TlsServerOtherNamePort() {
    std::optional<std::string> text = E2eReadFile(TlsServerDir() + L"\\other-port.txt");
    return text ? std::atoi(text->c_str()) : 0;
}

std::string TlsServerOtherNameUrl(const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(TlsServerOtherNamePort()) + path;
}

std::wstring TlsServerCertificatePath() { return TlsServerDir() + L"\\cert.pem"; }

namespace {

std::vector<BYTE> CertificateOfPem(const std::wstring& path) {
    std::string pem = E2eReadFile(path).value_or(std::string());
    DWORD size = 0;
    // The first call, with a null buffer, only reports the decoded size in size. A missing or
    // empty file, or text that is not base64 with a header, gives an empty vector.
    if (pem.empty() || !CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                                             nullptr, &size, nullptr, nullptr))
        return {};
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                              nullptr, nullptr))
        return {};
    return der;
}

}  // namespace

std::vector<BYTE> TlsServerCertificate() { return CertificateOfPem(TlsServerCertificatePath()); }
std::vector<BYTE> TlsServerOtherNameCertificate() { return CertificateOfPem(TlsServerDir() + L"\\other-cert.pem"); }

// Each route as "<target> <status> <header bytes> <body bytes>\n", then
// the header lines and the body; the server reads the file at each request.
bool TlsServerSetRoutes(const std::vector<TlsRoute>& routes) {
    std::string text;
    for (const TlsRoute& r : routes) {
        text += r.target + " " + std::to_string(r.status) + " " + std::to_string(r.headers.size()) + " " +
                std::to_string(r.body.size()) + "\n" + r.headers + r.body;
    }
    const std::wstring dir = TlsServerDir();
    // Emptying the log here is what limits TlsServerRequests to requests since this call; a
    // missing log is not an error.
    DeleteFileW((dir + L"\\requests.log").c_str());
    // Written aside and moved in, so the server never reads half a file.
    if (!E2eWriteFile(dir + L"\\routes.tmp", text)) return false;
    return MoveFileExW((dir + L"\\routes.tmp").c_str(), (dir + L"\\routes.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::vector<std::string> TlsServerRequests() {
    std::string log = E2eReadFile(TlsServerDir() + L"\\requests.log").value_or(std::string());
    std::vector<std::string> heads;
    size_t pos = 0;
    // Each head ends at a blank line and keeps its four terminating bytes: a log
    // "A\r\n\r\nB\r\n\r\nC" gives two heads, and the unterminated "C" is dropped.
    for (size_t end; (end = log.find("\r\n\r\n", pos)) != std::string::npos; pos = end + 4)
        heads.push_back(log.substr(pos, end + 4 - pos));
    return heads;
}
