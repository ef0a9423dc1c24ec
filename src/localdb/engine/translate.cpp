#include "localdb/engine/binder.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/engine/translator.h"
#include "localdb/sql/lexer.h"
#include "localdb/sql/parser.h"
#include "localdb/types/number.h"

namespace localdb {

using namespace sql;

namespace {

localdb::StatementKind kindOf(sql::StatementKind kind)
{
    switch (kind) {
    case sql::StatementKind::Select: return localdb::StatementKind::Query;
    case sql::StatementKind::Insert:
    case sql::StatementKind::Update:
    case sql::StatementKind::Delete:
    case sql::StatementKind::Merge: return localdb::StatementKind::Dml;
    case sql::StatementKind::Commit:
    case sql::StatementKind::Rollback:
    case sql::StatementKind::Savepoint:
    case sql::StatementKind::SetTransaction:
    case sql::StatementKind::LockTable: return localdb::StatementKind::TransactionControl;
    case sql::StatementKind::AlterSession: return localdb::StatementKind::SessionControl;
    case sql::StatementKind::AlterSystem: return localdb::StatementKind::SystemControl;
    case sql::StatementKind::PlsqlBlock:
    case sql::StatementKind::Call: return localdb::StatementKind::PlsqlBlock;
    case sql::StatementKind::ExplainPlan:
    case sql::StatementKind::Analyze: return localdb::StatementKind::Other;
    default: return localdb::StatementKind::Ddl;
    }
}

std::string qualifiedColumn(const catalog::ObjectRef &table, const std::string &column)
{
    std::string out;
    out.reserve(table.owner.size() + table.name.size() + column.size() + 8);
    out.append("\"").append(table.owner).append("\".\"").append(table.name).append("\".\"").append(column).append("\"");
    return out;
}

const catalog::ColumnDef &findColumn(const ResolvedObject &table, const Identifier &name)
{
    for (const catalog::ColumnDef &column : table.columns)
        if (column.name == name.name)
            return column;
    raiseAt(904, {quoted(name.name)}, name.span);
}

TypedSql nullOf(OraType type)
{
    TypedSql value;
    value.sql = "NULL";
    value.type = type;
    value.isNull = true;
    return value;
}

// DEFAULT text of a column translated as an expression without any table in scope; NULL
// for a column that declares none.
TypedSql defaultValue(Binder &binder, const catalog::ColumnDef &column)
{
    if (column.defaultText.empty())
        return nullOf(column.type);
    ExprPtr parsed = parseExpression(column.defaultText);
    Scope empty;
    return binder.expr(*parsed, empty);
}

// A value given for `column` in VALUES or SET, where the keyword DEFAULT stands for its default.
TypedSql givenValue(Binder &binder, const Expr &value, const catalog::ColumnDef &column, Scope &scope)
{
    return value.kind == ExprKind::Default ? defaultValue(binder, column) : binder.expr(value, scope);
}

void returning(Binder &binder, const std::optional<ReturningClause> &clause, Scope &scope, const ResolvedObject &table,
               std::string &sql)
{
    if (!clause)
        return;
    std::string list;
    Scope bare;
    // RETURNING names the target table itself (SQLite does not accept an alias there).
    Source source = scope.sources.at(0);
    source.sqlAlias = table.sqliteName.rfind("temp.", 0) == 0 ? table.sqliteName.substr(5)
                                                              : sqlite::quote(catalog::storedName(table.object.owner, table.object.name));
    bare.sources.push_back(source);
    for (size_t i = 0; i < clause->exprs.size(); ++i) {
        TypedSql value = binder.expr(*clause->exprs[i], bare);
        list += (i ? ", " : "") + value.sql;
        binder.translation.returningColumns.push_back(describe("R" + std::to_string(i + 1), value));
    }
    for (const ExprPtr &into : clause->into) {
        if (into->kind != ExprKind::Bind)
            raiseAt(1006, into->span);
        binder.translation.returningInto.push_back(into->as<BindExpr>().name);
    }
    if (binder.translation.returningInto.size() != clause->exprs.size())
        raiseAt(clause->into.size() < clause->exprs.size() ? 947 : 913, clause->span);
    sql += " RETURNING " + list;
}

// A number or a non-empty text literal (not N'…') as the value it stands for; other literals (dates,
// intervals, NULL) keep their SQL form.
std::optional<Value> plainLiteral(const Expr &expr)
{
    if (expr.kind != ExprKind::Literal)
        return std::nullopt;
    const auto &literal = expr.as<LiteralExpr>();
    if (literal.literalKind == LiteralKind::Number)
        return Value::number(textToNumber(literal.text));
    if (literal.literalKind == LiteralKind::String && !literal.text.empty() && !literal.national)
        return Value::text(literal.text, OraType::Char);
    return std::nullopt;
}

void translateInsert(Binder &binder, const InsertStatement &insert)
{
    ResolvedObject table = binder.resolveObject(insert.table, "INSERT");
    if (table.object.type != "TABLE")
        raiseAt(1732, insert.table.span);
    std::vector<const catalog::ColumnDef *> targets;
    if (insert.columns.empty()) {
        for (const catalog::ColumnDef &column : table.columns)
            targets.push_back(&column);
    } else {
        for (const Identifier &name : insert.columns) {
            const catalog::ColumnDef *column = &findColumn(table, name);
            if (std::find(targets.begin(), targets.end(), column) != targets.end())
                raiseAt(957, name.span);
            targets.push_back(column);
        }
    }
    Scope scope;
    std::string columnsSql, valuesSql;
    auto add = [&](const catalog::ColumnDef &column, const std::string &value) {
        columnsSql += (columnsSql.empty() ? "" : ", ") + sqlite::quote(column.name);
        valuesSql += (valuesSql.empty() ? "" : ", ") + value;
    };
    // Columns not given take their DEFAULT, and NOT NULL ones are checked even then.
    auto addOmitted = [&](std::vector<std::string> &extra) {
        for (const catalog::ColumnDef &column : table.columns) {
            if (std::find(targets.begin(), targets.end(), &column) != targets.end())
                continue;
            if (column.defaultText.empty() && column.nullable)
                continue;
            TypedSql value = defaultValue(binder, column);
            columnsSql += (columnsSql.empty() ? "" : ", ") + sqlite::quote(column.name);
            extra.push_back(binder.fit(value, column, qualifiedColumn(table.object, column.name), false));
        }
    };
    std::string sql;
    if (insert.query) {
        TranslatedQuery source = binder.query(*insert.query, nullptr);
        if (source.columns.size() != targets.size())
            raiseAt(source.columns.size() < targets.size() ? 947 : 913, insert.query->span);
        for (size_t i = 0; i < targets.size(); ++i) {
            TypedSql value;
            value.sql = "s$." + sqlite::quote(source.sqliteNames[i]);
            value.type = source.types[i];
            add(*targets[i], binder.fit(value, *targets[i], qualifiedColumn(table.object, targets[i]->name), false));
        }
        std::vector<std::string> extra;
        addOmitted(extra);
        for (const std::string &value : extra)
            valuesSql += ", " + value;
        sql = "INSERT INTO " + table.sqliteName + "(" + columnsSql + ") SELECT " + valuesSql + " FROM (" + source.sql +
              ") AS s$";
    } else {
        if (insert.values.size() != targets.size())
            raiseAt(insert.values.size() < targets.size() ? 947 : 913, insert.table.span);
        binder.translation.slots.reserve(binder.translation.slots.size() + targets.size());
        for (size_t i = 0; i < targets.size(); ++i) {
            const catalog::ColumnDef &column = *targets[i];
            TypedSql value;
            if (std::optional<Value> constant = plainLiteral(*insert.values[i]))
                value = binder.constant(std::move(*constant));
            else
                value = givenValue(binder, *insert.values[i], column, scope);
            if (value.bindSlot >= 0) {
                // Binds are converted and checked in C++ before they reach SQLite.
                BindSlot &slot = binder.translation.slots[static_cast<size_t>(value.bindSlot)];
                slot.expected = column.type;
                binder.translation.fits.emplace(value.bindSlot, FitSpec{column, qualifiedColumn(table.object, column.name), false});
                add(column, value.sql);
                continue;
            }
            add(column, binder.fit(value, column, qualifiedColumn(table.object, column.name), false));
        }
        std::vector<std::string> extra;
        addOmitted(extra);
        for (const std::string &value : extra)
            valuesSql += ", " + value;
        sql = "INSERT INTO " + table.sqliteName + (columnsSql.empty() ? " DEFAULT VALUES" : "(" + columnsSql + ") VALUES(" + valuesSql + ")");
    }
    Source source;
    source.qualifier = table.object.name;
    source.sqlAlias = table.sqliteName;
    source.objectId = table.object.id;
    source.hasRowid = true;
    if (insert.returning) {
        // Only RETURNING reads the row through this scope.
        for (const catalog::ColumnDef &def : table.columns)
            source.columns.push_back(SourceColumn{def.name, def.name, def});
        scope.sources.push_back(std::move(source));
    }
    returning(binder, insert.returning, scope, table, sql);
    binder.translation.sqliteSql = sql;
    binder.translation.returningTable = table.object.id;
}

// WHERE of an UPDATE or DELETE. Conditions on ROWNUM pick the first rows that pass the others.
std::string whereWithRownum(Binder &binder, const Expr *where, Scope &scope, const ResolvedObject &table)
{
    if (!where)
        return "";
    std::vector<const Expr *> parts, plain, rownum;
    conjuncts(where, parts);
    for (const Expr *part : parts)
        (mentionsRownum(*part) ? rownum : plain).push_back(part);
    std::vector<std::string> conditions;
    for (const Expr *part : plain)
        conditions.push_back(binder.expr(*part, scope).sql);
    const std::string sql = joinConditions(std::move(conditions), " AND ");
    if (rownum.empty())
        return " WHERE " + sql;
    std::string limit = binder.rownumLimit(rownum, scope);
    return " WHERE rowid IN (SELECT rowid FROM " + table.sqliteName + (sql.empty() ? "" : " WHERE " + sql) + " LIMIT " +
           limit + ")";
}

Scope tableScope(const ResolvedObject &table, const std::optional<Identifier> &alias, const std::string &sqlAlias)
{
    Scope scope;
    Source source;
    source.qualifier = alias ? alias->name : table.object.name;
    source.owner = table.object.owner;
    source.sqlAlias = sqlAlias;
    source.objectId = table.object.id;
    source.hasRowid = table.object.type == "TABLE";
    for (const catalog::ColumnDef &def : table.columns)
        source.columns.push_back(SourceColumn{def.name, def.name, def});
    scope.sources.push_back(source);
    // ROWNUM in SET numbers the rows as the statement reaches them.
    scope.rownumSql = "ldb_rownum()";
    return scope;
}

void translateUpdate(Binder &binder, const UpdateStatement &update)
{
    ResolvedObject table = binder.resolveObject(update.table, "UPDATE");
    if (table.object.type != "TABLE")
        raiseAt(1732, update.table.span);
    std::string alias = table.sqliteName;
    Scope scope = tableScope(table, update.alias, alias);
    std::string set;
    for (const SetClause &clause : update.set) {
        if (clause.columns.size() == 1) {
            const catalog::ColumnDef &column = findColumn(table, clause.columns[0]->parts.back());
            TypedSql value = givenValue(binder, *clause.value, column, scope);
            binder.expectType(value, column.type);
            set += (set.empty() ? "" : ", ") + sqlite::quote(column.name) + " = " +
                   binder.fit(value, column, qualifiedColumn(table.object, column.name), true);
            continue;
        }
        std::string names;
        for (const auto &name : clause.columns)
            names += (names.empty() ? "" : ", ") + sqlite::quote(findColumn(table, name->parts.back()).name);
        // The column list takes one row of its subquery (the parser gives no other value).
        TranslatedQuery row = binder.query(*clause.value->as<SubqueryExpr>().query, &scope);
        if (row.columns.size() != clause.columns.size())
            raiseAt(row.columns.size() > clause.columns.size() ? 913 : 947, clause.value->span);
        set += (set.empty() ? "" : ", ") + std::string("(") + names + ") = (" +
               singleRowQuery(*clause.value->as<SubqueryExpr>().query, row) + ")";
        binder.translation.needsStatementSavepoint = true;
    }
    std::string sql = "UPDATE " + table.sqliteName + " SET " + set + whereWithRownum(binder, update.where.get(), scope, table);
    returning(binder, update.returning, scope, table, sql);
    binder.translation.sqliteSql = sql;
}

void translateDelete(Binder &binder, const DeleteStatement &del)
{
    ResolvedObject table = binder.resolveObject(del.table, "DELETE");
    if (table.object.type != "TABLE")
        raiseAt(1732, del.table.span);
    Scope scope = tableScope(table, del.alias, table.sqliteName);
    std::string sql = "DELETE FROM " + table.sqliteName + whereWithRownum(binder, del.where.get(), scope, table);
    returning(binder, del.returning, scope, table, sql);
    binder.translation.sqliteSql = sql;
}

// MERGE runs as an UPDATE of the matched rows followed by an INSERT of the others.
void translateMerge(Binder &binder, const MergeStatement &merge)
{
    ResolvedObject table = binder.resolveObject(merge.target, "UPDATE");
    std::string target = table.sqliteName;
    Scope scope = tableScope(table, merge.targetAlias, target);
    std::string sourceSql;
    Scope sourceScope;
    binder.addSource(*merge.source, sourceScope, sourceSql);
    Scope both = scope;
    both.sources.insert(both.sources.end(), sourceScope.sources.begin(), sourceScope.sources.end());
    std::vector<const Expr *> onParts;
    conjuncts(merge.on.get(), onParts);
    std::vector<std::string> onConditions;
    for (const Expr *part : onParts)
        onConditions.push_back(binder.expr(*part, both).sql);
    // A source table whose unique key ON fixes gives each target row one source row at most.
    const bool sourceKeyed = binder.fixesUniqueKey(sourceScope, onConditions);
    const std::string on = joinConditions(std::move(onConditions), " AND ");
    std::string statements;
    if (merge.hasMatched) {
        std::string set;
        for (const SetClause &clause : merge.matchedSet) {
            const catalog::ColumnDef &column = findColumn(table, clause.columns.at(0)->parts.back());
            TypedSql value = givenValue(binder, *clause.value, column, both);
            set += (set.empty() ? "" : ", ") + sqlite::quote(column.name) + " = " +
                   binder.fit(value, column, qualifiedColumn(table.object, column.name), true);
        }
        std::string where = on;
        if (merge.matchedWhere)
            where += " AND " + binder.expr(*merge.matchedWhere, both).sql;
        // A target row that two source rows would update leaves the outcome to the order of the
        // source (SQLite takes one of them): ORA-30926. The check runs once, before the first row.
        if (!sourceKeyed)
            where += " AND (SELECT ldb_raise(30926) FROM " + target + ", " + sourceSql + " WHERE " + where + " GROUP BY " +
                     target + ".rowid HAVING count(*) > 1 LIMIT 1) IS NULL";
        statements += "UPDATE " + target + " SET " + set + " FROM " + sourceSql + " WHERE " + where;
    }
    if (merge.hasNotMatched) {
        std::vector<const catalog::ColumnDef *> targets;
        if (merge.insertColumns.empty())
            for (const catalog::ColumnDef &column : table.columns)
                targets.push_back(&column);
        else
            for (const Identifier &name : merge.insertColumns)
                targets.push_back(&findColumn(table, name));
        if (targets.size() != merge.insertValues.size())
            raiseAt(947, merge.span);
        std::string columns, values;
        for (size_t i = 0; i < targets.size(); ++i) {
            TypedSql value = givenValue(binder, *merge.insertValues[i], *targets[i], sourceScope);
            columns += (columns.empty() ? "" : ", ") + sqlite::quote(targets[i]->name);
            values += (values.empty() ? "" : ", ") + binder.fit(value, *targets[i], qualifiedColumn(table.object, targets[i]->name), false);
        }
        std::string where = "NOT EXISTS (SELECT 1 FROM " + target + " WHERE " + on + ")";
        if (merge.notMatchedWhere)
            where += " AND " + binder.expr(*merge.notMatchedWhere, sourceScope).sql;
        if (!statements.empty())
            statements += ";\n";
        statements += "INSERT INTO " + target + "(" + columns + ") SELECT " + values + " FROM " + sourceSql + " WHERE " + where;
    }
    binder.translation.sqliteSql = statements;
}

}  // namespace

std::shared_ptr<Translation> translate(SessionImpl &session, StatementPtr statement)
{
    auto translation = std::make_shared<Translation>();
    translation->kind = kindOf(statement->kind);
    translation->bindNames = statement->bindNames;
    if (statement->kind == sql::StatementKind::PlsqlBlock || statement->kind == sql::StatementKind::Call) {
        // A block is kept as text for the PL/SQL engine; its host binds are the bind tokens.
        for (const sql::Token &token : sql::tokenize(statement->text))
            if (token.kind == sql::TokenKind::Bind &&
                std::find(translation->bindNames.begin(), translation->bindNames.end(), token.text) ==
                    translation->bindNames.end())
                translation->bindNames.push_back(token.text);
    }
    Binder binder(session, *statement, *translation);
    switch (statement->kind) {
    case sql::StatementKind::Select: {
        TranslatedQuery result = binder.query(*statement->as<SelectStatement>().query, nullptr);
        translation->sqliteSql = result.sql;
        translation->callsPlsql = result.sql.find("ldb_plsql(") != std::string::npos;
        translation->columns = result.columns;
        for (size_t i = 0; i < result.types.size(); ++i)
            translation->columns[i].type = result.types[i];
        break;
    }
    case sql::StatementKind::Insert:
        translation->isDml = true;
        translateInsert(binder, statement->as<InsertStatement>());
        break;
    case sql::StatementKind::Update:
        translation->isDml = true;
        translateUpdate(binder, statement->as<UpdateStatement>());
        break;
    case sql::StatementKind::Delete:
        translation->isDml = true;
        translateDelete(binder, statement->as<DeleteStatement>());
        break;
    case sql::StatementKind::Merge:
        translation->isDml = true;
        translateMerge(binder, statement->as<MergeStatement>());
        break;
    default:
        break;
    }
    translation->ast = std::move(statement);
    return translation;
}

}  // namespace localdb
