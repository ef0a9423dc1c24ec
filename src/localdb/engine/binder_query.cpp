#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include "localdb/engine/binder.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/instance/damage.h"
#include "localdb/stack_guard.h"

namespace localdb {

using namespace sql;

void conjuncts(const Expr *e, std::vector<const Expr *> &out)
{
    std::vector<const Expr *> pending;
    if (e)
        pending.push_back(e);
    while (!pending.empty()) {
        const Expr *part = pending.back();
        pending.pop_back();
        if (part->kind == ExprKind::Binary && part->as<BinaryExpr>().op == BinaryOp::And) {
            pending.push_back(part->as<BinaryExpr>().right.get());
            pending.push_back(part->as<BinaryExpr>().left.get());
        } else {
            out.push_back(part);
        }
    }
}

bool isRownum(const Expr &e)
{
    return e.kind == ExprKind::Name && e.as<NameExpr>().parts.size() == 1 &&
           !e.as<NameExpr>().parts[0].quoted && e.as<NameExpr>().parts[0].name == "ROWNUM";
}

bool mentionsRownum(const Expr &e)
{
    return anyExpr(e, isRownum);
}

namespace {

bool isLevel(const Expr &e)
{
    if (e.kind != ExprKind::Name)
        return false;
    const auto &parts = e.as<NameExpr>().parts;
    return parts.size() == 1 && !parts[0].quoted && parts[0].name == "LEVEL";
}

// The deepest level a CONNECT BY condition LEVEL <= n (or LEVEL < n, n >= LEVEL, n > LEVEL)
// lets through, n a whole number written out; nothing for any other condition.
std::optional<int64_t> deepestLevelOf(const Expr &condition)
{
    if (condition.kind != ExprKind::Binary)
        return std::nullopt;
    const auto &comparison = condition.as<BinaryExpr>();
    const Expr *bound = nullptr;
    bool inclusive = false;
    if (isLevel(*comparison.left) && (comparison.op == BinaryOp::LessEqual || comparison.op == BinaryOp::Less)) {
        bound = comparison.right.get();
        inclusive = comparison.op == BinaryOp::LessEqual;
    } else if (isLevel(*comparison.right) &&
               (comparison.op == BinaryOp::GreaterEqual || comparison.op == BinaryOp::Greater)) {
        bound = comparison.left.get();
        inclusive = comparison.op == BinaryOp::GreaterEqual;
    }
    if (!bound || bound->kind != ExprKind::Literal)
        return std::nullopt;
    const auto &literal = bound->as<LiteralExpr>();
    const std::string &digits = literal.text;
    if (literal.literalKind != LiteralKind::Number || digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(digits) - (inclusive ? 0 : 1);
}


// A result column as an ORDER BY key: its NUMBERs by ldb_numkey unless the column's precision
// keeps every value an INTEGER or a REAL, its TIMESTAMPs by ldb_tskey unless the column's
// keeps whole microseconds.
std::string resultOrderKey(const ColumnInfo &column, const std::string &sql)
{
    TypedSql value;
    value.sql = sql;
    value.type = column.type;
    if (column.type == OraType::Timestamp || column.type == OraType::IntervalDS)
        value.fractionDigits = column.scale;
    if (column.precision > 0 && column.scale > -127) {
        value.digitsBefore = std::max(column.precision - column.scale, 0);
        value.digitsAfter = std::max(column.scale, 0);
    }
    return orderKey(value);
}

}  // namespace

namespace {

bool isAggregateCall(const Expr &e)
{
    if (e.kind != ExprKind::FunctionCall)
        return false;
    const auto &call = e.as<FunctionCallExpr>();
    if (call.over || call.name.size() != 1)
        return false;
    const std::string &name = call.name[0].name;
    return name == "COUNT" || name == "SUM" || name == "AVG" || name == "MIN" || name == "MAX";
}

bool containsAggregate(const Expr &e)
{
    return anyExpr(e, isAggregateCall);
}

// Qualifiers of the columns marked (+) in an expression.
void outerJoinQualifiers(const Expr &e, std::vector<const NameExpr *> &out)
{
    walkExpr(e, [&](const Expr &part) {
        if (part.kind == ExprKind::Name && part.as<NameExpr>().outerJoin)
            out.push_back(&part.as<NameExpr>());
        return true;
    });
}

bool startsWithCommonTable(const std::string &sql)
{
    return sql.rfind("WITH ", 0) == 0;
}

// Whether translated SQL names a row source of an enclosing query (its alias, then a column).
bool usesEnclosingRows(const std::string &sql, const Scope *outer)
{
    for (const Scope *scope = outer; scope; scope = scope->parent) {
        for (const Source &source : scope->sources) {
            if (!source.sqlAlias.empty() && sql.find(source.sqlAlias + ".") != std::string::npos)
                return true;
        }
        if (!scope->priorAlias.empty() && sql.find(scope->priorAlias + ".") != std::string::npos)
            return true;
    }
    return false;
}

// Whether an expression is a condition, as CONNECT BY and START WITH need: a bare value
// (CONNECT BY LEVEL) is ORA-00920 on Oracle, and would have no end here.
bool isCondition(const Expr &e)
{
    switch (e.kind) {
    case ExprKind::Binary: return e.as<BinaryExpr>().op >= BinaryOp::Equal;
    case ExprKind::Unary: return e.as<UnaryExpr>().op == UnaryOp::Not;
    case ExprKind::Quantified:
    case ExprKind::IsNull:
    case ExprKind::Like:
    case ExprKind::Between:
    case ExprKind::In:
    case ExprKind::Exists:
        return true;
    default:
        return false;
    }
}

}  // namespace

const Binder::CommonTable *Binder::findCommonTable(const std::string &name) const
{
    auto found = m_cteIndex.find(name);
    return found == m_cteIndex.end() || found->second.empty() ? nullptr : &m_ctes[found->second.back()];
}

// Whether a WITH subquery's body only passes on columns of one other WITH subquery in scope:
// a single block reading it alone, with nothing but its columns (or * of it) in the select
// list. Gives the subquery those columns come from in the end, and which column each is.
std::optional<std::pair<size_t, std::vector<size_t>>> Binder::passedOn(const Query &q) const
{
    if (!q.with.empty() || !q.select || q.setOperator || !q.orderBy.empty() || q.forUpdate)
        return std::nullopt;
    const SelectBlock &b = *q.select;
    if (b.distinct || b.from.size() != 1 || b.where || b.startWith || b.connectBy || !b.groupBy.empty() || b.having ||
        !b.into.empty() || !b.hint.empty() || b.from[0]->kind != TableRefKind::Table)
        return std::nullopt;
    const auto &named = b.from[0]->as<NamedTableRef>();
    if (named.name.schema || named.name.dbLink)
        return std::nullopt;
    const CommonTable *read = findCommonTable(named.name.name.name);
    if (!read)
        return std::nullopt;
    const size_t readIndex = static_cast<size_t>(read - m_ctes.data());
    const size_t root = read->root.value_or(readIndex);
    auto rootColumn = [&](size_t column) { return read->root ? read->rootColumns[column] : column; };
    const std::string &qualifier = named.alias ? named.alias->name : named.name.name.name;
    std::vector<size_t> columns;
    for (const SelectItem &item : b.items) {
        if (item.expr->kind == ExprKind::Star) {
            const auto &star = item.expr->as<StarExpr>();
            if (!star.qualifier.empty() && (star.qualifier.size() != 1 || star.qualifier[0].name != qualifier))
                return std::nullopt;
            for (size_t i = 0; i < read->body.columns.size(); ++i)
                columns.push_back(rootColumn(i));
            continue;
        }
        if (item.expr->kind != ExprKind::Name)
            return std::nullopt;
        const auto &name = item.expr->as<NameExpr>();
        if (name.outerJoin || name.dbLink || name.parts.empty() || name.parts.size() > 2 ||
            (name.parts.size() == 2 && name.parts[0].name != qualifier))
            return std::nullopt;
        std::optional<size_t> match;
        for (size_t i = 0; i < read->body.columns.size(); ++i) {
            if (read->body.columns[i].name != name.parts.back().name)
                continue;
            if (match)
                return std::nullopt;  // ambiguous: left to the binder's error
            match = i;
        }
        if (!match)
            return std::nullopt;
        columns.push_back(rootColumn(*match));
    }
    return std::make_pair(root, std::move(columns));
}

TranslatedQuery Binder::query(const Query &q, const Scope *outer)
{
    checkSqlNesting();
    size_t cteMark = m_ctes.size();
    std::string withSql;
    for (const CommonTableExpr &cte : q.with) {
        const int readBefore = std::exchange(m_withDepthRead, 0);
        TranslatedQuery body = query(*cte.query, outer);
        body.withDepth = m_withDepthRead + 1;
        m_withDepthRead = readBefore;
        std::optional<std::pair<size_t, std::vector<size_t>>> passed = passedOn(*cte.query);
        if (passed && passed->second.size() != body.columns.size())
            passed.reset();
        if (passed)
            body.withDepth = m_ctes[passed->first].body.withDepth;
        // SQLite expands a chain of WITH subqueries by recursion, a few hundred bytes of stack
        // a link, with no check of its own: a chain longer than the stack holds is refused first.
        constexpr size_t kStackPerLink = 1024;
        checkSqlNesting(static_cast<size_t>(body.withDepth) * kStackPerLink > stackBytesLeft());
        if (!cte.columns.empty()) {
            if (cte.columns.size() != body.columns.size())
                raiseAt(32039, cte.name.span);
            for (size_t i = 0; i < cte.columns.size(); ++i)
                body.columns[i].name = cte.columns[i].name;
        }
        CommonTable entry;
        entry.name = cte.name.name;
        const int uses = m_cteNameUses[entry.name]++;
        entry.sqlName = "w$" + entry.name + (uses ? "$" + std::to_string(uses) : "");
        if (passed) {
            entry.root = passed->first;
            entry.rootColumns = std::move(passed->second);
        } else {
            withSql += (withSql.empty() ? "WITH " : ", ") + sqlite::quote(entry.sqlName) + " AS (" + body.sql + ")";
        }
        body.sql.clear();
        entry.body = std::move(body);
        m_cteIndex[entry.name].push_back(m_ctes.size());
        m_ctes.push_back(std::move(entry));
    }
    TranslatedQuery result;
    if (q.select)
        result = q.select->connectBy ? connectBy(q, *q.select, outer) : block(q, *q.select, outer);
    else
        result = setOperation(q, outer);
    if (q.forUpdate) {
        translation.needsWriteLock = true;
        translation.forUpdate = true;
        translation.forUpdateNowait = q.forUpdate->nowait || (q.forUpdate->waitSeconds && *q.forUpdate->waitSeconds == 0);
    }
    while (m_ctes.size() > cteMark) {
        m_cteIndex[m_ctes.back().name].pop_back();
        m_ctes.pop_back();
    }
    if (result.columns.size() > 1000)
        raise(1792);
    if (!withSql.empty())
        result.sql = withSql + " " + result.sql;
    return result;
}

TranslatedQuery Binder::setOperation(const Query &q, const Scope *outer)
{
    TranslatedQuery left = query(*q.left, outer);
    TranslatedQuery right = query(*q.right, outer);
    if (left.columns.size() != right.columns.size())
        raiseAt(1789, q.right->span);
    for (size_t i = 0; i < left.types.size(); ++i) {
        bool leftChar = isCharacterType(left.types[i]), rightChar = isCharacterType(right.types[i]);
        if (leftChar != rightChar && left.types[i] != right.types[i])
            raiseAt(1790, q.right->span);
    }
    static const char *const ops[] = {" UNION ", " UNION ALL ", " INTERSECT ", " EXCEPT "};
    TranslatedQuery out = left;
    // A time column holds the fraction digits of either branch (ORDER BY keys them past six).
    for (size_t i = 0; i < out.columns.size(); ++i)
        if ((out.types[i] == OraType::Timestamp || out.types[i] == OraType::IntervalDS) && right.types[i] == out.types[i])
            out.columns[i].scale = std::max(out.columns[i].scale, right.columns[i].scale);
    // Set operators associate to the left in both dialects, so a left operand that is itself a
    // set operation joins the chain as it stands: a subquery per branch would cost SQLite's
    // parser stack one level each and overflow it at 16 branches.
    const bool chainsLeft = q.left->setOperator && q.left->orderBy.empty() && q.left->with.empty() &&
                            !startsWithCommonTable(left.sql);
    std::string withSql;
    std::string leftSql = chainsLeft ? left.sql : "SELECT * FROM (" + left.sql + ")";
    std::string rightSql = "SELECT * FROM (" + right.sql + ")";
    // Inside a subquery SQLite runs every branch again for each row of the enclosing query,
    // also a branch that does not use that row. Such a branch becomes a materialized common
    // table, which SQLite computes once per execution.
    if (outer && q.with.empty()) {
        for (auto [branch, branchSql] : {std::pair{&left, &leftSql}, std::pair{&right, &rightSql}}) {
            if (usesEnclosingRows(branch->sql, outer))
                continue;
            const std::string name = nextAlias();
            withSql += (withSql.empty() ? "WITH " : ", ") + name + " AS MATERIALIZED (" + branch->sql + ")";
            *branchSql = "SELECT * FROM " + name;
        }
    }
    out.sql = (withSql.empty() ? "" : withSql + " ") + leftSql + ops[static_cast<int>(*q.setOperator)] + rightSql;
    if (!q.orderBy.empty()) {
        std::string order;
        for (const OrderItem &item : q.orderBy) {
            int position = -1;
            if (item.expr->kind == ExprKind::Literal && item.expr->as<LiteralExpr>().literalKind == LiteralKind::Number)
                position = std::stoi(item.expr->as<LiteralExpr>().text) - 1;
            else if (item.expr->kind == ExprKind::Name) {
                const std::string &wanted = item.expr->as<NameExpr>().parts.back().name;
                for (size_t i = 0; i < out.columns.size(); ++i)
                    if (out.columns[i].name == wanted)
                        position = static_cast<int>(i);
            }
            if (position < 0 || position >= static_cast<int>(out.columns.size()))
                raiseAt(1785, item.expr->span);
            bool nullsFirst = item.nulls == OrderItem::Nulls::First ||
                              (item.nulls == OrderItem::Nulls::Default && item.descending);
            order += (order.empty() ? " ORDER BY " : ", ") +
                     resultOrderKey(out.columns[static_cast<size_t>(position)],
                                    sqlite::quote(out.sqliteNames[static_cast<size_t>(position)])) +
                     (item.descending ? " DESC" : "") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
        }
        out.sql = "SELECT * FROM (" + out.sql + ")" + order;
    }
    return out;
}

void Binder::addSource(const TableRef &ref, Scope &scope, std::string &sql)
{
    checkSqlNesting();  // a join's sides recurse: a chain of joins is as deep as it is long
    if (ref.kind == TableRefKind::Join) {
        const auto &join = ref.as<JoinTableRef>();
        std::string left, right;
        size_t leftStart = scope.sources.size();
        addSource(*join.left, scope, left);
        size_t rightStart = scope.sources.size();
        addSource(*join.right, scope, right);
        std::vector<std::string> shared;
        for (const Identifier &column : join.usingColumns)
            shared.push_back(column.name);
        if (join.natural) {
            for (size_t r = rightStart; r < scope.sources.size(); ++r)
                for (const SourceColumn &column : scope.sources[r].columns)
                    for (size_t l = leftStart; l < rightStart; ++l)
                        for (const SourceColumn &other : scope.sources[l].columns)
                            if (other.name == column.name &&
                                std::find(shared.begin(), shared.end(), column.name) == shared.end())
                                shared.push_back(column.name);
        }
        // A shared column is one column: the left side's value, or the right side's where the
        // left has no row (RIGHT/FULL joins).
        for (const std::string &name : shared) {
            std::string leftSql, rightSql;
            TypedSql value;
            for (size_t i = leftStart; i < scope.sources.size(); ++i)
                for (const SourceColumn &column : scope.sources[i].columns)
                    if (column.name == name) {
                        std::string sql = scope.sources[i].sqlAlias + "." + sqlite::quote(column.sqliteName);
                        (i < rightStart ? leftSql : rightSql) = sql;
                        value.type = column.def.type;
                        value.size = column.def.length;
                    }
            if (leftSql.empty() || rightSql.empty())
                raiseAt(904, {quoted(name)}, ref.span);
            value.sql = "coalesce(" + leftSql + ", " + rightSql + ")";
            scope.joinedColumns[name] = value;
        }
        static const char *const kinds[] = {" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN ", " CROSS JOIN "};
        sql += left + (join.natural ? " NATURAL" : "") + kinds[static_cast<int>(join.joinType)] + right;
        if (join.condition)
            sql += " ON " + expr(*join.condition, scope).sql;
        if (!join.usingColumns.empty()) {
            sql += " USING (";
            for (size_t i = 0; i < join.usingColumns.size(); ++i)
                sql += (i ? ", " : "") + sqlite::quote(join.usingColumns[i].name);
            sql += ")";
        }
        return;
    }
    Source source;
    source.sqlAlias = nextAlias();
    if (ref.kind == TableRefKind::Subquery) {
        const auto &sub = ref.as<SubqueryTableRef>();
        Scope *parentScope = const_cast<Scope *>(scope.parent);
        TranslatedQuery inner = query(*sub.query, parentScope);
        if (sub.alias)
            source.qualifier = sub.alias->name;
        for (size_t i = 0; i < inner.columns.size(); ++i) {
            SourceColumn column;
            column.name = inner.columns[i].name;
            column.sqliteName = inner.sqliteNames[i];
            column.def.type = inner.types[i];
            column.def.length = inner.columns[i].size;
            source.columns.push_back(column);
        }
        sql += "(" + inner.sql + ") AS " + source.sqlAlias;
        scope.sources.push_back(source);
        return;
    }
    const auto &named = ref.as<NamedTableRef>();
    source.qualifier = named.alias ? named.alias->name : named.name.name.name;
    if (!named.name.schema) {
        if (const CommonTable *cte = findCommonTable(named.name.name.name)) {
            const CommonTable &read = cte->root ? m_ctes[*cte->root] : *cte;
            for (size_t i = 0; i < cte->body.columns.size(); ++i) {
                SourceColumn column;
                column.name = cte->body.columns[i].name;
                column.sqliteName = read.body.sqliteNames[cte->root ? cte->rootColumns[i] : i];
                column.def.type = cte->body.types[i];
                column.def.length = cte->body.columns[i].size;
                source.columns.push_back(column);
            }
            m_withDepthRead = std::max(m_withDepthRead, read.body.withDepth);
            sql += sqlite::quote(read.sqlName) + " AS " + source.sqlAlias;
            scope.sources.push_back(source);
            return;
        }
    }
    ResolvedObject object = resolveObject(named.name, "SELECT");
    if (object.object.type != "TABLE" && object.object.type != "VIEW")
        raiseAt(942, named.name.name.span);
    source.owner = object.object.owner;
    source.objectId = object.object.id;
    source.remote = object.remote;
    source.hasRowid = object.object.type == "TABLE";
    if (source.hasRowid && !source.remote)
        source.storedTable = catalog::storedName(object.object.owner, object.object.name);
    for (const catalog::ColumnDef &def : object.columns)
        source.columns.push_back(SourceColumn{def.name, def.name, def});
    sql += readableTableSql(session, object, source, m_blockHint) + " AS " + source.sqlAlias;
    scope.sources.push_back(source);
}

std::string Binder::rownumLimit(const std::vector<const Expr *> &rownumConditions, Scope &scope)
{
    std::string limit;
    for (const Expr *condition : rownumConditions) {
        if (condition->kind != ExprKind::Binary)
            raiseAt(976, condition->span);
        const auto &cmp = condition->as<BinaryExpr>();
        bool leftIs = isRownum(*cmp.left);
        const Expr &other = leftIs ? *cmp.right : *cmp.left;
        if (mentionsRownum(other))
            raiseAt(976, condition->span);
        BinaryOp op = cmp.op;
        if (!leftIs) {
            if (op == BinaryOp::Less) op = BinaryOp::Greater;
            else if (op == BinaryOp::Greater) op = BinaryOp::Less;
            else if (op == BinaryOp::LessEqual) op = BinaryOp::GreaterEqual;
            else if (op == BinaryOp::GreaterEqual) op = BinaryOp::LessEqual;
        }
        TypedSql bound = expr(other, scope);
        expectType(bound, OraType::Number);
        std::string n = "CAST(" + bound.sql + " AS INTEGER)";
        std::string rule;
        switch (op) {
        case BinaryOp::LessEqual: rule = "max(" + n + ", 0)"; break;
        case BinaryOp::Less: rule = "max(" + n + " - 1, 0)"; break;
        case BinaryOp::Equal: rule = "(CASE WHEN " + n + " = 1 THEN 1 ELSE 0 END)"; break;
        case BinaryOp::Greater: rule = "(CASE WHEN " + n + " < 1 THEN -1 ELSE 0 END)"; break;
        case BinaryOp::GreaterEqual: rule = "(CASE WHEN " + n + " <= 1 THEN -1 ELSE 0 END)"; break;
        default: raiseAt(976, condition->span);
        }
        limit = limit.empty() ? rule : "min(" + limit + ", " + rule + ")";
    }
    return limit;
}

// Oracle may evaluate a block's conditions in any order; SQLite evaluates each as soon as the
// rows it reads are there, so a stored function over a view's column (instrAllViews over
// ALL_VIEWS) ran for every object the view's own join visits before its filters. A single view
// source whose other conditions can go first gets them in an inline view of the same alias,
// which SQLite neither flattens nor pushes the function into (it has a LIMIT): the functions
// run only for the rows that pass.
void Binder::filterBeforeStoredFunctions(std::string &from, std::vector<std::string> &conditions, const Scope &scope)
{
    if (scope.sources.size() != 1 || scope.sources.front().hasRowid)
        return;
    std::vector<std::string> cheap;
    std::vector<std::string> calls;
    for (std::string &condition : conditions)
        (condition.find("ldb_plsql(") == std::string::npos ? cheap : calls).push_back(std::move(condition));
    if (cheap.empty() || calls.empty()) {
        conditions = std::move(cheap);
        conditions.insert(conditions.end(), calls.begin(), calls.end());
        return;
    }
    const std::string &alias = scope.sources.front().sqlAlias;
    from = "(SELECT " + alias + ".* FROM " + from + " WHERE " + localdb::joinConditions(std::move(cheap), " AND ") +
           " LIMIT -1) AS " + alias;
    conditions = std::move(calls);
}

namespace {

// Whether `sql` is "(...)" with the first parenthesis closed by the last character.
bool oneParenthesized(std::string_view sql)
{
    if (sql.size() < 2 || sql.front() != '(' || sql.back() != ')')
        return false;
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            if (depth == 0 && i + 1 < sql.size())
                return false;
        }
    }
    return depth == 0;
}

// The column of `source` that `condition` compares for equality with a value that does not come
// from `source` ("(t$1."ID" = value)" or "(value = t$1."ID")"), or empty.
std::string equalityColumn(const std::string &condition, const Source &source)
{
    if (!oneParenthesized(condition))
        return "";
    const std::string own = source.sqlAlias + ".";
    for (const SourceColumn &column : source.columns) {
        const std::string name = own + sqlite::quote(column.sqliteName);
        const std::string left = "(" + name + " = ", right = " = " + name + ")";
        std::string_view other;
        if (condition.starts_with(left))
            other = std::string_view(condition).substr(left.size(), condition.size() - left.size() - 1);
        else if (condition.ends_with(right))
            other = std::string_view(condition).substr(1, condition.size() - right.size() - 1);
        else
            continue;
        if (other.find(own) == std::string_view::npos)
            return column.sqliteName;
    }
    return "";
}

}  // namespace

bool Binder::fixesUniqueKey(const Scope &scope, const std::vector<std::string> &conditions)
{
    if (scope.sources.size() != 1 || scope.sources[0].storedTable.empty() || !scope.sources[0].readCheck.empty())
        return false;
    std::set<std::string> fixed;
    for (const std::string &condition : conditions) {
        const std::string column = equalityColumn(condition, scope.sources[0]);
        if (!column.empty())
            fixed.insert(column);
    }
    if (fixed.empty())
        return false;
    // SQLite's equality is the unique index's: no two rows of the index equal one value.
    sqlite::Statement keys(session.db, "SELECT l.name, c.name FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS c "
                                       "WHERE l.\"unique\" AND NOT l.partial ORDER BY l.name");
    keys.bind(1, scope.sources[0].storedTable);
    std::map<std::string, bool> covered;  // unique index -> every column of it fixed
    while (keys.step()) {
        auto [entry, added] = covered.emplace(keys.text(0), true);
        entry->second = entry->second && !keys.isNull(1) && fixed.contains(keys.text(1));
    }
    return std::any_of(covered.begin(), covered.end(), [](const auto &index) { return index.second; });
}

TranslatedQuery Binder::block(const Query &q, const SelectBlock &b, const Scope *outer)
{
    Scope scope;
    scope.parent = outer;
    // FROM, with Oracle's (+) outer joins turned into LEFT JOINs.
    std::vector<const Expr *> where;
    conjuncts(b.where.get(), where);
    std::vector<std::string> fromSql(b.from.size());
    std::vector<size_t> firstSource(b.from.size());
    const std::string outerHint = std::exchange(m_blockHint, b.hint);
    for (size_t i = 0; i < b.from.size(); ++i) {
        firstSource[i] = scope.sources.size();
        addSource(*b.from[i], scope, fromSql[i]);
    }
    m_blockHint = outerHint;
    std::vector<std::vector<const Expr *>> joinConditions(b.from.size());
    std::vector<const Expr *> plainWhere;
    std::vector<const Expr *> rownumConditions;
    for (const Expr *condition : where) {
        if (mentionsRownum(*condition)) {
            rownumConditions.push_back(condition);
            continue;
        }
        std::vector<const NameExpr *> marked;
        outerJoinQualifiers(*condition, marked);
        if (marked.empty()) {
            plainWhere.push_back(condition);
            continue;
        }
        std::optional<size_t> target;
        for (const NameExpr *name : marked) {
            for (size_t i = 0; i < b.from.size(); ++i) {
                size_t end = i + 1 < b.from.size() ? firstSource[i + 1] : scope.sources.size();
                for (size_t s = firstSource[i]; s < end; ++s) {
                    const Source &source = scope.sources[s];
                    bool matches = name->parts.size() >= 2 ? source.qualifier == name->parts[name->parts.size() - 2].name
                                                           : std::any_of(source.columns.begin(), source.columns.end(),
                                                                         [&](const SourceColumn &c) { return c.name == name->parts.back().name; });
                    if (matches)
                        target = i;
                }
            }
        }
        if (!target)
            raiseAt(904, {quoted(marked[0]->parts.back().name)}, marked[0]->span);
        joinConditions[*target].push_back(condition);
    }
    std::string from;
    std::vector<size_t> outerItems;
    for (size_t i = 0; i < b.from.size(); ++i) {
        if (!joinConditions[i].empty()) {
            outerItems.push_back(i);
            continue;
        }
        from += (from.empty() ? "" : ", ") + fromSql[i];
    }
    for (size_t i : outerItems) {
        std::vector<std::string> onConditions;
        for (const Expr *condition : joinConditions[i])
            onConditions.push_back(expr(*condition, scope).sql);
        const std::string on = localdb::joinConditions(std::move(onConditions), " AND ");
        from += (from.empty() ? fromSql[i] : " LEFT JOIN " + fromSql[i] + " ON " + on);
        if (from == fromSql[i] && !on.empty())
            plainWhere.insert(plainWhere.end(), joinConditions[i].begin(), joinConditions[i].end());
    }

    // ROWNUM: conditions that bound it become a LIMIT; in the select list it numbers the
    // rows before ORDER BY, as Oracle assigns it.
    std::string limit = rownumLimit(rownumConditions, scope);
    std::vector<std::string> whereConditions;
    for (const Expr *condition : plainWhere)
        whereConditions.push_back(expr(*condition, scope).sql);
    for (const Source &source : scope.sources)
        if (!source.readCheck.empty())  // unmatched rows of an outer join read nothing
            whereConditions.push_back(source.sqlAlias + "." + source.readCheck + " IS NOT 0");
    const bool keyLookup = fixesUniqueKey(scope, whereConditions);
    if (limit.empty())
        filterBeforeStoredFunctions(from, whereConditions, scope);
    std::string whereSql = localdb::joinConditions(std::move(whereConditions), " AND ");
    if (!limit.empty()) {
        // ROWNUM counts the rows that pass WHERE, before grouping and sorting: the limited
        // rows become an inline view and the rest of the block works on it.
        std::string inner;
        for (Source &source : scope.sources) {
            for (SourceColumn &column : source.columns) {
                std::string alias = source.sqlAlias + "." + column.sqliteName;
                inner += (inner.empty() ? "" : ", ") + source.sqlAlias + "." + sqlite::quote(column.sqliteName) + " AS " +
                         sqlite::quote(alias);
                column.sqliteName = alias;
            }
            if (source.hasRowid) {
                std::string alias = source.sqlAlias + ".rowid";
                inner += ", " + source.sqlAlias + "." + source.rowidColumn + " AS " + sqlite::quote(alias);
                source.rowidColumn = sqlite::quote(alias);
            }
            source.sqlAlias = "r$";
        }
        from = "(SELECT " + (inner.empty() ? std::string("1") : inner) + " FROM " + from +
               (whereSql.empty() ? "" : " WHERE " + whereSql) + " LIMIT " + limit + ") AS r$";
        whereSql.clear();
        limit.clear();
    }
    scope.rownumSql = "row_number() OVER ()";

    // Select list.
    TranslatedQuery result;
    result.keyLookup = keyLookup;
    std::vector<std::string> items;
    std::vector<const SelectItem *> itemRefs;
    auto addColumn = [&](const std::string &name, const TypedSql &value, const catalog::ColumnDef *def) {
        std::string alias = "c$" + std::to_string(items.size() + 1);
        items.push_back(value.sql + " AS " + sqlite::quote(alias));
        result.columns.push_back(def ? describe(name, *def) : describe(name, value));
        result.types.push_back(value.type);
        result.sqliteNames.push_back(alias);
    };
    for (const SelectItem &item : b.items) {
        if (item.expr->kind == ExprKind::Star) {
            const auto &star = item.expr->as<StarExpr>();
            bool any = false;
            for (const Source &source : scope.sources) {
                if (!star.qualifier.empty() && source.qualifier != star.qualifier.back().name)
                    continue;
                any = true;
                for (const SourceColumn &c : source.columns) {
                    if (source.remote && (c.def.type == OraType::Clob || c.def.type == OraType::Blob))
                        raiseAt(22992, item.expr->span);
                    TypedSql value;
                    value.sql = source.sqlAlias + "." + sqlite::quote(c.sqliteName);
                    value.type = c.def.type;
                    value.size = c.def.length;
                    addColumn(c.name, value, source.objectId >= 0 ? &c.def : nullptr);
                    itemRefs.push_back(nullptr);
                }
            }
            if (!any)
                raiseAt(904, {quoted(star.qualifier.empty() ? "*" : star.qualifier.back().name)}, item.expr->span);
            continue;
        }
        TypedSql value = expr(*item.expr, scope);
        const catalog::ColumnDef *def = nullptr;
        if (item.expr->kind == ExprKind::Name) {
            // A plain column keeps its declared description (nullability included).
            const auto &parts = item.expr->as<NameExpr>().parts;
            for (const Source &source : scope.sources)
                for (const SourceColumn &c : source.columns)
                    if (c.name == parts.back().name && (parts.size() == 1 || source.qualifier == parts[parts.size() - 2].name) &&
                        source.objectId >= 0)
                        def = &c.def;
        }
        addColumn(columnLabel(item), value, def);
        itemRefs.push_back(&item);
    }
    // Oracle refuses a column outside the groups: ORA-00979 with GROUP BY, ORA-00937 without.
    bool grouping = !b.groupBy.empty() || (b.having && containsAggregate(*b.having));
    for (const SelectItem &item : b.items)
        grouping = grouping || (item.expr->kind != ExprKind::Star && containsAggregate(*item.expr));
    result.grouped = grouping;
    if (grouping) {
        std::vector<std::string> groupTexts;
        for (const ExprPtr &group : b.groupBy)
            groupTexts.push_back(normalizedText(statement.textOf(group->span)));
        // Each part of a select item is settled (an aggregate, a constant, a group expression),
        // outside the groups (a column, *), or built of parts that decide for it.
        enum class GroupPart { Settled, Outside, Built };
        auto classify = [&](const Expr &e) {
            if (isAggregateCall(e) || e.kind == ExprKind::Literal || e.kind == ExprKind::Bind ||
                e.kind == ExprKind::Subquery || e.kind == ExprKind::Exists)
                return GroupPart::Settled;
            if (std::find(groupTexts.begin(), groupTexts.end(), normalizedText(statement.textOf(e.span))) != groupTexts.end())
                return GroupPart::Settled;
            if (e.kind == ExprKind::Name) {
                Scope local = scope;
                local.parent = nullptr;
                return column(e.as<NameExpr>().parts, local) ? GroupPart::Outside : GroupPart::Settled;
            }
            return e.kind == ExprKind::Star ? GroupPart::Outside : GroupPart::Built;
        };
        auto grouped = [&](const Expr &e) {
            bool outside = false;
            walkExpr(e, [&](const Expr &part) {
                if (outside)
                    return false;
                const GroupPart kind = classify(part);
                outside = kind == GroupPart::Outside;
                return kind == GroupPart::Built;
            });
            return !outside;
        };
        for (const SelectItem &item : b.items)
            if (!grouped(*item.expr))
                b.groupBy.empty() ? raiseAt(937, item.expr->span)
                                  : raiseAt(979, item.expr->span);
    }

    std::string sql = std::string("SELECT ") + (b.distinct ? "DISTINCT " : "");
    for (size_t i = 0; i < items.size(); ++i)
        sql += (i ? ", " : "") + items[i];
    sql += " FROM " + from;
    if (!whereSql.empty())
        sql += " WHERE " + whereSql;
    if (b.distinct)
        for (size_t i = 0; i < result.types.size(); ++i)
            if (result.types[i] == OraType::Long)
                raiseAt(997, b.span);
    if (!b.groupBy.empty()) {
        sql += " GROUP BY ";
        for (size_t i = 0; i < b.groupBy.size(); ++i) {
            TypedSql key = expr(*b.groupBy[i], scope);
            if (key.type == OraType::Long)
                raiseAt(997, b.groupBy[i]->span);
            sql += (i ? ", " : "") + key.sql;
        }
    }
    if (b.having)
        sql += " HAVING " + expr(*b.having, scope).sql;

    std::string order = q.select.get() == &b ? orderBy(q, result, itemRefs, &scope) : "";
    sql += order;
    if (!limit.empty())
        sql += " LIMIT " + limit;
    result.sql = sql;
    return result;
}

std::string Binder::orderBy(const Query &q, const TranslatedQuery &result, const std::vector<const SelectItem *> &items,
                            Scope *scope)
{
    std::string order;
    for (const OrderItem &item : q.orderBy) {
        std::string key;
        if (item.expr->kind == ExprKind::Literal && item.expr->as<LiteralExpr>().literalKind == LiteralKind::Number) {
            int position = std::stoi(item.expr->as<LiteralExpr>().text);
            if (position < 1 || position > static_cast<int>(result.sqliteNames.size()))
                raiseAt(1785, item.expr->span);
            key = resultOrderKey(result.columns[static_cast<size_t>(position - 1)],
                                 sqlite::quote(result.sqliteNames[static_cast<size_t>(position - 1)]));
        } else if (item.expr->kind == ExprKind::Name && item.expr->as<NameExpr>().parts.size() == 1) {
            const std::string &wanted = item.expr->as<NameExpr>().parts[0].name;
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i] && items[i]->alias && items[i]->alias->name == wanted)
                    key = resultOrderKey(result.columns[i], sqlite::quote(result.sqliteNames[i]));
        }
        if (key.empty()) {
            TypedSql value = expr(*item.expr, *scope);
            if (value.type == OraType::Long)
                raiseAt(997, item.expr->span);
            key = orderKey(value);
        }
        bool nullsFirst = item.nulls == OrderItem::Nulls::First ||
                          (item.nulls == OrderItem::Nulls::Default && item.descending);
        order += (order.empty() ? " ORDER BY " : ", ") + key + (item.descending ? " DESC" : "") +
                 (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
    }
    return order;
}

TranslatedQuery Binder::connectBy(const Query &q, const SelectBlock &b, const Scope *outer)
{
    if (b.from.size() != 1 || b.from[0]->kind == TableRefKind::Join)
        raiseAt(1437, b.span);
    for (const Expr *condition : {b.connectBy.get(), b.startWith.get()})
        if (condition && !isCondition(*condition))
            raiseAt(920, condition->span);
    // The source once, numbered in sibling order.
    Scope sourceScope;
    sourceScope.parent = outer;
    std::string sourceSql;
    const std::string outerHint = std::exchange(m_blockHint, b.hint);
    addSource(*b.from[0], sourceScope, sourceSql);
    m_blockHint = outerHint;
    Source base = sourceScope.sources[0];
    std::string siblingOrder;
    if (q.orderSiblings) {
        for (const OrderItem &item : q.orderBy) {
            bool nullsFirst = item.nulls == OrderItem::Nulls::First ||
                              (item.nulls == OrderItem::Nulls::Default && item.descending);
            siblingOrder += (siblingOrder.empty() ? "" : ", ") + orderKey(expr(*item.expr, sourceScope)) +
                            (item.descending ? " DESC" : "") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
        }
    }
    std::string rowidSelect = base.hasRowid ? ", " + base.sqlAlias + ".rowid AS \"rowid$\"" : "";
    std::string numbered = "SELECT " + base.sqlAlias + ".*" + rowidSelect + ", row_number() OVER (" +
                           (siblingOrder.empty() ? "" : "ORDER BY " + siblingOrder) + ") AS \"rk$\" FROM " + sourceSql;

    auto scopeWith = [&](const std::string &alias) {
        Scope s;
        s.parent = outer;
        Source source = base;
        source.sqlAlias = alias;
        source.rowidColumn = "\"rowid$\"";
        s.sources.push_back(source);
        return s;
    };
    Scope startScope = scopeWith("c");
    std::string start = b.startWith ? expr(*b.startWith, startScope).sql : "1";
    // With PRIOR a row that comes back to its own path is a loop and is not followed;
    // without it (CONNECT BY LEVEL <= n) rows repeat, bounded by the condition.
    const bool hasPrior = anyExpr(*b.connectBy, [](const Expr &e) {
        return e.kind == ExprKind::Unary && e.as<UnaryExpr>().op == UnaryOp::Prior;
    });
    // The row generator FROM DUAL CONNECT BY LEVEL <= n: DUAL's one row is its own child, so
    // each level repeats the parent's row and needs no join with the source.
    const bool overDual = !hasPrior && b.from[0]->kind == TableRefKind::Table && base.owner == "SYS" &&
                          b.from[0]->as<NamedTableRef>().name.name.name == "DUAL";
    Scope connectScope = scopeWith(overDual ? "p" : "c");
    connectScope.priorAlias = "p";
    connectScope.levelSql = "(p.\"lvl$\" + 1)";
    // Over DUAL each level is one row, so the row a step makes is the level's ROWNUM too
    // (CONNECT BY ROWNUM <= n); elsewhere ROWNUM stays refused there.
    if (overDual)
        connectScope.rownumSql = connectScope.levelSql;
    std::string connect = expr(*b.connectBy, connectScope).sql;
    // Without PRIOR nothing bounds the levels but the condition itself: as on Oracle, a
    // condition that never fails runs until the statement is broken off.
    const std::string cycleGuard = hasPrior ? " WHERE instr(p.\"path$\", printf('/%010d', c.\"rk$\")) = 0" : "";
    // The path finds loops and orders the rows depth first. Without PRIOR there are no loops
    // to find, and a path that grows by a step per level would make CONNECT BY LEVEL <= n
    // quadratic: the rows come level by level, in the order the recursion makes them.
    const std::string firstStep = hasPrior ? "printf('/%010d', c.\"rk$\")" : "''";
    const std::string nextStep = hasPrior ? "p.\"path$\" || printf('/%010d', c.\"rk$\")" : "''";

    // Each row of the tree carries its source row's columns: PRIOR reads them from the parent
    // (p) and the select list from the row itself, with no join back to the source.
    std::string step = " UNION ALL SELECT c.*, p.\"lvl$\" + 1, " + nextStep + " FROM \"h$tree\" AS p JOIN \"h$src\" AS c ON " +
                       connect + cycleGuard;
    if (overDual) {
        std::string parentRow;
        for (const SourceColumn &column : base.columns)
            parentRow += "p." + sqlite::quote(column.sqliteName) + ", ";
        step = " UNION ALL SELECT " + parentRow + (base.hasRowid ? "p.\"rowid$\", " : "") + "p.\"rk$\", p.\"lvl$\" + 1, " +
               nextStep + " FROM \"h$tree\" AS p WHERE " + connect;
    }
    std::string tree = "\"h$src\" AS (" + numbered + "), \"h$tree\" AS ("
                       "SELECT c.*, 1 AS \"lvl$\", " + firstStep + " AS \"path$\" FROM \"h$src\" AS c WHERE " + start +
                       step + ")";
    // FROM DUAL CONNECT BY LEVEL <= n with a whole number n: the levels come from a generator
    // rather than from the recursion, which passes every level through a queue table.
    if (overDual && !b.startWith) {
        if (const std::optional<int64_t> deepest = deepestLevelOf(*b.connectBy))
            tree = "\"h$src\" AS (" + numbered + "), \"h$tree\" AS (SELECT c.*, g.lvl AS \"lvl$\", '' AS \"path$\" "
                   "FROM \"h$src\" AS c, ldb_levels(" + std::to_string(*deepest) + ") AS g)";
    }

    // ROWNUM numbers the rows that pass WHERE in the order of the hierarchy (depth first with
    // PRIOR), before any ORDER BY: they are numbered in a step of their own, so ROWNUM may also
    // stand inside an aggregate, and conditions on it become a LIMIT on that step.
    std::vector<const Expr *> where, plainWhere, rownumConditions;
    conjuncts(b.where.get(), where);
    for (const Expr *condition : where)
        (mentionsRownum(*condition) ? rownumConditions : plainWhere).push_back(condition);
    Scope filterScope = scopeWith("t");
    filterScope.levelSql = "t.\"lvl$\"";
    std::vector<std::string> whereConditions;
    for (const Expr *condition : plainWhere)
        whereConditions.push_back(expr(*condition, filterScope).sql);
    const std::string limit = rownumLimit(rownumConditions, filterScope);
    // Without PRIOR the recursion gives the rows level by level already. A query without ROWNUM
    // needs no numbering, and its step is a plain filter SQLite folds into the main query.
    const bool needsRownum = !rownumConditions.empty() ||
                          std::any_of(b.items.begin(), b.items.end(), [](const SelectItem &item) {
                              return mentionsRownum(*item.expr);
                          }) ||
                          std::any_of(q.orderBy.begin(), q.orderBy.end(), [](const OrderItem &item) {
                              return mentionsRownum(*item.expr);
                          });
    const std::string hierarchyOrder = hasPrior ? " ORDER BY t.\"path$\"" : "";
    const std::string rownumColumn =
        needsRownum ? std::string(", row_number() OVER (") + (hasPrior ? "ORDER BY t.\"path$\"" : "") + ") AS \"rownum$\"" : "";
    tree += ", \"h$rows\" AS (SELECT t.*" + rownumColumn + " FROM \"h$tree\" AS t" +
            (whereConditions.empty() ? "" : " WHERE " + localdb::joinConditions(std::move(whereConditions), " AND ")) +
            (limit.empty() ? "" : hierarchyOrder + " LIMIT " + limit) + ")";

    Scope mainScope = scopeWith("t");
    mainScope.levelSql = "t.\"lvl$\"";
    mainScope.rownumSql = "t.\"rownum$\"";
    TranslatedQuery result;
    std::string items;
    std::vector<const SelectItem *> itemRefs;
    for (const SelectItem &item : b.items) {
        auto add = [&](const std::string &name, const TypedSql &value) {
            std::string alias = "c$" + std::to_string(result.columns.size() + 1);
            items += (items.empty() ? "" : ", ") + value.sql + " AS " + sqlite::quote(alias);
            result.columns.push_back(describe(name, value));
            result.types.push_back(value.type);
            result.sqliteNames.push_back(alias);
        };
        if (item.expr->kind == ExprKind::Star) {
            for (const SourceColumn &c : base.columns) {
                TypedSql value;
                value.sql = "t." + sqlite::quote(c.sqliteName);
                value.type = c.def.type;
                value.size = c.def.length;
                add(c.name, value);
                itemRefs.push_back(nullptr);
            }
            continue;
        }
        add(columnLabel(item), expr(*item.expr, mainScope));
        itemRefs.push_back(&item);
    }
    std::string sql = "WITH RECURSIVE " + tree + " SELECT " + items + " FROM \"h$rows\" AS t";
    if (!q.orderBy.empty() && !q.orderSiblings)
        sql += orderBy(q, result, itemRefs, &mainScope);
    else if (hasPrior)
        sql += " ORDER BY t.\"path$\"";
    result.sql = sql;
    return result;
}

}  // namespace localdb
