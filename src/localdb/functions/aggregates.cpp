// COUNT, SUM, AVG, MIN and MAX as step/finish states the engine drives per group.
#include <set>

#include "localdb/functions/helpers.h"
#include "localdb/types/number.h"
#include "localdb/types/storage.h"

namespace localdb {

namespace {

// Aggregates see values of one column, so no session format is ever needed to compare them.
const FunctionContext &plainContext()
{
    static const FunctionContext context;
    return context;
}

// DISTINCT keeps the values already seen, keyed by type and stored form so that 1 and 1.0
// count once.
class DistinctFilter {
public:
    explicit DistinctFilter(bool active) : m_active(active) {}
    bool active() const { return m_active; }

    bool firstTime(const Value &value)
    {
        if (!m_active)
            return true;
        StoredValue stored = toStored(value);
        std::string key;
        switch (stored.kind) {
        case StoredValue::Kind::Integer: key = "i" + std::to_string(stored.integer); break;
        case StoredValue::Kind::Real: key = "r" + numberToText(Number::fromDouble(stored.real)); break;
        default: key = "t" + stored.bytes; break;
        }
        return m_seen.insert(std::move(key)).second;
    }

private:
    bool m_active;
    std::set<std::string> m_seen;
};

class CountAggregate : public Aggregate {
public:
    explicit CountAggregate(bool distinct) : m_distinct(distinct) {}
    void step(const Value &argument) override
    {
        if (!argument.isNull() && m_distinct.firstTime(argument))
            ++m_count;
    }
    Value finish() const override { return Value::integer(m_count); }

private:
    DistinctFilter m_distinct;
    int64_t m_count = 0;
};

class SumAggregate : public Aggregate {
public:
    SumAggregate(bool distinct, bool average) : m_distinct(distinct), m_average(average) {}
    void step(const Value &argument) override
    {
        if (argument.isNull())
            return;
        Number value = numberArgument(argument, plainContext());
        if (m_distinct.active() && !m_distinct.firstTime(Value::number(value)))
            return;
        m_sum.add(value);
        ++m_count;
    }
    // Adds the term's negation, so the total stays as exact as adding every row left.
    void remove(const Value &argument) override
    {
        if (argument.isNull())
            return;
        m_sum.add(subtractNumbers(Number::fromInteger(0), numberArgument(argument, plainContext())));
        --m_count;
    }
    Value finish() const override
    {
        if (m_count == 0)
            return Value::null(OraType::Number);
        if (!m_average)
            return Value::number(m_sum.total());
        return Value::number(divideNumbers(m_sum.total(), Number::fromInteger(m_count)));
    }

private:
    DistinctFilter m_distinct;
    bool m_average;
    NumberSum m_sum;
    int64_t m_count = 0;
};

class ExtremeAggregate : public Aggregate {
public:
    explicit ExtremeAggregate(int wanted) : m_wanted(wanted) {}
    void step(const Value &argument) override
    {
        if (argument.isNull())
            return;
        if (m_best.isNull() || *compare(argument, m_best, plainContext()) * m_wanted > 0)
            m_best = argument;
    }
    Value finish() const override { return m_best; }

private:
    int m_wanted;
    Value m_best;
};

}  // namespace

void addAggregateFunctions(std::vector<FunctionDef> &f)
{
    auto aggregate = [](std::string name, ResultTypeRule type, AggregateFactory factory) {
        FunctionDef def;
        def.name = std::move(name);
        def.minArguments = 1;
        def.maxArguments = 1;
        def.resultType = std::move(type);
        def.makeAggregate = std::move(factory);
        return def;
    };
    f.push_back(aggregate("COUNT", returns(OraType::Number),
                          [](bool distinct) { return std::make_unique<CountAggregate>(distinct); }));
    f.push_back(aggregate("SUM", returns(OraType::Number), [](bool distinct) {
        return std::make_unique<SumAggregate>(distinct, false);
    }));
    f.push_back(aggregate("AVG", returns(OraType::Number), [](bool distinct) {
        return std::make_unique<SumAggregate>(distinct, true);
    }));
    // DISTINCT changes nothing for MIN and MAX.
    f.push_back(aggregate("MIN", typeOfArgument(0),
                          [](bool) { return std::make_unique<ExtremeAggregate>(-1); }));
    f.push_back(aggregate("MAX", typeOfArgument(0),
                          [](bool) { return std::make_unique<ExtremeAggregate>(1); }));
}

}  // namespace localdb
