#pragma once
#include <optional>
#include <string>

namespace localdb {

// Salted PBKDF2-SHA256; the stored form is "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
std::string hashPassword(const std::string &password);
bool verifyPassword(const std::string &password, const std::string &stored);
// Random bytes from the system's source, as hex (salts, generated passwords).
std::string randomHex(size_t bytes);

// A database link's password must be given to its target every time the link opens, so it is
// kept enciphered (AES-256-GCM, as hex) under a random key of the instance's own: the file
// `link.key` of the instance folder, mode 0600, made on first use. A copy of the database
// alone tells nothing.
std::string encipherLinkPassword(const std::string &instanceFolder, const std::string &password);
// The password back; nullopt when the text was made under another key or was altered.
std::optional<std::string> decipherLinkPassword(const std::string &instanceFolder, const std::string &enciphered);

}  // namespace localdb
