#include "localdb/plsql/trigger_dml.h"

#include <algorithm>

namespace localdb::plsql {

namespace {

struct Plan {
    TriggerEvent::Kind event = TriggerEvent::Kind::Insert;
    std::vector<std::string> setColumns;
    std::vector<TriggerRef> beforeStatement, beforeRow, afterRow, afterStatement;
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

void bindClientValues(Statement &statement, const BindMap &binds)
{
    for (const std::string &name : statement.bindNames()) {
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
    switch (statement.kind) {
    case sql::StatementKind::Insert: return statement.as<sql::InsertStatement>().returning;
    case sql::StatementKind::Update: return statement.as<sql::UpdateStatement>().returning;
    default: return statement.as<sql::DeleteStatement>().returning;
    }
}

class TriggeredDml {
public:
    TriggeredDml(TriggerHost &host, SessionState &state, const sql::Statement &statement, const BindMap &binds,
                 ReturnedRows &returned)
        : m_host(host), m_state(state), m_statement(statement), m_binds(binds), m_returned(returned)
    {
        if (const auto &clause = returningOf(statement))
            m_returning = " " + std::string(statement.textOf(clause->span));
    }

    int64_t run(const std::vector<TriggerRef> &triggers)
    {
        const sql::ObjectName *table = nullptr;
        switch (m_statement.kind) {
        case sql::StatementKind::Insert:
            m_plan.event = TriggerEvent::Kind::Insert;
            table = &m_statement.as<sql::InsertStatement>().table;
            break;
        case sql::StatementKind::Update:
            m_plan.event = TriggerEvent::Kind::Update;
            table = &m_statement.as<sql::UpdateStatement>().table;
            for (const auto &set : m_statement.as<sql::UpdateStatement>().set)
                for (const auto &column : set.columns)
                    m_plan.setColumns.push_back(column->parts.back().name);
            break;
        case sql::StatementKind::Delete:
            m_plan.event = TriggerEvent::Kind::Delete;
            table = &m_statement.as<sql::DeleteStatement>().table;
            break;
        default:
            raise(3001);
        }
        m_table = std::string(m_statement.textOf(table->span));
        const auto columns = m_host.describeTable(*table);
        if (!columns)
            raise(942);
        m_columns = *columns;
        for (const TriggerRef &trigger : triggers) {
            const TriggerDefinition &definition = *trigger.unit->trigger;
            if (!fires(definition, m_plan.event, m_plan.setColumns))
                continue;
            const bool before = definition.timing == TriggerTiming::Before;
            auto &list = definition.forEachRow ? (before ? m_plan.beforeRow : m_plan.afterRow)
                                               : (before ? m_plan.beforeStatement : m_plan.afterStatement);
            list.push_back(trigger);
        }
        fireAll(m_plan.beforeStatement, {}, nullptr);
        int64_t rows = 0;
        switch (m_plan.event) {
        case TriggerEvent::Kind::Insert: rows = insertRows(); break;
        case TriggerEvent::Kind::Update: rows = updateRows(); break;
        case TriggerEvent::Kind::Delete: rows = deleteRows(); break;
        }
        fireAll(m_plan.afterStatement, {}, nullptr);
        return rows;
    }

private:
    // Fires `triggers` for one row; false when no trigger took the row (WHEN) is irrelevant
    // here: the change happens either way.
    void fireAll(const std::vector<TriggerRef> &triggers, const std::vector<Value> &oldRow, std::vector<Value> *newRow)
    {
        for (const TriggerRef &trigger : triggers) {
            TriggerFiring firing;
            firing.event = m_plan.event;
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

    std::string qualifier(const std::optional<Identifier> &alias, const sql::ObjectName &table) const
    {
        return std::string(m_statement.textOf(alias ? alias->span : table.name.span));
    }

    std::string aliasText(const std::optional<Identifier> &alias) const
    {
        return alias ? " " + std::string(m_statement.textOf(alias->span)) : std::string();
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

    int64_t insertRows()
    {
        const auto &insert = m_statement.as<sql::InsertStatement>();
        std::vector<int> targets;
        if (insert.columns.empty())
            for (size_t i = 0; i < m_columns.size(); ++i)
                targets.push_back(static_cast<int>(i));
        for (const Identifier &column : insert.columns)
            targets.push_back(columnIndex(m_columns, column.name));
        std::string source;
        if (insert.query) {
            source = std::string(m_statement.textOf(insert.query->span));
        } else {
            source = "SELECT ";
            for (size_t i = 0; i < insert.values.size(); ++i)
                source += (i ? ", " : "") + std::string("(") + std::string(m_statement.textOf(insert.values[i]->span)) + ")";
            source += " FROM DUAL";
        }
        Statement &select = m_host.prepareWithoutTriggers(source);
        bindClientValues(select, m_binds);
        int64_t count = 0;
        for (const auto &values : allRows(select)) {
            std::vector<Value> newRow(m_columns.size());
            std::vector<bool> given(m_columns.size(), false);
            for (size_t i = 0; i < targets.size() && i < values.size(); ++i) {
                newRow[static_cast<size_t>(targets[i])] = values[i];
                given[static_cast<size_t>(targets[i])] = true;
            }
            const std::vector<Value> asGiven = newRow;
            fireAll(m_plan.beforeRow, {}, &newRow);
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
            ++count;
            fireAll(m_plan.afterRow, {}, &newRow);
        }
        return count;
    }

    int64_t updateRows()
    {
        const auto &update = m_statement.as<sql::UpdateStatement>();
        const std::string q = qualifier(update.alias, update.table);
        std::string text = "SELECT " + q + ".ROWID, " + q + ".*";
        std::vector<int> setTargets;
        for (const auto &set : update.set) {
            if (set.columns.size() != 1)
                raise(3001);
            setTargets.push_back(columnIndex(m_columns, set.columns[0]->parts.back().name));
            text += ", (" + std::string(m_statement.textOf(set.value->span)) + ")";
        }
        text += " FROM " + m_table + aliasText(update.alias);
        if (update.where)
            text += " WHERE " + std::string(m_statement.textOf(update.where->span));
        Statement &select = m_host.prepareWithoutTriggers(text);
        bindClientValues(select, m_binds);
        int64_t count = 0;
        for (const auto &row : allRows(select)) {
            const Value rowid = row[0];
            std::vector<Value> oldRow(row.begin() + 1, row.begin() + 1 + static_cast<long>(m_columns.size()));
            std::vector<Value> newRow = oldRow;
            for (size_t i = 0; i < setTargets.size(); ++i)
                newRow[static_cast<size_t>(setTargets[i])] = row[1 + m_columns.size() + i];
            fireAll(m_plan.beforeRow, oldRow, &newRow);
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
                Statement &write = m_host.prepareWithoutTriggers("UPDATE " + m_table + aliasText(update.alias) + " SET " +
                                                                 assignments + " WHERE ROWID = :LDB$ROWID" + m_returning);
                for (const auto &[name, value] : binds)
                    write.bind(name, value);
                write.bind("LDB$ROWID", rowid);
                execute(write);
            }
            ++count;
            fireAll(m_plan.afterRow, oldRow, &newRow);
        }
        return count;
    }

    int64_t deleteRows()
    {
        const auto &del = m_statement.as<sql::DeleteStatement>();
        const std::string q = qualifier(del.alias, del.table);
        std::string text = "SELECT " + q + ".ROWID, " + q + ".* FROM " + m_table + aliasText(del.alias);
        if (del.where)
            text += " WHERE " + std::string(m_statement.textOf(del.where->span));
        Statement &select = m_host.prepareWithoutTriggers(text);
        bindClientValues(select, m_binds);
        int64_t count = 0;
        for (const auto &row : allRows(select)) {
            std::vector<Value> oldRow(row.begin() + 1, row.end());
            fireAll(m_plan.beforeRow, oldRow, nullptr);
            Statement &write = m_host.prepareWithoutTriggers("DELETE FROM " + m_table + aliasText(del.alias) +
                                                             " WHERE ROWID = :LDB$ROWID" + m_returning);
            write.bind("LDB$ROWID", row[0]);
            execute(write);
            ++count;
            fireAll(m_plan.afterRow, oldRow, nullptr);
        }
        return count;
    }

    TriggerHost &m_host;
    SessionState &m_state;
    const sql::Statement &m_statement;
    const BindMap &m_binds;
    ReturnedRows &m_returned;
    std::string m_returning;  // " RETURNING ... INTO ..." of the statement, or empty
    Plan m_plan;
    std::string m_table;
    std::vector<ColumnInfo> m_columns;
};

}  // namespace

int64_t runTriggeredDml(TriggerHost &host, SessionState &state, const sql::Statement &statement,
                        const std::vector<TriggerRef> &triggers, const BindMap &binds, ReturnedRows &returned)
{
    return TriggeredDml(host, state, statement, binds, returned).run(triggers);
}

}  // namespace localdb::plsql
