#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/types/value.h"

namespace localdb {

// What a function may need to know about the session calling it. Plain data the engine
// fills from its session; the clock is a callback so that tests can set the time and a
// statement can freeze SYSDATE for its whole run.
struct FunctionContext {
    std::string nlsDateFormat = "DD-MON-RR";
    std::string nlsTimestampFormat = "DD-MON-RR HH.MI.SSXFF AM";
    std::string nlsLanguage = "AMERICAN";
    std::string nlsTerritory = "AMERICA";
    std::string characterSet = "AL32UTF8";

    // Local date and time for SYSDATE and SYSTIMESTAMP; unset means the system clock.
    std::function<DateTime()> clock;

    std::string userName;        // USER, SESSION_USER
    int64_t userId = 0;          // UID
    std::string currentSchema;   // empty: the user's own
    int64_t sessionId = 0;       // USERENV('SESSIONID'), SYS_CONTEXT(..., 'SESSIONID')
    int64_t sid = 0;             // SYS_CONTEXT('USERENV', 'SID')
    bool isDba = false;          // USERENV('ISDBA')
    std::string osUser;
    std::string host;            // the client's machine
    std::string terminal = "unknown";
    std::string ipAddress = "127.0.0.1";
    std::string dbName = "LOCAL";
    std::string instanceName = "LOCAL";
    std::string serverHost = "localhost";
    std::string module;
    std::string action;
    std::string clientInfo;
    std::string clientIdentifier;

    // SYS_CONTEXT for namespaces or attributes not covered above (application contexts
    // later). Returns nullopt when it does not know the pair either.
    std::function<std::optional<std::string>(const std::string &nameSpace,
                                             const std::string &attribute)>
        contextLookup;

    DateTime now() const;  // clock(), or the system's local time to the microsecond
};

// An aggregate's running state: the engine creates one per group, steps it once per row
// with the argument value, and asks for the result at the end. NULL arguments are ignored
// by the aggregate itself (COUNT(*) is stepped with any non-NULL value, e.g. integer(1)).
class Aggregate {
public:
    virtual ~Aggregate() = default;
    virtual void step(const Value &argument) = 0;
    // Takes back a row stepped before, as a window frame moves past it (SUM and AVG OVER a
    // frame of rows). MIN and MAX OVER run as SQLite's own over order keys instead, so the
    // others raise ORA-00600.
    virtual void remove(const Value &argument);
    // The result so far; the engine may step on afterwards (a running SUM OVER).
    virtual Value finish() const = 0;
};

using ScalarEvaluator = std::function<Value(const std::vector<Value> &arguments,
                                            const FunctionContext &context)>;
using ResultTypeRule = std::function<OraType(const std::vector<OraType> &argumentTypes)>;
using AggregateFactory = std::function<std::unique_ptr<Aggregate>(bool distinct)>;

// One built-in function. Calling conventions for Oracle's special syntax:
//   EXTRACT(YEAR FROM x)              -> EXTRACT('YEAR', x)   (field name as text)
//   TRIM(x)                           -> TRIM(x)
//   TRIM([LEADING|TRAILING|BOTH] [c] FROM x)
//                                     -> TRIM('LEADING'|'TRAILING'|'BOTH', c or ' ', x)
//   COUNT(*)                          -> COUNT stepped with a non-NULL value per row
// SYSDATE, SYSTIMESTAMP, USER and UID are written without parentheses (`bareword`).
struct FunctionDef {
    std::string name;
    int minArguments = 0;
    int maxArguments = 0;  // -1: no limit
    ResultTypeRule resultType;
    ScalarEvaluator evaluate;         // empty for aggregates
    AggregateFactory makeAggregate;   // empty for scalar functions
    bool deterministic = true;        // false for SYSDATE, USER, SYS_CONTEXT, ...
    bool bareword = false;

    bool isAggregate() const { return static_cast<bool>(makeAggregate); }
};

// Case-insensitive lookup; nullptr for a name that is no built-in function.
const FunctionDef *findFunction(std::string_view name);
const std::vector<FunctionDef> &allFunctions();

// Functions that exist only in their analytic form (with OVER); SQLite's window functions
// run them, so they need no evaluator, only the count of their arguments.
struct WindowFunction {
    std::string_view name;
    int minArguments = 0;
    int maxArguments = 0;
};
const WindowFunction *findWindowFunction(std::string_view name);
const std::vector<WindowFunction> &allWindowFunctions();

// ORA-00909 for empty parentheses, ORA-00938 (not enough arguments) / ORA-00939 (too many
// arguments) otherwise when the count is wrong. Callers check before reading any argument.
void checkArgumentCount(int minArguments, int maxArguments, size_t count);
void checkArgumentCount(const FunctionDef &function, size_t count);

// The longest VARCHAR2 a function builds: 4,000 bytes in SQL, 32,767 while callFunction runs
// one of PL/SQL's calls. Padding stops at the limit as Oracle's does; a longer result of
// a concatenation or a replacement is ORA-01489 in SQL and ORA-06502 in PL/SQL.
constexpr size_t kSqlTextLimit = 4000;
constexpr size_t kPlsqlTextLimit = 32767;
size_t textLimit();
void checkTextLength(const Value &result, size_t limit);

// Looks the function up, checks the argument count and evaluates it (scalar functions;
// ORA-00904 "NAME": invalid identifier for an unknown name). PL/SQL's calls come this way.
Value callFunction(std::string_view name, const std::vector<Value> &arguments,
                   const FunctionContext &context);
// The same for a function already found.
Value callFunction(const FunctionDef &function, const std::vector<Value> &arguments, const FunctionContext &context);
OraType functionResultType(std::string_view name, const std::vector<OraType> &argumentTypes);

// Convenience for aggregates: a fresh state for COUNT, SUM, AVG, MIN or MAX.
std::unique_ptr<Aggregate> makeAggregate(std::string_view name, bool distinct = false);

// Implicit and explicit conversion as Oracle does it: text -> NUMBER through TO_NUMBER,
// text -> DATE/TIMESTAMP through the session's NLS formats, NUMBER/DATE -> text through
// TO_CHAR without a format, DATE <-> TIMESTAMP, RAW <-> text as hex. NULL stays NULL (of
// the target type). ORA-00932 inconsistent datatypes when no conversion exists.
Value convert(const Value &value, OraType target, const FunctionContext &context);

// The text the client shows for a value: nothing for NULL, DATE in NLS_DATE_FORMAT,
// TIMESTAMP in NLS_TIMESTAMP_FORMAT, NUMBER as TO_CHAR without a format, RAW in hex,
// INTERVAL as +000000001 02:03:04.000000.
std::string displayText(const Value &value, const FunctionContext &context);

// Oracle's comparison: nullopt when either side is NULL, else <0, 0, >0. A text compared
// with a NUMBER or DATE is converted to that type first; two CHAR values compare
// blank-padded, any VARCHAR2 side compares without padding.
std::optional<int> compare(const Value &left, const Value &right, const FunctionContext &context);

// Arithmetic with Oracle's typing: NUMBER op NUMBER; DATE ± NUMBER (days) -> DATE;
// DATE - DATE -> NUMBER of days; TIMESTAMP - TIMESTAMP -> INTERVAL DAY TO SECOND;
// date ± INTERVAL -> same date type; text operands go through TO_NUMBER (or the NLS date
// format when paired with a date). ORA-00932 for impossible pairs, ORA-01476 divisor is
// equal to zero. NULL on either side gives NULL of the result type.
enum class ArithmeticOperator { Add, Subtract, Multiply, Divide };
OraType arithmeticResultType(ArithmeticOperator op, OraType left, OraType right);
// NUMBER op NUMBER as Oracle computes it: the exact decimal, rounded to 38 significant digits.
Number numberArithmetic(ArithmeticOperator op, const Number &left, const Number &right);
Value arithmetic(ArithmeticOperator op, const Value &left, const Value &right,
                 const FunctionContext &context);
Value negate(const Value &value, const FunctionContext &context);
// `||`: NULL counts as empty; the result is NULL only when both sides are. A CLOB on either
// side makes the result a CLOB. The second form appends to `left` where it lies (a chain of
// appends stays linear in its length).
Value concatenate(const Value &left, const Value &right, const FunctionContext &context);
Value concatenate(Value &&left, const Value &right, const FunctionContext &context);

}  // namespace localdb
