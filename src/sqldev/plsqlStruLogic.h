#pragma once
// The PL/SQL structure browser's rules without a window: the text filter's bind value, the
// shown source's lines, and the header that turns a stored unit's text back into a CREATE
// statement the editor can compile into the unit's own schema.
#include <QString>
#include <QStringList>

namespace quvo {

// The five kinds of unit the browser lists, in the order of its top nodes.
QStringList plsqlStructureTypes();

// The `:filter` value: "ALL" for no filter (empty or "%"), else the upper-cased text + "%".
QString plsqlSourceFilter(const QString &filterText);

// One dictionary source row as one view line: the row's own line end is dropped.
QString sourceLineOfRow(const QString &text);

// `line` upper-cased outside quoted names and string literals, which keep their case.
QString upperCaseOutsideQuotes(const QString &line);

// Line 0 of the editor for "Edit,Compile": upper-cased outside quotes; a stored unit's first
// line (PACKAGE BODY PCKX IS) becomes "CREATE OR REPLACE  PACKAGE BODY OWNER.PCKX IS"; a name
// that already carries its owner gets no second one; a line starting with CREATE stays.
QString editCompileHeader(const QString &firstLine, const QString &owner);

// One ALL_TRIGGERS row as the browser needs it.
struct StoredTrigger {
    QString owner;         // OWNER
    QString tableOwner;    // TABLE_OWNER
    QString description;   // DESCRIPTION: name, timing, event, table, FOR EACH ROW
    QString whenClause;    // WHEN_CLAUSE, without its parentheses
    QString body;          // TRIGGER_BODY
};

// The CREATE statement of a stored trigger: its description with the trigger's and the
// table's owners where it names none and its WHEN condition, then CR LF and its body.
QString triggerSourceText(const StoredTrigger &trigger);

}  // namespace quvo
