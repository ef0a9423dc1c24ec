#include "admin/grantRights.h"

#include "common/oracleNames.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"

#include <QStringList>

namespace quvo::admin {

const QString kTooManyFailures = QString::fromUtf8(" VEČ KOT 50 NAPAK");

namespace {

const QString kOwnerPlaceholder = QStringLiteral("XXXXX");

const QStringList &objectPrivileges()
{
    static const QStringList words = {
        QStringLiteral("ALL"),     QStringLiteral("ALTER"),  QStringLiteral("DEBUG"),
        QStringLiteral("DELETE"),  QStringLiteral("EXECUTE"), QStringLiteral("INDEX"),
        QStringLiteral("INSERT"),  QStringLiteral("READ"),   QStringLiteral("REFERENCES"),
        QStringLiteral("SELECT"),  QStringLiteral("UPDATE")};
    return words;
}

bool isPrivilegeList(const QString &rights)
{
    const QStringList words = rights.split(QLatin1Char(','));
    for (const QString &word : words) {
        if (!objectPrivileges().contains(word.trimmed().toUpper()))
            return false;
    }
    return true;
}

// Both variants share all but how one statement runs and which objects are left alone.
// Object names are quoted: a name from the dictionary must not change what the statement does.
const char *const kBlock = R"(DECLARE
  lFilter   VARCHAR2(4000) := :vFilter;
  akcija    VARCHAR2(20) := :vAkcija;
  uporabnik VARCHAR2(128) := :vUporabnik;
  tip       VARCHAR2(4000) := :vTip;
  pravice   VARCHAR2(4000) := :vPravice;
  izhod     VARCHAR2(32767) := '';
  napak     NUMBER := 0;
  niz       VARCHAR2(32767);
  akc       VARCHAR2(20);
  toFrom    VARCHAR2(10);
  uspeh     BOOLEAN;
  TYPE tObjekt IS RECORD (tip VARCHAR2(30), ime VARCHAR2(128));
  TYPE tObjekti IS TABLE OF tObjekt INDEX BY BINARY_INTEGER;
  objekti   tObjekti;
  n         BINARY_INTEGER := 0;
%1
BEGIN
  akc := UPPER(akcija);
  IF akc IS NULL OR akc NOT IN ('GRANT', 'REVOKE') THEN
    :vIzhod := 'ACTION IS GRANT OR REVOKE!';
    RETURN;
  END IF;
  IF akc = 'REVOKE' THEN
    toFrom := ' FROM ';
  ELSE
    toFrom := ' TO ';
  END IF;
  FOR r IN (SELECT object_type, object_name FROM all_objects
             WHERE owner = :vLastnik AND object_name LIKE UPPER(lFilter)
               AND INSTR(tip, object_type) > 0 AND %2) LOOP
    n := n + 1;
    objekti(n).tip := r.object_type;
    objekti(n).ime := r.object_name;
  END LOOP;
  FOR i IN 1 .. n LOOP
    IF objekti(i).tip = 'TABLE' THEN
      niz := akc || ' ' || pravice || ' ON "' || objekti(i).ime || '"' || toFrom || uporabnik;
    ELSE
      niz := akc || ' EXECUTE ON "' || objekti(i).ime || '"' || toFrom || uporabnik;
    END IF;
    uspeh := izvedi(niz);
    IF NOT uspeh THEN
      napak := napak + 1;
      IF napak > %3 THEN
        izhod := izhod || '%4' || CHR(13) || CHR(10);
        EXIT;
      END IF;
      izhod := izhod || objekti(i).ime || CHR(13) || CHR(10);
    END IF;
  END LOOP;
  IF napak = 0 THEN
    :vIzhod := 'OK';
  ELSE
    :vIzhod := izhod;
  END IF;
END;)";

// DBMS_SQL.PARSE runs a DDL statement at once.
const char *const kOwnRun = R"(  FUNCTION izvedi(stavek VARCHAR2) RETURN BOOLEAN IS
    cur INTEGER;
  BEGIN
    cur := DBMS_SQL.OPEN_CURSOR;
    DBMS_SQL.PARSE(cur, stavek, DBMS_SQL.V7);
    DBMS_SQL.CLOSE_CURSOR(cur);
    RETURN TRUE;
  EXCEPTION
    WHEN OTHERS THEN
      IF DBMS_SQL.IS_OPEN(cur) THEN
        DBMS_SQL.CLOSE_CURSOR(cur);
      END IF;
      RETURN FALSE;
  END;)";

const char *const kOtherRun = R"(  FUNCTION izvedi(stavek VARCHAR2) RETURN BOOLEAN IS
  BEGIN
    XXXXX.dodeliPravice(stavek);
    RETURN TRUE;
  EXCEPTION
    WHEN OTHERS THEN
      RETURN FALSE;
  END;)";

}  // namespace

QString normalizedRights(const QString &rights)
{
    QStringList words = rights.split(QLatin1Char(','));
    for (QString &word : words)
        word = word.trimmed().toUpper();
    return words.join(QLatin1Char(','));
}

QString grantRequestError(const GrantRequest &request, bool slovene)
{
    auto text = [slovene](const char *english, const char *slo) {
        return QString::fromUtf8(slovene ? slo : english);
    };
    if (!isPlainOracleIdentifier(request.owner))
        return text("The owner \"%1\" is not a valid name.", "Lastnik \"%1\" ni veljavno ime.")
            .arg(request.owner);
    if (!isPlainOracleIdentifier(request.grantee))
        return text("The grantee \"%1\" is not a valid name.", "Uporabnik \"%1\" ni veljavno ime.")
            .arg(request.grantee);
    if (!isPrivilegeList(request.rights))
        return text("The rights \"%1\" are not a comma list of object privileges (%2).",
                    "Pravice \"%1\" niso z vejicami ločen seznam objektnih pravic (%2).")
            .arg(request.rights, objectPrivileges().join(QStringLiteral(", ")));
    return {};
}

bool grantsForOtherOwner(const GrantRequest &request, const QString &logonUser)
{
    return request.owner.toUpper() != logonUser.toUpper();
}

QString grantBlockText(bool otherOwner, const QString &owner)
{
    const QString run = otherOwner ? QString::fromLatin1(kOtherRun).replace(kOwnerPlaceholder, owner)
                                   : QString::fromLatin1(kOwnRun);
    const QString skipped = otherOwner
                                ? QStringLiteral("object_name NOT IN ('PCKSEMAPHORSERVER', 'DODELIPRAVICE')")
                                : QStringLiteral("object_name <> 'PCKSEMAPHORSERVER'");
    return QString::fromLatin1(kBlock).arg(run, skipped, QString::number(kGrantFailureLimit),
                                           kTooManyFailures);
}

GrantOutcome runGrants(oracle::TOracleSession &session, const GrantRequest &request,
                       const QString &logonUser)
{
    const bool otherOwner = grantsForOtherOwner(request, logonUser);
    const QString owner = request.owner.toUpper();
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(grantBlockText(otherOwner, owner));
    const QString variables[] = {QStringLiteral("vFilter"),    QStringLiteral("vAkcija"),
                                 QStringLiteral("vUporabnik"), QStringLiteral("vTip"),
                                 QStringLiteral("vPravice"),   QStringLiteral("vLastnik"),
                                 QStringLiteral("vIzhod")};
    for (const QString &name : variables)
        query.DeclareVariable(name, oracle::otString);
    query.SetVariable(QStringLiteral("vFilter"), request.filter);
    query.SetVariable(QStringLiteral("vAkcija"),
                      request.revoke ? QStringLiteral("REVOKE") : QStringLiteral("GRANT"));
    query.SetVariable(QStringLiteral("vUporabnik"), request.grantee);
    query.SetVariable(QStringLiteral("vTip"), request.types);
    query.SetVariable(QStringLiteral("vPravice"), normalizedRights(request.rights));
    query.SetVariable(QStringLiteral("vLastnik"), owner);
    try {
        query.Execute();
    } catch (const oracle::EOracleError &error) {
        const QString fixed =
            otherOwner ? QStringLiteral("PROCEDURE ") + owner + QStringLiteral(".DODELIPRAVICE NE OBSTAJA !")
                       : QStringLiteral("NAPAKA PRI KLICANJU PROCEDURE ZA DODELJEVANJU PRAVIC!");
        return {false, fixed + QStringLiteral("\r\n") + error.Message()};
    }
    const QString result = query.GetVariable(QStringLiteral("vIzhod")).toString();
    return {result == QLatin1String("OK"), result};
}

}  // namespace quvo::admin
