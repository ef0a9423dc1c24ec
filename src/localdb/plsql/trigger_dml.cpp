#include "localdb/plsql/trigger_dml.h"

#include <algorithm>

namespace localdb::plsql {

namespace {

using Kind = TriggerEvent::Kind;

struct EventTriggers {
    std::vector<TriggerRef> beforeStatement, beforeRow, afterRow, afterStatement;
};

// The events a statement raises, in the order their statement triggers fire before it; a
// MERGE raises each event it names, whether or not a row takes that branch.
struct Plan {
    std::vector<Kind> events;
    std::vector<std::string> setColumns;
    std::map<Kind, EventTriggers> triggers;
};

bool fires(const TriggerDefinition &definition, TriggerEvent::Kind event, const std::vector<std::string> &setColumns)
{
    for (const TriggerEvent &candidate : definition.events) {
        if (candidate.kind != event)
            continue;
        if (event != TriggerEvent::Kind::Update || candidate.columns.empty())
            return true;
        for (const Identifier &column : candidate.columns)
            if (std::find(setColumns.begin(), setColumns.end(), column.name) != setColumns.end())
                return true;
    }
    return false;
}

// The statement's own binds (LDB$...) are set by the caller.
void bindClientValues(Statement &statement, const BindMap &binds)
{
    for (const std::string &name : statement.bindNames()) {
        if (name.starts_with("LDB$"))
            continue;
        auto found = binds.find(name);
        if (found == binds.end())
            raise(1008);
        statement.bind(name, found->second);
    }
}

bool sameValue(const Value &a, const Value &b, const FunctionContext &context)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return compare(a, b, context) == 0;
}

std::vector<std::vector<Value>> allRows(Statement &statement)
{
    statement.execute();
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    while (statement.fetch(row))
        rows.push_back(row);
    return rows;
}

int columnIndex(const std::vector<ColumnInfo> &columns, const std::string &name)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int>(i);
    raise(904, {quoted(name)});
}

const std::optional<sql::ReturningClause> &returningOf(const sql::Statement &statement)
{
    static const std::optional<sql::ReturningClause> none;
    switch (statement.kind) {
    case sql::StatementKind::Insert: return statement.as<sql::InsertStatement>().returning;
    case sql::StatementKind::Update: return statement.as<sql::UpdateStatement>().returning;
    case sql::StatementKind::Delete: return statement.as<sql::DeleteStatement>().returning;
    default: return none;  // MERGE has no RETURNING
    }
}

std::vector<std::string> setColumnNames(const std::vector<sql::SetClause> &set)
{
    std::vector<std::string> names;
    for (const auto &clause : set)
        for (const auto &column : clause.columns)
            names.push_back(column->parts.back().name);
    return names;
}

class TriggeredDml {
public:
    TriggeredDml(TriggerHost &host, SessionState &state, const sql::Statement &statement,
                 const std::vector<std::string> &columnDefaults, const BindMap &binds, ReturnedRows &returned)
        : m_host(host), m_state(state), m_statement(statement), m_columnDefaults(columnDefaults), m_binds(binds),
          m_returned(returned)
    {
        if (const auto &clause = returningOf(statement))
            m_returning = " " + std::string(statement.textOf(clause->span));
    }

    int64_t run(const std::vector<TriggerRef> &triggers)
    {
        const sql::ObjectName *table = nullptr;
        switch (m_statement.kind) {
        case sql::StatementKind::Insert:
            m_plan.events = {Kind::Insert};
            table = &m_statement.as<sql::InsertStatement>().table;
            break;
        case sql::StatementKind::Update:
            m_plan.events = {Kind::Update};
            table = &m_statement.as<sql::UpdateStatement>().table;
            m_alias = m_statement.as<sql::UpdateStatement>().alias;
            m_plan.setColumns = setColumnNames(m_statement.as<sql::UpdateStatement>().set);
            break;
        case sql::StatementKind::Delete:
            m_plan.events = {Kind::Delete};
            table = &m_statement.as<sql::DeleteStatement>().table;
            m_alias = m_statement.as<sql::DeleteStatement>().alias;
            break;
        case sql::StatementKind::Merge: {
            const auto &merge = m_statement.as<sql::MergeStatement>();
            table = &merge.target;
            m_alias = merge.targetAlias;
            if (merge.hasNotMatched)
                m_plan.events.push_back(Kind::Insert);
            if (merge.hasMatched) {
                m_plan.events.push_back(Kind::Update);
                m_plan.setColumns = setColumnNames(merge.matchedSet);
            }
            if (merge.matchedDeleteWhere)
                m_plan.events.push_back(Kind::Delete);
            break;
        }
        default:
            raise(3001, {"this statement on a table with triggers"});
        }
        m_table = std::string(m_statement.textOf(table->span));
        m_qualifier = std::string(m_statement.textOf(m_alias ? m_alias->span : table->name.span));
        const auto columns = m_host.describeTable(*table);
        if (!columns)
            raise(942);
        m_columns = *columns;
        for (const TriggerRef &trigger : triggers) {
            const TriggerDefinition &definition = *trigger.unit->trigger;
            for (Kind event : m_plan.events) {
                if (!fires(definition, event, m_plan.setColumns))
                    continue;
                const bool before = definition.timing == TriggerTiming::Before;
                EventTriggers &lists = m_plan.triggers[event];
                auto &list = definition.forEachRow ? (before ? lists.beforeRow : lists.afterRow)
                                                   : (before ? lists.beforeStatement : lists.afterStatement);
                list.push_back(trigger);
            }
        }
        for (Kind event : m_plan.events)
            fireAll(event, m_plan.triggers[event].beforeStatement, {}, nullptr);
        int64_t rows = 0;
        switch (m_statement.kind) {
        case sql::StatementKind::Insert: rows = insertRows(); break;
        case sql::StatementKind::Update: rows = updateRows(); break;
        case sql::StatementKind::Delete: rows = deleteRows(); break;
        default: rows = mergeRows(); break;
        }
        for (auto event = m_plan.events.rbegin(); event != m_plan.events.rend(); ++event)
            fireAll(*event, m_plan.triggers[*event].afterStatement, {}, nullptr);
        return rows;
    }

private:
    // Fires `triggers` for one row (or the statement, with no rows); a BEFORE row trigger
    // may change `newRow`.
    void fireAll(Kind event, const std::vector<TriggerRef> &triggers, const std::vector<Value> &oldRow,
                 std::vector<Value> *newRow)
    {
        for (const TriggerRef &trigger : triggers) {
            TriggerFiring firing;
            firing.event = event;
            if (event == Kind::Update)
                firing.updatedColumns = m_plan.setColumns;
            firing.columns = m_columns;
            firing.oldRow = oldRow;
            if (newRow)
                firing.newRow = *newRow;
            fireTrigger(m_host, m_state, *trigger.unit, trigger.owner, firing);
            if (newRow)
                *newRow = firing.newRow;
        }
    }

    // A WHEN condition of the MERGE, selected as 1 or 0.
    bool holds(const Value &flag) { return sameValue(flag, Value::integer(1), m_host.context()); }

    const EventTriggers &triggersOf(Kind event) { return m_plan.triggers[event]; }

    std::string text(const sql::Expr &expr) const { return std::string(m_statement.textOf(expr.span)); }

    // A value of VALUES or SET for column `column` as a select-list item: the keyword DEFAULT
    // becomes the column's default, NULL where it declares none.
    std::string valueText(const sql::Expr &value, int column) const
    {
        if (value.kind != sql::ExprKind::Default)
            return text(value);
        const std::string &declared = m_columnDefaults.at(static_cast<size_t>(column));
        return declared.empty() ? "NULL" : declared;
    }

    std::string aliasText() const { return m_alias ? " " + std::string(m_statement.textOf(m_alias->span)) : std::string(); }

    // The rows and values the statement works on, its client binds bound.
    std::vector<std::vector<Value>> select(const std::string &query)
    {
        Statement &statement = m_host.prepareWithoutTriggers(query);
        bindClientValues(statement, m_binds);
        return allRows(statement);
    }

    // Each row's own change carries the statement's RETURNING INTO, so the values are the row
    // as stored: after its BEFORE ROW triggers changed it. The binds the clause reads are the
    // client's; the rows' values add up in the order the rows were changed.
    void execute(Statement &write)
    {
        if (!m_returning.empty())
            for (const std::string &name : write.bindNames())
                if (auto found = m_binds.find(name); found != m_binds.end() && !name.starts_with("LDB$"))
                    write.bind(name, found->second);
        write.execute();
        if (m_returning.empty())
            return;
        for (const auto &target : returningOf(m_statement)->into) {
            const std::string &name = target->as<sql::BindExpr>().name;
            std::vector<Value> values = write.returnedValues(name);
            std::vector<Value> &all = m_returned[name];
            all.insert(all.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
        }
    }

    std::vector<int> insertTargets(const std::vector<Identifier> &columns) const
    {
        std::vector<int> targets;
        if (columns.empty())
            for (size_t i = 0; i < m_columns.size(); ++i)
                targets.push_back(static_cast<int>(i));
        for (const Identifier &column : columns)
            targets.push_back(columnIndex(m_columns, column.name));
        return targets;
    }

    // A value given for a column as the column's type, as the row's triggers see it in :NEW
    // and the column stores it (its length and precision are the store's to check).
    Value asColumnType(const Value &value, size_t column) const
    {
        const OraType type = m_columns[column].type;
        if (value.isNull() || value.type() == type)
            return value;
        return convert(value, type, m_host.context());
    }

    // One new row from `values` for the columns `targets`; the others keep their defaults
    // unless a BEFORE ROW trigger sets them.
    void insertRow(const std::vector<int> &targets, const std::vector<Value> &values)
    {
        std::vector<Value> newRow(m_columns.size());
        std::vector<bool> given(m_columns.size(), false);
        for (size_t i = 0; i < targets.size() && i < values.size(); ++i) {
            const auto column = static_cast<size_t>(targets[i]);
            newRow[column] = asColumnType(values[i], column);
            given[column] = true;
        }
        const std::vector<Value> asGiven = newRow;
        fireAll(Kind::Insert, triggersOf(Kind::Insert).beforeRow, {}, &newRow);
        std::string columns, placeholders;
        std::vector<std::pair<std::string, Value>> binds;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (!given[i] && sameValue(asGiven[i], newRow[i], m_host.context()))
                continue;  // left to the column's default
            const std::string bind = "LDB$V" + std::to_string(i + 1);
            columns += (columns.empty() ? "" : ", ") + std::string("\"") + m_columns[i].name + "\"";
            placeholders += (placeholders.empty() ? ":" : ", :") + bind;
            binds.emplace_back(bind, newRow[i]);
        }
        const std::string text = (columns.empty() ? "INSERT INTO " + m_table + " VALUES (NULL)"
                                                  : "INSERT INTO " + m_table + " (" + columns + ") VALUES (" + placeholders + ")") +
                                 m_returning;
        Statement &write = m_host.prepareWithoutTriggers(text);
        for (const auto &[name, value] : binds)
            write.bind(name, value);
        execute(write);
        fireAll(Kind::Insert, triggersOf(Kind::Insert).afterRow, {}, &newRow);
    }

    // Row `rowid` goes from `oldRow` to `newRow` (the SET columns `setTargets` changed);
    // returns the row as stored, after BEFORE ROW triggers.
    std::vector<Value> updateRow(const Value &rowid, const std::vector<Value> &oldRow, std::vector<Value> newRow,
                                 const std::vector<int> &setTargets)
    {
        for (int column : setTargets)
            newRow[static_cast<size_t>(column)] = asColumnType(newRow[static_cast<size_t>(column)], static_cast<size_t>(column));
        fireAll(Kind::Update, triggersOf(Kind::Update).beforeRow, oldRow, &newRow);
        std::string assignments;
        std::vector<std::pair<std::string, Value>> binds;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const bool isSet = std::find(setTargets.begin(), setTargets.end(), static_cast<int>(i)) != setTargets.end();
            if (!isSet && sameValue(oldRow[i], newRow[i], m_host.context()))
                continue;
            const std::string bind = "LDB$V" + std::to_string(i + 1);
            assignments += (assignments.empty() ? "" : ", ") + std::string("\"") + m_columns[i].name + "\" = :" + bind;
            binds.emplace_back(bind, newRow[i]);
        }
        if (!assignments.empty()) {
            Statement &write = m_host.prepareWithoutTriggers("UPDATE " + m_table + aliasText() + " SET " + assignments +
                                                             " WHERE ROWID = :LDB$ROWID" + m_returning);
            for (const auto &[name, value] : binds)
                write.bind(name, value);
            write.bind("LDB$ROWID", rowid);
            execute(write);
        }
        fireAll(Kind::Update, triggersOf(Kind::Update).afterRow, oldRow, &newRow);
        return newRow;
    }

    void deleteRow(const Value &rowid, const std::vector<Value> &oldRow)
    {
        fireAll(Kind::Delete, triggersOf(Kind::Delete).beforeRow, oldRow, nullptr);
        Statement &write =
            m_host.prepareWithoutTriggers("DELETE FROM " + m_table + aliasText() + " WHERE ROWID = :LDB$ROWID" + m_returning);
        write.bind("LDB$ROWID", rowid);
        execute(write);
        fireAll(Kind::Delete, triggersOf(Kind::Delete).afterRow, oldRow, nullptr);
    }

    int64_t insertRows()
    {
        const auto &insert = m_statement.as<sql::InsertStatement>();
        const std::vector<int> targets = insertTargets(insert.columns);
        std::string source;
        if (insert.query) {
            source = std::string(m_statement.textOf(insert.query->span));
        } else {
            source = "SELECT ";
            for (size_t i = 0; i < insert.values.size(); ++i)
                source += (i ? ", (" : "(") + valueText(*insert.values[i], targets.at(i)) + ")";
            source += " FROM DUAL";
        }
        int64_t count = 0;
        for (const auto &values : select(source)) {
            insertRow(targets, values);
            ++count;
        }
        return count;
    }

    // The value of each SET column as a select-list item. A column list takes its
    // subquery's items one by one, each in the subquery's own FROM and WHERE, so that a
    // correlated subquery still sees the row it is for.
    std::vector<std::string> setValues(const std::vector<sql::SetClause> &set, std::vector<int> &targets) const
    {
        std::vector<std::string> values;
        for (const sql::SetClause &clause : set) {
            for (const auto &column : clause.columns)
                targets.push_back(columnIndex(m_columns, column->parts.back().name));
            if (clause.columns.size() == 1) {
                values.push_back("(" + valueText(*clause.value, targets.back()) + ")");
                continue;
            }
            const char *const form = "SET (columns) = (a compound query or SELECT *) on a table with triggers";
            if (clause.value->kind != sql::ExprKind::Subquery)
                raise(3001, {form});
            const sql::Query &query = *clause.value->as<sql::SubqueryExpr>().query;
            if (!query.select || query.select->items.empty())
                raise(3001, {form});
            const auto &items = query.select->items;
            for (const sql::SelectItem &item : items)
                if (item.expr->kind == sql::ExprKind::Star)
                    raise(3001, {form});
            if (items.size() != clause.columns.size())
                raise(items.size() < clause.columns.size() ? 947 : 913);
            const std::string head(m_statement.textOf({0, 0, query.span.begin, items.front().span.begin}));
            const std::string tail(m_statement.textOf({0, 0, items.back().span.end, query.span.end}));
            for (const sql::SelectItem &item : items)
                values.push_back("(" + head + text(*item.expr) + tail + ")");
        }
        return values;
    }

    int64_t updateRows()
    {
        const auto &update = m_statement.as<sql::UpdateStatement>();
        std::string query = "SELECT " + m_qualifier + ".ROWID, " + m_qualifier + ".*";
        std::vector<int> setTargets;
        for (const std::string &value : setValues(update.set, setTargets))
            query += ", " + value;
        query += " FROM " + m_table + aliasText();
        if (update.where)
            query += " WHERE " + text(*update.where);
        int64_t count = 0;
        for (const auto &row : select(query)) {
            std::vector<Value> oldRow(row.begin() + 1, row.begin() + 1 + static_cast<long>(m_columns.size()));
            std::vector<Value> newRow = oldRow;
            for (size_t i = 0; i < setTargets.size(); ++i)
                newRow[static_cast<size_t>(setTargets[i])] = row[1 + m_columns.size() + i];
            updateRow(row[0], oldRow, std::move(newRow), setTargets);
            ++count;
        }
        return count;
    }

    int64_t deleteRows()
    {
        const auto &del = m_statement.as<sql::DeleteStatement>();
        std::string query = "SELECT " + m_qualifier + ".ROWID, " + m_qualifier + ".* FROM " + m_table + aliasText();
        if (del.where)
            query += " WHERE " + text(*del.where);
        int64_t count = 0;
        for (const auto &row : select(query)) {
            deleteRow(row[0], std::vector<Value>(row.begin() + 1, row.end()));
            ++count;
        }
        return count;
    }

    // MERGE: the source joined to the target once; each source row then updates its target
    // row (and deletes it when DELETE WHERE holds for the updated row) or inserts a new one,
    // in the join's order. The rows merged are those updated or inserted.
    int64_t mergeRows()
    {
        const auto &merge = m_statement.as<sql::MergeStatement>();
        const std::string matched = m_qualifier + ".ROWID IS NOT NULL";
        std::string query = "SELECT " + m_qualifier + ".ROWID, " + m_qualifier + ".*";
        std::vector<int> setTargets;
        for (const std::string &value : setValues(merge.matchedSet, setTargets))
            query += ", CASE WHEN " + matched + " THEN " + value + " END";
        const std::vector<int> insertTargets = this->insertTargets(merge.insertColumns);
        if (merge.hasNotMatched && insertTargets.size() != merge.insertValues.size())
            raise(insertTargets.size() > merge.insertValues.size() ? 947 : 913);
        for (size_t i = 0; i < merge.insertValues.size(); ++i)
            query += ", CASE WHEN " + m_qualifier + ".ROWID IS NULL THEN (" +
                     valueText(*merge.insertValues[i], insertTargets[i]) + ") END";
        query += merge.matchedWhere ? ", CASE WHEN " + text(*merge.matchedWhere) + " THEN 1 ELSE 0 END" : ", 1";
        query += merge.notMatchedWhere ? ", CASE WHEN " + text(*merge.notMatchedWhere) + " THEN 1 ELSE 0 END" : ", 1";
        const std::string source(m_statement.textOf(merge.source->span));
        query += " FROM " + source + " LEFT JOIN " + m_table + aliasText() + " ON (" + text(*merge.on) + ")";
        const size_t width = m_columns.size();
        const size_t setAt = 1 + width, insertAt = setAt + setTargets.size(), flagsAt = insertAt + merge.insertValues.size();
        std::vector<std::vector<Value>> rows = select(query);
        if (merge.hasMatched)
            checkStable(rows, flagsAt);
        int64_t count = 0;
        for (const auto &row : rows) {
            const bool isMatched = !row[0].isNull();
            if (isMatched && merge.hasMatched && holds(row[flagsAt])) {
                std::vector<Value> oldRow(row.begin() + 1, row.begin() + static_cast<long>(setAt));
                std::vector<Value> newRow = oldRow;
                for (size_t i = 0; i < setTargets.size(); ++i)
                    newRow[static_cast<size_t>(setTargets[i])] = row[setAt + i];
                std::vector<Value> stored = updateRow(row[0], oldRow, std::move(newRow), setTargets);
                if (merge.matchedDeleteWhere && deleteWhereHolds(row[0]))
                    deleteRow(row[0], stored);
                ++count;
            } else if (!isMatched && merge.hasNotMatched && holds(row[flagsAt + 1])) {
                insertRow(insertTargets, std::vector<Value>(row.begin() + static_cast<long>(insertAt),
                                                            row.begin() + static_cast<long>(flagsAt)));
                ++count;
            }
        }
        return count;
    }

    // A target row that more than one source row would update leaves the outcome to the
    // order of the source: Oracle refuses the MERGE. Rows only matched, never updated, do not count.
    void checkStable(const std::vector<std::vector<Value>> &rows, size_t matchedWhereAt)
    {
        std::vector<std::string> rowids;
        for (const auto &row : rows)
            if (!row[0].isNull() && holds(row[matchedWhereAt]))
                rowids.push_back(displayText(row[0], m_host.context()));
        std::sort(rowids.begin(), rowids.end());
        if (std::adjacent_find(rowids.begin(), rowids.end()) != rowids.end())
            raise(30926);
    }

    // DELETE WHERE sees the row as the update left it, beside its source row.
    bool deleteWhereHolds(const Value &rowid)
    {
        const auto &merge = m_statement.as<sql::MergeStatement>();
        Statement &check = m_host.prepareWithoutTriggers(
            "SELECT 1 FROM " + m_table + aliasText() + ", " + std::string(m_statement.textOf(merge.source->span)) +
            " WHERE " + m_qualifier + ".ROWID = :LDB$ROWID AND (" + text(*merge.on) + ") AND (" +
            text(*merge.matchedDeleteWhere) + ")");
        bindClientValues(check, m_binds);
        check.bind("LDB$ROWID", rowid);
        return !allRows(check).empty();
    }

    TriggerHost &m_host;
    SessionState &m_state;
    const sql::Statement &m_statement;
    const std::vector<std::string> &m_columnDefaults;
    const BindMap &m_binds;
    ReturnedRows &m_returned;
    std::string m_returning;  // " RETURNING ... INTO ..." of the statement, or empty
    Plan m_plan;
    std::string m_table;
    std::optional<Identifier> m_alias;  // the target table's alias in the statement
    std::string m_qualifier;            // its alias, or its name
    std::vector<ColumnInfo> m_columns;
};

}  // namespace

int64_t runTriggeredDml(TriggerHost &host, SessionState &state, const sql::Statement &statement,
                        const std::vector<TriggerRef> &triggers, const std::vector<std::string> &columnDefaults,
                        const BindMap &binds, ReturnedRows &returned)
{
    return TriggeredDml(host, state, statement, columnDefaults, binds, returned).run(triggers);
}

}  // namespace localdb::plsql
