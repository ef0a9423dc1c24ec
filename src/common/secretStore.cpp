#include "common/secretStore.h"

#include "common/iniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nettle/gcm.h>
#include <nettle/memops.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/random.h>
#include <unistd.h>

namespace quvo {

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = GCM_IV_SIZE;
constexpr int kTagSize = GCM_DIGEST_SIZE;
// First byte of every value, so that a later format can be told apart.
constexpr char kFormatVersion = 1;
const QString kSecretsSection = QStringLiteral("Secrets");

std::runtime_error systemError(const QString &what, int error)
{
    return std::runtime_error(
        QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)))
            .toStdString());
}

const uint8_t *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uint8_t *>(data.constData());
}

uint8_t *bytes(QByteArray &data)
{
    return reinterpret_cast<uint8_t *>(data.data());
}

QByteArray associatedData(const QString &context)
{
    return QByteArray(1, kFormatVersion) + context.toUtf8();
}

// Writes a new key file that nobody but the owner can ever read: the file is
// created with mode 0600, not narrowed afterwards. False when another store
// created it first.
bool createKeyFile(const QString &path, const QByteArray &key)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw systemError(QStringLiteral("Cannot create the key file %1").arg(path), errno);
    }
    const ssize_t written = ::write(fd, key.constData(), key.size());
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (written != key.size() || !closed) {
        ::unlink(name.constData());
        throw systemError(QStringLiteral("Cannot write the key file %1").arg(path), writeError);
    }
    return true;
}

}  // namespace

QStringList secretNames()
{
    return {secret::kCodePassword1, secret::kCodePassword2, secret::kCodePassword3,
            secret::kCodePassword4, secret::kCodePassword5, secret::kAuditHostPassword,
            secret::kDesKey,        secret::kInstallationUserPassword};
}

QString codePasswordName(int index)
{
    if (index < 1 || index > 5)
        return {};
    return secretNames().at(index - 1);
}

QByteArray randomBytes(int count)
{
    QByteArray result(count, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < count) {
        const ssize_t got = ::getrandom(result.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw systemError(QStringLiteral("Cannot read random bytes"), errno);
        }
        filled += got;
    }
    return result;
}

SecretStore::SecretStore(const QString &folder) : m_folder(folder) {}

QString SecretStore::keyFilePath() const
{
    return QDir(m_folder).filePath(keyFileName());
}

QString SecretStore::secretsFilePath() const
{
    return QDir(m_folder).filePath(secretsFileName());
}

std::optional<QByteArray> SecretStore::existingKey() const
{
    if (!m_key.isEmpty())
        return m_key;
    QFile file(keyFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = file.readAll();
    if (key.size() != kKeySize)
        return std::nullopt;
    // A copy restored from a backup may have come back readable by others.
    if (file.permissions() != (QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        restrictToOwner(keyFilePath());
    m_key = key;
    return m_key;
}

const QByteArray &SecretStore::key() const
{
    if (existingKey())
        return m_key;
    const QString path = keyFilePath();
    if (QFileInfo::exists(path))
        throw std::runtime_error(
            QStringLiteral("The key file %1 is damaged or unreadable").arg(path).toStdString());
    QDir().mkpath(m_folder);
    const QByteArray fresh = randomBytes(kKeySize);
    if (createKeyFile(path, fresh))
        m_key = fresh;
    else if (!existingKey())
        throw std::runtime_error(
            QStringLiteral("The key file %1 is damaged or unreadable").arg(path).toStdString());
    return m_key;
}

QString SecretStore::encrypt(const QString &plain, const QString &context) const
{
    const QByteArray &secretKey = key();
    const QByteArray nonce = randomBytes(kNonceSize);
    const QByteArray ad = associatedData(context);
    const QByteArray clear = plain.toUtf8();

    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, bytes(secretKey));
    gcm_aes256_set_iv(&ctx, nonce.size(), bytes(nonce));
    gcm_aes256_update(&ctx, ad.size(), bytes(ad));
    QByteArray cipher(clear.size(), Qt::Uninitialized);
    gcm_aes256_encrypt(&ctx, clear.size(), bytes(cipher), bytes(clear));
    QByteArray tag(kTagSize, Qt::Uninitialized);
    gcm_aes256_digest(&ctx, tag.size(), bytes(tag));

    const QByteArray value = QByteArray(1, kFormatVersion) + nonce + cipher + tag;
    return QString::fromLatin1(value.toBase64());
}

std::optional<QString> SecretStore::decrypt(const QString &text, const QString &context) const
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < 1 + kNonceSize + kTagSize
        || decoded.decoded.at(0) != kFormatVersion)
        return std::nullopt;
    const std::optional<QByteArray> secretKey = existingKey();
    if (!secretKey)
        return std::nullopt;

    const QByteArray &value = decoded.decoded;
    const QByteArray nonce = value.mid(1, kNonceSize);
    const QByteArray cipher = value.mid(1 + kNonceSize, value.size() - 1 - kNonceSize - kTagSize);
    const QByteArray tag = value.right(kTagSize);
    const QByteArray ad = associatedData(context);

    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, bytes(*secretKey));
    gcm_aes256_set_iv(&ctx, nonce.size(), bytes(nonce));
    gcm_aes256_update(&ctx, ad.size(), bytes(ad));
    QByteArray clear(cipher.size(), Qt::Uninitialized);
    gcm_aes256_decrypt(&ctx, cipher.size(), bytes(clear), bytes(cipher));
    QByteArray expectedTag(kTagSize, Qt::Uninitialized);
    gcm_aes256_digest(&ctx, expectedTag.size(), bytes(expectedTag));
    if (!memeql_sec(expectedTag.constData(), tag.constData(), kTagSize))
        return std::nullopt;
    return QString::fromUtf8(clear);
}

QString SecretStore::secret(const QString &name) const
{
    const IniFile ini(secretsFilePath());
    const QString stored = ini.readString(kSecretsSection, name);
    if (stored.isEmpty())
        return {};
    return decrypt(stored, name).value_or(QString());
}

void SecretStore::setSecret(const QString &name, const QString &value)
{
    const QString encrypted = value.isEmpty() ? QString() : encrypt(value, name);
    QDir().mkpath(m_folder);
    IniFile ini(secretsFilePath(), IniFile::Access::OwnerOnly);
    if (value.isEmpty())
        ini.deleteKey(kSecretsSection, name);
    else
        ini.writeString(kSecretsSection, name, encrypted);
    ini.save();
}

bool SecretStore::hasSecret(const QString &name) const
{
    return !secret(name).isEmpty();
}

QString SecretStore::auditHostPassword() const
{
    const QString own = secret(secret::kAuditHostPassword);
    return own.isEmpty() ? secret(secret::kCodePassword5) : own;
}

}  // namespace quvo
