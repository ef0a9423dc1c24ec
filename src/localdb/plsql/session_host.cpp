#include "localdb/plsql/session_host.h"
#include "localdb/stack_guard.h"

#include "localdb/engine/session_impl.h"
#include "localdb/plsql/parser.h"

namespace localdb::plsql {

SessionHost::SessionHost(std::shared_ptr<Session> session) : m_session(std::move(session)) {}

const FunctionContext &SessionHost::context()
{
    return m_session->impl().context;
}

Statement &SessionHost::prepare(const std::string &sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end())
        found = m_statements.emplace(sql, m_session->prepare(sql)).first;
    return *found->second;
}

std::optional<std::vector<ColumnInfo>> SessionHost::describeTable(const sql::ObjectName &name)
{
    std::string text = "SELECT * FROM ";
    if (name.schema)
        text += quoted(name.schema->name) + ".";
    text += quoted(name.name.name);
    if (name.dbLink)
        text += "@" + name.dbLink->name;
    text += " WHERE 1 = 0";
    try {
        Statement &statement = prepare(text);
        statement.execute();
        return statement.columns();
    } catch (const Error &error) {
        if (isDepthLimit(error))
            throw;
        return std::nullopt;
    }
}

std::shared_ptr<const StoredUnit> SessionHost::findUnit(const std::string &schema, const std::string &name)
{
    const std::string owner = schema.empty() ? m_session->currentSchema() : schema;
    auto found = m_units.find(owner + "." + name);
    return found == m_units.end() ? nullptr : found->second;
}

bool SessionHost::breakRequested()
{
    return m_session->impl().breakRequested.load();
}

void SessionHost::storeUnit(const std::string &text)
{
    std::shared_ptr<Unit> unit = parseUnit(text);
    const std::string owner = unit->name.schema ? unit->name.schema->name : m_session->currentSchema();
    const std::string key = owner + "." + unit->name.name.name;
    auto &stored = m_units[key];
    auto updated = stored ? std::make_shared<StoredUnit>(*stored) : std::make_shared<StoredUnit>();
    updated->owner = owner;
    updated->name = unit->name.name.name;
    updated->stamp = ++m_stamp;
    switch (unit->kind) {
    case UnitKind::Procedure: updated->type = "PROCEDURE"; updated->spec = unit; break;
    case UnitKind::Function: updated->type = "FUNCTION"; updated->spec = unit; break;
    case UnitKind::PackageSpec: updated->type = "PACKAGE"; updated->spec = unit; break;
    case UnitKind::PackageBody: updated->type = "PACKAGE"; updated->body = unit; break;
    default: raise(900);
    }
    stored = updated;
}

void SessionHost::run(const std::string &text, BindMap &binds)
{
    runAnonymousBlock(*this, state, text, binds);
}

}  // namespace localdb::plsql
