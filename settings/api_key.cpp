/*
 * Protects an API key with Windows data protection for the current user and reads it back. The
 * stored form is "protected:" followed by the protected blob in lowercase hex. Stored text without
 * that prefix is taken as a plain key. Protection goes through the replaceable g_ApiKeyProtector,
 * while reading always calls CryptUnprotectData with the same entropy.
 */
#include "settings/api_key.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>

namespace {

const wchar_t kProtectedPrefix[] = L"protected:";
// This is the prefix length without its terminating null, which is 10.
const size_t kProtectedPrefixLength = sizeof kProtectedPrefix / sizeof kProtectedPrefix[0] - 1;

// Ties the blobs to this program, so a blob another program protected for the
// same user does not unprotect here.
DATA_BLOB Entropy() {
    static const char kEntropy[] = "Corvanta YouTube API key";
    DATA_BLOB blob;
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy));
    // The terminating zero is left out of the entropy, and protect and unprotect must use exactly
    // the same bytes.
    blob.cbData = sizeof kEntropy - 1;
    return blob;
}

bool ProtectForCurrentUser(const std::vector<unsigned char>& plain, std::vector<unsigned char>& blob) {
    DATA_BLOB in;
    in.pbData = const_cast<BYTE*>(plain.data());
    in.cbData = static_cast<DWORD>(plain.size());
    DATA_BLOB entropy = Entropy();
    DATA_BLOB out = {};
    // With UI forbidden, the call fails instead of prompting. The system allocates out, which is
    // copied and then released with LocalFree.
    if (!CryptProtectData(&in, L"Corvanta", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    blob.assign(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return true;
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

bool DecodeHex(const wchar_t* text, size_t length, std::vector<unsigned char>& bytes) {
    // Empty or odd-length hex is rejected, so a bare "protected:" reads as an empty key.
    if (length == 0 || length % 2 != 0) return false;
    bytes.resize(length / 2);
    for (size_t i = 0; i < length; i += 2) {
        int high = HexValue(text[i]);
        int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        // For example, "3f" gives 3 * 16 + 15 = 63.
        bytes[i / 2] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

}  // namespace

// Protection goes through this pointer, so it can be replaced; it starts as ProtectForCurrentUser.
ApiKeyProtector g_ApiKeyProtector = ProtectForCurrentUser;

bool ProtectApiKey(const std::wstring& key, std::wstring& stored) {
    // An empty key is stored as empty text, and ReadStoredApiKey gives that back as empty.
    if (key.empty()) {
        stored.clear();
        return true;
    }
    // The key's wchar_t bytes are copied without a terminator.
    std::vector<unsigned char> plain(key.size() * sizeof(wchar_t));
    std::memcpy(plain.data(), key.data(), plain.size());
    std::vector<unsigned char> blob;
    bool ok = g_ApiKeyProtector(plain, blob) && !blob.empty();
    // The plain copy is wiped whether or not protection worked.
    SecureZeroMemory(plain.data(), plain.size());
    if (!ok) return false;

    static const wchar_t kDigits[] = L"0123456789abcdef";
    stored.assign(kProtectedPrefix);
    stored.reserve(kProtectedPrefixLength + blob.size() * 2);
    for (unsigned char b : blob) {
        // The high nibble comes first, so byte 0xA5 becomes "a5".
        stored += kDigits[b >> 4];
        stored += kDigits[b & 15];
    }
    return true;
}

std::wstring ReadStoredApiKey(const std::wstring& stored, size_t maxChars) {
    // Text without the prefix is a plain key, cut to maxChars.
    if (stored.compare(0, kProtectedPrefixLength, kProtectedPrefix) != 0) return stored.substr(0, maxChars);

    std::vector<unsigned char> blobBytes;
    if (!DecodeHex(stored.data() + kProtectedPrefixLength, stored.size() - kProtectedPrefixLength, blobBytes))
        return std::wstring();
    DATA_BLOB in;
    in.pbData = blobBytes.data();
    in.cbData = static_cast<DWORD>(blobBytes.size());
    DATA_BLOB entropy = Entropy();
    DATA_BLOB out = {};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::wstring();

    std::wstring key;
    // A decrypted length that does not divide evenly into wchar_t leaves the key empty.
    if (out.cbData % sizeof(wchar_t) == 0) {
        key.assign(reinterpret_cast<const wchar_t*>(out.pbData), out.cbData / sizeof(wchar_t));
        // The key is cut at its first null and at maxChars. When no null is found, find returns
        // npos, which is larger than either limit.
        key.resize(std::min(key.find(L'\0'), std::min(key.size(), maxChars)));
    }
    // The decrypted bytes are wiped before they are freed.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return key;
}
