#include <algorithm>
#include <unordered_map>

#include "localdb/error.h"
#include "localdb/functions/functions.h"
#include "localdb/functions/helpers.h"
#include "localdb/types/number.h"
#include "localdb/types/text.h"

namespace localdb {

ResultTypeRule returns(OraType type)
{
    return [type](const std::vector<OraType> &) { return type; };
}

ResultTypeRule typeOfArgument(size_t index)
{
    return [index](const std::vector<OraType> &types) {
        return index < types.size() ? types[index] : OraType::Varchar2;
    };
}

std::vector<OraType> typesOf(const std::vector<Value> &arguments)
{
    std::vector<OraType> types;
    types.reserve(arguments.size());
    for (const Value &argument : arguments)
        types.push_back(argument.type());
    return types;
}

FunctionDef nullAware(std::string name, int minArguments, int maxArguments,
                      ResultTypeRule resultType, ScalarEvaluator evaluate)
{
    FunctionDef def;
    def.name = std::move(name);
    def.minArguments = minArguments;
    def.maxArguments = maxArguments;
    def.resultType = std::move(resultType);
    def.evaluate = std::move(evaluate);
    return def;
}

FunctionDef nullPropagating(std::string name, int minArguments, int maxArguments,
                            ResultTypeRule resultType, ScalarEvaluator evaluate)
{
    ScalarEvaluator guarded = [resultType, evaluate](const std::vector<Value> &arguments,
                                                     const FunctionContext &context) {
        for (const Value &argument : arguments)
            if (argument.isNull())
                return Value::null(resultType(typesOf(arguments)));
        return evaluate(arguments, context);
    };
    return nullAware(std::move(name), minArguments, maxArguments, resultType, std::move(guarded));
}

int64_t integerArgument(const Value &value, const FunctionContext &context)
{
    Number number = truncNumber(numberArgument(value, context));
    if (number.isInteger)
        return number.integer;
    return number.real > 0 ? INT64_MAX : INT64_MIN;
}

namespace {

struct Registry {
    std::vector<FunctionDef> functions;
    std::unordered_map<std::string, size_t> byName;

    Registry()
    {
        addStringFunctions(functions);
        addNumericFunctions(functions);
        addDateFunctions(functions);
        addConversionFunctions(functions);
        addSessionFunctions(functions);
        addAggregateFunctions(functions);
        for (size_t i = 0; i < functions.size(); ++i)
            byName.emplace(functions[i].name, i);
    }
};

const Registry &registry()
{
    static const Registry instance;
    return instance;
}

}  // namespace

const std::vector<FunctionDef> &allFunctions() { return registry().functions; }

const FunctionDef *findFunction(std::string_view name)
{
    const Registry &r = registry();
    auto found = r.byName.find(upperAscii(std::string(name)));
    return found == r.byName.end() ? nullptr : &r.functions[found->second];
}

const std::vector<WindowFunction> &allWindowFunctions()
{
    static const std::vector<WindowFunction> functions = {
        {"ROW_NUMBER", 0, 0},  {"RANK", 0, 0},       {"DENSE_RANK", 0, 0},  {"PERCENT_RANK", 0, 0},
        {"CUME_DIST", 0, 0},   {"LAG", 1, 3},        {"LEAD", 1, 3},        {"FIRST_VALUE", 1, 1},
        {"LAST_VALUE", 1, 1},  {"NTILE", 1, 1},      {"NTH_VALUE", 2, 2},
    };
    return functions;
}

const WindowFunction *findWindowFunction(std::string_view name)
{
    const std::string wanted = upperAscii(std::string(name));
    for (const WindowFunction &function : allWindowFunctions())
        if (function.name == wanted)
            return &function;
    return nullptr;
}

void checkArgumentCount(int minArguments, int maxArguments, size_t count)
{
    const bool tooFew = static_cast<int64_t>(count) < minArguments;
    const bool tooMany = maxArguments >= 0 && static_cast<int64_t>(count) > maxArguments;
    if ((tooFew || tooMany) && count == 0)
        raise(909);
    if (tooFew)
        raise(938);
    if (tooMany)
        raise(939);
}

void checkArgumentCount(const FunctionDef &function, size_t count)
{
    checkArgumentCount(function.minArguments, function.maxArguments, count);
}

namespace {

const FunctionDef &requireFunction(std::string_view name)
{
    const FunctionDef *function = findFunction(name);
    if (!function)
        raise(904, {quoted(upperAscii(std::string(name)))});
    return *function;
}

}  // namespace

namespace {

thread_local size_t t_textLimit = kSqlTextLimit;

// PL/SQL's limit for the time of one call.
class PlsqlTextLimit {
public:
    PlsqlTextLimit() : m_saved(t_textLimit) { t_textLimit = kPlsqlTextLimit; }
    ~PlsqlTextLimit() { t_textLimit = m_saved; }
    PlsqlTextLimit(const PlsqlTextLimit &) = delete;
    PlsqlTextLimit &operator=(const PlsqlTextLimit &) = delete;

private:
    size_t m_saved;
};

}  // namespace

size_t textLimit() { return t_textLimit; }

void checkTextLength(const Value &result, size_t limit)
{
    if (result.isNull() || (result.type() != OraType::Varchar2 && result.type() != OraType::Char &&
                            result.type() != OraType::NVarchar2))
        return;
    if (result.asText().size() <= limit)
        return;
    if (limit == kSqlTextLimit)
        raise(1489);
    raise(6502, {": character string buffer too small"});
}

Value callFunction(std::string_view name, const std::vector<Value> &arguments,
                   const FunctionContext &context)
{
    return callFunction(requireFunction(name), arguments, context);
}

Value callFunction(const FunctionDef &function, const std::vector<Value> &arguments, const FunctionContext &context)
{
    checkArgumentCount(function, arguments.size());
    if (!function.evaluate)
        raise(934);
    const PlsqlTextLimit limit;
    Value result = function.evaluate(arguments, context);
    checkTextLength(result, kPlsqlTextLimit);
    return result;
}

OraType functionResultType(std::string_view name, const std::vector<OraType> &argumentTypes)
{
    const FunctionDef &function = requireFunction(name);
    checkArgumentCount(function, argumentTypes.size());
    return function.resultType(argumentTypes);
}

void Aggregate::remove(const Value &)
{
    raise(600, {"[aggregate takes no row back]"});
}

std::unique_ptr<Aggregate> makeAggregate(std::string_view name, bool distinct)
{
    const FunctionDef &function = requireFunction(name);
    if (!function.isAggregate())
        raise(904, {quoted(upperAscii(std::string(name)))});
    return function.makeAggregate(distinct);
}

}  // namespace localdb
