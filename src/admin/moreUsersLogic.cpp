#include "admin/moreUsersLogic.h"

#include "oracle/oracleQuery.h"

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
    // A dictionary line keeps its own line end; the statement gets CR LF instead.
    for (; !query.Eof(); query.Next()) {
        QString line = query.FieldAsString(0);
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        text += line + kLineBreak;
    }
    return text;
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

}  // namespace quvo
