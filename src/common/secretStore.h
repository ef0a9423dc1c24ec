#pragma once
#include "common/settingsFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quvo {

// Names of the secrets an operator fills in the settings window. They are empty
// until set; nothing in the program carries a value for them.
namespace secret {
// The passwords that the digit codes of a CONNECT line stand for (first to fifth).
inline const QString kCodePassword1 = QStringLiteral("CodePassword1");
inline const QString kCodePassword2 = QStringLiteral("CodePassword2");
inline const QString kCodePassword3 = QStringLiteral("CodePassword3");
inline const QString kCodePassword4 = QStringLiteral("CodePassword4");
inline const QString kCodePassword5 = QStringLiteral("CodePassword5");
// The password of the audit-host user in the logon chain. When it is not set, the
// fifth code password is used (see auditHostPassword()).
inline const QString kAuditHostPassword = QStringLiteral("AuditHostPassword");
// The 8-character key of the DES string encipherment (TKript::ADEncryptString).
inline const QString kDesKey = QStringLiteral("DesKey");
// The password a new further user of a hosted installation is created with.
inline const QString kInstallationUserPassword = QStringLiteral("InstallationUserPassword");
}  // namespace secret

// Every secret name above, in the order the settings window lists them.
QStringList secretNames();
// The code password of digit code `index` (1 to 5); the name for other indexes is empty.
QString codePasswordName(int index);

// Passwords kept for the operator: enciphered with AES-256-GCM under a random key of
// 32 bytes held in the file "secret.key" of the settings folder (mode 0600, created
// on first use). Values are base64 text that fits an INI value. Named secrets live
// in "secrets.ini" of the same folder (mode 0600), each value enciphered.
//
// A `context` given to encrypt() is bound into the value: decrypt() with another
// context fails. Callers pass, for example, the server and user a password belongs
// to, so that a value copied to another entry does not decipher there.
//
// Failing to create or read the key file raises std::runtime_error from encrypt()
// and setSecret(); decrypt() and secret() then report nothing (nullopt or "").
// User-interface thread only; several stores on one folder share the key file.
class SecretStore {
public:
    explicit SecretStore(const QString &folder = settingsFolder());

    const QString &folder() const { return m_folder; }
    QString keyFilePath() const;
    QString secretsFilePath() const;

    QString encrypt(const QString &plain, const QString &context = {}) const;
    // nullopt for a value that was tampered with, enciphered under another key or
    // context, or is no value of ours at all.
    std::optional<QString> decrypt(const QString &text, const QString &context = {}) const;

    // "" when not set (or when the stored value does not decipher).
    QString secret(const QString &name) const;
    // An empty value removes the secret.
    void setSecret(const QString &name, const QString &value);
    bool hasSecret(const QString &name) const;

    // kAuditHostPassword, or the fifth code password when that one is not set.
    QString auditHostPassword() const;

    static QString keyFileName() { return QStringLiteral("secret.key"); }
    static QString secretsFileName() { return QStringLiteral("secrets.ini"); }

private:
    const QByteArray &key() const;  // loads or creates the key file; throws on failure
    std::optional<QByteArray> existingKey() const;

    QString m_folder;
    mutable QByteArray m_key;
};

// Random bytes from the operating system; throws std::runtime_error on failure.
QByteArray randomBytes(int count);

}  // namespace quvo
