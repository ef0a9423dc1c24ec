#include "admin/tableValidation.h"

#include "common/oracleNames.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"

namespace quvo::admin {

namespace {

constexpr int kDamagedRowsListed = 1498;

void run(oracle::TOracleSession &session, const QString &sql)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(sql);
    query.Execute();
}

}  // namespace

void prepareInvalidRows(oracle::TOracleSession &session)
{
    try {
        run(session, QStringLiteral("truncate table invalid_rows"));
    } catch (const oracle::EOracleError &) {
        run(session, QStringLiteral(" create table INVALID_ROWS (  owner_name         varchar2(30),  table_name         "
                                    "varchar2(30),  partition_name     varchar2(30),  subpartition_name  varchar2(30),  "
                                    "head_rowid         rowid,  analyze_timestamp  date )"));
    }
}

QString validateStatement(const QString &owner, const QString &table, bool cascade)
{
    return QStringLiteral("ANALYZE TABLE ") + owner + QLatin1Char('.') + quotedOracleName(table)
           + QStringLiteral(" VALIDATE STRUCTURE ") + (cascade ? QStringLiteral(" CASCADE") : QString());
}

TableCheck validateTable(oracle::TOracleSession &session, const QString &owner, const QString &table, bool cascade)
{
    try {
        run(session, validateStatement(owner, table, cascade));
        return {};
    } catch (const oracle::EOracleError &error) {
        if (error.ErrorCode() == kDamagedRowsListed)
            return {};
        return {false, error.Message()};
    }
}

}  // namespace quvo::admin
