#include "oracle/dbmsOutput.h"

#include "oracle/oracleQuery.h"

namespace oracle {

void TDBMS_Output::SetSession(TOracleSession *session)
{
    m_session = session;
    for (TOracleQuery *kept : {m_enable, m_getLine}) {
        if (kept)
            kept->SetSession(session);
    }
}

TOracleQuery *TDBMS_Output::query(TOracleQuery *&kept, const QString &sql)
{
    if (!kept) {
        kept = new TOracleQuery(this);
        kept->SQL.SetText(sql);
        kept->SetSession(m_session);
    }
    return kept;
}

void TDBMS_Output::Enable(int bufferSize)
{
    TOracleQuery *enable = query(m_enable, QStringLiteral("begin dbms_output.enable(:buffer_size); end;"));
    if (enable->VariableCount() == 0)
        enable->DeclareVariable(QStringLiteral("buffer_size"), otInteger);
    enable->SetVariable(QStringLiteral("buffer_size"), bufferSize);
    enable->Execute();
}

void TDBMS_Output::Disable()
{
    TOracleQuery query;
    query.SetSession(m_session);
    query.SQL.SetText(QStringLiteral("begin dbms_output.disable; end;"));
    query.Execute();
}

int TDBMS_Output::GetLine(QString &line)
{
    TOracleQuery *getLine = query(m_getLine, QStringLiteral("begin dbms_output.get_line(:line, :status); end;"));
    if (getLine->VariableCount() == 0) {
        getLine->DeclareVariable(QStringLiteral("line"), otString);
        getLine->DeclareVariable(QStringLiteral("status"), otInteger);
    }
    getLine->SetVariable(QStringLiteral("line"), QVariant());
    getLine->SetVariable(QStringLiteral("status"), QVariant());
    getLine->Execute();
    const int status = getLine->GetVariable(QStringLiteral("status")).toInt();
    line = status == 0 ? getLine->GetVariable(QStringLiteral("line")).toString() : QString();
    return status;
}

QStringList TDBMS_Output::GetLines()
{
    QStringList lines;
    QString line;
    while (GetLine(line) == 0)
        lines.append(line);
    return lines;
}

}  // namespace oracle
