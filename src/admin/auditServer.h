#pragma once
// The application's auditing as the audit window reads and switches it: the "Auditing"
// parameter, the audit tables of QUVO_AUDIT with the ZELK triggers that fill them, and the
// AUDIT_ triggers of every schema, counted and switched all at once.
#include <QString>
#include <QStringList>

namespace oracle {
class TOracleSession;
}

namespace quvo {

// The trigger counts by status; a status no trigger has stays empty.
struct AuditTriggerCounts {
    QString enabled;
    QString disabled;
};

class AuditServer {
public:
    explicit AuditServer(oracle::TOracleSession &session);

    // The ZELK table an audit table audits: ten characters from the fifth (AUD_ORDERS: ORDERS).
    static QString auditedTable(const QString &auditTable);
    // ALTER TRIGGER "OWNER"."NAME" ENABLE|DISABLE.
    static QString switchStatement(const QString &owner, const QString &trigger,
                                   const QString &stateWord);

    // Asks the running audit server to end.
    void shutdown();
    // The parameter's value; empty when there is no row.
    QString loadAuditingParam();
    // Saves the parameter and commits the session.
    void saveAuditingParam(const QString &value);
    // Records the session's changes under another database user (a hosted installation's).
    void setAuditUser(const QString &user);
    // One line per audit table, with its trigger and the trigger's status when there is one.
    QStringList auditTableLines();
    AuditTriggerCounts countTriggers();
    // Switches every AUDIT_ trigger not yet in the state ("ENABLE" or "DISABLE"); the first
    // error ends the run and reaches the caller.
    void setTriggersState(const QString &stateWord);

private:
    oracle::TOracleSession &m_session;
};

}  // namespace quvo
