// Date functions and the session's clock.
#include <cmath>

#include "localdb/error.h"
#include "localdb/functions/helpers.h"
#include "localdb/types/datetime.h"
#include "localdb/types/number.h"
#include "localdb/types/text.h"

namespace localdb {

namespace {

using Args = std::vector<Value>;

Value extract(const Args &a, const FunctionContext &c)
{
    std::string field = upperAscii(textArgument(a[0], c));
    const Value &source = a[1];
    if (source.type() == OraType::IntervalDS) {
        int64_t nanos = source.asInterval().nanoseconds;
        int64_t sign = nanos < 0 ? -1 : 1;
        int64_t magnitude = nanos * sign;
        int64_t seconds = magnitude / 1000000000;
        if (field == "DAY")
            return Value::integer(sign * (seconds / 86400));
        if (field == "HOUR")
            return Value::integer(sign * (seconds / 3600 % 24));
        if (field == "MINUTE")
            return Value::integer(sign * (seconds / 60 % 60));
        if (field == "SECOND")
            return Value::number(decimalNumber(sign * ((seconds % 60) + (magnitude % 1000000000) / 1e9)));
        raise(30076);
    }
    bool timestamp = source.type() == OraType::Timestamp;
    DateTime value = dateArgument(source, c);
    if (field == "YEAR")
        return Value::integer(value.year);
    if (field == "MONTH")
        return Value::integer(value.month);
    if (field == "DAY")
        return Value::integer(value.day);
    if (!timestamp)
        raise(30076);
    if (field == "HOUR")
        return Value::integer(value.hour);
    if (field == "MINUTE")
        return Value::integer(value.minute);
    if (field == "SECOND") {
        if (value.nanosecond == 0)
            return Value::integer(value.second);
        return Value::number(decimalNumber(value.second + value.nanosecond / 1e9));
    }
    raise(30076);
}

}  // namespace

void addDateFunctions(std::vector<FunctionDef> &f)
{
    f.push_back(nullPropagating("ADD_MONTHS", 2, 2, returns(OraType::Date),
                                [](const Args &a, const FunctionContext &c) {
                                    int64_t months = integerArgument(a[1], c);
                                    if (months > 200000 || months < -200000)
                                        raise(1841);
                                    return Value::date(addMonths(dateArgument(a[0], c), static_cast<int>(months)));
                                }));
    f.push_back(nullPropagating("MONTHS_BETWEEN", 2, 2, returns(OraType::Number),
                                [](const Args &a, const FunctionContext &c) {
                                    double months = monthsBetween(dateArgument(a[0], c), dateArgument(a[1], c));
                                    return Value::number(decimalNumber(months));
                                }));
    f.push_back(nullPropagating("LAST_DAY", 1, 1, returns(OraType::Date),
                                [](const Args &a, const FunctionContext &c) {
                                    return Value::date(lastDay(dateArgument(a[0], c)));
                                }));
    f.push_back(nullPropagating("NEXT_DAY", 2, 2, returns(OraType::Date),
                                [](const Args &a, const FunctionContext &c) {
                                    return Value::date(nextDay(dateArgument(a[0], c), textArgument(a[1], c)));
                                }));
    f.push_back(nullPropagating("EXTRACT", 2, 2, returns(OraType::Number), extract));
    f.push_back(nullPropagating("NUMTODSINTERVAL", 2, 2, returns(OraType::IntervalDS),
                                [](const Args &a, const FunctionContext &c) {
                                    return Value::interval(numToDsInterval(
                                        numberArgument(a[0], c).toDouble(), textArgument(a[1], c)));
                                }));
    f.push_back(nullPropagating("TO_DSINTERVAL", 1, 1, returns(OraType::IntervalDS),
                                [](const Args &a, const FunctionContext &c) {
                                    return Value::interval(parseInterval(textArgument(a[0], c)));
                                }));

    FunctionDef sysdate = nullAware("SYSDATE", 0, 0, returns(OraType::Date),
                                    [](const Args &, const FunctionContext &c) {
                                        return Value::date(c.now());
                                    });
    FunctionDef systimestamp = nullAware("SYSTIMESTAMP", 0, 0, returns(OraType::Timestamp),
                                         [](const Args &, const FunctionContext &c) {
                                             DateTime now = c.now();
                                             now.nanosecond -= now.nanosecond % 1000;
                                             return Value::timestamp(now);
                                         });
    FunctionDef currentDate = sysdate;
    currentDate.name = "CURRENT_DATE";
    FunctionDef currentTimestamp = systimestamp;
    currentTimestamp.name = "CURRENT_TIMESTAMP";
    FunctionDef localTimestamp = systimestamp;
    localTimestamp.name = "LOCALTIMESTAMP";
    for (FunctionDef *def : {&sysdate, &systimestamp, &currentDate, &currentTimestamp, &localTimestamp}) {
        def->deterministic = false;
        def->bareword = true;
        f.push_back(*def);
    }
}

}  // namespace localdb
