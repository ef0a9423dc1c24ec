#include "admin/foreignKeyCheck.h"

#include "oracle/oracleQuery.h"
#include "oracle/selectAnalyzer.h"

namespace quvo {

namespace {

QString qualified(const QString &owner, const QString &name)
{
    return oracle::quotedIdentifier(owner) + QLatin1Char('.') + oracle::quotedIdentifier(name);
}

QStringList constraintColumns(oracle::TOracleSession &session, const QString &owner,
                              const QString &constraint)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(QStringLiteral("select column_name from all_cons_columns where owner=:upor "
                                     "and constraint_name=:cons_name order by position"));
    query.DeclareVariable(QStringLiteral("upor"), oracle::otString);
    query.DeclareVariable(QStringLiteral("cons_name"), oracle::otString);
    query.SetVariable(QStringLiteral("upor"), owner);
    query.SetVariable(QStringLiteral("cons_name"), constraint);
    QStringList columns;
    for (query.Execute(); !query.Eof(); query.Next())
        columns << query.FieldAsString(0);
    return columns;
}

}  // namespace

QString violationQuery(const ForeignKeyShape &key)
{
    if (key.columns.isEmpty() || key.columns.size() != key.parentColumns.size())
        return {};
    QStringList notNull;
    QStringList pairs;
    for (qsizetype i = 0; i < key.columns.size(); ++i) {
        const QString child = QStringLiteral("tbl.") + oracle::quotedIdentifier(key.columns[i]);
        notNull << child + QStringLiteral(" is not null");
        pairs << QStringLiteral("p.") + oracle::quotedIdentifier(key.parentColumns[i])
                     + QLatin1Char('=') + child;
    }
    return QStringLiteral("select * from ") + qualified(key.owner, key.table)
           + QStringLiteral(" tbl where ") + notNull.join(QStringLiteral(" and "))
           + QStringLiteral(" and not exists (select 1 from ")
           + qualified(key.parentOwner, key.parentTable) + QStringLiteral(" p where ")
           + pairs.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

ForeignKeyShape readForeignKey(oracle::TOracleSession &session, const QString &owner,
                               const QString &constraint)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(QStringLiteral(
        "select c.table_name, c.r_owner, c.r_constraint_name, p.table_name from all_constraints c, "
        "all_constraints p where c.owner=:upor and c.constraint_name=:cons_name and "
        "p.owner=c.r_owner and p.constraint_name=c.r_constraint_name"));
    query.DeclareVariable(QStringLiteral("upor"), oracle::otString);
    query.DeclareVariable(QStringLiteral("cons_name"), oracle::otString);
    query.SetVariable(QStringLiteral("upor"), owner);
    query.SetVariable(QStringLiteral("cons_name"), constraint);
    query.Execute();
    ForeignKeyShape key;
    if (query.Eof())
        return key;
    key.owner = owner;
    key.table = query.FieldAsString(0);
    key.parentOwner = query.FieldAsString(1);
    key.parentTable = query.FieldAsString(3);
    key.columns = constraintColumns(session, owner, constraint);
    key.parentColumns = constraintColumns(session, key.parentOwner, query.FieldAsString(2));
    return key;
}

}  // namespace quvo
