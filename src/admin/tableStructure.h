#pragma once
// The table-structure window's rules that need no window: the owner list, the folded
// constraint rows, the foreign-key scripts, the DATA page's statement and filter, the title
// click on the data grid, and the saved selection of tables.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quvo {
class IniFile;
}

namespace quvo::admin {

// The maker's schemas first, then every other user in the order given (names compared
// without regard to case).
QStringList tableOwnerList(const QStringList &allUsers);

// One row of the constraint statement: a constraint with one of its columns.
struct ConstraintRow {
    QString name;
    QString type;
    QString referencedConstraint;
    QString searchCondition;
    QString status;
    QString column;
    int position = 0;
};

struct ConstraintGridRow {
    QString name;
    QString value;
    QString kind;
    QString status;
    friend bool operator==(const ConstraintGridRow &, const ConstraintGridRow &) = default;
};

// One grid row per constraint and column, except the primary key, whose columns are folded
// into one row in key order.
QList<ConstraintGridRow> foldConstraints(const QList<ConstraintRow> &rows);

// "OWNER"."NAME": dictionary names go into DDL quoted, so that any name stays one name.
QString quotedName(const QString &owner, const QString &name);

// One row of the statement that lists the foreign keys referencing a table's primary key.
struct ForeignKeyColumn {
    QString owner;
    QString table;
    QString constraint;
    QString column;
    QString status;      // ENABLED or DISABLED
    QString deleteRule;  // NO ACTION, CASCADE, SET NULL
};

struct ForeignKeyScripts {
    QStringList takeAway;  // each statement followed by a line "/"
    QStringList putBack;
};

// The scripts that disable (or drop) the enabled foreign keys referencing owner.table and
// enable (or re-create, keeping the delete rule) them again. `rows` come in owner, constraint
// and position order.
ForeignKeyScripts foreignKeyScripts(const QList<ForeignKeyColumn> &rows, const QString &owner,
                                    const QString &table, bool dropMode);

// A file in `folder` for the restore script of owner.table that does not exist yet.
QString restoreScriptPath(const QString &folder, const QString &owner, const QString &table);

struct ScriptOutcome {
    bool ran = false;        // at least one statement ran
    bool failed = false;     // at least one statement failed
    QString errors;          // each failed line with its error text
};

// Runs every line that does not begin with "/" through `execute`, which returns the error's
// message text (empty on success); the remaining lines run after a failure.
ScriptOutcome runScriptLines(const QStringList &lines,
                             const std::function<QString(const QString &line)> &execute);

// Upper-cases text outside single-quoted literals.
QString upperOutsideQuotes(const QString &text);

// The DATA page's statement for the marked columns (all when none), with a database link's
// name (no alias, no rowid) or without (alias XX and ROWID), upper-cased.
QString dataStatement(const QStringList &markedColumns, const QString &owner, const QString &table,
                      const QString &link);

// What a click on a data grid's title does with the filter.
struct TitleClickResult {
    bool showMemo = false;  // the filter already names the field, or is empty
    QString filter;         // the new filter when not showMemo
};
TitleClickResult titleClickFilter(const QString &filter, const QString &field);

// Whether a column type is a LOB type as the DATA page tells them.
bool isLobTypeName(const QString &typeName);

// One entry of the saved selection: "TABLE.OWNER", its marked columns and its filter.
struct SelectionEntry {
    QString text;
    QString columns;
    QString filter;
    QString table() const;
    QString owner() const;
    friend bool operator==(const SelectionEntry &, const SelectionEntry &) = default;
};

QList<SelectionEntry> loadSelection(const IniFile &ini);
// Writes the entries with a text, numbered from 1.
void saveSelection(const QList<SelectionEntry> &entries, IniFile &ini);

}  // namespace quvo::admin
