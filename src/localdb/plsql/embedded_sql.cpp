// Embedded SQL: the statement's own text with every reference to a PL/SQL variable,
// host bind or trigger row replaced by a bind of our own, so that the host runs it as a
// client statement. A name that is a column of a table in the statement stays a column,
// as Oracle resolves it.

#include "localdb/plsql/interpreter_impl.h"
#include "localdb/sql/lexer.h"

#include <algorithm>

namespace localdb::plsql {

namespace {

struct Replacement {
    size_t begin = 0;
    size_t end = 0;
    std::string text;
};

struct TableInScope {
    std::string qualifier;  // alias or table name
    const sql::ObjectName *name = nullptr;
};

class Rewriter {
public:
    Rewriter(std::string_view unitText, size_t base, const RewriteContext &context, SqlTemplate &out)
        : m_unitText(unitText), m_base(base), m_context(context), m_out(out) {}

    void collectTables(const sql::Query &query) { walkQuery(query, true); }
    void addTable(const sql::ObjectName &name, const std::optional<Identifier> &alias)
    {
        m_tables.push_back({alias ? alias->name : name.name.name, &name});
    }
    void query(const sql::Query &query) { walkQuery(query, false); }
    void expression(const sql::Expr &expr) { walkExpr(expr, false); }
    void replace(size_t begin, size_t end, std::string text) { m_replacements.push_back({begin, end, std::move(text)}); }
    std::string newBind(const char *prefix) { return std::string(prefix) + std::to_string(++m_counter); }

    std::string result(size_t end) const
    {
        std::vector<Replacement> sorted = m_replacements;
        std::sort(sorted.begin(), sorted.end(), [](const Replacement &a, const Replacement &b) { return a.begin < b.begin; });
        std::string text;
        size_t at = m_base;
        for (const Replacement &r : sorted) {
            if (r.begin < at)
                continue;  // nested in one already replaced
            text.append(m_unitText.substr(at, r.begin - at));
            text += r.text;
            at = r.end;
        }
        text.append(m_unitText.substr(at, end - at));
        return text;
    }

    void walkExprList(const std::vector<sql::ExprPtr> &list)
    {
        for (const auto &e : list)
            if (e)
                walkExpr(*e, false);
    }

private:
    void walkQuery(const sql::Query &query, bool tablesOnly)
    {
        for (const auto &cte : query.with)
            walkQuery(*cte.query, tablesOnly);
        if (query.select) {
            const sql::SelectBlock &block = *query.select;
            for (const auto &from : block.from)
                walkTable(*from, tablesOnly);
            if (!tablesOnly) {
                for (const auto &item : block.items)
                    walkExpr(*item.expr, false);
                for (const sql::ExprPtr *e : {&block.where, &block.startWith, &block.connectBy, &block.having})
                    if (*e)
                        walkExpr(**e, false);
                walkExprList(block.groupBy);
            } else {
                for (const auto &item : block.items)
                    walkExpr(*item.expr, true);
                for (const sql::ExprPtr *e : {&block.where, &block.having})
                    if (*e)
                        walkExpr(**e, true);
            }
        }
        if (query.left)
            walkQuery(*query.left, tablesOnly);
        if (query.right)
            walkQuery(*query.right, tablesOnly);
        if (!tablesOnly)
            for (const auto &order : query.orderBy)
                walkExpr(*order.expr, false);
    }

    void walkTable(const sql::TableRef &ref, bool tablesOnly)
    {
        switch (ref.kind) {
        case sql::TableRefKind::Table:
            if (tablesOnly) {
                const auto &named = ref.as<sql::NamedTableRef>();
                addTable(named.name, named.alias);
            }
            return;
        case sql::TableRefKind::Subquery: {
            const auto &sub = ref.as<sql::SubqueryTableRef>();
            walkQuery(*sub.query, tablesOnly);
            if (tablesOnly && sub.alias)
                m_tables.push_back({sub.alias->name, nullptr});
            return;
        }
        case sql::TableRefKind::Join: {
            const auto &join = ref.as<sql::JoinTableRef>();
            walkTable(*join.left, tablesOnly);
            walkTable(*join.right, tablesOnly);
            if (join.condition)
                walkExpr(*join.condition, tablesOnly);
            return;
        }
        }
    }

    bool isColumn(const std::vector<Identifier> &parts)
    {
        if (parts.size() >= 2) {
            for (const TableInScope &table : m_tables)
                if (table.qualifier == parts[0].name)
                    return true;
            return false;
        }
        for (const TableInScope &table : m_tables) {
            if (!table.name)
                continue;
            const auto columns = describe(*table.name);
            if (!columns)
                continue;
            for (const ColumnInfo &column : *columns)
                if (column.name == parts[0].name)
                    return true;
        }
        return false;
    }

    const std::optional<std::vector<ColumnInfo>> &describe(const sql::ObjectName &name)
    {
        auto found = m_described.find(&name);
        if (found == m_described.end())
            found = m_described.emplace(&name, m_context.describe(name)).first;
        return found->second;
    }

    // True unless the expression reads a column or runs a query: a row is needed then.
    bool needsNoRow(const sql::Expr &expr)
    {
        return !sql::anyExpr(expr, [&](const sql::Expr &part) {
            if (part.kind == sql::ExprKind::Name) {
                const auto &parts = part.as<sql::NameExpr>().parts;
                return isColumn(parts) || !m_context.isPlsqlName(parts);
            }
            return sql::subqueryOf(part) != nullptr;
        });
    }

    void input(const sql::Expr &expr)
    {
        std::string bind = newBind("PLV$");
        m_out.inputs.emplace_back(bind, &expr);
        replace(expr.span.begin, expr.span.end, ":" + bind);
    }

    // Walked with a list, not recursion: an operator chain of any length costs no stack.
    void walkExpr(const sql::Expr &expr, bool tablesOnly)
    {
        sql::walkExpr(expr, [&](const sql::Expr &part) {
            if (!tablesOnly && replacedByInput(part)) {
                input(part);
                return false;
            }
            if (const sql::Query *sub = sql::subqueryOf(part))
                walkQuery(*sub, tablesOnly);
            return true;
        });
    }

    // A bind, a cursor attribute, a PL/SQL name, or a PL/SQL function whose arguments need no
    // row: worked out once before the statement runs. A PL/SQL function that takes columns is
    // left to the SQL engine to call per row.
    bool replacedByInput(const sql::Expr &expr)
    {
        switch (expr.kind) {
        case sql::ExprKind::Bind:
        case sql::ExprKind::Attribute:
            return true;
        case sql::ExprKind::Name: {
            const auto &name = expr.as<sql::NameExpr>();
            return !isColumn(name.parts) && m_context.isPlsqlName(name.parts);
        }
        case sql::ExprKind::FunctionCall: {
            const auto &call = expr.as<sql::FunctionCallExpr>();
            return !call.over && m_context.isPlsqlCall(call.name) &&
                   std::all_of(call.args.begin(), call.args.end(),
                               [&](const sql::Argument &arg) { return needsNoRow(*arg.value); });
        }
        default:
            return false;
        }
    }

    std::string_view m_unitText;
    size_t m_base;
    const RewriteContext &m_context;
    SqlTemplate &m_out;
    std::vector<Replacement> m_replacements;
    std::vector<TableInScope> m_tables;
    std::map<const sql::ObjectName *, std::optional<std::vector<ColumnInfo>>> m_described;
    int m_counter = 0;
};

// The token of `tokens` that starts at `offset` (relative), or -1.
int tokenAt(const std::vector<sql::Token> &tokens, size_t offset)
{
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].offset == offset)
            return static_cast<int>(i);
    return -1;
}

void removeInto(Rewriter &rewriter, const sql::SelectBlock &block, std::string_view unitText, size_t base, size_t end)
{
    const auto tokens = sql::tokenize(unitText.substr(base, end - base));
    int first = tokenAt(tokens, block.into.front()->span.begin - base);
    if (first < 1)
        return;
    int start = first - 1;  // INTO
    if (start >= 2 && tokens[start - 1].isWord("COLLECT") && tokens[start - 2].isWord("BULK"))
        start -= 2;
    rewriter.replace(base + tokens[start].offset, block.into.back()->span.end, " ");
}

void replaceCurrentOf(Rewriter &rewriter, SqlTemplate &out, const Identifier &cursor, std::string_view unitText,
                      size_t base, size_t end)
{
    const auto tokens = sql::tokenize(unitText.substr(base, end - base));
    int at = tokenAt(tokens, cursor.span.begin - base);
    if (at < 2)
        return;
    out.currentOfCursor = cursor.name;
    out.currentOfBind = rewriter.newBind("PLC$");
    rewriter.replace(base + tokens[at - 2].offset, cursor.span.end, "ROWID = :" + out.currentOfBind);
}

void replaceReturning(Rewriter &rewriter, SqlTemplate &out, const std::optional<sql::ReturningClause> &returning)
{
    if (!returning)
        return;
    rewriter.walkExprList(returning->exprs);
    out.bulkCollect = returning->bulkCollect;
    for (const auto &target : returning->into) {
        std::string bind = rewriter.newBind("PLR$");
        out.returning.emplace_back(bind, target.get());
        rewriter.replace(target->span.begin, target->span.end, ":" + bind);
    }
}

void addHiddenRowid(Rewriter &rewriter, SqlTemplate &out, const sql::Query &query, std::string_view unitText)
{
    if (!query.select || !query.forUpdate || query.select->from.size() != 1 ||
        query.select->from[0]->kind != sql::TableRefKind::Table || query.select->items.empty())
        return;
    const auto &table = query.select->from[0]->as<sql::NamedTableRef>();
    const std::string qualifier =
        table.alias ? std::string(unitText.substr(table.alias->span.begin, table.alias->span.end - table.alias->span.begin))
                    : std::string(unitText.substr(table.name.name.span.begin,
                                                  table.name.name.span.end - table.name.name.span.begin));
    const auto &items = query.select->items;
    const sql::Expr &first = *items.front().expr;
    // Where the row lies as two numbers: cheaper to read per row than the ROWID's text.
    const std::string hidden = qualifier + ".ROWID$OBJECT, " + qualifier + ".ROWID$ROW";
    if (items.size() == 1 && first.kind == sql::ExprKind::Star && first.as<sql::StarExpr>().qualifier.empty())
        rewriter.replace(first.span.begin, first.span.end, qualifier + ".*, " + hidden);
    else
        rewriter.replace(items.back().span.end, items.back().span.end, ", " + hidden);
    out.hiddenRowid = true;
}

}  // namespace

SqlTemplate rewriteQuery(const sql::Query &query, std::string_view unitText, const RewriteContext &context,
                         bool addRowid)
{
    SqlTemplate out;
    out.isQuery = true;
    Rewriter rewriter(unitText, query.span.begin, context, out);
    rewriter.collectTables(query);
    rewriter.query(query);
    if (query.select && !query.select->into.empty()) {
        for (const auto &target : query.select->into)
            out.into.push_back(target.get());
        out.bulkCollect = query.select->bulkCollect;
        removeInto(rewriter, *query.select, unitText, query.span.begin, query.span.end);
    }
    if (addRowid)
        addHiddenRowid(rewriter, out, query, unitText);
    out.text = rewriter.result(query.span.end);
    return out;
}

SqlTemplate rewriteStatement(const sql::Statement &statement, std::string_view unitText, const RewriteContext &context)
{
    if (statement.kind == sql::StatementKind::Select)
        return rewriteQuery(*statement.as<sql::SelectStatement>().query, unitText, context, false);
    SqlTemplate out;
    const size_t base = statement.span.begin;
    const size_t end = statement.span.end;
    Rewriter rewriter(unitText, base, context, out);
    switch (statement.kind) {
    case sql::StatementKind::Insert: {
        const auto &insert = statement.as<sql::InsertStatement>();
        // The target's columns are not in scope in VALUES or in the query that feeds the
        // insert: a name there is the PL/SQL variable, as Oracle resolves it. RETURNING
        // names the target's columns.
        if (insert.query) {
            rewriter.collectTables(*insert.query);
            rewriter.query(*insert.query);
        }
        rewriter.walkExprList(insert.values);
        rewriter.addTable(insert.table, insert.alias);
        replaceReturning(rewriter, out, insert.returning);
        break;
    }
    case sql::StatementKind::Update: {
        const auto &update = statement.as<sql::UpdateStatement>();
        rewriter.addTable(update.table, update.alias);
        for (const auto &set : update.set)
            if (set.value && set.value->kind == sql::ExprKind::Subquery)
                rewriter.collectTables(*set.value->as<sql::SubqueryExpr>().query);
        if (update.where)
            if (const sql::Query *sub = sql::subqueryOf(*update.where))
                rewriter.collectTables(*sub);
        for (const auto &set : update.set)
            if (set.value)
                rewriter.expression(*set.value);
        if (update.where)
            rewriter.expression(*update.where);
        if (update.currentOf)
            replaceCurrentOf(rewriter, out, *update.currentOf, unitText, base, end);
        replaceReturning(rewriter, out, update.returning);
        break;
    }
    case sql::StatementKind::Delete: {
        const auto &del = statement.as<sql::DeleteStatement>();
        rewriter.addTable(del.table, del.alias);
        if (del.where)
            rewriter.expression(*del.where);
        if (del.currentOf)
            replaceCurrentOf(rewriter, out, *del.currentOf, unitText, base, end);
        replaceReturning(rewriter, out, del.returning);
        break;
    }
    case sql::StatementKind::Merge: {
        const auto &merge = statement.as<sql::MergeStatement>();
        rewriter.addTable(merge.target, merge.targetAlias);
        if (merge.source->kind == sql::TableRefKind::Table) {
            const auto &source = merge.source->as<sql::NamedTableRef>();
            rewriter.addTable(source.name, source.alias);
        } else {
            const auto &source = merge.source->as<sql::SubqueryTableRef>();
            rewriter.collectTables(*source.query);
            rewriter.query(*source.query);
        }
        for (const sql::ExprPtr *e : {&merge.on, &merge.matchedWhere, &merge.matchedDeleteWhere, &merge.notMatchedWhere})
            if (*e)
                rewriter.expression(**e);
        for (const auto &set : merge.matchedSet)
            if (set.value)
                rewriter.expression(*set.value);
        rewriter.walkExprList(merge.insertValues);
        break;
    }
    default:
        break;  // transaction control and the like: sent as written
    }
    out.text = rewriter.result(end);
    return out;
}

}  // namespace localdb::plsql
