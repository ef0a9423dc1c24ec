#pragma once
#include "oracle/oracleSession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace oracle {

class TOracleQuery;

// The session's server output (DBMS_OUTPUT).
class TDBMS_Output : public QObject {
    Q_OBJECT
public:
    explicit TDBMS_Output(QObject *parent = nullptr) : QObject(parent) {}

    TOracleSession *Session() const { return m_session; }
    void SetSession(TOracleSession *session);

    void Enable(int bufferSize);
    void Disable();
    // Takes the next line: status 0 with the line, or status 1 when no line is left.
    int GetLine(QString &line);
    // Takes every line that is left.
    QStringList GetLines();

private:
    TOracleQuery *query(TOracleQuery *&kept, const QString &sql);

    QPointer<TOracleSession> m_session;
    // Kept prepared: a script run enables and reads the output around every statement.
    TOracleQuery *m_enable = nullptr;
    TOracleQuery *m_getLine = nullptr;
};

}  // namespace oracle
