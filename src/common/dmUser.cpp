#include "common/dmUser.h"

#include "oracle/oracleQuery.h"

namespace quvo {

const char *const TdmUsers::quUser = "select zelk.pckLogParam.getUser from dual";
const char *const TdmUsers::quUserLogin = "BEGIN zelk.pckLogParam.initParam(:USERDEF1); END;";
const char *const TdmUsers::quExistsREVU_USERS =
    "SELECT * FROM all_tables where table_name = 'REVU_USERS'";
const char *const TdmUsers::quExistUserInREVU_USERS =
    "select USER__ID, USERNAME, USERDEF1 from ZELK.REVU_USERS where "
    "UPPER(USERNAME)=UPPER(:USERNAME)";

TdmUsers::TdmUsers(oracle::TOracleSession &session) : m_session(session) {}

bool TdmUsers::CanSaveParam()
{
    if (hasApplicationUser())
        return true;
    if (!usersTableExists())
        return false;
    QString initials;
    if (!findLogonUser(initials))
        return false;
    logInAs(initials);
    return true;
}

bool TdmUsers::hasApplicationUser()
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QString::fromLatin1(quUser));
    query.Execute();
    return !query.Eof() && !query.FieldIsNull(QStringLiteral("GETUSER"));
}

bool TdmUsers::usersTableExists()
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QString::fromLatin1(quExistsREVU_USERS));
    query.Execute();
    return !query.Eof();
}

bool TdmUsers::findLogonUser(QString &initials)
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QString::fromLatin1(quExistUserInREVU_USERS));
    query.DeclareVariable(QStringLiteral("USERNAME"), oracle::otString);
    query.SetVariable(QStringLiteral("USERNAME"), m_session.LogonUsername());
    query.Execute();
    if (query.Eof() || query.FieldIsNull(QStringLiteral("USER__ID")))
        return false;
    initials = query.FieldAsString(QStringLiteral("USERDEF1"));
    return true;
}

void TdmUsers::logInAs(const QString &initials)
{
    oracle::TOracleQuery query;
    query.SetSession(&m_session);
    query.SQL.SetText(QString::fromLatin1(quUserLogin));
    query.DeclareVariable(QStringLiteral("USERDEF1"), oracle::otString);
    query.SetVariable(QStringLiteral("USERDEF1"), initials);
    query.Execute();
}

}  // namespace quvo
