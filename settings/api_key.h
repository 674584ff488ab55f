// The YouTube API key as the settings file stores it: only ever in the
// current user's protected form, as "protected:" followed by the hex digits
// of the protected blob.
#pragma once

#include <string>
#include <vector>

// Protects bytes for the current user; false when the platform refuses.
using ApiKeyProtector = bool (*)(const std::vector<unsigned char>& plain, std::vector<unsigned char>& blob);

// The protector SaveSettings uses; the per-user data protection of Windows
// unless a test replaces it to simulate a refusal.
extern ApiKeyProtector g_ApiKeyProtector;

// The stored text for a key: "" for an empty key. False when the key could
// not be protected; nothing may then be written for it.
bool ProtectApiKey(const std::wstring& key, std::wstring& stored);

// The plain key for a stored value cut to maxChars characters: a protected
// value is unprotected (empty when that fails: a file of another user or
// machine, or a damaged value); any other value is a key typed in by hand
// and is taken as it stands.
std::wstring ReadStoredApiKey(const std::wstring& stored, size_t maxChars);
