/*
 * Holds the window-free logic of the table-structure window: the owner list, the constraint grid,
 * scripts that take foreign keys off a table and put them back, the restore script's file, running
 * scripts line by line, and the text of the data query and its filter. Names put into scripts are
 * wrapped in double quotes, with any inside doubled. Chosen tables persist in the SELECTED section
 * of an ini file as a count plus numbered keys.
 */
#include "admin/tableStructure.h"

#include "common/iniFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quvo::admin {

namespace {

const QString kSelected = QStringLiteral("SELECTED");

QString kindOf(const QString &type)
{
    if (type == u"R"_qs)
        return u"Ref."_qs;
    if (type == u"C"_qs)
        return u"Cons."_qs;
    if (type == u"P"_qs)
        return u"PK"_qs;
    return type;
}

QString valueOf(const ConstraintRow &row)
{
    if (row.type == u"C"_qs)
        return row.searchCondition;
    if (row.type == u"P"_qs)
        return row.column;
    return row.referencedConstraint + u"  -  "_qs + row.column;
}

QString deleteRuleClause(const QString &rule)
{
    if (rule == u"CASCADE"_qs)
        return u" on delete cascade"_qs;
    if (rule == u"SET NULL"_qs)
        return u" on delete set null"_qs;
    return {};
}

QString quoted(const QString &name)
{
    QString inner = name;
    return u'"' + inner.replace(u'"', u"\"\""_qs) + u'"';
}

}  // namespace

QStringList tableOwnerList(const QStringList &allUsers)
{
    QStringList owners{u"ZELK"_qs,       u"PORVIK"_qs,    u"TALMORA_PRENOS"_qs,
                       u"QUVO_SERVIS"_qs, u"QUVO_UTIL"_qs, u"QUVO_AUDIT"_qs};
    const qsizetype builtIn = owners.size();
    for (const QString &user : allUsers) {
        // Only the six fixed owners are checked, case-insensitively, so they keep the first
        // places, while users repeated within allUsers are all appended.
        if (!owners.first(builtIn).contains(user, Qt::CaseInsensitive))
            owners.append(user);
    }
    return owners;
}

QList<ConstraintGridRow> foldConstraints(const QList<ConstraintRow> &rows)
{
    QList<ConstraintGridRow> grid;
    qsizetype primaryRow = -1;
    QList<ConstraintRow> primaryColumns;
    for (const ConstraintRow &row : rows) {
        // Every P row, whatever its constraint name, folds into the grid row of the first one,
        // which keeps its place; that row's value becomes all their columns in position order.
        // Example: P rows ID at position 2 and ORG at 1 give one row valued ORG,ID.
        if (row.type == u"P"_qs) {
            primaryColumns.append(row);
            if (primaryRow >= 0)
                continue;
            primaryRow = grid.size();
        }
        grid.append({row.name, valueOf(row), kindOf(row.type), row.status});
    }
    if (primaryRow >= 0) {
        std::stable_sort(primaryColumns.begin(), primaryColumns.end(),
                         [](const ConstraintRow &a, const ConstraintRow &b) { return a.position < b.position; });
        QStringList columns;
        for (const ConstraintRow &row : primaryColumns)
            columns.append(row.column);
        grid[primaryRow].value = columns.join(u',');
    }
    return grid;
}

QString quotedName(const QString &owner, const QString &name)
{
    return quoted(owner) + u'.' + quoted(name);
}

ForeignKeyScripts foreignKeyScripts(const QList<ForeignKeyColumn> &rows, const QString &owner,
                                    const QString &table, bool dropMode)
{
    ForeignKeyScripts scripts;
    for (qsizetype first = 0; first < rows.size();) {
        const ForeignKeyColumn &key = rows.at(first);
        QStringList columns;
        qsizetype next = first;
        // Rows of one constraint must be adjacent and in column order. A group ends at the first
        // row whose owner or constraint differs, and groups that are not ENABLED are consumed
        // without statements.
        for (; next < rows.size() && rows.at(next).owner == key.owner && rows.at(next).constraint == key.constraint;
             ++next)
            columns.append(quoted(rows.at(next).column));
        first = next;
        if (key.status != u"ENABLED"_qs)
            continue;
        const QString alter = u"alter table "_qs + quotedName(key.owner, key.table);
        if (dropMode) {
            scripts.takeAway.append(alter + u" drop constraint "_qs + quoted(key.constraint));
            // The re-added key names no referenced columns, so it references the primary key of
            // owner.table; it keeps the delete rule only for CASCADE and SET NULL.
            scripts.putBack.append(alter + u" add constraint "_qs + quoted(key.constraint) + u" foreign key("_qs
                                   + columns.join(u',') + u") references "_qs + quotedName(owner, table)
                                   + deleteRuleClause(key.deleteRule));
        } else {
            scripts.takeAway.append(alter + u" disable constraint "_qs + quoted(key.constraint));
            scripts.putBack.append(alter + u" enable constraint "_qs + quoted(key.constraint));
        }
        scripts.takeAway.append(u"/"_qs);
        scripts.putBack.append(u"/"_qs);
    }
    return scripts;
}

QString restoreScriptPath(const QString &folder, const QString &owner, const QString &table)
{
    const QString stem = QDir(folder).filePath(owner + u'_' + table);
    QString path = stem + u".SQL"_qs;
    // Tries OWNER_TABLE.SQL, then OWNER_TABLE_2.SQL, _3 and so on, returning the first that does
    // not exist yet.
    for (int copy = 2; QFileInfo::exists(path); ++copy)
        path = stem + u'_' + QString::number(copy) + u".SQL"_qs;
    return path;
}

ScriptOutcome runScriptLines(const QStringList &lines, const std::function<QString(const QString &)> &execute)
{
    ScriptOutcome outcome;
    for (const QString &line : lines) {
        // An empty string from execute means success. A failure is recorded without stopping the
        // later lines, and ran stays false when no line runs.
        if (line.startsWith(u'/') || line.trimmed().isEmpty())
            continue;
        outcome.ran = true;
        const QString error = execute(line);
        if (!error.isEmpty()) {
            outcome.failed = true;
            outcome.errors += line + u"\r\n"_qs + error + u"\n\r\n\r"_qs;
        }
    }
    return outcome;
}

QString upperOutsideQuotes(const QString &text)
{
    QString result = text;
    bool literal = false;
    for (QChar &character : result) {
        // Each single quote flips the literal state, so a doubled quote inside a literal leaves it
        // unchanged: select 'ab' x gives SELECT 'ab' X.
        if (character == u'\'')
            literal = !literal;
        else if (!literal)
            character = character.toUpper();
    }
    return result;
}

QString dataStatement(const QStringList &markedColumns, const QString &owner, const QString &table,
                      const QString &link)
{
    QString list;
    QString suffix;
    QString alias;
    // Without a link, columns A and B give SELECT XX.A ,XX.B ,ROWID FROM O.T XX, with a line break
    // after every seventh column. Over a link, no rowid or alias is added. The whole text, link
    // included, is upper-cased.
    if (link.isEmpty()) {
        for (qsizetype index = 0; index < markedColumns.size(); ++index) {
            list += (index > 0 ? u","_qs : QString()) + u"XX."_qs + markedColumns.at(index) + u' ';
            if ((index + 1) % 7 == 0)
                list += u"\r\n"_qs;
        }
        list = markedColumns.isEmpty() ? u"XX.*,rowid"_qs : list + u",rowid"_qs;
        alias = u" XX"_qs;
    } else {
        list = markedColumns.isEmpty() ? u"*"_qs : markedColumns.join(u',');
        suffix = u'@' + link;
    }
    return (u"select "_qs + list + u" from "_qs + owner + u'.' + table + suffix + alias).toUpper();
}

TitleClickResult titleClickFilter(const QString &filter, const QString &field)
{
    const qsizetype orderAt = filter.indexOf(u"ORDER BY"_qs);
    const bool orderMode = orderAt >= 0;
    QString worked;
    if (orderMode) {
        worked = filter.mid(orderAt + 8);
    } else {
        const qsizetype whereAt = filter.indexOf(u"WHERE"_qs);
        worked = whereAt >= 0 ? filter.mid(whereAt + 5) : filter;
    }
    const QString operatorText = orderMode ? QString() : u"="_qs;
    QString separator;
    // A separator is added only when the worked text is longer than seven characters. A trimmed
    // text ending in A, N or D is taken as ending in AND and gets only a blank, and none if the
    // next-to-last character already is one.
    if (worked.size() > 7) {
        if (orderMode) {
            separator = u","_qs;
        } else {
            const QString trimmed = worked.trimmed();
            const bool endsInAnd = !trimmed.isEmpty() && QStringLiteral("AND").contains(trimmed.back());
            if (!endsInAnd)
                separator = u" AND "_qs;
            else if (worked.at(worked.size() - 2) != u' ')
                separator = u" "_qs;
        }
    }
    // The field is appended only if the worked text does not yet contain it as a substring and the
    // filter is not empty; otherwise the filter comes back unchanged with the flag true. Example:
    // WHERE NAME='A' with field ID gives WHERE NAME='A'  AND ID=.
    if (!worked.contains(field) && !filter.isEmpty())
        return {false, filter + u' ' + separator + field + operatorText};
    return {true, filter};
}

bool isLobTypeName(const QString &typeName)
{
    // True for any nonempty piece of CLOB,BLOB,LOB, such as CLOB or LOB. The empty check is needed
    // because an empty string is contained in any text.
    return !typeName.isEmpty() && QStringLiteral("CLOB,BLOB,LOB").contains(typeName);
}

QString SelectionEntry::table() const
{
    return text.section(u'.', 0, 0);
}

// The text reads table.owner: EMP.SCOTT gives table EMP and owner SCOTT. With no dot the owner is
// empty, and the owner is cut to 30 characters.
QString SelectionEntry::owner() const
{
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? QString() : text.mid(dot + 1, 30);
}

QList<SelectionEntry> loadSelection(const IniFile &ini)
{
    QList<SelectionEntry> entries;
    const int count = ini.readInteger(kSelected, u"S_STEVILO"_qs, 0);
    for (int n = 1; n <= count; ++n) {
        const QString number = QString::number(n);
        entries.append({ini.readString(kSelected, u"S_TAB"_qs + number),
                        ini.readString(kSelected, u"S_COL"_qs + number),
                        ini.readString(kSelected, u"S_FILT"_qs + number)});
    }
    return entries;
}

void saveSelection(const QList<SelectionEntry> &entries, IniFile &ini)
{
    int count = 0;
    for (const SelectionEntry &entry : entries) {
        // Entries with empty text are skipped and the rest renumbered from 1, with the count
        // written last. Keys left by a longer earlier save stay but lie beyond the count that
        // loadSelection reads.
        if (entry.text.isEmpty())
            continue;
        const QString number = QString::number(++count);
        ini.writeString(kSelected, u"S_TAB"_qs + number, entry.text);
        ini.writeString(kSelected, u"S_COL"_qs + number, entry.columns);
        ini.writeString(kSelected, u"S_FILT"_qs + number, entry.filter);
    }
    ini.writeInteger(kSelected, u"S_STEVILO"_qs, count);
}

}  // namespace quvo::admin
