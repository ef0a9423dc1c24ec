#include "common/loginData.h"

#include "common/iniFile.h"

#include <QDir>

namespace quvo {

namespace {
const QString kSection = QStringLiteral("LoginData");
const QString kUsername = QStringLiteral("Username");
const QString kPassword = QStringLiteral("Password");
const QString kAlias = QStringLiteral("Alias");

// Binds each value to its name, so the enciphered user cannot pass for the password.
QString contextOf(const QString &name)
{
    return kSection + QLatin1Char('/') + name;
}
}  // namespace

LoginDataStore::LoginDataStore(const QString &folder) : m_folder(folder), m_secrets(folder) {}

QString LoginDataStore::filePath() const
{
    return QDir(m_folder).filePath(fileName());
}

std::optional<LoginData> LoginDataStore::read() const
{
    const IniFile ini(filePath());
    const auto decipher = [&](const QString &name) {
        const QString stored = ini.readString(kSection, name);
        return stored.isEmpty() ? QString()
                                : m_secrets.decrypt(stored, contextOf(name)).value_or(QString());
    };
    LoginData data{decipher(kUsername), decipher(kPassword), ini.readString(kSection, kAlias)};
    if (data.user.isEmpty() || data.password.isEmpty() || data.alias.isEmpty())
        return std::nullopt;
    return data;
}

void LoginDataStore::save(const LoginData &data)
{
    const auto encipher = [&](const QString &name, const QString &value) {
        return value.isEmpty() ? QString() : m_secrets.encrypt(value, contextOf(name));
    };
    write(encipher(kUsername, data.user), encipher(kPassword, data.password), data.alias);
}

void LoginDataStore::clear()
{
    write({}, {}, {});
}

void LoginDataStore::write(const QString &user, const QString &password, const QString &alias)
{
    QDir().mkpath(m_folder);
    IniFile ini(filePath(), IniFile::Access::OwnerOnly);
    ini.writeString(kSection, kUsername, user);
    ini.writeString(kSection, kPassword, password);
    ini.writeString(kSection, kAlias, alias);
    ini.save();
}

}  // namespace quvo
