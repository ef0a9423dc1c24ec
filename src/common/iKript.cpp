#include "common/iKript.h"

#include "common/iniFile.h"
#include "common/textFile.h"

#include <nettle/des.h>

namespace quvo {

namespace {

constexpr int kBlock = DES_BLOCK_SIZE;

QString storeContext(const QString &server, const QString &key)
{
    return QStringLiteral("BAZA_%1\n%2").arg(server.toUpper(), key.toUpper());
}

// Trims as the original's string routines do: every character up to the blank.
QString trimControlAndBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

des_ctx desContext(const QString &key)
{
    const QString trimmed = trimControlAndBlanks(key);
    if (trimmed.size() != DES_KEY_SIZE)
        throw KriptError(QStringLiteral("TADSI encryption key must be 8 chars/bytes!"));
    uint8_t keyBytes[DES_KEY_SIZE];
    for (int i = 0; i < DES_KEY_SIZE; ++i)
        keyBytes[i] = static_cast<uint8_t>(trimmed.at(i).unicode() & 0xFF);
    des_ctx ctx;
    // The result only tells weak keys apart; they still encipher, as the original did.
    des_set_key(&ctx, keyBytes);
    return ctx;
}

// Whole blocks of the text, then a block with the 0 to 7 remaining bytes, zero
// filled, whose last byte is their count.
QByteArray padToBlocks(const QByteArray &plain)
{
    const qsizetype whole = plain.size() / kBlock * kBlock;
    const qsizetype remaining = plain.size() - whole;
    QByteArray padded = plain.left(whole);
    QByteArray last(kBlock, '\0');
    std::copy(plain.cbegin() + whole, plain.cend(), last.begin());
    last[kBlock - 1] = static_cast<char>(remaining);
    return padded + last;
}

}  // namespace

QString TKript::kriptiraj(const QString &server, const QString &key, const QString &text,
                          const SecretStore &store)
{
    return store.encrypt(text, storeContext(server, key));
}

QString TKript::deKriptiraj(const QString &server, const QString &key, const QString &text,
                            const SecretStore &store)
{
    return store.decrypt(text, storeContext(server, key)).value_or(QString());
}

QString TKript::storeSection(const QString &server)
{
    return QStringLiteral("BAZA_") + server.toUpper();
}

QString TKript::monitorIniPath()
{
    return settingsFile(QStringLiteral("MONITOR.INI"));
}

QString TKript::vzemiGeslo(const IniFile &monitorIni, const QString &server, const QString &user,
                           const SecretStore &store)
{
    const QString value = monitorIni.readString(storeSection(server), user);
    if (value.isEmpty())
        return {};
    return deKriptiraj(server, user, value, store);
}

QString TKript::vzemiGeslo(const QString &server, const QString &user)
{
    const IniFile monitorIni(monitorIniPath());
    return vzemiGeslo(monitorIni, server, user);
}

void TKript::shraniGeslo(IniFile &monitorIni, const QString &server, const QString &user,
                         const QString &password, const QString &currentUser,
                         const SecretStore &store)
{
    if (password == QLatin1String("*"))
        return;
    QString name = user;
    if (name.isEmpty())
        name = currentUser.isEmpty() ? QStringLiteral("*****") : currentUser;
    const QString value =
        password.isEmpty() ? QString() : kriptiraj(server, name.toUpper(), password, store);
    monitorIni.writeString(storeSection(server), name, value);
}

void TKript::shraniGeslo(const QString &server, const QString &user, const QString &password,
                         const QString &currentUser)
{
    IniFile monitorIni(monitorIniPath(), IniFile::Access::OwnerOnly);
    shraniGeslo(monitorIni, server, user, password, currentUser);
    monitorIni.save();
}

QString TKript::ADEncryptString(const QString &text, const QString &key)
{
    const des_ctx ctx = desContext(key);
    const QByteArray plain = padToBlocks(encodeText(text, TextEncoding::Windows1250));
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    des_encrypt(&ctx, plain.size(), reinterpret_cast<uint8_t *>(cipher.data()),
                reinterpret_cast<const uint8_t *>(plain.constData()));
    return QString::fromLatin1(cipher.toBase64());
}

QString TKript::ADDecryptString(const QString &text, const QString &key)
{
    if (text.isEmpty())
        return {};
    const des_ctx ctx = desContext(key);
    const QByteArray cipher = QByteArray::fromBase64(text.toLatin1());
    if (cipher.isEmpty() || cipher.size() % kBlock != 0)
        return {};
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    des_decrypt(&ctx, cipher.size(), reinterpret_cast<uint8_t *>(plain.data()),
                reinterpret_cast<const uint8_t *>(cipher.constData()));
    const int remaining = static_cast<uint8_t>(plain.back());
    if (remaining >= kBlock)
        return {};
    plain.truncate(plain.size() - kBlock + remaining);
    return decodeText(plain, TextEncoding::Windows1250);
}

}  // namespace quvo
