// Test hooks of the web connections: a certificate that TLS connections
// trust as a root beside the system's roots, so a test server with a
// self-signed certificate of its own can show the whole secure path
// working (its chain, its validity and its name are still checked), and
// proxy settings of the test's own. The program itself never calls them.
#pragma once

#include <cstddef>

// The DER bytes of the certificate; null or 0 bytes takes it back.
void NetTestTrustServerCertificate(const void* der, size_t size);

// Proxy settings used in place of the user's Internet settings; null goes
// back to those.
struct ProxySettings;
void NetTestSetProxySettings(const ProxySettings* settings);
