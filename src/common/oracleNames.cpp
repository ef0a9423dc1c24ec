#include "common/oracleNames.h"

#include <QRegularExpression>

namespace quvo {

bool isPlainOracleIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,127}$"));
    return pattern.match(name).hasMatch();
}

QString quotedOracleName(const QString &name)
{
    QString inner = name;
    return QLatin1Char('"') + inner.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

}  // namespace quvo
