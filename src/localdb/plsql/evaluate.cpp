// Expressions, names, assignments and calls of the interpreter.

#include "localdb/engine/session_impl.h"
#include "localdb/functions/helpers.h"
#include "localdb/functions/like.h"
#include "localdb/packages/registry.h"
#include "localdb/plsql/interpreter_impl.h"
#include "localdb/plsql/typed_binds.h"
#include "localdb/sql/parser.h"
#include "localdb/stack_guard.h"
#include "localdb/types/datetime.h"
#include "localdb/types/number.h"
#include "localdb/types/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <utility>

namespace localdb::plsql {

namespace {

bool isCollectionMethod(const std::string &name)
{
    // Asked for every rec.field read: views compare their lengths first.
    static constexpr std::string_view methods[] = {"COUNT", "FIRST",  "LAST",   "NEXT", "PRIOR",
                                                   "EXISTS", "DELETE", "EXTEND", "TRIM", "LIMIT"};
    for (const std::string_view method : methods)
        if (name == method)
            return true;
    return false;
}

[[noreturn]] void componentUndeclared(const std::string &name, const sql::SourceSpan &span)
{
    raisePls(302, {name}, {span.line, span.column});
}

int64_t integerOf(const Value &value)
{
    const Number &number = value.asNumber();
    return number.isInteger ? number.integer : static_cast<int64_t>(std::llround(number.real));
}

}  // namespace

// --- names

Symbol *Interpreter::lookup(const std::string &name, Scope &scope)
{
    for (Scope *s = &scope; s; s = s->parent)
        if (Symbol *symbol = s->findLocal(name))
            return symbol;
    return nullptr;
}

Symbol *Interpreter::lookupPath(const std::vector<Identifier> &parts, Scope &scope, size_t &consumed)
{
    if (Symbol *symbol = lookupInScopes(parts, scope, consumed))
        return symbol;
    return lookupInPackage(parts, consumed);
}

// A variable of the scopes, or one named with its block's label (blk.x).
Symbol *Interpreter::lookupInScopes(const std::vector<Identifier> &parts, Scope &scope, size_t &consumed)
{
    consumed = 0;
    if (parts.empty())
        return nullptr;
    if (Symbol *symbol = lookup(parts[0].name, scope)) {
        consumed = 1;
        return symbol;
    }
    if (parts.size() < 2)
        return nullptr;
    for (Scope *s = &scope; s; s = s->parent) {
        for (const std::string &label : s->labels) {
            if (label != parts[0].name)
                continue;
            if (Symbol *symbol = s->findLocal(parts[1].name)) {
                consumed = 2;
                return symbol;
            }
        }
    }
    return nullptr;
}

// pkg.x or schema.pkg.x: asked each time, since the package may have been recompiled meanwhile.
Symbol *Interpreter::lookupInPackage(const std::vector<Identifier> &parts, size_t &consumed)
{
    consumed = 0;
    if (parts.size() < 2)
        return nullptr;
    if (PackageInstance *instance = package("", parts[0].name)) {
        if (Symbol *symbol = instance->spec.findLocal(parts[1].name)) {
            consumed = 2;
            return symbol;
        }
        return nullptr;
    }
    if (parts.size() >= 3) {
        if (PackageInstance *instance = package(parts[0].name, parts[1].name)) {
            if (Symbol *symbol = instance->spec.findLocal(parts[2].name)) {
                consumed = 3;
                return symbol;
            }
        }
    }
    return nullptr;
}

// The node's slot, emptied of another node's resolution.
Interpreter::Resolution &Interpreter::resolutionOf(const sql::Expr &node)
{
    if (Resolution *own = remembered(node))
        return *own;
    static constexpr size_t firstSize = 64, largestSize = 4096;
    if (m_resolutions.empty())
        m_resolutions.resize(firstSize);
    if (!slotOf(node).node)
        return slotOf(node);
    // Names that keep taking each other's place make the table grow (and start afresh).
    if (++m_resolutionEvictions > m_resolutions.size() / 4 && m_resolutions.size() < largestSize) {
        const size_t size = m_resolutions.size() * 2;
        m_resolutions.clear();
        m_resolutions.resize(size);
        m_resolutionEvictions = 0;
    }
    Resolution &slot = slotOf(node);
    slot = Resolution{};
    return slot;
}

Symbol *Interpreter::resolveAgain(const sql::Expr &node, const std::vector<Identifier> &parts, Scope &scope,
                                  uint64_t startSerial, size_t &consumed)
{
    Resolution &memo = resolutionOf(node);
    if (memo.node != &node || memo.scope != startSerial || memo.generation != *m_scopeGeneration) {
        memo.node = &node;
        memo.scope = startSerial;
        memo.generation = *m_scopeGeneration;
        memo.symbol = lookupInScopes(parts, scope, consumed);
        memo.consumed = static_cast<uint32_t>(consumed);
    }
    consumed = memo.consumed;
    if (memo.symbol)
        return memo.symbol;
    // Not a name of the scopes: a package's (asked afresh each time), or none (a built-in function).
    return lookupInPackage(parts, consumed);
}

std::shared_ptr<const StoredUnit> Interpreter::storedUnit(const std::string &schema, const std::string &name)
{
    // One look-up per name and call: a loop over a package variable does not ask the catalog each time.
    const std::string key = schema + "." + name;
    auto cached = m_units.find(key);
    if (cached != m_units.end())
        return cached->second;
    auto unit = host.findUnit(schema, name);
    m_units.emplace(key, unit);
    return unit;
}

PackageInstance *Interpreter::package(const std::string &schema, const std::string &name)
{
    auto unit = storedUnit(schema, name);
    if (!unit || unit->type != "PACKAGE")
        return nullptr;
    const std::string key = unit->owner + "." + unit->name;
    auto cached = state.packages.find(key);
    if (cached != state.packages.end()) {
        if (unit->stamp == cached->second->unit->stamp)
            return cached->second.get();
        // Recompiled since this session used it: the state goes, and the call fails once.
        bool hadState = false;
        for (const Scope *scope : {&cached->second->spec, &cached->second->body})
            for (const auto &symbol : scope->symbols)
                hadState = hadState || symbol->kind == SymbolKind::Variable || symbol->kind == SymbolKind::Cursor;
        state.packages.erase(cached);
        if (hadState)
            raise(4068);
    }
    auto instance = std::make_shared<PackageInstance>();
    instance->unit = unit;
    instance->body.parent = &instance->spec;
    instance->spec.package = instance.get();
    instance->body.package = instance.get();
    state.packages[key] = instance;
    try {
        auto owner = unit->definerRights ? host.actAs(unit->owner) : nullptr;
        initializePackage(*instance);
    } catch (...) {
        state.packages.erase(key);
        throw;
    }
    return instance.get();
}

void Interpreter::initializePackage(PackageInstance &instance)
{
    const Unit *saved = m_unit;
    try {
        m_unit = instance.unit->spec.get();
        declareAll(instance.unit->spec->packageItems, instance.spec);
        if (instance.unit->body) {
            m_unit = instance.unit->body.get();
            declareAll(instance.unit->body->packageItems, instance.body);
            // The package header's declarations take the body's definitions.
            for (auto &symbol : instance.spec.symbols) {
                if (symbol->kind != SymbolKind::Subprogram)
                    continue;
                Symbol *defined = instance.body.findLocal(symbol->name);
                if (!defined || defined->kind != SymbolKind::Subprogram)
                    continue;
                for (SubprogramRef &declared : symbol->overloads)
                    for (const SubprogramRef &body : defined->overloads)
                        if (body.declaration->body &&
                            body.declaration->parameters.size() == declared.declaration->parameters.size())
                            declared = body;
            }
            instance.initialized = true;
            if (instance.unit->body->packageInit)
                executeBody(*instance.unit->body->packageInit, instance.body);
        }
        instance.initialized = true;
    } catch (...) {
        m_unit = saved;
        throw;
    }
    m_unit = saved;
}

PlValue *Interpreter::fieldPlace(PlValue *base, TypeRef &type, const std::vector<Identifier> &fields, size_t from,
                                 const sql::SourceSpan &at)
{
    for (size_t i = from; i < fields.size(); ++i) {
        if (!base->record)
            componentUndeclared(fields[i].name, at);
        const TypeRef &recordType = base->record->type ? base->record->type : type;
        const int index = recordType->fieldIndex(fields[i].name);
        if (index < 0)
            componentUndeclared(fields[i].name, at);
        type = recordType->fieldTypes[static_cast<size_t>(index)];
        base = &base->record->fields[static_cast<size_t>(index)];
    }
    return base;
}

PlValue *Interpreter::memberPlace(const sql::Expr &node, PlValue *base, TypeRef &type,
                                  const std::vector<Identifier> &fields, size_t from)
{
    if (from >= fields.size())
        return base;
    if (!base->record)
        return fieldPlace(base, type, fields, from, node.span);
    const TypeRef &recordType = base->record->type ? base->record->type : type;
    // The entry keeps its record type alive, so an equal address is the same type.
    const Resolution *memo = remembered(node);
    size_t index = 0;
    if (memo && memo->fieldFrom == from && memo->fieldRecordType == recordType) {
        index = memo->fieldIndex;
    } else {
        const int found = recordType->fieldIndex(fields[from].name);
        if (found < 0)
            return fieldPlace(base, type, fields, from, node.span);
        index = static_cast<size_t>(found);
        Resolution &fresh = resolutionOf(node);
        fresh.node = &node;
        fresh.fieldFrom = static_cast<uint32_t>(from);
        fresh.fieldRecordType = recordType;
        fresh.fieldIndex = static_cast<uint32_t>(index);
    }
    type = recordType->fieldTypes[index];
    PlValue *field = &base->record->fields[index];
    return from + 1 == fields.size() ? field : fieldPlace(field, type, fields, from + 1, node.span);
}

// The field `node` named last time in a record of this same type, found without its type.
const PlValue *Interpreter::rememberedField(const sql::Expr &node, const PlValue &base, size_t from)
{
    if (!base.record || !base.record->type)
        return nullptr;
    const Resolution *memo = remembered(node);
    if (!memo || memo->fieldFrom != from || memo->fieldRecordType != base.record->type)
        return nullptr;
    return &base.record->fields[memo->fieldIndex];
}

PlValue *Interpreter::elementPlace(PlValue *collection, TypeRef &type, const Value &index, bool forWrite)
{
    if (!collection->collection)
        raisePls(222, {""});  // indexed, but not a collection
    Collection &c = *collection->collection;
    if (c.isNull)
        raise(6531);
    if (index.isNull())
        valueError("NULL index table key value");
    const TypeRef &collectionType = c.type ? c.type : type;
    CollectionKey key = collectionType->stringKeys ? CollectionKey(convert(index, OraType::Varchar2, context()).asText())
                                                   : CollectionKey(integerOf(convert(index, OraType::Number, context())));
    type = collectionType->element;
    auto found = c.elements.find(key);
    if (found != c.elements.end())
        return &found->second;
    if (collectionType->kind == TypeKind::AssocArray) {
        if (!forWrite)
            raise(1403);
        return &c.elements.emplace(key, defaultValue(type)).first->second;
    }
    const int64_t i = std::get<int64_t>(key);
    if (collectionType->kind == TypeKind::Varray && (i < 1 || i > collectionType->limit))
        raise(6532);
    const int64_t last = c.elements.empty() ? 0 : std::get<int64_t>(c.elements.rbegin()->first);
    if (i < 1 || i > last)
        raise(6533);
    raise(1403);
}

PlValue *Interpreter::place(const sql::Expr &target, Scope &scope, TypeRef &type, bool forWrite)
{
    type = nullptr;
    if (target.kind == sql::ExprKind::Bind) {
        const auto &bind = target.as<sql::BindExpr>();
        if (m_trigger && !bind.fields.empty()) {
            const auto &definition = *m_triggerUnit->trigger;
            const bool isNew = bind.name == definition.newName.name;
            if (isNew || bind.name == definition.oldName.name) {
                if (forWrite && (!isNew || definition.timing != TriggerTiming::Before || !definition.forEachRow ||
                                 m_trigger->event == TriggerEvent::Kind::Delete))
                    raise(4084);
                PlValue *row = isNew ? m_newRow : m_oldRow;
                type = row->record->type;
                return fieldPlace(row, type, bind.fields, 0, target.span);
            }
        }
        if (!m_binds)
            raise(1008);
        auto found = m_binds->find(bind.name);
        if (found == m_binds->end())
            raise(1008);
        m_bindScratch = found->second;
        m_bindTarget = bind.name;
        return &m_bindScratch;
    }
    const std::vector<Identifier> *parts = nullptr;
    const sql::FunctionCallExpr *call = nullptr;
    if (target.kind == sql::ExprKind::Name) {
        parts = &target.as<sql::NameExpr>().parts;
    } else if (target.kind == sql::ExprKind::FunctionCall) {
        call = &target.as<sql::FunctionCallExpr>();
        parts = &call->name;
    } else {
        raisePls(363, {""});
    }
    size_t consumed = 0;
    Symbol *symbol = resolve(target, *parts, scope, consumed);
    if (!symbol)
        undeclared((*parts)[0].name, target.span);
    if (symbol->kind != SymbolKind::Variable)
        raisePls(403, {symbol->name});
    if (forWrite && symbol->constant)
        raisePls(363, {symbol->name}, {target.span.line, target.span.column});
    type = symbol->type;
    PlValue *value = memberPlace(target, &symbol->value, type, *parts, consumed);
    if (call) {
        if (call->args.size() != 1)
            raisePls(306, {symbol->name});
        const Value index = scalar(*call->args[0].value, scope);
        value = elementPlace(value, type, index, forWrite);
        value = fieldPlace(value, type, call->trailingFields, 0, target.span);
    }
    return value;
}

void Interpreter::assign(const sql::Expr &target, const PlValue &value, Scope &scope)
{
    if (!value.record && !value.collection) {
        assign(target, PlValue(value.scalar), scope);
        return;
    }
    TypeRef type;
    PlValue *storage = place(target, scope, type, true);
    if (storage == &m_bindScratch) {
        (*m_binds)[m_bindTarget] = value.scalar;
        return;
    }
    *storage = type ? coerce(value, type, context()) : deepCopy(value);
}

// A scalar moves into its variable: a long text is not copied on its way.
void Interpreter::assign(const sql::Expr &target, PlValue &&value, Scope &scope)
{
    if (value.record || value.collection) {
        assign(target, std::as_const(value), scope);
        return;
    }
    TypeRef type;
    PlValue *storage = place(target, scope, type, true);
    if (storage == &m_bindScratch) {
        (*m_binds)[m_bindTarget] = std::move(value.scalar);
        return;
    }
    if (type && type->kind == TypeKind::Scalar && !storage->record && !storage->collection) {
        // A scalar is fitted beside the variable, which keeps its value when that fails.
        Value fitted = std::move(value.scalar);
        coerceScalarInPlace(fitted, *type, context());
        storage->scalar = std::move(fitted);
        return;
    }
    *storage = type ? coerce(value, type, context()) : deepCopy(value);
}

// --- expressions

Value Interpreter::scalar(const sql::Expr &expr, Scope &scope)
{
    // Operators, literals and attributes are scalars already: no PlValue in between.
    switch (expr.kind) {
    case sql::ExprKind::Binary:
        checkStack();
        return binary(expr.as<sql::BinaryExpr>(), scope);
    case sql::ExprKind::Literal:
        return literal(expr.as<sql::LiteralExpr>());
    case sql::ExprKind::Attribute:
        checkStack();
        return attribute(expr.as<sql::AttributeExpr>(), scope);
    case sql::ExprKind::Name: {
        // A scalar variable by its whole name: its value is copied straight out. Anything
        // else (a field, a function, a record) goes through evaluate().
        const auto &parts = expr.as<sql::NameExpr>().parts;
        size_t consumed = 0;
        const Symbol *symbol = resolve(expr, parts, scope, consumed);
        if (symbol && symbol->kind == SymbolKind::Variable && consumed == parts.size() && !symbol->value.record &&
            !symbol->value.collection)
            return symbol->value.scalar;
        break;
    }
    default:
        break;
    }
    PlValue value = evaluate(expr, scope);
    if (value.record || value.collection)
        raisePls(382);
    return std::move(value.scalar);
}

namespace {

// The digits of a whole number that fits 64 bits, as most numeric literals of a loop are.
std::optional<int64_t> shortWholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

Value Interpreter::literal(const sql::LiteralExpr &expr)
{
    // Read again faster than found among the kept literals.
    if (expr.literalKind == sql::LiteralKind::Number)
        if (const auto whole = shortWholeNumber(expr.text))
            return Value::integer(*whole);
    auto cached = m_literals.find(&expr);
    if (cached != m_literals.end())
        return cached->second;
    Value value;
    switch (expr.literalKind) {
    case sql::LiteralKind::Null: value = Value(); break;
    case sql::LiteralKind::Number: value = Value::number(textToNumber(expr.text)); break;
    case sql::LiteralKind::String: value = Value::text(expr.text); break;
    case sql::LiteralKind::Date:
        value = callFunction("TO_DATE", {Value::text(expr.text), Value::text("YYYY-MM-DD HH24:MI:SS")}, context());
        break;
    case sql::LiteralKind::Timestamp:
        value = callFunction("TO_TIMESTAMP", {Value::text(expr.text), Value::text("YYYY-MM-DD HH24:MI:SS.FF")}, context());
        break;
    case sql::LiteralKind::Interval:
        value = Value::interval(intervalLiteral(expr.text, expr.intervalQualifier));
        break;
    }
    m_literals.emplace(&expr, value);
    return value;
}

PlValue Interpreter::evaluate(const sql::Expr &expr, Scope &scope)
{
    checkStack();
    switch (expr.kind) {
    case sql::ExprKind::Literal:
        return literal(expr.as<sql::LiteralExpr>());
    case sql::ExprKind::Name:
        return evaluateName(expr.as<sql::NameExpr>(), scope);
    case sql::ExprKind::Bind:
        return hostBind(expr.as<sql::BindExpr>());
    case sql::ExprKind::Unary: {
        const auto &unary = expr.as<sql::UnaryExpr>();
        Value operand = scalar(*unary.operand, scope);
        switch (unary.op) {
        case sql::UnaryOp::Plus: return operand;
        case sql::UnaryOp::Minus: return negate(operand, context());
        case sql::UnaryOp::Not: {
            const auto truth = truthOf(operand);
            return booleanValue(truth ? std::optional<bool>(!*truth) : std::nullopt);
        }
        default: raisePls(103, {"PRIOR"});
        }
    }
    case sql::ExprKind::Binary:
        return binary(expr.as<sql::BinaryExpr>(), scope);
    case sql::ExprKind::IsNull:
        return Value::boolean(*condition(expr, scope));
    case sql::ExprKind::Like: {
        const auto &like = expr.as<sql::LikeExpr>();
        const Value operand = scalar(*like.operand, scope);
        const Value pattern = scalar(*like.pattern, scope);
        const Value escape = like.escape ? scalar(*like.escape, scope) : Value();
        if (operand.isNull() || pattern.isNull() || (like.escape && escape.isNull()))
            return booleanValue(std::nullopt);
        std::optional<std::string> escapeText;
        if (like.escape)
            escapeText = convert(escape, OraType::Varchar2, context()).asText();
        const LikePattern matcher(convert(pattern, OraType::Varchar2, context()).asText(), escapeText);
        const bool matches = matcher.matches(convert(operand, OraType::Varchar2, context()).asText());
        return Value::boolean(like.negated ? !matches : matches);
    }
    case sql::ExprKind::Between: {
        const auto &between = expr.as<sql::BetweenExpr>();
        const Value operand = scalar(*between.operand, scope);
        const auto low = compare(operand, scalar(*between.low, scope), context());
        const auto high = compare(operand, scalar(*between.high, scope), context());
        std::optional<bool> result;
        if (low && high)
            result = *low >= 0 && *high <= 0;
        else if ((low && *low < 0) || (high && *high > 0))
            result = false;
        if (result && between.negated)
            result = !*result;
        return booleanValue(result);
    }
    case sql::ExprKind::In: {
        const auto &in = expr.as<sql::InExpr>();
        if (in.subquery || in.operand->kind == sql::ExprKind::Row)
            return viaSql(expr, scope);
        const Value operand = scalar(*in.operand, scope);
        bool sawNull = operand.isNull();
        bool found = false;
        for (const auto &item : in.list) {
            const auto c = compare(operand, scalar(*item, scope), context());
            if (!c)
                sawNull = true;
            else if (*c == 0) {
                found = true;
                break;
            }
        }
        if (found)
            return Value::boolean(!in.negated);
        if (sawNull)
            return booleanValue(std::nullopt);
        return Value::boolean(in.negated);
    }
    case sql::ExprKind::Case: {
        const auto &caseExpr = expr.as<sql::CaseExpr>();
        Value selector;
        if (caseExpr.operand)
            selector = scalar(*caseExpr.operand, scope);
        for (const sql::WhenClause &when : caseExpr.whens) {
            bool matches;
            if (caseExpr.operand)
                matches = compare(selector, scalar(*when.condition, scope), context()) == 0;
            else
                matches = condition(*when.condition, scope) == true;
            if (matches)
                return evaluate(*when.result, scope);
        }
        return caseExpr.elseResult ? evaluate(*caseExpr.elseResult, scope) : PlValue();
    }
    case sql::ExprKind::FunctionCall:
        return *call(expr, scope, true);
    case sql::ExprKind::Cast: {
        const auto &cast = expr.as<sql::CastExpr>();
        return coerceScalar(scalar(*cast.operand, scope), *resolveType(*cast.type, scope), context());
    }
    case sql::ExprKind::Extract: {
        const auto &extract = expr.as<sql::ExtractExpr>();
        return callFunction("EXTRACT", {Value::text(extract.field), scalar(*extract.source, scope)}, context());
    }
    case sql::ExprKind::Trim: {
        const auto &trim = expr.as<sql::TrimExpr>();
        const Value source = scalar(*trim.source, scope);
        if (!trim.chars && trim.mode == sql::TrimMode::Both)
            return callFunction("TRIM", {source}, context());
        const char *mode = trim.mode == sql::TrimMode::Leading ? "LEADING" : trim.mode == sql::TrimMode::Trailing ? "TRAILING" : "BOTH";
        return callFunction("TRIM", {Value::text(mode), trim.chars ? scalar(*trim.chars, scope) : Value::text(" "), source},
                            context());
    }
    case sql::ExprKind::Attribute:
        return attribute(expr.as<sql::AttributeExpr>(), scope);
    case sql::ExprKind::Subquery:
    case sql::ExprKind::Exists:
    case sql::ExprKind::Quantified:
        return viaSql(expr, scope);
    case sql::ExprKind::Star:
    case sql::ExprKind::Row:
    case sql::ExprKind::Default:
        break;
    }
    const char *symbol = expr.kind == sql::ExprKind::Star ? "*" : expr.kind == sql::ExprKind::Default ? "DEFAULT" : "(";
    raisePls(103, {symbol}, {expr.span.line, expr.span.column});
}

namespace {

// The operators down the left operands of `expr` that `joins` accepts, innermost first: a
// chain is evaluated in a loop, so its length costs no stack. A short one needs no heap.
class LeftChain {
public:
    template <class Joins>
    LeftChain(const sql::BinaryExpr &expr, Joins joins)
    {
        const sql::BinaryExpr *step = &expr;
        add(step);
        while (step->left->kind == sql::ExprKind::Binary && joins(step->left->as<sql::BinaryExpr>().op)) {
            step = &step->left->as<sql::BinaryExpr>();
            add(step);
        }
    }
    size_t size() const { return m_count; }
    const sql::BinaryExpr &operator[](size_t innermostFirst) const
    {
        const size_t outermostFirst = m_count - 1 - innermostFirst;
        return *(outermostFirst < kFew ? m_few[outermostFirst] : m_more[outermostFirst - kFew]);
    }

private:
    void add(const sql::BinaryExpr *step)
    {
        if (m_count < kFew)
            m_few[m_count] = step;
        else
            m_more.push_back(step);
        ++m_count;
    }
    static constexpr size_t kFew = 8;
    std::array<const sql::BinaryExpr *, kFew> m_few{};
    std::vector<const sql::BinaryExpr *> m_more;
    size_t m_count = 0;
};

}  // namespace

Value Interpreter::binary(const sql::BinaryExpr &expr, Scope &scope)
{
    using Op = sql::BinaryOp;
    if (expr.op == Op::And || expr.op == Op::Or)
        return booleanValue(condition(expr, scope));
    const LeftChain steps(expr, [](Op op) { return op != Op::And && op != Op::Or; });
    Value result = scalar(*steps[0].left, scope);
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].op == Op::Concat) {
            // Appended to the running result: a chain of n pieces costs its length, not n times it.
            result = concatenate(std::move(result), scalar(*steps[i].right, scope), context());
            checkTextLength(result, kPlsqlTextLimit);
            continue;
        }
        result = combine(steps[i], result, scalar(*steps[i].right, scope));
    }
    return result;
}

bool Interpreter::appendInPlace(const AssignStmt &assign, Scope &scope)
{
    using Op = sql::BinaryOp;
    if (assign.target->kind != sql::ExprKind::Name || assign.value->kind != sql::ExprKind::Binary ||
        assign.value->as<sql::BinaryExpr>().op != Op::Concat)
        return false;
    const LeftChain steps(assign.value->as<sql::BinaryExpr>(), [](Op op) { return op == Op::Concat; });
    const sql::Expr &first = *steps[0].left;
    if (first.kind != sql::ExprKind::Name)
        return false;
    const auto &targetParts = assign.target->as<sql::NameExpr>().parts;
    const auto &firstParts = first.as<sql::NameExpr>().parts;
    if (targetParts.size() != firstParts.size() ||
        !std::equal(targetParts.begin(), targetParts.end(), firstParts.begin(),
                    [](const Identifier &a, const Identifier &b) { return a.name == b.name; }))
        return false;
    size_t consumed = 0;
    Symbol *symbol = resolve(*assign.target, targetParts, scope, consumed);
    if (!symbol || symbol->kind != SymbolKind::Variable || symbol->constant || consumed != targetParts.size() ||
        !symbol->type || symbol->type->kind != TypeKind::Scalar || symbol->type->scalar != OraType::Clob ||
        symbol->value.record || symbol->value.collection)
        return false;
    // The variable is read after the pieces instead of before them: the same only while no
    // piece can change it.
    for (size_t i = 0; i < steps.size(); ++i)
        if (!runsOnlyBuiltins(*steps[i].right, scope))
            return false;
    // Every piece is evaluated before the variable changes, so a failing one leaves it as it was.
    std::vector<std::string> pieces;
    pieces.reserve(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const Value piece = scalar(*steps[i].right, scope);
        if (!piece.isNull())
            pieces.push_back(isCharacterType(piece.type()) ? piece.asText() : displayText(piece, context()));
    }
    Value &value = symbol->value.scalar;
    for (const std::string &piece : pieces)
        value.appendText(piece, OraType::Clob);
    return true;
}

bool Interpreter::runsOnlyBuiltins(const sql::Expr &expr, Scope &scope)
{
    // A SQL function of localdb's own, not an aggregate: what callBuiltin runs for a one-part
    // name that is no symbol.
    const auto builtinFunction = [](const std::vector<Identifier> &name) {
        if (name.size() != 1)
            return false;
        if (name[0].name == "SQLCODE" || name[0].name == "SQLERRM")
            return true;
        const FunctionDef *function = findFunction(name[0].name);
        return function && !function->isAggregate();
    };
    switch (expr.kind) {
    case sql::ExprKind::Literal:
    case sql::ExprKind::Bind:
    case sql::ExprKind::Attribute:
        return true;
    case sql::ExprKind::Name: {
        const auto &name = expr.as<sql::NameExpr>();
        size_t consumed = 0;
        const Symbol *symbol = resolve(expr, name.parts, scope, consumed);
        if (symbol)
            return symbol->kind == SymbolKind::Variable;
        return builtinFunction(name.parts) && findFunction(name.parts[0].name)->bareword;
    }
    case sql::ExprKind::Unary:
        return runsOnlyBuiltins(*expr.as<sql::UnaryExpr>().operand, scope);
    case sql::ExprKind::Binary: {
        const auto &binary = expr.as<sql::BinaryExpr>();
        return runsOnlyBuiltins(*binary.left, scope) && runsOnlyBuiltins(*binary.right, scope);
    }
    case sql::ExprKind::FunctionCall: {
        const auto &call = expr.as<sql::FunctionCallExpr>();
        if (call.over || call.dbLink)
            return false;
        size_t consumed = 0;
        const Symbol *symbol = resolve(expr, call.name, scope, consumed);
        if (symbol ? symbol->kind != SymbolKind::Variable : !builtinFunction(call.name))
            return false;
        for (const sql::Argument &argument : call.args)
            if (!runsOnlyBuiltins(*argument.value, scope))
                return false;
        return true;
    }
    case sql::ExprKind::Case: {
        const auto &caseExpr = expr.as<sql::CaseExpr>();
        if (caseExpr.operand && !runsOnlyBuiltins(*caseExpr.operand, scope))
            return false;
        for (const sql::WhenClause &when : caseExpr.whens)
            if (!runsOnlyBuiltins(*when.condition, scope) || !runsOnlyBuiltins(*when.result, scope))
                return false;
        return !caseExpr.elseResult || runsOnlyBuiltins(*caseExpr.elseResult, scope);
    }
    case sql::ExprKind::Cast:
        return runsOnlyBuiltins(*expr.as<sql::CastExpr>().operand, scope);
    case sql::ExprKind::Trim: {
        const auto &trim = expr.as<sql::TrimExpr>();
        return runsOnlyBuiltins(*trim.source, scope) && (!trim.chars || runsOnlyBuiltins(*trim.chars, scope));
    }
    default:
        return false;
    }
}

namespace {

bool isComparison(sql::BinaryOp op)
{
    using Op = sql::BinaryOp;
    return op == Op::Equal || op == Op::NotEqual || op == Op::Less || op == Op::LessEqual || op == Op::Greater ||
           op == Op::GreaterEqual;
}

// left op right for a comparison operator; NULL when either side is NULL.
std::optional<bool> comparison(sql::BinaryOp op, const Value &left, const Value &right, const FunctionContext &context)
{
    using Op = sql::BinaryOp;
    std::optional<int> order;
    // Whole numbers without the general path: loops live on them.
    if (!left.isNull() && !right.isNull() && left.type() == OraType::Number && right.type() == OraType::Number &&
        left.asNumber().isInteger && right.asNumber().isInteger) {
        const int64_t a = left.asNumber().integer;
        const int64_t b = right.asNumber().integer;
        order = a < b ? -1 : a > b ? 1 : 0;
    } else if (left.type() == OraType::Boolean || right.type() == OraType::Boolean) {
        if (!left.isNull() && !right.isNull())
            order = static_cast<int>(truthOf(left).value()) - static_cast<int>(truthOf(right).value());
    } else {
        order = compare(left, right, context);
    }
    if (!order)
        return std::nullopt;
    switch (op) {
    case Op::Equal: return *order == 0;
    case Op::NotEqual: return *order != 0;
    case Op::Less: return *order < 0;
    case Op::LessEqual: return *order <= 0;
    case Op::Greater: return *order > 0;
    default: return *order >= 0;
    }
}

}  // namespace

// Comparisons, AND, OR, NOT and IS NULL give their truth without a BOOLEAN value in between:
// the conditions of IF, WHILE and EXIT WHEN are made of them.
std::optional<bool> Interpreter::condition(const sql::Expr &expr, Scope &scope)
{
    using Op = sql::BinaryOp;
    checkStack();
    switch (expr.kind) {
    case sql::ExprKind::Binary: {
        const auto &binaryExpr = expr.as<sql::BinaryExpr>();
        if (binaryExpr.op == Op::And || binaryExpr.op == Op::Or) {
            // FALSE AND x, TRUE OR x: the first deciding operand ends the chain.
            const bool isAnd = binaryExpr.op == Op::And;
            const LeftChain steps(binaryExpr, [&](Op op) { return op == binaryExpr.op; });
            std::optional<bool> result = condition(*steps[0].left, scope);
            for (size_t i = 0; i < steps.size(); ++i) {
                if (result && *result != isAnd)
                    return result;
                const auto right = condition(*steps[i].right, scope);
                if (right && *right != isAnd)
                    return right;
                if (!right)
                    result = std::nullopt;
            }
            return result;
        }
        if (isComparison(binaryExpr.op)) {
            const Value left = scalar(*binaryExpr.left, scope);
            return comparison(binaryExpr.op, left, scalar(*binaryExpr.right, scope), context());
        }
        break;
    }
    case sql::ExprKind::IsNull: {
        const auto &isNull = expr.as<sql::IsNullExpr>();
        const PlValue value = evaluate(*isNull.operand, scope);
        const bool null = value.collection ? value.collection->isNull : value.record ? false : value.scalar.isNull();
        return isNull.negated ? !null : null;
    }
    case sql::ExprKind::Unary:
        if (expr.as<sql::UnaryExpr>().op == sql::UnaryOp::Not) {
            const auto truth = condition(*expr.as<sql::UnaryExpr>().operand, scope);
            return truth ? std::optional<bool>(!*truth) : std::nullopt;
        }
        break;
    default:
        break;
    }
    return truthOf(scalar(expr, scope));
}

Value Interpreter::combine(const sql::BinaryExpr &expr, const Value &left, const Value &right)
{
    using Op = sql::BinaryOp;
    if (isComparison(expr.op))
        return booleanValue(comparison(expr.op, left, right, context()));
    // Whole-number arithmetic without the general path: loops live on it.
    if (!left.isNull() && !right.isNull() && left.type() == OraType::Number && right.type() == OraType::Number &&
        left.asNumber().isInteger && right.asNumber().isInteger) {
        const int64_t a = left.asNumber().integer;
        const int64_t b = right.asNumber().integer;
        int64_t r = 0;
        switch (expr.op) {
        case Op::Add: if (!__builtin_add_overflow(a, b, &r)) return Value::integer(r); break;
        case Op::Subtract: if (!__builtin_sub_overflow(a, b, &r)) return Value::integer(r); break;
        case Op::Multiply: if (!__builtin_mul_overflow(a, b, &r)) return Value::integer(r); break;
        default: break;
        }
    }
    switch (expr.op) {
    case Op::Add: return arithmetic(ArithmeticOperator::Add, left, right, context());
    case Op::Subtract: return arithmetic(ArithmeticOperator::Subtract, left, right, context());
    case Op::Multiply: return arithmetic(ArithmeticOperator::Multiply, left, right, context());
    case Op::Divide: return arithmetic(ArithmeticOperator::Divide, left, right, context());
    case Op::Concat: {
        Value result = concatenate(left, right, context());
        checkTextLength(result, kPlsqlTextLimit);
        return result;
    }
    case Op::Power: return callFunction("POWER", {left, right}, context());
    default: return booleanValue(comparison(expr.op, left, right, context()));
    }
}

Value Interpreter::hostBind(const sql::BindExpr &expr)
{
    if (m_trigger && !expr.fields.empty()) {
        const auto &definition = *m_triggerUnit->trigger;
        PlValue *row = expr.name == definition.newName.name ? m_newRow : expr.name == definition.oldName.name ? m_oldRow : nullptr;
        if (row) {
            TypeRef type = row->record->type;
            return fieldPlace(row, type, expr.fields, 0, expr.span)->scalar;
        }
    }
    if (!m_binds)
        raise(1008);
    auto found = m_binds->find(expr.name);
    if (found == m_binds->end())
        raise(1008);
    return found->second;
}

PlValue Interpreter::evaluateName(const sql::NameExpr &expr, Scope &scope)
{
    const auto &parts = expr.parts;
    size_t consumed = 0;
    if (Symbol *symbol = resolve(expr, parts, scope, consumed)) {
        if (symbol->kind == SymbolKind::Variable) {
            if (consumed == parts.size())
                return symbol->value;
            if (consumed + 1 == parts.size())
                if (const PlValue *field = rememberedField(expr, symbol->value, consumed))
                    return *field;
            TypeRef type = symbol->type;
            PlValue *value = &symbol->value;
            // rec.field..., or coll.COUNT / FIRST / LAST / LIMIT at the end (a variable's own
            // method only when it holds a collection).
            const bool onItself = consumed + 1 == parts.size();
            if ((!onItself || value->collection) && isCollectionMethod(parts.back().name)) {
                std::vector<Identifier> fields(parts.begin(), parts.end() - 1);
                value = fieldPlace(value, type, fields, consumed, expr.span);
                if (value->collection) {
                    bool handled = false;
                    auto result = collectionMethod(*value, type, parts.back().name, {}, scope, handled);
                    if (handled)
                        return result ? *result : PlValue();
                }
            }
            return *memberPlace(expr, &symbol->value, type, parts, consumed);
        }
        if (symbol->kind == SymbolKind::Subprogram && consumed == parts.size())
            return callSubprogram(symbol->overloads, {}, scope, true, expr);
        if (symbol->kind == SymbolKind::Subprogram && consumed < parts.size()) {
            // f.field: a function returning a record.
            PlValue result = callSubprogram(symbol->overloads, {}, scope, true, expr);
            TypeRef type = result.record ? result.record->type : nullptr;
            return *fieldPlace(&result, type, parts, consumed, expr.span);
        }
        undeclared(parts[consumed ? consumed - 1 : 0].name, expr.span);
    }
    if (parts.size() == 1) {
        const std::string &name = parts[0].name;
        if (name == "TRUE" || name == "FALSE")
            return Value::boolean(name == "TRUE");
        if (m_trigger && (name == "INSERTING" || name == "UPDATING" || name == "DELETING"))
            return Value::boolean((name == "INSERTING" && m_trigger->event == TriggerEvent::Kind::Insert) ||
                                  (name == "UPDATING" && m_trigger->event == TriggerEvent::Kind::Update) ||
                                  (name == "DELETING" && m_trigger->event == TriggerEvent::Kind::Delete));
    }
    bool handled = false;
    auto result = callBuiltin(parts, expr.builtin, {}, scope, true, handled);
    if (handled)
        return *result;
    if (parts.size() <= 2) {
        const std::string schema = parts.size() == 2 ? parts[0].name : std::string();
        if (auto unit = storedUnit(schema, parts.back().name); unit && unit->type == "FUNCTION") {
            SubprogramRef ref{unit->spec->subprogram.get(), &m_global, unit->spec.get(), nullptr, unit.get()};
            m_keepAlive[unit.get()] = unit;
            return callSubprogram({ref}, {}, scope, true, expr);
        }
    }
    const std::string &last = parts.back().name;
    if (parts.size() >= 2 && (last == "NEXTVAL" || last == "CURRVAL"))
        return viaSql(expr, scope);
    undeclared(parts[0].name, expr.span);
}

Value Interpreter::attribute(const sql::AttributeExpr &expr, Scope &scope)
{
    // A view: every FETCH loop asks its cursor's attribute, and views compare lengths first.
    const std::string_view name = expr.attribute;
    const bool implicit = expr.prefix->kind == sql::ExprKind::Name &&
                          expr.prefix->as<sql::NameExpr>().parts.size() == 1 &&
                          std::string_view(expr.prefix->as<sql::NameExpr>().parts[0].name) == "SQL";
    if (implicit) {
        if (name == "ISOPEN")
            return Value::boolean(false);
        if (!m_sqlExecuted)
            return name == "ROWCOUNT" ? Value::null(OraType::Number) : Value::null(OraType::Boolean);
        if (name == "ROWCOUNT")
            return Value::integer(m_sqlRowCount);
        if (name == "FOUND")
            return Value::boolean(m_sqlRowCount > 0);
        if (name == "NOTFOUND")
            return Value::boolean(m_sqlRowCount == 0);
        raisePls(302, {expr.attribute});
    }
    std::shared_ptr<PlCursor> cursor;
    if (auto slot = cursorOf(*expr.prefix, scope)) {
        cursor = slot->open;
    } else {
        const Value value = scalar(*expr.prefix, scope);
        if (!value.isNull() && value.type() == OraType::RefCursor)
            cursor = std::dynamic_pointer_cast<PlCursor>(value.asCursor());
    }
    const bool open = cursor && cursor->isOpen();
    if (name == "ISOPEN")
        return Value::boolean(open);
    if (!open)
        raise(1001);
    if (name == "ROWCOUNT")
        return Value::integer(cursor->rowCount());
    if (name == "FOUND")
        return booleanValue(cursor->found());
    if (name == "NOTFOUND")
        return booleanValue(cursor->found() ? std::optional<bool>(!*cursor->found()) : std::nullopt);
    raisePls(302, {expr.attribute});
}

// --- calls

std::optional<PlValue> Interpreter::call(const sql::Expr &callExpr, Scope &scope, bool wantResult)
{
    static const std::vector<sql::Argument> noArguments;
    const std::vector<Identifier> *name = nullptr;
    const std::vector<sql::Argument> *args = &noArguments;
    const sql::FunctionCallExpr *function = nullptr;
    if (callExpr.kind == sql::ExprKind::Name) {
        if (wantResult)
            return evaluateName(callExpr.as<sql::NameExpr>(), scope);
        name = &callExpr.as<sql::NameExpr>().parts;
    } else {
        function = &callExpr.as<sql::FunctionCallExpr>();
        name = &function->name;
        args = &function->args;
    }
    size_t consumed = 0;
    Symbol *symbol = resolve(callExpr, *name, scope, consumed);
    if (symbol) {
        if (symbol->kind == SymbolKind::Variable) {
            TypeRef type = symbol->type;
            if (consumed < name->size() && isCollectionMethod(name->back().name)) {
                std::vector<Identifier> fields(name->begin(), name->end() - 1);
                PlValue *target = fieldPlace(&symbol->value, type, fields, consumed, callExpr.span);
                if (target->collection) {
                    bool handled = false;
                    auto result = collectionMethod(*target, type, name->back().name, *args, scope, handled);
                    if (handled)
                        return result;
                }
            }
            if (function && wantResult) {
                TypeRef elementType;
                PlValue *element = place(callExpr, scope, elementType, false);
                return *element;
            }
            raisePls(221, {symbol->name}, {callExpr.span.line, callExpr.span.column});
        }
        if (symbol->kind == SymbolKind::Subprogram && consumed == name->size()) {
            PlValue result = callSubprogram(symbol->overloads, *args, scope, wantResult, callExpr);
            if (function && !function->trailingFields.empty()) {
                TypeRef type = result.record ? result.record->type : nullptr;
                return *fieldPlace(&result, type, function->trailingFields, 0, callExpr.span);
            }
            return result;
        }
        if (symbol->kind == SymbolKind::Type && consumed == name->size() && symbol->type->isCollection()) {
            PlValue made = defaultValue(symbol->type);
            made.collection->isNull = false;
            int64_t i = 0;
            for (const sql::Argument &arg : *args)
                made.collection->elements[CollectionKey(++i)] = coerce(evaluate(*arg.value, scope), symbol->type->element, context());
            if (symbol->type->kind == TypeKind::Varray && i > symbol->type->limit)
                raise(6532);
            return made;
        }
        undeclared(symbol->name, callExpr.span);
    }
    bool handled = false;
    auto result = callBuiltin(*name, function ? function->builtin : callExpr.as<sql::NameExpr>().builtin, *args, scope,
                              wantResult, handled);
    if (handled)
        return result;
    if (name->size() <= 2) {
        const std::string schema = name->size() == 2 ? (*name)[0].name : std::string();
        if (auto unit = storedUnit(schema, name->back().name);
            unit && (unit->type == "FUNCTION" || unit->type == "PROCEDURE")) {
            SubprogramRef ref{unit->spec->subprogram.get(), &m_global, unit->spec.get(), nullptr, unit.get()};
            m_keepAlive[unit.get()] = unit;
            return callSubprogram({ref}, *args, scope, wantResult, callExpr);
        }
    }
    undeclared((*name)[name->size() > 1 && !symbol ? 0 : 0].name, callExpr.span);
}

namespace {

// How well a value fits a parameter's type: 2 same family, 1 convertible, 0 not at all.
int fitScore(const PlValue &value, const PlType &type)
{
    if (type.kind == TypeKind::Record)
        return value.record ? 2 : 0;
    if (type.isCollection())
        return value.collection ? 2 : 0;
    if (value.record || value.collection)
        return 0;
    if (value.scalar.isNull())
        return 1;
    const OraType v = value.scalar.type();
    auto family = [](OraType t) {
        switch (t) {
        case OraType::Number: return 1;
        case OraType::Date:
        case OraType::Timestamp: return 2;
        case OraType::Boolean: return 3;
        case OraType::RefCursor: return 4;
        default: return 0;
        }
    };
    if (family(v) == family(type.scalar))
        return 2;
    if (family(v) == 3 || family(type.scalar) == 3)
        return 0;
    return 1;
}

}  // namespace

PlValue Interpreter::callSubprogram(const std::vector<SubprogramRef> &overloads, const std::vector<sql::Argument> &args,
                                    Scope &scope, bool wantResult, const sql::Expr &at)
{
    const SubprogramRef *chosen = nullptr;
    if (overloads.size() == 1) {
        chosen = &overloads[0];
    } else {
        std::vector<PlValue> values;
        for (const sql::Argument &arg : args)
            values.push_back(evaluate(*arg.value, scope));
        int best = -1;
        for (const SubprogramRef &ref : overloads) {
            const auto &parameters = ref.declaration->parameters;
            if (args.size() > parameters.size())
                continue;
            bool fits = true;
            int score = 0;
            for (size_t i = 0; i < parameters.size() && fits; ++i) {
                size_t argIndex = i;
                bool given = i < args.size() && !args[i].name;
                if (!given) {
                    for (size_t a = 0; a < args.size(); ++a)
                        if (args[a].name && args[a].name->name == parameters[i].name.name) {
                            given = true;
                            argIndex = a;
                        }
                }
                if (!given) {
                    fits = parameters[i].defaultValue != nullptr;
                    continue;
                }
                const int s = fitScore(values[argIndex], *resolveType(*parameters[i].type, *ref.closure));
                fits = s > 0;
                score += s;
            }
            if (fits && score > best && ref.declaration->isFunction == wantResult) {
                best = score;
                chosen = &ref;
            }
        }
        if (!chosen)
            for (const SubprogramRef &ref : overloads)
                if (ref.declaration->parameters.size() >= args.size())
                    chosen = &ref;
    }
    if (!chosen)
        raisePls(306, {overloads.front().declaration->name.name}, {at.span.line, at.span.column});
    if (wantResult && !chosen->declaration->isFunction)
        raisePls(222, {chosen->declaration->name.name}, {at.span.line, at.span.column});
    return invoke(*chosen, args, scope);
}

PlValue Interpreter::invoke(const SubprogramRef &ref, const std::vector<sql::Argument> &args, Scope &caller)
{
    const Subprogram &subprogram = *ref.declaration;
    const auto &parameters = subprogram.parameters;
    std::vector<const sql::Expr *> argumentFor(parameters.size(), nullptr);
    size_t positional = 0;
    for (const sql::Argument &arg : args) {
        if (!arg.name) {
            if (positional >= parameters.size())
                raisePls(306, {subprogram.name.name});
            argumentFor[positional++] = arg.value.get();
            continue;
        }
        bool found = false;
        for (size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i].name.name == arg.name->name) {
                argumentFor[i] = arg.value.get();
                found = true;
            }
        if (!found)
            raisePls(306, {subprogram.name.name});
    }
    if (!subprogram.body && ref.package && !ref.package->unit->body)
        raise(4067, {ref.package->unit->owner, ref.package->unit->name});
    if (!subprogram.body)
        raisePls(328, {subprogram.name.name});
    if (m_depth > 2000)
        raise(6500);
    checkStack();
    Scope callee;
    callee.parent = ref.closure;
    callee.package = ref.closure ? ref.closure->package : nullptr;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const Parameter &parameter = parameters[i];
        Symbol &symbol = callee.add(SymbolKind::Variable, parameter.name.name);
        symbol.type = resolveType(*parameter.type, *ref.closure);
        if (parameter.mode == ParameterMode::Out) {
            symbol.value = defaultValue(symbol.type);
            if (!argumentFor[i])
                raisePls(306, {subprogram.name.name});
            continue;
        }
        PlValue value;
        if (argumentFor[i])
            value = evaluate(*argumentFor[i], caller);
        else if (parameter.defaultValue)
            value = evaluate(*parameter.defaultValue, callee);
        else
            raisePls(306, {subprogram.name.name});
        symbol.value = coerce(value, symbol.type, context());
        symbol.constant = parameter.mode == ParameterMode::In;
    }
    const StoredUnit *stored = ref.stored ? ref.stored : ref.package ? ref.package->unit.get() : nullptr;
    auto owner = stored && stored->definerRights ? host.actAs(stored->owner) : nullptr;
    const Unit *savedUnit = m_unit;
    const int savedLine = m_line;
    ++m_depth;
    m_unit = ref.unit;
    m_hasReturnValue = false;
    Flow flow;
    try {
        flow = executeBlock(*subprogram.body, callee);
    } catch (...) {
        --m_depth;
        m_unit = savedUnit;
        m_line = savedLine;
        throw;
    }
    --m_depth;
    m_unit = savedUnit;
    m_line = savedLine;
    PlValue result;
    if (subprogram.isFunction) {
        if (flow != Flow::Return || !m_hasReturnValue)
            raise(6503);
        result = coerce(m_returnValue, resolveType(*subprogram.returnType, *ref.closure), context());
    }
    m_hasReturnValue = false;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].mode != ParameterMode::In && argumentFor[i])
            assign(*argumentFor[i], callee.symbols[i]->value, caller);
    return result;
}

std::optional<PlValue> Interpreter::collectionMethod(PlValue &target, const TypeRef &declared, const std::string &method,
                                                     const std::vector<sql::Argument> &args, Scope &scope, bool &handled)
{
    handled = true;
    Collection &c = *target.collection;
    const TypeRef &type = c.type ? c.type : declared;
    auto argument = [&](size_t i) { return scalar(*args.at(i).value, scope); };
    auto keyOf = [&](const Value &v) -> CollectionKey {
        return type->stringKeys ? CollectionKey(convert(v, OraType::Varchar2, context()).asText())
                                : CollectionKey(integerOf(convert(v, OraType::Number, context())));
    };
    auto keyValue = [&](const CollectionKey &key) -> Value {
        if (const auto *number = std::get_if<int64_t>(&key))
            return Value::integer(*number);
        return Value::text(std::get<std::string>(key));
    };
    if (method == "EXISTS") {
        if (c.isNull)
            return PlValue(Value::boolean(false));
        const Value index = argument(0);
        return PlValue(Value::boolean(!index.isNull() && c.elements.count(keyOf(index)) > 0));
    }
    if (c.isNull)
        raise(6531);
    if (method == "COUNT")
        return PlValue(Value::integer(static_cast<int64_t>(c.elements.size())));
    if (method == "LIMIT")
        return PlValue(type->kind == TypeKind::Varray ? Value::integer(type->limit) : Value::null(OraType::Number));
    if (method == "FIRST" || method == "LAST") {
        if (c.elements.empty())
            return PlValue(Value::null(type->stringKeys ? OraType::Varchar2 : OraType::Number));
        return PlValue(keyValue(method == "FIRST" ? c.elements.begin()->first : c.elements.rbegin()->first));
    }
    if (method == "NEXT" || method == "PRIOR") {
        const Value index = argument(0);
        if (index.isNull())
            return PlValue(Value::null(OraType::Number));
        const CollectionKey key = keyOf(index);
        if (method == "NEXT") {
            auto next = c.elements.upper_bound(key);
            return next == c.elements.end() ? PlValue(Value()) : PlValue(keyValue(next->first));
        }
        auto prior = c.elements.lower_bound(key);
        if (prior == c.elements.begin())
            return PlValue(Value());
        return PlValue(keyValue(std::prev(prior)->first));
    }
    if (method == "DELETE") {
        if (args.empty()) {
            c.elements.clear();
        } else if (args.size() == 1) {
            c.elements.erase(keyOf(argument(0)));
        } else {
            auto from = c.elements.lower_bound(keyOf(argument(0)));
            auto to = c.elements.upper_bound(keyOf(argument(1)));
            if (from != c.elements.end() && (to == c.elements.end() || !(to->first < from->first)))
                c.elements.erase(from, to);
        }
        return std::nullopt;
    }
    if (method == "EXTEND") {
        const int64_t count = args.empty() ? 1 : integerOf(argument(0));
        int64_t last = c.elements.empty() ? 0 : std::get<int64_t>(c.elements.rbegin()->first);
        if (type->kind == TypeKind::Varray && last + count > type->limit)
            raise(6532);
        for (int64_t i = 0; i < count; ++i) {
            PlValue element = defaultValue(type->element);
            if (args.size() == 2)
                element = deepCopy(*elementPlace(&target, const_cast<TypeRef &>(declared), argument(1), false));
            c.elements[CollectionKey(++last)] = element;
        }
        return std::nullopt;
    }
    if (method == "TRIM") {
        int64_t count = args.empty() ? 1 : integerOf(argument(0));
        if (count > static_cast<int64_t>(c.elements.size()))
            raise(6533);
        while (count-- > 0)
            c.elements.erase(std::prev(c.elements.end()));
        return std::nullopt;
    }
    handled = false;
    return std::nullopt;
}

// A call of a built-in package member over the interpreter's arguments and variables.
class InterpreterCall : public packages::BuiltinCall {
public:
    InterpreterCall(Interpreter &interpreter, const std::string &member, const std::vector<sql::Argument> &args,
                    Scope &scope, bool wantResult)
        : m_interpreter(interpreter), m_member(member), m_args(args), m_scope(scope), m_wantResult(wantResult) {}

    bool has(size_t position, const std::string &name) const override { return find(position, name) != nullptr; }
    Value argument(size_t position, const std::string &name) override
    {
        const sql::Argument *found = find(position, name);
        return found ? m_interpreter.scalar(*found->value, m_scope) : Value();
    }
    size_t argumentCount() const override { return m_args.size(); }
    const std::string &member() const override { return m_member; }
    plsql::TypeRef targetType(size_t position, const std::string &name) override
    {
        const sql::Argument *found = find(position, name);
        if (!found)
            return nullptr;
        TypeRef type;
        m_interpreter.place(*found->value, m_scope, type, false);
        return type;
    }
    void assign(size_t position, const std::string &name, const PlValue &value) override
    {
        const sql::Argument *found = find(position, name);
        if (!found)
            raisePls(306, {m_member});
        m_interpreter.assign(*found->value, value, m_scope);
    }
    bool wantsResult() const override { return m_wantResult; }
    SessionImpl *session() override { return m_interpreter.host.engineSession(); }
    SessionState &state() override { return m_interpreter.state; }
    const FunctionContext &context() override { return m_interpreter.context(); }
    const Error *currentError() const override
    {
        return m_interpreter.m_handling.empty() ? nullptr : m_interpreter.m_handling.back().second;
    }
    int line() const override { return m_interpreter.m_line; }
    bool breakRequested() override { return m_interpreter.host.breakRequested(); }
    Statement &prepare(const std::string &sql) override { return m_interpreter.host.prepare(sql); }

private:
    const sql::Argument *find(size_t position, const std::string &name) const
    {
        for (const sql::Argument &arg : m_args)
            if (arg.name && arg.name->name == name)
                return &arg;
        if (position < m_args.size() && !m_args[position].name)
            return &m_args[position];
        return nullptr;
    }

    Interpreter &m_interpreter;
    const std::string &m_member;
    const std::vector<sql::Argument> &m_args;
    Scope &m_scope;
    bool m_wantResult;
};

std::optional<PlValue> Interpreter::callPackage(packages::Package &package, const std::string &member,
                                                const std::vector<sql::Argument> &args, Scope &scope,
                                                bool wantResult, bool &handled)
{
    packages::requireExecute(host.engineSession(), package.name());
    if (args.empty() && wantResult) {
        if (std::optional<Value> constant = package.constant(member))
            return PlValue(*constant);
    }
    // A package other than DBMS_OUTPUT may wait for or hear from other sessions: what they
    // committed before must be seen by the queries after it (and by the package's own).
    SessionImpl *session = host.engineSession();
    const bool talksToOthers = session && package.name() != "DBMS_OUTPUT";
    if (talksToOthers)
        session->endCallSnapshot();
    InterpreterCall call(*this, member, args, scope, wantResult);
    handled = package.call(member, call);
    if (talksToOthers)
        session->endCallSnapshot();
    if (!handled || !wantResult)
        return std::nullopt;
    return PlValue(call.result() ? *call.result() : Value());
}

std::optional<PlValue> Interpreter::callBuiltin(const std::vector<Identifier> &name, const FunctionDef *found,
                                                const std::vector<sql::Argument> &args, Scope &scope, bool wantResult,
                                                bool &handled)
{
    handled = true;
    // PL/SQL's own names (SQLCODE, RAISE_APPLICATION_ERROR, a trigger's UPDATING) are no SQL
    // functions: a name the parser found a function for is that function.
    const FunctionDef *builtin = found;
    if (!builtin) {
        std::optional<PlValue> result = callBuiltinByName(name, args, scope, wantResult, handled);
        if (handled || name.size() != 1)
            return result;
        builtin = findFunction(name[0].name);
        handled = true;
    }
    if (!builtin || builtin->isAggregate() || (!wantResult && !builtin->bareword && args.empty())) {
        handled = false;
        return std::nullopt;
    }
    return callBuiltinFunction(*builtin, args, scope);
}

std::optional<PlValue> Interpreter::callBuiltinByName(const std::vector<Identifier> &name,
                                                      const std::vector<sql::Argument> &args, Scope &scope,
                                                      bool wantResult, bool &handled)
{
    handled = true;
    auto argument = [&](size_t i) { return i < args.size() ? scalar(*args[i].value, scope) : Value(); };
    auto text = [&](const Value &v) { return v.isNull() ? std::string() : convert(v, OraType::Varchar2, context()).asText(); };
    const Error *current = m_handling.empty() ? nullptr : m_handling.back().second;

    const size_t skip = name.size() == 3 && name[0].name == "SYS" ? 1 : 0;
    if (name.size() - skip == 2) {
        if (packages::Package *package = packages::findPackage(name[skip].name, packages::instanceOf(host.engineSession())))
            return callPackage(*package, name[skip + 1].name, args, scope, wantResult, handled);
    }
    if (name.size() != 1) {
        handled = false;
        return std::nullopt;
    }
    const std::string &function = name[0].name;
    if (m_trigger && function == "UPDATING" && args.size() == 1) {
        const std::string column = upperAscii(text(argument(0)));
        bool updating = false;
        for (const std::string &updated : m_trigger->updatedColumns)
            updating = updating || updated == column;
        return PlValue(Value::boolean(m_trigger->event == TriggerEvent::Kind::Update && updating));
    }
    if (function == "RAISE_APPLICATION_ERROR") {
        const Value number = argument(0);
        const int64_t code = number.isNull() ? 0 : integerOf(number);
        if (code > -20000 || code < -20999)
            raise(21000, {std::to_string(code)});
        throw Error(static_cast<int>(-code), oraPrefixed(static_cast<int>(-code), text(argument(1))));
    }
    if (function == "SQLCODE") {
        if (!current)
            return PlValue(Value::integer(0));
        const auto *user = dynamic_cast<const UserException *>(current);
        return PlValue(Value::integer(user && user->code() == 1 ? 1 : sqlcodeOf(*current)));
    }
    if (function == "SQLERRM") {
        if (!args.empty()) {
            const Value code = argument(0);
            const int64_t n = code.isNull() ? 0 : integerOf(code);
            if (n == 0)
                return PlValue(Value::text("ORA-0000: normal, successful completion"));
            if (n == 100)
                return PlValue(Value::text(oraMessage(1403)));
            if (n == 1)
                return PlValue(Value::text("User-Defined Exception"));
            return PlValue(Value::text(oraMessage(static_cast<int>(-n))));
        }
        if (!current)
            return PlValue(Value::text("ORA-0000: normal, successful completion"));
        return PlValue(Value::text(current->message()));
    }
    handled = false;
    return std::nullopt;
}

PlValue Interpreter::callBuiltinFunction(const FunctionDef &function, const std::vector<sql::Argument> &args,
                                         Scope &scope)
{
    // A variable holding a long text is lent to the function instead of copied (LENGTH(c) of a
    // 100 MB CLOB): the function cannot reach the variable while it runs, and the variable gets
    // its value back after, also on an error. The other arguments are evaluated first, which
    // is the same only while none of them can change a variable.
    std::vector<std::pair<size_t, Value *>> lent;
    for (size_t i = 0; i < args.size(); ++i)
        if (Value *held = longTextVariable(*args[i].value, scope))
            lent.emplace_back(i, held);
    for (size_t i = 0; i < args.size() && !lent.empty(); ++i)
        if (!runsOnlyBuiltins(*args[i].value, scope))
            lent.clear();
    std::vector<Value> values(args.size());
    for (size_t i = 0, next = 0; i < args.size(); ++i) {
        if (next < lent.size() && lent[next].first == i)
            ++next;
        else
            values[i] = scalar(*args[i].value, scope);
    }
    struct Lending {
        std::vector<std::pair<size_t, Value *>> &lent;
        std::vector<Value> &values;
        ~Lending()
        {
            for (const auto &[i, held] : lent)
                if (held)
                    std::swap(*held, values[i]);
        }
    } lending{lent, values};
    for (size_t k = 0; k < lent.size(); ++k) {
        auto &[i, held] = lent[k];
        const auto earlier = std::find_if(lent.begin(), lent.begin() + static_cast<std::ptrdiff_t>(k),
                                          [&](const auto &other) { return other.second == held; });
        if (earlier != lent.begin() + static_cast<std::ptrdiff_t>(k)) {
            values[i] = values[earlier->first];  // the same variable twice: lent once, copied once
            held = nullptr;
        } else {
            std::swap(*held, values[i]);
        }
    }
    return PlValue(callFunction(function, values, context()));
}

Value *Interpreter::longTextVariable(const sql::Expr &expr, Scope &scope)
{
    constexpr size_t kLongText = 64 * 1024;
    if (expr.kind != sql::ExprKind::Name || expr.as<sql::NameExpr>().dbLink)
        return nullptr;
    const auto &parts = expr.as<sql::NameExpr>().parts;
    size_t consumed = 0;
    Symbol *symbol = resolve(expr, parts, scope, consumed);
    if (!symbol || symbol->kind != SymbolKind::Variable || consumed != parts.size() || symbol->value.record ||
        symbol->value.collection)
        return nullptr;
    Value &value = symbol->value.scalar;
    return !value.isNull() && value.isCharacter() && value.asText().size() >= kLongText ? &value : nullptr;
}

Value Interpreter::callFromSql(const std::vector<std::string> &name, const std::vector<Value> &arguments)
{
    Scope scope;
    sql::FunctionCallExpr callExpr;
    for (const std::string &part : name)
        callExpr.name.push_back(Identifier{part, false, {}});
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string argumentName = "$ARG" + std::to_string(i + 1);
        Symbol &symbol = scope.add(SymbolKind::Variable, argumentName);
        symbol.value = arguments[i];
        auto reference = std::make_unique<sql::NameExpr>();
        reference->parts.push_back(Identifier{argumentName, false, {}});
        callExpr.args.push_back(sql::Argument{std::nullopt, std::move(reference)});
    }
    return scalar(callExpr, scope);
}

// --- embedded SQL templates

namespace {

bool isTriggerPredicate(const std::vector<Identifier> &parts)
{
    return parts.size() == 1 && (parts[0].name == "INSERTING" || parts[0].name == "UPDATING" || parts[0].name == "DELETING");
}

RewriteContext rewriteContext(Interpreter &interpreter, Scope &scope, bool inTrigger,
                              const std::function<Symbol *(const std::vector<Identifier> &, size_t &)> &lookupPath)
{
    RewriteContext context;
    context.isPlsqlName = [lookupPath, inTrigger](const std::vector<Identifier> &parts) {
        if (inTrigger && isTriggerPredicate(parts))
            return true;
        size_t consumed = 0;
        Symbol *symbol = lookupPath(parts, consumed);
        return symbol && (symbol->kind == SymbolKind::Variable || symbol->kind == SymbolKind::Subprogram);
    };
    context.isPlsqlCall = [lookupPath, inTrigger](const std::vector<Identifier> &name) {
        if (inTrigger && isTriggerPredicate(name))
            return true;
        size_t consumed = 0;
        Symbol *symbol = lookupPath(name, consumed);
        return symbol && consumed == name.size() &&
               (symbol->kind == SymbolKind::Variable || symbol->kind == SymbolKind::Subprogram);
    };
    context.describe = [&interpreter](const sql::ObjectName &name) { return interpreter.host.describeTable(name); };
    (void)scope;
    return context;
}

}  // namespace

const std::shared_ptr<SqlTemplate> &Interpreter::sqlTemplate(const sql::Statement &statement, const Unit &unit,
                                                              Scope &scope)
{
    auto found = m_templates.find(&statement);
    if (found != m_templates.end())
        return found->second;
    const auto context = rewriteContext(*this, scope, m_trigger != nullptr, [this, &scope](const std::vector<Identifier> &parts, size_t &consumed) {
        return lookupPath(parts, scope, consumed);
    });
    auto made = std::make_shared<SqlTemplate>(rewriteStatement(statement, unit.text, context));
    return m_templates.emplace(&statement, std::move(made)).first->second;
}

const SqlTemplate &Interpreter::queryTemplate(const sql::Query &query, const Unit &unit, Scope &scope, bool forCursor)
{
    auto found = m_templates.find(&query);
    if (found != m_templates.end())
        return *found->second;
    const auto context = rewriteContext(*this, scope, m_trigger != nullptr, [this, &scope](const std::vector<Identifier> &parts, size_t &consumed) {
        return lookupPath(parts, scope, consumed);
    });
    auto made = std::make_shared<SqlTemplate>(rewriteQuery(query, unit.text, context, forCursor));
    m_templates.emplace(&query, made);
    return *made;
}

namespace {

// `text` with the bind `:from` (a whole name, not the start of a longer one) renamed to `:to`.
std::string renameBind(std::string text, const std::string &from, const std::string &to)
{
    const std::string marker = ":" + from;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
        const size_t end = at + marker.size();
        const bool whole = end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) ||
                                                   text[end] == '_' || text[end] == '$' || text[end] == '#');
        if (!whole) {
            at = end;
            continue;
        }
        text.replace(at + 1, from.size(), to);
        at += to.size() + 1;
    }
    return text;
}

// The template's text with each bind named after its value's type.
SqlTemplate::TypedText &typedText(const SqlTemplate &sqlTemplate, const std::vector<Value> &values)
{
    SqlTemplate::TypedText &typed = sqlTemplate.lastTyped;
    const auto typeOf = [](const Value &value) {
        return value.isNull() ? std::nullopt : std::optional<OraType>(value.type());
    };
    bool same = typed.made && typed.types.size() == values.size();
    for (size_t i = 0; same && i < values.size(); ++i)
        same = typed.types[i] == typeOf(values[i]);
    if (same)
        return typed;
    typed.made = false;
    typed.types.clear();
    typed.names.clear();
    typed.prepared = PreparedMemo();
    typed.text = sqlTemplate.text;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string &bind = sqlTemplate.inputs[i].first;
        std::string name = values[i].isNull() ? bind : typedBindName(bind, values[i].type());
        if (name != bind)
            typed.text = renameBind(std::move(typed.text), bind, name);
        typed.types.push_back(typeOf(values[i]));
        typed.names.push_back(std::move(name));
    }
    typed.made = true;
    return typed;
}

}  // namespace

Statement &Interpreter::bindTemplate(const SqlTemplate &sqlTemplate, Scope &scope)
{
    TemplateBuffer bindValues(sqlTemplate.values, sqlTemplate.valuesInUse);
    std::vector<Value> &values = bindValues.values();
    values.reserve(sqlTemplate.inputs.size());
    for (const auto &input : sqlTemplate.inputs) {
        Value value = scalar(*input.second, scope);
        if (value.type() == OraType::Boolean)
            raisePls(382);
        values.push_back(std::move(value));
    }
    SqlTemplate::TypedText &typed = typedText(sqlTemplate, values);
    Statement &statement = host.prepareWithMemo(typed.text, typed.prepared);
    statement.bindAll(typed.names, values);
    return statement;
}

Value Interpreter::viaSql(const sql::Expr &expr, Scope &scope)
{
    auto found = m_viaSql.find(&expr);
    if (found == m_viaSql.end()) {
        ViaSql entry;
        const std::string text(m_unit->textOf(expr.span));
        const bool isCondition = expr.kind == sql::ExprKind::Exists || expr.kind == sql::ExprKind::In ||
                                 expr.kind == sql::ExprKind::Quantified;
        entry.statement = sql::parseStatement(
            isCondition ? "SELECT CASE WHEN " + text + " THEN 1 WHEN NOT (" + text + ") THEN 0 END FROM DUAL"
                        : "SELECT " + text + " FROM DUAL");
        const auto context = rewriteContext(*this, scope, m_trigger != nullptr, [this, &scope](const std::vector<Identifier> &parts, size_t &consumed) {
            return lookupPath(parts, scope, consumed);
        });
        entry.sqlTemplate = std::make_shared<SqlTemplate>(rewriteStatement(*entry.statement, entry.statement->text, context));
        found = m_viaSql.emplace(&expr, std::move(entry)).first;
    }
    Statement &statement = bindTemplate(*found->second.sqlTemplate, scope);
    statement.execute();
    std::vector<Value> row;
    if (!statement.fetch(row) || row.empty())
        return Value();
    Value value = row[0];
    // A condition comes back from SQL as 1/0; PL/SQL wants BOOLEAN.
    const bool isCondition = expr.kind == sql::ExprKind::Exists || expr.kind == sql::ExprKind::In ||
                             expr.kind == sql::ExprKind::Quantified;
    if (isCondition && !value.isNull() && value.type() == OraType::Number)
        return Value::boolean(!isZero(value.asNumber()));
    return value;
}

}  // namespace localdb::plsql
