#include "oracle/oracleTypes.h"

namespace oracle {

QString oracleTypeName(TOracleType type)
{
    switch (type) {
    case otString: return QStringLiteral("VARCHAR2");
    case otChar: return QStringLiteral("CHAR");
    case otInteger:
    case otFloat: return QStringLiteral("NUMBER");
    case otDate: return QStringLiteral("DATE");
    case otTimestamp: return QStringLiteral("TIMESTAMP");
    case otInterval: return QStringLiteral("INTERVAL DAY TO SECOND");
    case otLong: return QStringLiteral("LONG");
    case otClob: return QStringLiteral("CLOB");
    case otBlob: return QStringLiteral("BLOB");
    case otRaw: return QStringLiteral("RAW");
    case otLongRaw: return QStringLiteral("LONG RAW");
    case otRowId: return QStringLiteral("ROWID");
    case otBoolean: return QStringLiteral("BOOLEAN");
    case otCursor: return QStringLiteral("REF CURSOR");
    }
    return QString();
}

bool isCharacterType(TOracleType type)
{
    return type == otString || type == otChar || type == otLong || type == otClob
        || type == otRowId || type == otInterval;
}

bool isBinaryType(TOracleType type)
{
    return type == otBlob || type == otRaw || type == otLongRaw;
}


}  // namespace oracle
