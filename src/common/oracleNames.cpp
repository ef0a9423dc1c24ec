#include "common/oracleNames.h"

#include <QRegularExpression>

namespace quvo {

bool isPlainOracleIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,127}$"));
    return pattern.match(name).hasMatch();
}

}  // namespace quvo
