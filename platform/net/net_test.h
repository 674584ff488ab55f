// Test hook of the web connections: a certificate that TLS connections
// accept as their server's, so a test server with a certificate of its own
// can show the whole secure path working. The program itself never calls it.
#pragma once

#include <cstddef>

// The DER bytes of the certificate; null or 0 bytes takes it back.
void NetTestTrustServerCertificate(const void* der, size_t size);
