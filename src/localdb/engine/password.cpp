#include "localdb/engine/password.h"

#include "localdb/error.h"

#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace localdb {

namespace {

constexpr unsigned kIterations = 20000;
constexpr size_t kHashBytes = 32;

std::string toHex(const uint8_t *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::vector<uint8_t> fromHex(const std::string &text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

std::vector<uint8_t> randomBytes(size_t count)
{
    std::vector<uint8_t> out(count);
    FILE *source = std::fopen("/dev/urandom", "rb");
    if (!source || std::fread(out.data(), 1, count, source) != count) {
        if (source)
            std::fclose(source);
        raise(600, {"[no random source]"});
    }
    std::fclose(source);
    return out;
}

std::string derive(const std::string &password, const std::vector<uint8_t> &salt, unsigned iterations)
{
    uint8_t hash[kHashBytes];
    pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t *>(password.data()),
                       iterations, salt.size(), salt.data(), kHashBytes, hash);
    return toHex(hash, kHashBytes);
}

constexpr size_t kLinkKeyBytes = 32;
constexpr uint8_t kLinkFormat = 1;  // first byte of every enciphered value

std::optional<std::vector<uint8_t>> readLinkKey(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> key(kLinkKeyBytes + 1);
    const size_t read = std::fread(key.data(), 1, key.size(), file);
    std::fclose(file);
    if (read != kLinkKeyBytes)
        return std::nullopt;
    key.resize(kLinkKeyBytes);
    return key;
}

// The instance's link key, made owner-only as it is created; a second process that makes it
// at the same moment reads the one that won.
std::vector<uint8_t> linkKey(const std::string &instanceFolder)
{
    const std::string path = instanceFolder + "/link.key";
    if (auto key = readLinkKey(path))
        return *key;
    const std::vector<uint8_t> fresh = randomBytes(kLinkKeyBytes);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const bool written = ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size());
        if (::close(fd) == 0 && written)
            return fresh;
        ::unlink(path.c_str());
    } else if (errno == EEXIST) {
        if (auto key = readLinkKey(path))
            return *key;
    }
    raise(600, {"[link key unavailable]"});
}

}  // namespace

std::string encipherLinkPassword(const std::string &instanceFolder, const std::string &password)
{
    const std::vector<uint8_t> key = linkKey(instanceFolder);
    const std::vector<uint8_t> nonce = randomBytes(GCM_IV_SIZE);
    std::vector<uint8_t> out{kLinkFormat};
    out.insert(out.end(), nonce.begin(), nonce.end());
    out.resize(out.size() + password.size() + GCM_DIGEST_SIZE);
    uint8_t *cipher = out.data() + 1 + GCM_IV_SIZE;
    gcm_aes256_ctx context;
    gcm_aes256_set_key(&context, key.data());
    gcm_aes256_set_iv(&context, nonce.size(), nonce.data());
    gcm_aes256_update(&context, 1, &kLinkFormat);
    gcm_aes256_encrypt(&context, password.size(), cipher, reinterpret_cast<const uint8_t *>(password.data()));
    gcm_aes256_digest(&context, GCM_DIGEST_SIZE, cipher + password.size());
    return toHex(out.data(), out.size());
}

std::optional<std::string> decipherLinkPassword(const std::string &instanceFolder, const std::string &enciphered)
{
    const std::vector<uint8_t> data = fromHex(enciphered);
    if (data.size() < 1 + GCM_IV_SIZE + GCM_DIGEST_SIZE || data[0] != kLinkFormat)
        return std::nullopt;
    const auto key = readLinkKey(instanceFolder + "/link.key");
    if (!key)
        return std::nullopt;
    const size_t length = data.size() - 1 - GCM_IV_SIZE - GCM_DIGEST_SIZE;
    const uint8_t *cipher = data.data() + 1 + GCM_IV_SIZE;
    std::string plain(length, '\0');
    uint8_t tag[GCM_DIGEST_SIZE];
    gcm_aes256_ctx context;
    gcm_aes256_set_key(&context, key->data());
    gcm_aes256_set_iv(&context, GCM_IV_SIZE, data.data() + 1);
    gcm_aes256_update(&context, 1, &kLinkFormat);
    gcm_aes256_decrypt(&context, length, reinterpret_cast<uint8_t *>(plain.data()), cipher);
    gcm_aes256_digest(&context, GCM_DIGEST_SIZE, tag);
    if (!memeql_sec(tag, cipher + length, GCM_DIGEST_SIZE))
        return std::nullopt;
    return plain;
}

std::string randomHex(size_t bytes)
{
    std::vector<uint8_t> data = randomBytes(bytes);
    return toHex(data.data(), data.size());
}

std::string hashPassword(const std::string &password)
{
    std::vector<uint8_t> salt = randomBytes(16);
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + toHex(salt.data(), salt.size()) +
           "$" + derive(password, salt, kIterations);
}

bool verifyPassword(const std::string &password, const std::string &stored)
{
    size_t first = stored.find('$');
    size_t second = stored.find('$', first + 1);
    size_t third = stored.find('$', second + 1);
    if (first == std::string::npos || second == std::string::npos || third == std::string::npos)
        return false;
    unsigned iterations = static_cast<unsigned>(std::strtoul(stored.substr(first + 1, second - first - 1).c_str(), nullptr, 10));
    std::vector<uint8_t> salt = fromHex(stored.substr(second + 1, third - second - 1));
    std::string expected = stored.substr(third + 1);
    std::string actual = derive(password, salt, iterations);
    // Compare without an early exit so timing does not tell how much matched.
    unsigned char difference = expected.size() != actual.size();
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ actual[i]);
    return difference == 0;
}

}  // namespace localdb
