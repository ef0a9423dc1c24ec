#include "common/hostedInstallations.h"

#include "common/iKript.h"

#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

namespace quvo {

namespace {

InstallationRow installationOf(const oracle::TOracleQuery &query)
{
    InstallationRow row;
    row.userIndex = int(query.FieldAsInteger(QStringLiteral("USERINDEX")));
    row.instance = query.FieldAsString(QStringLiteral("INSTANCE"));
    row.userZelk = query.FieldAsString(QStringLiteral("USER_ZELK")).toUpper();
    row.userPorvik = query.FieldAsString(QStringLiteral("USER_PORVIK")).toUpper();
    row.passZelkColumn = query.FieldAsString(QStringLiteral("PASS_ZELK"));
    row.passPorvikColumn = query.FieldAsString(QStringLiteral("PASS_PORVIK"));
    return row;
}

}  // namespace

InstallationList readInstallations(oracle::TOracleSession &session, int limit)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.Add(QStringLiteral("select * from QUVO_UTIL.QUVO_INSTALATIONS order by userIndex"));
    query.Execute();
    InstallationList list;
    for (; !query.Eof(); query.Next()) {
        if (int(list.rows.size()) == limit) {
            list.truncated = true;
            break;
        }
        list.rows.push_back(installationOf(query));
    }
    return list;
}

std::optional<InstallationRow> findInstallationOfUser(oracle::TOracleSession &session,
                                                      const QString &user)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    for (const char *line :
         {"select instance,userIndex,user_ZELK,USER_PORVIK,pass_zelk,pass_porvik",
          "  from  QUVO_UTIL.QUVO_INSTALATIONS ", "  where userIndex in",
          "       (select userindex from QUVO_UTIL.QUVO_INST_USERS  where username=:upor )", "",
          "union", "", "select instance,userIndex,user_ZELK,USER_PORVIK,pass_zelk,pass_porvik",
          "  from  QUVO_UTIL.QUVO_INSTALATIONS",
          "        where (user_zelk=:upor or user_porvik=:upor)"})
        query.SQL.Add(QString::fromLatin1(line));
    query.DeclareVariable(QStringLiteral("upor"), oracle::otString);
    query.SetVariable(QStringLiteral("upor"), user);
    query.Execute();
    if (query.Eof())
        return std::nullopt;
    return installationOf(query);
}

QString installationStatusDate(const QDateTime &when)
{
    return when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

void saveInstallationStatus(oracle::TOracleSession &session, int userIndex, const QString &status,
                            const QDateTime &when)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.Add(QStringLiteral("update quvo_util.quvo_instalations"));
    query.SQL.Add(QStringLiteral("   set  lastScriptStatus=:status, "
                                 "lastScriptDate=to_date(:datum,'DD.MM.YYYY HH24:MI:SS')"));
    query.SQL.Add(QStringLiteral("where userIndex=:upor"));
    query.DeclareVariable(QStringLiteral("status"), oracle::otString);
    query.DeclareVariable(QStringLiteral("datum"), oracle::otString);
    query.DeclareVariable(QStringLiteral("upor"), oracle::otInteger);
    query.SetVariable(QStringLiteral("status"), status);
    query.SetVariable(QStringLiteral("datum"), installationStatusDate(when));
    query.SetVariable(QStringLiteral("upor"), userIndex);
    query.Execute();
    session.Commit();
}

QString installationPassword(const QString &instance, const QString &user,
                             const QString &columnText)
{
    const QString stored = TKript::vzemiGeslo(instance, user.toUpper());
    if (!stored.isEmpty() || columnText == kInstallationPasswordPlaceholder)
        return stored;
    return columnText;
}

void storeInstallationPassword(const QString &instance, const QString &user,
                               const QString &password)
{
    TKript::shraniGeslo(instance, user.toUpper(), password, user.toUpper());
}

}  // namespace quvo
