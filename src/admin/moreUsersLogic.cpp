#include "admin/moreUsersLogic.h"

#include "oracle/oracleQuery.h"

#include <QHash>
#include <QRegularExpression>

namespace quvo {

namespace {

struct OrderItem {
    const char *item;
    const char *column;
};

const OrderItem kOrderItems[] = {
    {"INDEX", "UserIndex"},
    {"UPORABNIK", "userName"},
    {"ZADNJA SKRIPTA", "LastScriptDate"},
    {"INSTANCA", "Instance"},
};

const QString kLineBreak = QStringLiteral("\r\n");

QString joined(std::initializer_list<const char *> lines)
{
    QStringList text;
    for (const char *line : lines)
        text.append(QString::fromUtf8(line));
    return text.join(kLineBreak);
}

void bindText(oracle::TOracleQuery &query, const QString &name, const QString &value)
{
    query.DeclareVariable(name, oracle::otString);
    query.SetVariable(name, value);
}

// A dictionary line keeps its own line end; the statement gets CR LF instead.
void appendSourceLine(QString &text, QString line)
{
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    text += line + kLineBreak;
}

QString sourceOf(oracle::TOracleSession &session, const QString &name, const QString &type,
                 const QString &owner)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(joined({"select text from all_source",
                              "  where owner=:upor and name=:objekt and type=:tip",
                              "order by line"}));
    bindText(query, QStringLiteral("upor"), owner);
    bindText(query, QStringLiteral("objekt"), name);
    bindText(query, QStringLiteral("tip"), type);
    query.Execute();
    QString text = QStringLiteral("CREATE OR REPLACE ");
    for (; !query.Eof(); query.Next())
        appendSourceLine(text, query.FieldAsString(0));
    return text;
}

QString sourceKey(const QString &type, const QString &name)
{
    return type + QLatin1Char('\n') + name;
}

// The statements of all of `owner`'s stored sources by `sourceKey`, read at once: one query
// instead of one an object when a whole list is re-created.
QHash<QString, QString> ownerSources(oracle::TOracleSession &session, const QString &owner)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(joined({"select type, name, text from all_source", "  where owner=:upor",
                              "order by type, name, line"}));
    bindText(query, QStringLiteral("upor"), owner);
    query.Execute();
    QHash<QString, QString> sources;
    for (; !query.Eof(); query.Next()) {
        QString &text = sources[sourceKey(query.FieldAsString(0), query.FieldAsString(1))];
        if (text.isEmpty())
            text = QStringLiteral("CREATE OR REPLACE ");
        appendSourceLine(text, query.FieldAsString(2));
    }
    return sources;
}

QString triggerSource(oracle::TOracleSession &session, const QString &name, const QString &owner)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(joined({"select * from all_triggers",
                              "where table_owner=:upor and trigger_name=:objekt"}));
    bindText(query, QStringLiteral("upor"), owner);
    bindText(query, QStringLiteral("objekt"), name);
    query.Execute();
    if (query.Eof())
        return {};
    return QStringLiteral("CREATE OR REPLACE TRIGGER ")
           + query.FieldAsString(QStringLiteral("DESCRIPTION")) + kLineBreak
           + query.FieldAsString(QStringLiteral("TRIGGER_BODY"));
}

QString viewSource(oracle::TOracleSession &session, const QString &name, const QString &owner)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(joined({"select * from all_views", "where owner=:upor and view_name=:objekt"}));
    bindText(query, QStringLiteral("upor"), owner);
    bindText(query, QStringLiteral("objekt"), name);
    query.Execute();
    if (query.Eof())
        return {};
    return QStringLiteral("CREATE OR REPLACE VIEW ") + query.FieldAsString(QStringLiteral("VIEW_NAME"))
           + QStringLiteral(" AS ") + query.FieldAsString(QStringLiteral("TEXT"));
}

bool isSet(const QString &field)
{
    return !field.isEmpty() && field != QLatin1String("%");
}

}  // namespace

QString scriptStatusSet(bool executed, bool failed, bool notExecuted)
{
    QString set;
    if (executed)
        set += QLatin1Char('X');
    if (failed)
        set += QLatin1Char('E');
    if (notExecuted)
        set += QLatin1Char('N');
    return set;
}

QString installationOrderColumn(const QString &item)
{
    for (const OrderItem &order : kOrderItems) {
        if (item == QLatin1String(order.item))
            return QLatin1String(order.column);
    }
    return {};
}

QStringList installationOrderItems()
{
    QStringList items;
    for (const OrderItem &order : kOrderItems)
        items.append(QLatin1String(order.item));
    return items;
}

QString executedScriptsSql(const QString &orderColumn)
{
    return QStringLiteral("select ") + installationColumns() + kLineBreak
           + joined({" from  quvo_util.quvo_instalations inst", "where exists ",
                   "    ( select * from quvo_util.quvo_exs where Script_Date>=:datum  and ",
                   "        script_owner=inst.userName  and instr(:status,script_stat )>0   and "
                   "script_name like :skripte)"})
           + kLineBreak + QStringLiteral("order by ") + orderColumn;
}

QString installationColumns()
{
    return QStringLiteral("userIndex,userName,fullName,instance,user_ZELK,user_PORVIK,lastScriptDate,"
                          "lastScriptStatus,lastScriptErrors");
}

QString missingScriptsSql(const QString &orderColumn)
{
    return joined({"select userindex,userName from quvo_util.quvo_instalations inst ", " where exists",
                   "(", "select script_name from quvo_util.quvo_exs where Script_Date>=:datum ",
                   "   and script_owner is not null and script_name like :skripte",
                   "group by script_name", "", "minus", "",
                   "select script_name from quvo_util.quvo_exs where Script_Date>=:datum  ",
                   "  and script_owner=inst.userName and script_name like :skripte",
                   "group by script_name", "", ")"})
           + kLineBreak + QStringLiteral("order by ") + orderColumn;
}

QString missingScriptsOfInstallationSql()
{
    return joined({"select script_name from quvo_util.quvo_exs where Script_Date>=:datum ",
                   "   and script_owner is not null and script_name like :skripte",
                   "group by script_name", "", "minus", "",
                   "select script_name from quvo_util.quvo_exs where Script_Date>=:datum  ",
                   "  and script_owner=:upor and script_name like :skripte",
                   "group by script_name"});
}

ScriptDeleteFilter scriptDeleteFilter(const QString &below, const QString &like,
                                      const QString &upToDate)
{
    ScriptDeleteFilter filter;
    QStringList conditions;
    if (isSet(below)) {
        conditions.append(QStringLiteral("script_name <=:manjse"));
        filter.variables.append(QStringLiteral("manjse"));
        filter.values.append(below);
    }
    if (isSet(like)) {
        conditions.append(QStringLiteral(" script_name like :enaka||'%'"));
        filter.variables.append(QStringLiteral("enaka"));
        filter.values.append(like);
    }
    if (isSet(upToDate)) {
        // The text converts with the session's date format, as a typed date would.
        conditions.append(QStringLiteral(" script_date <= to_date(:datumDo)"));
        filter.variables.append(QStringLiteral("datumDo"));
        filter.values.append(upToDate);
    }
    if (!conditions.isEmpty())
        filter.whereClause = QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return filter;
}

QString plainOracleUserName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    const QString trimmed = name.trimmed();
    return pattern.match(trimmed).hasMatch() ? trimmed.toUpper() : QString();
}

QString objectSourceDDL(oracle::TOracleSession &session, const QString &name, const QString &type,
                        const QString &owner)
{
    const QString kind = type.trimmed();
    if (kind == QLatin1String("TRIGGER"))
        return triggerSource(session, name, owner);
    if (kind == QLatin1String("VIEW"))
        return viewSource(session, name, owner);
    return sourceOf(session, name, kind, owner);
}

void recreateObjects(oracle::TOracleSession &dictionary, oracle::TOracleSession &target,
                     const QString &owner, const QList<NamedObject> &objects,
                     const std::function<QString(const QString &)> &substitute,
                     const std::function<void()> &beforeEach)
{
    const QHash<QString, QString> sources = ownerSources(dictionary, owner);
    for (const NamedObject &object : objects) {
        const QString kind = object.type.trimmed();
        const bool stored = kind != QLatin1String("TRIGGER") && kind != QLatin1String("VIEW");
        const QString ddl = stored ? sources.value(sourceKey(kind, object.name))
                                   : objectSourceDDL(dictionary, object.name, object.type, owner);
        if (ddl.isEmpty())
            continue;  // gone from the dictionary since the list was read
        if (beforeEach)
            beforeEach();
        oracle::TOracleQuery recreate;
        recreate.SetSession(&target);
        recreate.SQL.SetText(substitute ? substitute(ddl) : ddl);
        recreate.Execute();
    }
}

QString invalidObjectsSql()
{
    return joined({"select object_name,object_type,status,",
                   "          decode(object_Name,'GETSEQUENCE','@',",
                   "          decode(object_type,'PACKAGE','A',",
                   "          decode(object_type,'PACKAGE BODY','B','C'))) poz", "from all_objects",
                   "where  owner=:lastnik and  status='INVALID'   and  ",
                   "    object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')",
                   "order by Poz,object_type,object_name"});
}

QString compileStatement(const QString &type, const QString &owner, const QString &name)
{
    const QString kind = type.trimmed();
    const auto quoted = [](const QString &identifier) {
        return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\""))
               + QLatin1Char('"');
    };
    QString word = kind;
    QString suffix;
    if (kind == QLatin1String("PACKAGE")) {
        suffix = QStringLiteral("PACKAGE");
    } else if (kind == QLatin1String("PACKAGE BODY")) {
        word = QStringLiteral("PACKAGE");
        suffix = QStringLiteral("BODY");
    }
    return QStringLiteral("ALTER ") + word + QLatin1Char(' ') + quoted(owner) + QLatin1Char('.') + quoted(name)
           + QStringLiteral(" COMPILE ") + suffix;
}

bool acceptableUserPassword(const QString &password)
{
    return !password.isEmpty() && password.size() <= 30 && !password.contains(QLatin1Char('"'));
}

QList<SetupStatement> newInstallationUserStatements(const QString &user, const QString &password)
{
    const QString create = QStringLiteral("CREATE USER ") + user + QStringLiteral(" IDENTIFIED BY %1")
                           + QStringLiteral(" default tablespace zelk_pr  temporary tablespace temp");
    const QString grantRoles = QStringLiteral("GRANT CONNECT,ZDR,DBA TO ") + user;
    const QString grantRights =
        QStringLiteral("GRANT EXECUTE ANY PROCEDURE,SELECT ANY DICTIONARY,SELECT ANY TABLE,UNLIMITED "
                       "TABLESPACE,UPDATE ANY TABLE,DELETE ANY TABLE, INSERT ANY TABLE, CREATE SEQUENCE, DROP "
                       "ANY SEQUENCE TO ")
        + user;
    return {{create.arg(QLatin1Char('"') + password + QLatin1Char('"')), create.arg(QStringLiteral("***"))},
            {grantRoles, grantRoles},
            {grantRights, grantRights}};
}

SetupStatement changedPasswordStatement(const QString &user, const QString &password)
{
    const QString alter = QStringLiteral("ALTER USER ") + user + QStringLiteral(" IDENTIFIED BY %1");
    return {alter.arg(QLatin1Char('"') + password + QLatin1Char('"')), alter.arg(QStringLiteral("***"))};
}

InstallationDefaults installationDefaults(qlonglong highestIndex)
{
    const QString number = QString::number(highestIndex + 1);
    return {highestIndex + 1, QStringLiteral("DUDA") + number, QStringLiteral("DUDA") + number,
            QStringLiteral("ZIDE") + number};
}

QString rightsBlock()
{
    return QStringLiteral(
        "declare\r\n"
        "  uporabnik VARCHAR2(20):= :vUporabnik;\r\n"
        "  grupa VARCHAR2(20)    :=  'G' || substr(uporabnik,2);\r\n"
        "  crGrupe VARCHAR2(10):=:narediGrupe;\r\n"
        "  CURSOR cObj IS select * from all_objects where \r\n"
        "          owner=uporabnik and instr('TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,VIEW',object_type)>0  and \r\n"
        "                     object_name<>'PCKSEMAPHORSERVER';\r\n"
        "  ok BOOLEAN;\r\n"
        "  FUNCTION izvedi(stavek VARCHAR2) RETURN BOOLEAN IS\r\n"
        "  BEGIN\r\n"
        "    EXECUTE IMMEDIATE stavek;\r\n"
        "    RETURN TRUE;\r\n"
        "  EXCEPTION WHEN OTHERS THEN\r\n"
        "    RETURN FALSE;\r\n"
        "  END;\r\n"
        "begin\r\n"
        "  if instr(crGrupe,'G')>0 then\r\n"
        "    ok := izvedi('CREATE ROLE ' || grupa);\r\n"
        "    ok := izvedi('GRANT ' || grupa || ' TO ' || 'I' || substr(uporabnik,2));\r\n"
        "    ok := izvedi('GRANT ' || grupa || ' TO ' || 'F' || substr(uporabnik,2));\r\n"
        "    ok := izvedi('GRANT iGrupa TO ' || 'I' || substr(uporabnik,2));\r\n"
        "    ok := izvedi('GRANT iGrupa TO ' || 'F' || substr(uporabnik,2));\r\n"
        "    ok := izvedi('REVOKE ZDR FROM ' || 'I' || substr(uporabnik,2));\r\n"
        "    ok := izvedi('REVOKE ZDR FROM ' || 'F' || substr(uporabnik,2));\r\n"
        "  end if;\r\n"
        "  if instr(crGrupe,'X')>0 then\r\n"
        "    for o in cObj loop\r\n"
        "      if o.object_type in ('TABLE','VIEW') then\r\n"
        "        ok := izvedi('GRANT ALL ON ' || o.owner || '.\"' || o.object_name || '\" TO ' || grupa);\r\n"
        "      else\r\n"
        "        ok := izvedi('GRANT EXECUTE ON ' || o.owner || '.\"' || o.object_name || '\" TO ' || grupa);\r\n"
        "      end if;\r\n"
        "    end loop;\r\n"
        "  end if;\r\n"
        "  if instr(crGrupe,'U')>0 then\r\n"
        "    for u in (select userName from quvo_util.quvo_inst_users where userindex in\r\n"
        "               (select userIndex from quvo_util.quvo_instalations where username=uporabnik)) loop\r\n"
        "      ok := izvedi('GRANT ' || grupa || ' TO ' || u.userName);\r\n"
        "      ok := izvedi('GRANT iGrupa TO ' || u.userName);\r\n"
        "    end loop;\r\n"
        "  end if;\r\n"
        "end;");
}

QString unquoteLogLine(const QString &line)
{
    if (line.isEmpty())
        return {};
    QString unquoted;
    const auto keep = [&unquoted](QChar c) {
        if (c != QLatin1Char('"'))
            unquoted.append(c);
    };
    keep(line.front());
    for (qsizetype i = 0; i + 1 < line.size(); ++i)
        keep(line.at(i));
    return unquoted;
}

QString trimLeadingBlanks(const QString &text)
{
    if (!text.isEmpty() && text.front() != QLatin1Char(' '))
        return text;
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char(' '))
        ++first;
    return text.mid(first, 100);
}

namespace {

// A line of 77 characters or more (unquoted) was wrapped by the log: the next one goes on it.
constexpr qsizetype kWrappedLineLength = 77;

bool holdsEnd(const QString &line)
{
    return line.toUpper().contains(QLatin1String("END;"));
}

}  // namespace

QList<LogTrigger> triggersFromImportLog(const QStringList &lines)
{
    QList<LogTrigger> triggers;
    bool inTrigger = false;
    int depth = 0;
    bool previousLong = false;
    LogTrigger current;
    for (const QString &raw : lines) {
        if (!inTrigger) {
            if (raw.contains(QLatin1String("CREATE TRIGGER"))) {
                current.statement = unquoteLogLine(raw);
                current.header = current.statement;
                inTrigger = true;
                depth = 0;
                previousLong = false;
            }
            continue;
        }
        if (raw.toUpper().contains(QLatin1String("BEGIN")))
            ++depth;
        const QString line = unquoteLogLine(raw);
        bool complete = false;
        if (holdsEnd(line)) {
            --depth;
            complete = depth == 0;
        }
        if (previousLong && !holdsEnd(line))
            current.statement += trimLeadingBlanks(line.mid(1, 100));
        else
            current.statement += QStringLiteral("\r\n") + line;
        previousLong = line.size() >= kWrappedLineLength;
        if (complete) {
            triggers.append(current);
            current = {};
            inTrigger = false;
        }
    }
    return triggers;
}

QStringList auditScriptFiles()
{
    return {QStringLiteral("01_BTPR107PAR.sql"),
            QStringLiteral("02_PCKAUDITSERVER.sql"),
            QStringLiteral("03_PCKAUDITSERVER_BODY.sql"),
            QStringLiteral("04_PCKAUDITKLIENT.sql"),
            QStringLiteral("05_PCKAUDITKLIENT_BODY.sql"),
            QStringLiteral("06_AUDIT_ENABLE.sql"),
            QStringLiteral("07_AUDIT_PURGE.sql"),
            QStringLiteral("08_AUDIT_SHUTDOWN.sql"),
            QStringLiteral("09_AUDIT_STATE.sql"),
            QStringLiteral("10_BAUDIT_PARAMS.sql"),
            QStringLiteral("11_AUDIT_ORDERS.sql"),
            QStringLiteral("12_AUDIT_PARTNERS.sql"),
            QStringLiteral("13_V_AUDIT_TABLES.sql"),
            QStringLiteral("14_AUDIT_START.sql")};
}

QString auditScriptsMessage(int failedScripts)
{
    QString message = QStringLiteral("Prevedene procedure in triggerji za Audit  ");
    if (failedScripts > 0)
        message += QStringLiteral(" z ") + QString::number(failedScripts) + QStringLiteral(" napak");
    return message;
}

}  // namespace quvo
