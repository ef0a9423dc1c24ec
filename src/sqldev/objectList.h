#pragma once
// The invalid-objects window's list without a window: the query over one owner's PL/SQL
// objects and views in the chosen order, and the ALTER ... COMPILE and DROP statements for
// one listed object, its owner and name written as quoted identifiers.
#include <QString>

namespace quvo {

// The orders of the all-objects view; the invalid view always recompiles in `Recompile`.
enum class ObjectOrder { Recompile, Type, Name, LastChange };

// The listed objects; binds :lastnik (owner), :stat ("ALL" or "INVALID") and :ime (a LIKE
// pattern). Besides the columns shown it returns OWNER and FULL_OBJECT_NAME, uncut.
QString objectListQuery(ObjectOrder order);
// The "order by" line of `order`.
QString objectOrderLine(ObjectOrder order);

// An identifier in double quotes, any quote in it doubled.
QString quotedIdentifier(const QString &name);

// ALTER <type> "owner"."name" COMPILE [PACKAGE|BODY]: a package specification compiles as
// PACKAGE, a body as BODY; other types as themselves.
QString alterCompileStatement(const QString &owner, const QString &name, const QString &objectType);
// DROP <type> "owner"."name".
QString dropStatement(const QString &owner, const QString &name, const QString &objectType);

}  // namespace quvo
