#include "admin/auditServer.h"

#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <utility>

namespace quvo {

namespace {

// Every AUDIT_ trigger of any schema: the underscore matched literally, not as any character.
const QString kAuditTriggerName = QStringLiteral("trigger_name like 'AUDIT\\_%' ESCAPE '\\'");

// Runs a statement that returns no rows, its binds all texts.
void run(oracle::TOracleSession &session, const QString &sql,
         const QList<std::pair<QString, QString>> &binds = {})
{
    oracle::ForEachRow(session, sql, binds, [](const oracle::TOracleQuery &) {});
}

QString quotedIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))
           + QLatin1Char('"');
}

}  // namespace

AuditServer::AuditServer(oracle::TOracleSession &session) : m_session(session) {}

QString AuditServer::auditedTable(const QString &auditTable)
{
    return auditTable.mid(4, 10);
}

QString AuditServer::switchStatement(const QString &owner, const QString &trigger,
                                     const QString &stateWord)
{
    return QStringLiteral("ALTER TRIGGER ") + quotedIdentifier(owner) + QLatin1Char('.')
           + quotedIdentifier(trigger) + QLatin1Char(' ') + stateWord;
}

void AuditServer::shutdown()
{
    run(m_session, QStringLiteral("begin zelk.PCKAUDITKLIENT.SHUTDOWNAUDIT; end;"));
}

QString AuditServer::loadAuditingParam()
{
    QString value;
    oracle::ForEachRow(m_session,
                       QStringLiteral("select val1_107 from zelk.pr107par where attr_007 "
                                      "='Auditing' and stat_107='1'"),
                       {}, [&value](const oracle::TOracleQuery &row) {
                           if (value.isNull())
                               value = row.FieldAsString(0);
                       });
    return value;
}

void AuditServer::saveAuditingParam(const QString &value)
{
    run(m_session,
        QStringLiteral("update zelk.pr107par set val1_107=:val where attr_007='Auditing' and "
                       "stat_107='1'"),
        {{QStringLiteral("val"), value}});
    m_session.Commit();
}

void AuditServer::setAuditUser(const QString &user)
{
    run(m_session, QStringLiteral("begin zelk.pckAuditKlient.setAuditUser(:upor); end;"),
        {{QStringLiteral("upor"), user}});
}

QStringList AuditServer::auditTableLines()
{
    QList<std::pair<QString, QString>> tables;
    oracle::ForEachRow(m_session, QStringLiteral("select * from all_tables where owner='QUVO_AUDIT'"), {},
                       [&tables](const oracle::TOracleQuery &row) {
                           tables.append({row.FieldAsString(QStringLiteral("OWNER")),
                                          row.FieldAsString(QStringLiteral("TABLE_NAME"))});
                       });
    QStringList lines;
    for (const auto &[owner, table] : tables) {
        const QString audited = auditedTable(table);
        QString trigger;
        QString status;
        oracle::ForEachRow(m_session,
                           QStringLiteral("select * from all_triggers where owner='ZELK' and "
                                          "table_name=:tabela and trigger_name like 'AUDIT%'"),
                           {{QStringLiteral("tabela"), audited}},
                           [&](const oracle::TOracleQuery &row) {
                               if (!trigger.isNull())
                                   return;
                               trigger = row.FieldAsString(QStringLiteral("TRIGGER_NAME"));
                               status = row.FieldAsString(QStringLiteral("STATUS"));
                           });
        if (trigger.isEmpty())
            lines << owner + QLatin1Char('.') + table;
        else
            lines << owner + QLatin1Char('.') + table + QStringLiteral("\t\t") + audited
                         + QStringLiteral("\t\ttrigger:") + trigger + QStringLiteral(" (") + status
                         + QLatin1Char(')');
    }
    return lines;
}

AuditTriggerCounts AuditServer::countTriggers()
{
    AuditTriggerCounts counts;
    oracle::ForEachRow(m_session,
                       QStringLiteral("select status,count(*) stevilo from all_triggers where ")
                           + kAuditTriggerName + QStringLiteral(" group by status"),
                       {}, [&counts](const oracle::TOracleQuery &row) {
                           const QString status = row.FieldAsString(0);
                           if (status == QLatin1String("ENABLED"))
                               counts.enabled = row.FieldAsString(1);
                           else if (status == QLatin1String("DISABLED"))
                               counts.disabled = row.FieldAsString(1);
                       });
    return counts;
}

void AuditServer::setTriggersState(const QString &stateWord)
{
    // Read whole before the first switch: each ALTER TRIGGER commits.
    QList<std::pair<QString, QString>> triggers;
    oracle::ForEachRow(m_session,
                       QStringLiteral("select owner, trigger_name from all_triggers where ")
                           + kAuditTriggerName + QStringLiteral(" and status <> :triggStatus"),
                       {{QStringLiteral("triggStatus"), stateWord + QLatin1Char('D')}},
                       [&triggers](const oracle::TOracleQuery &row) {
                           triggers.append({row.FieldAsString(0), row.FieldAsString(1)});
                       });
    for (const auto &[owner, name] : triggers)
        run(m_session, switchStatement(owner, name, stateWord));
}

}  // namespace quvo
