#pragma once
// The rows a statement returns, for comparing in tests: one line a row, columns joined by "|".
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QStringList>

namespace quvo::test {

inline QString queryRows(oracle::TOracleSession &session, const QString &sql)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(sql);
    QStringList out;
    for (query.Execute(); !query.Eof(); query.Next()) {
        QStringList values;
        for (int i = 0; i < query.FieldCount(); ++i)
            values << query.FieldAsString(i);
        out << values.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace quvo::test
