#include "oracle/oci/tnsNames.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace oracle::oci_driver {

namespace {

QString withoutComments(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool inComment = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('#'))
            inComment = true;
        else if (c == QLatin1Char('\n'))
            inComment = false;
        if (!inComment)
            result.append(c);
    }
    return result;
}

// The balanced parenthesised value starting at `from`; `end` is set past it.
QString parenthesised(const QString &text, qsizetype from, qsizetype *end)
{
    int depth = 0;
    QString value;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (!c.isSpace())
            value.append(c);
        if (depth == 0) {
            *end = i + 1;
            return value;
        }
    }
    *end = text.size();
    return QString();
}

}  // namespace

QString tnsNamesFile()
{
    QStringList folders;
    const QString tnsAdmin = qEnvironmentVariable("TNS_ADMIN");
    if (!tnsAdmin.isEmpty())
        folders.append(tnsAdmin);
    const QString oracleHome = qEnvironmentVariable("ORACLE_HOME");
    if (!oracleHome.isEmpty())
        folders.append(oracleHome + QStringLiteral("/network/admin"));
    for (const QString &folder : folders) {
        const QString file = folder + QStringLiteral("/tnsnames.ora");
        if (QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

QMap<QString, QString> parseTnsNames(const QString &text)
{
    const QString plain = withoutComments(text);
    QMap<QString, QString> entries;
    qsizetype position = 0;
    while (position < plain.size()) {
        const qsizetype equals = plain.indexOf(QLatin1Char('='), position);
        const qsizetype open = plain.indexOf(QLatin1Char('('), equals);
        if (equals < 0 || open < 0)
            break;
        const QStringList names = plain.mid(position, equals - position).split(QLatin1Char(','));
        qsizetype end = open;
        const QString descriptor = parenthesised(plain, open, &end);
        for (const QString &name : names) {
            const QString alias = name.trimmed().toUpper();
            if (!alias.isEmpty() && !descriptor.isEmpty() && alias != QStringLiteral("IFILE"))
                entries.insert(alias, descriptor);
        }
        position = end;
    }
    return entries;
}

QMap<QString, QString> readTnsNames()
{
    QFile file(tnsNamesFile());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return parseTnsNames(QString::fromUtf8(file.readAll()));
}

bool isEasyConnect(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(//)?[A-Za-z0-9][A-Za-z0-9._-]*(:[0-9]{1,5})?/[A-Za-z0-9][A-Za-z0-9._$#-]*$"));
    return form.match(text.trimmed()).hasMatch();
}

}  // namespace oracle::oci_driver
