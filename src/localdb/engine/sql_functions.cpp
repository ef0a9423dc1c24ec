#include "localdb/engine/sql_functions.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "localdb/catalog/catalog.h"
#include "localdb/engine/cursor_rows.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/level_series.h"
#include "localdb/instance/live_tables.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/functions/like.h"
#include "localdb/instance/damage.h"
#include "localdb/types/datetime.h"
#include "localdb/plsql/engine_runtime.h"
#include "localdb/types/number.h"
#include "localdb/types/storage.h"

namespace localdb {

namespace {

const char kRowidDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

SessionImpl *sessionOf(sqlite3_context *context)
{
    return static_cast<SessionImpl *>(sqlite3_user_data(context));
}

using sqlite::guarded;

OraType typeArgument(sqlite3_value *value)
{
    return static_cast<OraType>(sqlite3_value_int(value));
}

std::string textArgument(sqlite3_value *value)
{
    const unsigned char *text = sqlite3_value_text(value);
    return text ? std::string(reinterpret_cast<const char *>(text), static_cast<size_t>(sqlite3_value_bytes(value)))
                : std::string();
}

size_t characterCount(const std::string &text)
{
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

bool fitsWithoutRounding(const Number &number, int precision, int scale);

// Whether ldb_fit's value already is what the column stores, so that it passes unchanged
// without building a value and a column: the common case of every row an UPDATE writes.
bool storedFormFits(sqlite3_value **argv)
{
    sqlite3_value *value = argv[0];
    const int stored = sqlite3_value_type(value);
    if (stored == SQLITE_NULL)
        return sqlite3_value_int(argv[7]) == 0;
    const OraType target = typeArgument(argv[2]);
    // Any text is what a CLOB column stores: a long one passes without a copy made on its way.
    if (target == OraType::Clob && isCharacterType(typeArgument(argv[1])))
        return stored == SQLITE_TEXT && sqlite3_value_bytes(value) > 0;
    if (typeArgument(argv[1]) != target)
        return false;
    switch (target) {
    case OraType::Varchar2:
    case OraType::NVarchar2: {
        if (stored != SQLITE_TEXT)
            return false;
        // Bytes bound the characters from above, so this holds for either length semantics.
        const int bytes = sqlite3_value_bytes(value);
        const int maximum = sqlite3_value_int(argv[3]);
        return bytes > 0 && (maximum <= 0 || bytes <= maximum);
    }
    case OraType::Number: {
        if (stored != SQLITE_INTEGER)
            return false;
        if (sqlite3_value_type(argv[4]) == SQLITE_NULL)
            return sqlite3_value_type(argv[5]) == SQLITE_NULL;
        const Number number = Number::fromInteger(sqlite3_value_int64(value));
        const int scale = sqlite3_value_type(argv[5]) == SQLITE_NULL ? 0 : sqlite3_value_int(argv[5]);
        return fitsWithoutRounding(number, sqlite3_value_int(argv[4]), scale);
    }
    case OraType::Date:
        // Microseconds; a DATE keeps whole seconds.
        return stored == SQLITE_INTEGER && sqlite3_value_int64(value) % 1000000 == 0;
    case OraType::Timestamp:
    case OraType::IntervalDS: {
        // Whole microseconds fit six digits of fraction or more; fewer may need rounding.
        if (stored != SQLITE_INTEGER)
            return false;
        const int digits = sqlite3_value_type(argv[5]) == SQLITE_NULL ? 6 : sqlite3_value_int(argv[5]);
        return digits >= 6 || (digits == 0 && sqlite3_value_int64(value) % 1000000 == 0);
    }
    default:
        return false;
    }
}

// ldb_fit(value, sourceType, targetType, length, precision, scale, charUsed, notNull, column,
// isUpdate): the value as the column stores it, or ORA-01400/01407/12899/01438.
void fitFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (storedFormFits(argv)) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    guarded(context, [&] {
        SessionImpl *session = sessionOf(context);
        catalog::ColumnDef column;
        column.type = typeArgument(argv[2]);
        column.length = sqlite3_value_int(argv[3]);
        if (sqlite3_value_type(argv[4]) != SQLITE_NULL) {
            column.precision = sqlite3_value_int(argv[4]);
            column.dataType = "NUMBER";
        }
        if (sqlite3_value_type(argv[5]) != SQLITE_NULL)
            column.scale = sqlite3_value_int(argv[5]);
        column.charUsed = textArgument(argv[6]);
        column.nullable = sqlite3_value_int(argv[7]) == 0;
        Value value = argumentValue(argv[0], typeArgument(argv[1]));
        Value fitted = fitValue(value, column, textArgument(argv[8]), sqlite3_value_int(argv[9]) != 0, session->context);
        resultStored(context, toStored(fitted, column.type));
    });
}

// ldb_conv(value, sourceType, targetType): Oracle's implicit conversion.
void convertFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    guarded(context, [&] {
        Value value = argumentValue(argv[0], typeArgument(argv[1]));
        OraType target = typeArgument(argv[2]);
        resultStored(context, toStored(convert(value, target, sessionOf(context)->context), target));
    });
}

// ldb_text(value, sourceType): the value as text the way TO_CHAR without a format shows it.
void textFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    guarded(context, [&] {
        Value value = argumentValue(argv[0], typeArgument(argv[1]));
        if (value.isNull()) {
            sqlite3_result_null(context);
            return;
        }
        std::string text = value.isCharacter() ? value.asText() : displayText(value, sessionOf(context)->context);
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    });
}

// A NUMBER argument that SQLite holds as an INTEGER or a REAL (never a wide BLOB).
std::optional<Number> narrowNumberArgument(sqlite3_value *argument)
{
    switch (sqlite3_value_type(argument)) {
    case SQLITE_INTEGER: return Number::fromInteger(sqlite3_value_int64(argument));
    case SQLITE_FLOAT: return Number::fromDouble(sqlite3_value_double(argument));
    default: return std::nullopt;
    }
}

// ldb_arith(op, leftType, rightType, left, right)
void arithmeticFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // Two NUMBERs stored as INTEGER or REAL, the decimals of a price times a quantity: the
    // decimal arithmetic straight from them, without a Value per operand.
    if (typeArgument(argv[1]) == OraType::Number && typeArgument(argv[2]) == OraType::Number) {
        const std::optional<Number> left = narrowNumberArgument(argv[3]);
        const std::optional<Number> right = left ? narrowNumberArgument(argv[4]) : std::nullopt;
        if (right) {
            guarded(context, [&] {
                const Number result = numberArithmetic(static_cast<ArithmeticOperator>(sqlite3_value_int(argv[0])),
                                                       *left, *right);
                resultValue(context, Value::number(result));
            });
            return;
        }
    }
    guarded(context, [&] {
        auto op = static_cast<ArithmeticOperator>(sqlite3_value_int(argv[0]));
        Value left = argumentValue(argv[3], typeArgument(argv[1]));
        Value right = argumentValue(argv[4], typeArgument(argv[2]));
        resultValue(context, arithmetic(op, left, right, sessionOf(context)->context));
    });
}

// ldb_concat(leftType, rightType, left, right): NULL counts as empty.
void concatFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    guarded(context, [&] {
        Value left = argumentValue(argv[2], typeArgument(argv[0]));
        Value right = argumentValue(argv[3], typeArgument(argv[1]));
        Value result = concatenate(left, right, sessionOf(context)->context);
        checkTextLength(result, kSqlTextLimit);
        resultValue(context, result);
    });
}

// ldb_text_limit(text): the text of a concatenation in SQL, or ORA-01489 past 4,000 bytes.
void textLimitFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_bytes(argv[0]) <= static_cast<int>(kSqlTextLimit)) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    guarded(context, [] { raise(1489); });
}

void negateFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    guarded(context, [&] {
        Value value = argumentValue(argv[1], typeArgument(argv[0]));
        resultValue(context, negate(value, sessionOf(context)->context));
    });
}

void rowidFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    char text[kRowidLength];
    writeRowid(text, sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]));
    sqlite3_result_text(context, text, kRowidLength, SQLITE_TRANSIENT);
}

void rowidNumberFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    guarded(context, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
        int64_t objectId = 0;
        int64_t number = rowidNumber(textArgument(argv[0]), &objectId);
        if (argc > 1 && objectId != sqlite3_value_int64(argv[1]))
            sqlite3_result_null(context);
        else
            sqlite3_result_int64(context, number);
    });
}

void uidFunction(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int64(context, sessionOf(context)->userId);
}

void userFunction(sqlite3_context *context, int, sqlite3_value **)
{
    const std::string &name = sessionOf(context)->userName;
    sqlite3_result_text(context, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

// Reads the catalog the first time in a session (and after a change of user), by a statement
// of its own that a break interrupts too.
void dictionaryAccessFunction(sqlite3_context *context, int, sqlite3_value **)
{
    guarded(context, [&] { sqlite3_result_int(context, sessionOf(context)->hasDictionaryAccess() ? 1 : 0); });
}

void rolesFunction(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, sessionOf(context)->roles == catalog::Roles::Enabled ? 1 : 0);
}

// ldb_nextval(sequence id): advances the sequence in the session's transaction. Its numbers
// are NUMBERs, of up to 28 digits as Oracle's.
void nextvalFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    guarded(context, [&] {
        SessionImpl *session = sessionOf(context);
        int64_t id = sqlite3_value_int64(argv[0]);
        sqlite3 *db = sqlite3_context_db_handle(context);
        sqlite::Statement query(db, "SELECT last_number, increment_by, min_value, max_value, cycle_flag "
                                    "FROM cat_sequence WHERE obj_id = ?");
        query.bind(1, id);
        if (!query.step())
            raise(2289);
        Number value = catalog::sequenceNumber(query.handle(), 0);
        const Number increment = catalog::sequenceNumber(query.handle(), 1);
        const Number minimum = catalog::sequenceNumber(query.handle(), 2);
        const Number maximum = catalog::sequenceNumber(query.handle(), 3);
        const bool cycle = query.text(4) == "Y";
        const bool up = signOf(increment) > 0;
        if (up ? compareNumbers(value, maximum) > 0 : compareNumbers(value, minimum) < 0) {
            if (!cycle)
                raise(8004, {std::string(up ? "MAXVALUE" : "MINVALUE")});
            value = up ? minimum : maximum;
        }
        sqlite::Statement update(db, "UPDATE cat_sequence SET last_number = ? WHERE obj_id = ?");
        catalog::bindSequenceNumber(update.handle(), 1, addNumbers(value, increment));
        update.bind(2, id).run();
        session->currentValues[id] = Value::number(value);
        resultValue(context, Value::number(value));
    });
}

void currvalFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    guarded(context, [&] {
        SessionImpl *session = sessionOf(context);
        auto found = session->currentValues.find(sqlite3_value_int64(argv[0]));
        if (found == session->currentValues.end())
            raise(8002, {textArgument(argv[1])});
        resultValue(context, found->second);
    });
}

void rownumFunction(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int64(context, ++sessionOf(context)->rownumCounter);
}

// ldb_single(value), an aggregate over a scalar subquery's rows: the value of its one row, NULL
// without rows, ORA-01427 at the second row (SQLite itself would take the first row), so that
// the subquery stops there.
void singleRowStep(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto **first = static_cast<sqlite3_value **>(sqlite3_aggregate_context(context, sizeof(sqlite3_value *)));
    if (!first) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (*first) {
        sqlite3_result_error(context, oraMessage(1427).c_str(), -1);
        return;
    }
    *first = sqlite3_value_dup(argv[0]);
    if (!*first)
        sqlite3_result_error_nomem(context);
}

void singleRowFinal(sqlite3_context *context)
{
    auto **first = static_cast<sqlite3_value **>(sqlite3_aggregate_context(context, 0));
    if (!first || !*first) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_value(context, *first);
    sqlite3_value_free(*first);
    *first = nullptr;
}

// ldb_like(text, pattern[, escape]): LIKE for a pattern of any length, or with ESCAPE. The
// pattern is read once for as long as it stays the same (a literal or a bind).
void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    guarded(context, [&] {
        struct Compiled {
            std::optional<std::string> escape;
            LikePattern pattern;
        };
        std::optional<std::string> escape;
        if (argc > 2)
            escape = textArgument(argv[2]);
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const std::string_view view(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(argv[0])));
        auto *kept = static_cast<Compiled *>(sqlite3_get_auxdata(context, 1));
        if (kept && kept->escape == escape) {
            sqlite3_result_int(context, kept->pattern.matches(view) ? 1 : 0);
            return;
        }
        auto compiled = std::make_unique<Compiled>(Compiled{escape, LikePattern(textArgument(argv[1]), escape)});
        sqlite3_result_int(context, compiled->pattern.matches(view) ? 1 : 0);
        // SQLite keeps it while the pattern stays the same, and may free it at once.
        sqlite3_set_auxdata(context, 1, compiled.release(), [](void *data) { delete static_cast<Compiled *>(data); });
    });
}

// ldb_numcmp(a, b): -1, 0 or 1 as the NUMBERs' values compare, whatever their stored forms
// (SQLite would put every wide BLOB after every INTEGER and REAL); NULL beside a NULL.
void numberCompareFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] {
        const Value left = argumentValue(argv[0], OraType::Number);
        const Value right = argumentValue(argv[1], OraType::Number);
        sqlite3_result_int(context, compareNumbers(left.asNumber(), right.asNumber()));
    });
}

// ldb_numkey(x): the NUMBER as a BLOB that sorts as the number does (numberKey).
void numberKeyFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] {
        const std::string key = numberKey(argumentValue(argv[0], OraType::Number).asNumber());
        sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    });
}

// ldb_tscmp(a, b): -1, 0 or 1 as two DATE or TIMESTAMP values (or two INTERVALs) compare,
// whatever their stored forms (SQLite would put every one with nanoseconds after every other);
// NULL beside a NULL.
void timeCompareFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] { sqlite3_result_int(context, compareStoredTimes(argumentStored(argv[0]), argumentStored(argv[1]))); });
}

// ldb_tskey(x): the DATE, TIMESTAMP or INTERVAL as a BLOB timestampKey, so that values of one
// type sort as they compare.
void timeKeyFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] {
        int64_t micros = 0;
        int below = 0;
        storedTime(argumentStored(argv[0]), micros, below);
        const std::string key = timestampKey(micros, below);
        sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    });
}

// ldb_tsfloor(x) and ldb_tsceil(x): the whole microseconds at or below, or at or above, the DATE,
// TIMESTAMP or INTERVAL. A value kept in microseconds compares with one that may carry nanoseconds through
// them, so that an index on the first still serves the comparison.
void timeBoundFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL || type == SQLITE_INTEGER) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    guarded(context, [&] {
        int64_t micros = 0;
        int below = 0;
        storedTime(argumentStored(argv[0]), micros, below);
        const bool ceiling = sqlite3_user_data(context) != nullptr;
        sqlite3_result_int64(context, micros + (ceiling && below > 0 ? 1 : 0));
    });
}

// The aggregate LDB_TSMIN, LDB_TSMAX, LDB_IVMIN and LDB_IVMAX stand for.
const char *timeAggregateName(const char *name)
{
    return name[0] == 'T' || name[0] == 'I' ? name + 2 : name;
}

// LDB_SUM, LDB_AVG, LDB_MIN and LDB_MAX: the aggregates in decimal, for NUMBERs that may be
// wide; LDB_TSMIN and LDB_TSMAX the same over TIMESTAMPs that may carry nanoseconds,
// LDB_IVMIN and LDB_IVMAX over such INTERVALs. The function's user data names the aggregate.
void decimalAggregateStep(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto **state = static_cast<Aggregate **>(sqlite3_aggregate_context(context, sizeof(Aggregate *)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    guarded(context, [&] {
        if (!*state)
            *state = makeAggregate(timeAggregateName(static_cast<const char *>(sqlite3_user_data(context)))).release();
        const char *name = static_cast<const char *>(sqlite3_user_data(context));
        const OraType type = name[0] == 'T' ? OraType::Timestamp : name[0] == 'I' ? OraType::IntervalDS : OraType::Number;
        (*state)->step(argumentValue(argv[0], type));
    });
}

void decimalAggregateFinal(sqlite3_context *context)
{
    auto **state = static_cast<Aggregate **>(sqlite3_aggregate_context(context, 0));
    std::unique_ptr<Aggregate> aggregate(state ? *state : nullptr);
    if (state)
        *state = nullptr;
    if (!aggregate) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] { resultValue(context, aggregate->finish()); });
}

// The result so far of LDB_SUM or LDB_AVG run as a window function (a running SUM OVER).
void decimalAggregateValue(sqlite3_context *context)
{
    auto **state = static_cast<Aggregate **>(sqlite3_aggregate_context(context, 0));
    if (!state || !*state) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] { resultValue(context, (*state)->finish()); });
}

// Takes a row back out of LDB_SUM or LDB_AVG as its window frame moves past it.
void decimalAggregateInverse(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto **state = static_cast<Aggregate **>(sqlite3_aggregate_context(context, 0));
    if (!state || !*state)
        return;
    guarded(context, [&] { (*state)->remove(argumentValue(argv[0], OraType::Number)); });
}

// ldb_unkey(key, type): the value an order key (ldb_numkey, ldb_tskey) stands for, in its stored
// form; type 0 is a NUMBER, 1 a TIMESTAMP, 2 an INTERVAL DAY TO SECOND. MIN and MAX OVER a
// window take the keys, which SQLite orders as the values, and give back the value.
void unkeyFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_BLOB) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    guarded(context, [&] {
        const auto *key = static_cast<const char *>(sqlite3_value_blob(argv[0]));
        const auto size = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
        const int type = sqlite3_value_int(argv[1]);
        if (type == 0) {
            resultValue(context, Value::number(numberFromKey(key, size)));
            return;
        }
        int64_t micros = 0;
        int below = 0;
        storedTime(StoredValue::fromBlob(std::string(key, size)), micros, below);
        if (below == 0)
            sqlite3_result_int64(context, micros);
        else if (type == 1)
            resultStored(context, StoredValue::fromBlob(timestampKey(micros, below)));
        else
            resultStored(context, StoredValue::fromBlob(intervalKey(micros * 1000 + below)));
    });
}

// ldb_raise(code): fails the statement with ORA-code.
void raiseFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    sqlite3_result_error(context, oraMessage(sqlite3_value_int(argv[0])).c_str(), -1);
}

void glueFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    auto *glue = static_cast<FunctionGlue *>(sqlite3_user_data(context));
    std::vector<Value> nested;
    std::vector<Value> &arguments = glue->inCall ? nested : glue->arguments;
    const bool outermost = !glue->inCall;
    glue->inCall = true;
    guarded(context, [&] {
        // The slots of the last call are filled again where they are.
        arguments.resize(static_cast<size_t>(argc));
        for (int i = 0; i < argc; ++i)
            assignValue(arguments[static_cast<size_t>(i)], argv[i], glue->argumentTypes[static_cast<size_t>(i)]);
        Value result = glue->function->evaluate(arguments, glue->session->context);
        if (!result.isNull() && result.type() != glue->resultType && glue->resultType != OraType::Varchar2)
            result = convert(result, glue->resultType, glue->session->context);
        checkTextLength(result, kSqlTextLimit);
        resultValue(context, result);
    });
    if (outermost)
        glue->inCall = false;
}

// ldb_plsql(name, types, arguments...): a stored PL/SQL function called from SQL. `name` is
// the dotted name as written, `types` the result type then each argument's, as numbers.
void plsqlFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    guarded(context, [&] {
        SessionImpl *session = sessionOf(context);
        std::vector<std::string> name;
        const std::string dotted = textArgument(argv[0]);
        for (size_t start = 0;;) {
            const size_t dot = dotted.find('.', start);
            name.push_back(dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        std::vector<OraType> types;
        const std::string typeList = textArgument(argv[1]);
        for (size_t start = 0; start < typeList.size();) {
            const size_t comma = typeList.find(',', start);
            types.push_back(static_cast<OraType>(std::stoi(typeList.substr(start, comma - start))));
            start = comma == std::string::npos ? typeList.size() : comma + 1;
        }
        std::vector<Value> arguments;
        for (int i = 2; i < argc; ++i) {
            const OraType type = types.at(static_cast<size_t>(i - 1));
            // A CURSOR expression passed to a REF CURSOR parameter.
            if (type == OraType::RefCursor && sqlite3_value_type(argv[i]) == SQLITE_BLOB)
                arguments.push_back(Value::cursor(decodeCursorRows(static_cast<const char *>(sqlite3_value_blob(argv[i])),
                                                                   static_cast<size_t>(sqlite3_value_bytes(argv[i])))));
            else
                arguments.push_back(argumentValue(argv[i], type));
        }
        RecursiveSqlLevel level(*session);
        Value result = plsql::callPlsqlFunction(*session, name, arguments);
        if (result.type() == OraType::RefCursor && !result.isNull() && result.asCursor()) {
            const std::string rows = encodeCursorRows(*result.asCursor());
            sqlite3_result_blob64(context, rows.data(), rows.size(), SQLITE_TRANSIENT);
            return;
        }
        if (!result.isNull() && result.type() != types[0] && types[0] != OraType::Varchar2)
            result = convert(result, types[0], session->context);
        resultValue(context, result);
    });
}

void define(sqlite3 *db, const char *name, int arguments, SessionImpl *session,
            void (*function)(sqlite3_context *, int, sqlite3_value **), bool deterministic = true)
{
    int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function(db, name, arguments, flags, session, function, nullptr, nullptr);
}

// Most values stored into NUMBER(p,s) already fit; telling so without decimal arithmetic
// keeps inserts cheap. Anything doubtful goes through fitPrecision.
bool fitsWithoutRounding(const Number &number, int precision, int scale)
{
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (scale < 0 || scale > 9 || precision - scale > 15 || precision - scale < 0)
        return false;
    double limit = powers[precision - scale];
    if (number.isInteger)
        return static_cast<double>(number.integer) > -limit && static_cast<double>(number.integer) < limit;
    if (number.isWide)
        return false;  // more digits than 15 need the exact check
    double scaled = number.real * powers[scale];
    return std::fabs(number.real) < limit && std::fabs(scaled) < 1e15 && scaled == std::nearbyint(scaled);
}

}  // namespace

bool storesAsIs(const Value &value, const catalog::ColumnDef &column)
{
    if (value.isNull())
        return column.nullable;
    if (value.type() != column.type)
        return false;
    switch (column.type) {
    case OraType::Varchar2:
    case OraType::NVarchar2: {
        bool characters = column.charUsed == "C";
        int maximum = characters && column.charLength > 0 ? column.charLength : column.length;
        size_t size = value.asText().size();
        // Bytes bound the character count from above.
        return maximum <= 0 || size <= static_cast<size_t>(maximum) ||
               (characters && characterCount(value.asText()) <= static_cast<size_t>(maximum));
    }
    case OraType::Number:
        return column.dataType == "FLOAT" || (!column.precision && !column.scale) ||
               fitsWithoutRounding(value.asNumber(), column.precision.value_or(38), column.scale.value_or(0));
    case OraType::Clob:
    case OraType::Long:
    case OraType::Blob:
    case OraType::LongRaw:
        return true;
    default:
        return false;
    }
}

// The fractional digits of an INTERVAL column: its catalog's data type names them (the scale of
// older instances' catalogs says 6 whatever it names), ldb_fit passes them as the scale.
static int intervalDigits(const catalog::ColumnDef &column)
{
    return column.dataType.empty() ? column.scale.value_or(6) : catalog::intervalSecondDigits(column.dataType);
}

Value fitValue(const Value &input, const catalog::ColumnDef &column, const std::string &qualified, bool isUpdate,
               const FunctionContext &context)
{
    Value value = input;
    if (!value.isNull() && value.type() != column.type)
        value = convert(value, column.type, context);
    if (value.isNull()) {
        if (!column.nullable)
            isUpdate ? raise(1407, {qualified})
                     : raise(1400, {qualified});
        return Value::null(column.type);
    }
    // Character semantics count characters against CHAR_LENGTH, byte semantics bytes.
    bool characters = column.charUsed == "C";
    int maximum = characters && column.charLength > 0 ? column.charLength : column.length;
    auto tooLarge = [&](size_t actual) {
        raise(12899, {qualified, std::to_string(actual), std::to_string(maximum)});
    };
    OraType target = column.type;
    if (value.isCharacter() && target != OraType::Long && target != OraType::Clob && maximum > 0) {
        const std::string &text = value.asText();
        size_t actual = characters ? characterCount(text) : text.size();
        if (actual > static_cast<size_t>(maximum))
            tooLarge(actual);
        if (target == OraType::Char && actual < static_cast<size_t>(maximum))
            return Value::text(text + std::string(static_cast<size_t>(maximum) - actual, ' '), OraType::Char);
    } else if (target == OraType::Raw && column.length > 0 && value.asText().size() > static_cast<size_t>(column.length)) {
        tooLarge(value.asText().size());
    } else if (target == OraType::Number && column.dataType != "FLOAT" && (column.precision || column.scale)) {
        if (fitsWithoutRounding(value.asNumber(), column.precision.value_or(38), column.scale.value_or(0)))
            return value;
        return Value::number(fitPrecision(value.asNumber(), column.precision.value_or(38), column.scale.value_or(0)));
    } else if (target == OraType::Date && value.asDateTime().nanosecond != 0) {
        DateTime whole = value.asDateTime();
        whole.nanosecond = 0;
        return Value::date(whole);
    } else if (target == OraType::IntervalDS && intervalDigits(column) < 9) {
        return Value::interval(roundFraction(value.asInterval(), intervalDigits(column)));  // SECOND(p)
    } else if (target == OraType::Timestamp && column.scale && *column.scale < 9) {
        // TIMESTAMP(p) rounds the fraction to p digits (23:59:59.9999999 into TIMESTAMP(6) is the next day).
        return Value::timestamp(roundFraction(value.asDateTime(), *column.scale));
    }
    return value;
}

void writeRowid(char *text, int64_t objectId, int64_t rowNumber)
{
    // OOOOOO FFF BBBBBB RRR: data object, file, block and row as Oracle shows them; the
    // SQLite row number fills block and row (54 bits).
    auto put = [&](size_t start, size_t count, uint64_t value) {
        for (size_t i = 0; i < count; ++i) {
            text[start + count - 1 - i] = kRowidDigits[value & 63];
            value >>= 6;
        }
    };
    put(0, 6, static_cast<uint64_t>(objectId));
    put(6, 3, 4);
    put(9, 9, static_cast<uint64_t>(rowNumber));
}

std::string rowidText(int64_t objectId, int64_t rowNumber)
{
    std::string text(kRowidLength, 'A');
    writeRowid(text.data(), objectId, rowNumber);
    return text;
}

int64_t rowidNumber(const std::string &text, int64_t *objectId)
{
    if (text.size() != static_cast<size_t>(kRowidLength))
        raise(1410);
    auto get = [&](size_t start, size_t count) {
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            const char *digit = std::strchr(kRowidDigits, text[start + i]);
            if (!digit || !*digit)
                raise(1410);
            value = (value << 6) | static_cast<uint64_t>(digit - kRowidDigits);
        }
        return value;
    };
    if (objectId)
        *objectId = static_cast<int64_t>(get(0, 6));
    get(6, 3);
    return static_cast<int64_t>(get(9, 9));
}

void registerSessionFunctions(sqlite3 *db, SessionImpl *session)
{
    define(db, "ldb_uid", 0, session, uidFunction);
    define(db, "ldb_user", 0, session, userFunction);
    define(db, "ldb_dict_access", 0, session, dictionaryAccessFunction);
    define(db, "ldb_roles", 0, session, rolesFunction);
    define(db, "ldb_fit", 10, session, fitFunction);
    define(db, "ldb_conv", 3, session, convertFunction);
    define(db, "ldb_text", 2, session, textFunction);
    define(db, "ldb_arith", 5, session, arithmeticFunction);
    define(db, "ldb_concat", 4, session, concatFunction);
    define(db, "ldb_text_limit", 1, session, textLimitFunction);
    define(db, "ldb_negate", 2, session, negateFunction);
    define(db, "ldb_rowid", 2, session, rowidFunction);
    define(db, "ldb_rowid_num", 1, session, rowidNumberFunction);
    define(db, "ldb_rowid_num", 2, session, rowidNumberFunction);
    define(db, "ldb_nextval", 1, session, nextvalFunction, false);
    define(db, "ldb_currval", 2, session, currvalFunction, false);
    define(db, "ldb_rownum", 0, session, rownumFunction, false);
    define(db, "ldb_plsql", -1, session, plsqlFunction, false);
    // Not deterministic, so that SQLite does not call it ahead as a constant.
    define(db, "ldb_raise", 1, session, raiseFunction, false);
    sqlite3_create_function(db, "ldb_single", 1, SQLITE_UTF8, nullptr, nullptr, singleRowStep, singleRowFinal);
    define(db, "ldb_numcmp", 2, session, numberCompareFunction);
    define(db, "ldb_like", 2, session, likeFunction);
    define(db, "ldb_like", 3, session, likeFunction);
    define(db, "ldb_numkey", 1, session, numberKeyFunction);
    define(db, "ldb_tscmp", 2, session, timeCompareFunction);
    define(db, "ldb_tskey", 1, session, timeKeyFunction);
    sqlite3_create_function(db, "ldb_tsfloor", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, timeBoundFunction,
                            nullptr, nullptr);
    static char ceiling = 1;
    sqlite3_create_function(db, "ldb_tsceil", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &ceiling, timeBoundFunction,
                            nullptr, nullptr);
    // SUM and AVG run OVER a window too, a frame of rows taking rows back as it moves.
    static const char *const windowAggregates[] = {"SUM", "AVG"};
    for (const char *name : windowAggregates)
        sqlite3_create_window_function(db, (std::string("LDB_") + name).c_str(), 1, SQLITE_UTF8,
                                       const_cast<char *>(name), decimalAggregateStep, decimalAggregateFinal,
                                       decimalAggregateValue, decimalAggregateInverse, nullptr);
    static const char *const decimalAggregates[] = {"MIN", "MAX", "TSMIN", "TSMAX", "IVMIN", "IVMAX"};
    for (const char *name : decimalAggregates)
        sqlite3_create_function(db, (std::string("LDB_") + name).c_str(), 1, SQLITE_UTF8,
                                const_cast<char *>(name), nullptr, decimalAggregateStep, decimalAggregateFinal);
    define(db, "ldb_unkey", 2, session, unkeyFunction);
    registerCursorRows(db);
    registerServerFunctions(db, session);
    registerServiceTables(db, &session->inst);
    registerLevelSeries(db);
}

void registerGlue(sqlite3 *db, FunctionGlue *glue)
{
    int flags = SQLITE_UTF8 | (glue->function->deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function(db, glue->sqliteName.c_str(), static_cast<int>(glue->argumentTypes.size()), flags,
                            glue, glueFunction, nullptr, nullptr);
}

}  // namespace localdb

namespace localdb {

std::string glueName(SessionImpl &session, const FunctionDef &function, const std::vector<OraType> &argumentTypes,
                     OraType resultType)
{
    return session.glueFunction(function, argumentTypes, resultType);
}

void registerGlueFromSql(SessionImpl &session, const std::string &sql)
{
    size_t at = 0;
    while ((at = sql.find("ldbf__", at)) != std::string::npos) {
        size_t end = sql.find('(', at);
        if (end == std::string::npos)
            break;
        std::string name = sql.substr(at, end - at);
        at = end;
        std::vector<std::string> parts;
        for (size_t start = 6;;) {
            size_t separator = name.find("__", start);
            parts.push_back(name.substr(start, separator == std::string::npos ? std::string::npos : separator - start));
            if (separator == std::string::npos)
                break;
            start = separator + 2;
        }
        if (parts.size() < 2)
            continue;
        const FunctionDef *function = findFunction(parts[0]);
        if (!function)
            continue;
        std::vector<OraType> types;
        for (size_t i = 2; i < parts.size(); ++i)
            types.push_back(static_cast<OraType>(std::stoi(parts[i])));
        session.glueFunction(*function, types, static_cast<OraType>(std::stoi(parts[1])));
    }
}

void registerGlueIn(SessionImpl &session, const std::string &owner, const std::string &name)
{
    sqlite::Statement query(session.db, "SELECT sql FROM sqlite_master WHERE name = ?1 OR tbl_name = ?1");
    query.bind(1, catalog::storedName(owner, name));
    while (query.step())
        registerGlueFromSql(session, query.text(0));
}

}  // namespace localdb
