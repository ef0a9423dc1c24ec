#include "localdb/engine/system.h"

#include "localdb/catalog/catalog.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/engine/statement_words.h"
#include "localdb/instance/damage.h"
#include "localdb/types/storage.h"

#include <map>
#include <regex>

namespace localdb {

namespace {

// One row of the plan as Oracle shows it.
struct PlanStep {
    std::string operation;
    std::string options;
    std::string objectOwner;
    std::string objectName;
    std::string objectType;
    int64_t cardinality = 1;
    std::vector<PlanStep> children;
};

struct QueryPlanRow {
    int id = 0;
    int parent = 0;
    std::string detail;
};

bool startsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The word after `prefix` in `detail` ("SCAN OWNER.T AS A" gives "OWNER.T").
std::string wordAfter(const std::string &detail, size_t start)
{
    size_t end = detail.find(' ', start);
    return detail.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class PlanBuilder {
public:
    explicit PlanBuilder(SessionImpl &session) : m_session(session) {}

    PlanStep build(const std::string &statementOperation, const std::string &sqliteSql)
    {
        // The query plan names tables by their aliases in the SQLite text.
        static const std::regex aliased(R"re("([^".]+\.[^"]+)"(?: WHERE rowid < \d+)?\)? AS "?([A-Za-z0-9_$]+)"?)re");
        for (std::sregex_iterator match(sqliteSql.begin(), sqliteSql.end(), aliased), end; match != end; ++match)
            m_tables[(*match)[2]] = (*match)[1];
        sqlite::Statement plan(m_session.db, "EXPLAIN QUERY PLAN " + sqliteSql);
        std::vector<QueryPlanRow> rows;
        while (plan.step())
            rows.push_back({static_cast<int>(plan.integer(0)), static_cast<int>(plan.integer(1)), plan.text(3)});
        PlanStep root;
        root.operation = statementOperation;
        root.children = childrenOf(rows, 0);
        root.cardinality = root.children.empty() ? 1 : root.children.front().cardinality;
        return root;
    }

private:
    std::vector<PlanStep> childrenOf(const std::vector<QueryPlanRow> &rows, int parent)
    {
        std::vector<PlanStep> access;
        std::vector<PlanStep> sorts;
        for (const QueryPlanRow &row : rows) {
            if (row.parent != parent)
                continue;
            PlanStep step = stepFor(row.detail);
            for (PlanStep &child : childrenOf(rows, row.id))
                step.children.push_back(std::move(child));
            if (step.operation == "SORT")
                sorts.push_back(std::move(step));
            else
                access.push_back(std::move(step));
        }
        // SQLite lists joined tables side by side (a nested loop); sorts come after what
        // they sort, where Oracle shows them as parents.
        if (access.size() > 1) {
            PlanStep loops;
            loops.operation = "NESTED LOOPS";
            loops.cardinality = 1;
            for (const PlanStep &step : access)
                loops.cardinality *= std::max<int64_t>(1, step.cardinality);
            loops.children = std::move(access);
            access.clear();
            access.push_back(std::move(loops));
        }
        for (auto sort = sorts.rbegin(); sort != sorts.rend(); ++sort) {
            PlanStep parentStep = std::move(*sort);
            if (!access.empty())
                parentStep.cardinality = access.front().cardinality;
            parentStep.children.insert(parentStep.children.end(), std::make_move_iterator(access.begin()),
                                       std::make_move_iterator(access.end()));
            access.clear();
            access.push_back(std::move(parentStep));
        }
        return access;
    }

    PlanStep stepFor(const std::string &detail)
    {
        PlanStep step;
        if (startsWith(detail, "SCAN CONSTANT ROW") || detail.find("\"SYS.DUAL\"") != std::string::npos ||
            detail.find(" SYS.DUAL") != std::string::npos) {
            step.operation = "FAST DUAL";
            return step;
        }
        if (startsWith(detail, "SCAN ") || startsWith(detail, "SEARCH ")) {
            const bool search = startsWith(detail, "SEARCH ");
            std::string stored = wordAfter(detail, search ? 7 : 5);
            if (auto table = m_tables.find(stored); table != m_tables.end())
                stored = table->second;
            tableObject(stored, step);
            if (!search && detail.find(" USING ") == std::string::npos) {
                step.operation = "TABLE ACCESS";
                step.options = "FULL";
                return step;
            }
            return indexAccess(detail, step);
        }
        if (startsWith(detail, "USE TEMP B-TREE FOR ")) {
            step.operation = "SORT";
            const std::string purpose = detail.substr(20);
            step.options = purpose == "DISTINCT" ? "UNIQUE" : purpose.find("GROUP") != std::string::npos ? "GROUP BY" : "ORDER BY";
            return step;
        }
        if (startsWith(detail, "COMPOUND") || startsWith(detail, "UNION ALL") || startsWith(detail, "LEFT-MOST")) {
            step.operation = "UNION-ALL";
            return step;
        }
        if (startsWith(detail, "CO-ROUTINE") || startsWith(detail, "MATERIALIZE")) {
            step.operation = "VIEW";
            return step;
        }
        if (startsWith(detail, "CORRELATED") || startsWith(detail, "SCALAR SUBQUERY") || startsWith(detail, "LIST SUBQUERY")) {
            step.operation = "FILTER";
            return step;
        }
        step.operation = detail;
        return step;
    }

    PlanStep indexAccess(const std::string &detail, PlanStep &table)
    {
        const bool byKey = detail.find("INTEGER PRIMARY KEY") != std::string::npos;
        if (byKey) {
            table.operation = "TABLE ACCESS";
            table.options = "BY USER ROWID";
            table.cardinality = 1;
            return table;
        }
        const size_t at = detail.find("INDEX ");
        PlanStep index;
        index.operation = "INDEX";
        std::string stored = at == std::string::npos ? "" : wordAfter(detail, at + 6);
        if (startsWith(stored, "i:"))
            stored = stored.substr(2);
        const auto [owner, name] = catalog::splitStoredName(stored);
        index.objectOwner = owner.empty() ? table.objectOwner : owner;
        index.objectName = name;
        index.objectType = "INDEX";
        const bool unique = isUniqueIndex(index.objectOwner, index.objectName) &&
                            detail.find('>') == std::string::npos && detail.find('<') == std::string::npos;
        index.options = unique ? "UNIQUE SCAN" : "RANGE SCAN";
        if (startsWith(detail, "SCAN ")) {
            index.options = "FULL SCAN";
            index.cardinality = table.cardinality;
        }
        index.cardinality = unique ? 1 : std::max<int64_t>(1, table.cardinality / 10);
        if (detail.find("COVERING INDEX") != std::string::npos)
            return index;
        table.operation = "TABLE ACCESS";
        table.options = "BY INDEX ROWID";
        table.cardinality = index.cardinality;
        table.children.push_back(std::move(index));
        return table;
    }

    void tableObject(const std::string &stored, PlanStep &step)
    {
        const size_t dot = stored.find('.');
        step.objectOwner = dot == std::string::npos ? "" : stored.substr(0, dot);
        step.objectName = dot == std::string::npos ? stored : stored.substr(dot + 1);
        step.objectType = "TABLE";
        step.cardinality = tableRows(step.objectOwner, step.objectName);
    }

    // Statistics when the table was analyzed, else its row count (an estimate without running
    // the statement itself).
    int64_t tableRows(const std::string &owner, const std::string &name)
    {
        auto user = catalog::findUser(m_session.db, owner);
        auto object = user ? catalog::findObject(m_session.db, user->id, name) : std::nullopt;
        if (!object || object->type != "TABLE")
            return 1;
        sqlite::Statement stats(m_session.db, "SELECT num_rows FROM cat_table_stats WHERE obj_id = ?");
        stats.bind(1, object->id);
        if (stats.step() && !stats.isNull(0))
            return std::max<int64_t>(1, stats.integer(0));
        return std::max<int64_t>(1, sqlite::queryInteger(m_session.db, "SELECT count(*) FROM " +
                                                                           sqlite::quote(catalog::storedName(owner, name))));
    }

    bool isUniqueIndex(const std::string &owner, const std::string &name)
    {
        sqlite::Statement query(m_session.db, "SELECT i.uniqueness FROM cat_index i JOIN cat_object o ON o.obj_id = i.obj_id "
                                              "JOIN cat_user u ON u.user_id = o.owner_id WHERE u.name = ? AND o.name = ?");
        query.bind(1, owner).bind(2, name);
        return query.step() && query.text(0) == "UNIQUE";
    }

    SessionImpl &m_session;
    std::map<std::string, std::string> m_tables;  // SQLite alias -> stored table name
};

std::string statementOperation(const sql::Statement &statement)
{
    switch (statement.kind) {
    case sql::StatementKind::Select: return "SELECT STATEMENT";
    case sql::StatementKind::Insert: return "INSERT STATEMENT";
    case sql::StatementKind::Update: return "UPDATE STATEMENT";
    case sql::StatementKind::Delete: return "DELETE STATEMENT";
    case sql::StatementKind::Merge: return "MERGE STATEMENT";
    default: raise(905);
    }
}

int64_t costOf(const PlanStep &step)
{
    int64_t cost = step.operation == "TABLE ACCESS" && step.options == "FULL"
                       ? 2 + step.cardinality / kRowsPerBlock
                       : step.operation == "INDEX" ? 1 : 0;
    for (const PlanStep &child : step.children)
        cost += costOf(child);
    return std::max<int64_t>(cost, 1);
}

class PlanWriter {
public:
    PlanWriter(SessionImpl &session, const std::string &table, const std::optional<std::string> &statementId)
        : m_session(session), m_statementId(statementId),
          m_planId(static_cast<int64_t>(session.inst.ddlGeneration() * 1000 + static_cast<uint64_t>(session.sid))),
          m_now(Value::date(session.context.now()))
    {
        const std::string sql =
            "INSERT INTO " + table + " (STATEMENT_ID, PLAN_ID, TIMESTAMP, OPERATION, OPTIONS, OBJECT_OWNER, "
            "OBJECT_NAME, OBJECT_ALIAS, OBJECT_TYPE, OPTIMIZER, ID, PARENT_ID, DEPTH, POSITION, COST, "
            "CARDINALITY, BYTES, CPU_COST, IO_COST, QBLOCK_NAME) VALUES (:sid, :pid, :ts, :op, :opt, :own, "
            ":obj, :alias, :otype, :optimizer, :id, :parent, :depth, :pos, :cost, :card, :bytes, :cpu, :io, :qb)";
        m_insert = std::make_unique<StatementImpl>(session.shared_from_this(), sql);
        m_insert->translated = session.translation(sql);
    }

    void write(const PlanStep &step, std::optional<int64_t> parent, int depth, int position)
    {
        const int64_t id = m_nextId++;
        const int64_t cost = costOf(step);
        auto text = [](const std::string &value) { return value.empty() ? Value::null(OraType::Varchar2) : Value::text(value); };
        auto &binds = m_insert->binds;
        binds["SID"] = m_statementId ? Value::text(*m_statementId) : Value::null(OraType::Varchar2);
        binds["PID"] = Value::integer(m_planId);
        binds["TS"] = m_now;
        binds["OP"] = text(step.operation);
        binds["OPT"] = text(step.options);
        binds["OWN"] = text(step.objectOwner);
        binds["OBJ"] = text(step.objectName);
        binds["ALIAS"] = text(step.objectName.empty() ? "" : step.objectName + "@SEL$1");
        binds["OTYPE"] = text(step.objectType);
        binds["OPTIMIZER"] = text(id == 0 ? "ALL_ROWS" : "");
        binds["ID"] = Value::integer(id);
        binds["PARENT"] = parent ? Value::integer(*parent) : Value::null(OraType::Number);
        binds["DEPTH"] = Value::integer(depth);
        binds["POS"] = Value::integer(id == 0 ? cost : position);
        binds["COST"] = Value::integer(cost);
        binds["CARD"] = Value::integer(step.cardinality);
        binds["BYTES"] = Value::integer(step.cardinality * 20);
        binds["CPU"] = Value::integer(cost * 7000);
        binds["IO"] = Value::integer(cost);
        binds["QB"] = text(step.objectName.empty() && id != 1 ? "" : "SEL$1");
        m_insert->execute();
        int childPosition = 1;
        for (const PlanStep &child : step.children)
            write(child, id, depth + 1, childPosition++);
    }

private:
    SessionImpl &m_session;
    std::optional<std::string> m_statementId;
    int64_t m_planId;
    Value m_now;
    std::unique_ptr<StatementImpl> m_insert;
    int64_t m_nextId = 0;
};

std::string quotedName(const sql::ObjectName &name)
{
    auto part = [](const sql::Identifier &identifier) {
        return identifier.quoted ? "\"" + identifier.name + "\"" : identifier.name;
    };
    return (name.schema ? part(*name.schema) + "." : std::string()) + part(name.name);
}

}  // namespace

// EXPLAIN PLAN [SET STATEMENT_ID = 'x'] [INTO [owner.]table] FOR statement
void explainPlan(SessionImpl &session, const sql::Statement &statement)
{
    StatementWords words(statement.text);
    words.next();  // EXPLAIN
    words.next();  // PLAN
    std::optional<std::string> statementId;
    if (words.accept("SET")) {
        words.expect("STATEMENT_ID", 905);
        if (!words.acceptOperator("="))
            words.fail(905);
        if (words.current().kind != sql::TokenKind::String)
            words.fail(1780);
        statementId = words.next().text;
    }
    std::string table = "PLAN_TABLE";
    if (words.accept("INTO"))
        table = quotedName(words.objectName(903));
    words.expect("FOR", 905);
    const std::string explained = words.rest();
    // Binding the statement checks its names and privileges; it is not run.
    std::shared_ptr<Translation> translation = session.translation(explained);
    if (translation->sqliteSql.empty())
        raise(905);
    PlanBuilder builder(session);
    std::string sqliteSql = translation->sqliteSql;
    sqliteSql = sqliteSql.substr(0, sqliteSql.find(";\n"));
    PlanStep root = builder.build(statementOperation(*translation->ast), sqliteSql);
    PlanWriter writer(session, table, statementId);
    writer.write(root, std::nullopt, 0, 0);
}

}  // namespace localdb
