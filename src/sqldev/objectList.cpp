#include "sqldev/objectList.h"

#include <QStringList>

#include <stdexcept>

namespace quvo {

namespace {

const char *const kObjectList[] = {
    "select substr(object_name,1,40) object_name,object_type||'     ' object_type,status,",
    "          substr(timestamp,9,2)||'.'||substr(timestamp,6,2)||'.'||substr(timestamp,1,4)||'  '||substr(timestamp,12,5)||",
    "           '                ' last_modification ,timestamp,",
    "          decode(object_Name,'GETSEQUENCE','@',",
    "          decode(object_type,'PACKAGE','A',",
    "          decode(object_type,'PACKAGE BODY','B','C'))) poz,",
    "          owner,object_name full_object_name",
    "from all_objects",
    "where  owner=:lastnik and ",
    "   (:stat like 'ALL' or status='INVALID' )  and (:ime is null  or object_name like :ime) and ",
    "    object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')",
};

// The types the window lists, as ALTER and DROP name them.
bool isListedType(const QString &type)
{
    static const QStringList types = {QStringLiteral("FUNCTION"),  QStringLiteral("PACKAGE"),
                                      QStringLiteral("PACKAGE BODY"), QStringLiteral("PROCEDURE"),
                                      QStringLiteral("TRIGGER"),   QStringLiteral("VIEW")};
    return types.contains(type);
}

QString checkedType(const QString &objectType)
{
    const QString type = objectType.trimmed().toUpper();
    if (!isListedType(type))
        throw std::invalid_argument("not a listed object type: " + type.toStdString());
    return type;
}

QString qualifiedName(const QString &owner, const QString &name)
{
    return quotedIdentifier(owner) + QLatin1Char('.') + quotedIdentifier(name);
}

}  // namespace

QString objectOrderLine(ObjectOrder order)
{
    switch (order) {
    case ObjectOrder::Recompile:
        return QStringLiteral("order by Poz,object_type,object_name");
    case ObjectOrder::Type:
        return QStringLiteral("order by object_type,object_name");
    case ObjectOrder::LastChange:
        return QStringLiteral("order by timestamp desc");
    case ObjectOrder::Name:
        break;
    }
    return QStringLiteral("order by object_name");
}

QString objectListQuery(ObjectOrder order)
{
    QStringList lines;
    for (const char *line : kObjectList)
        lines << QString::fromLatin1(line);
    lines << objectOrderLine(order);
    return lines.join(QStringLiteral("\r\n"));
}

QString quotedIdentifier(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString alterCompileStatement(const QString &owner, const QString &name, const QString &objectType)
{
    const QString type = checkedType(objectType);
    const QString target = qualifiedName(owner, name);
    if (type == QLatin1String("PACKAGE"))
        return QStringLiteral("ALTER PACKAGE %1 COMPILE PACKAGE").arg(target);
    if (type == QLatin1String("PACKAGE BODY"))
        return QStringLiteral("ALTER PACKAGE %1 COMPILE BODY").arg(target);
    return QStringLiteral("ALTER %1 %2 COMPILE").arg(type, target);
}

QString dropStatement(const QString &owner, const QString &name, const QString &objectType)
{
    return QStringLiteral("DROP %1 %2").arg(checkedType(objectType), qualifiedName(owner, name));
}

}  // namespace quvo
