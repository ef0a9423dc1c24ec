// NUMBER keeps 38 significant digits exactly from 1E-130 to below 1E126 wherever a value goes:
// stored, bound, compared, looked up, sorted, summed, converted and in PL/SQL; ORA-01426 beyond
// the range and ORA-01438 beyond a column's precision.
#include "engine_fixture.h"

#include "localdb/error.h"
#include "localdb/types/number.h"

namespace localdb::test {
namespace {

class ExactNumber : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        sys->execute("CREATE TABLE n (id NUMBER(20) PRIMARY KEY, v NUMBER)");
    }

    std::string scalar(const std::string &sql, const std::vector<std::pair<std::string, Value>> &binds = {})
    {
        return rows(*sys, sql, binds);
    }

    // What a PL/SQL block leaves in its text out-bind :r.
    std::string plsqlResult(const std::string &block)
    {
        auto statement = sys->prepare(block);
        statement->bind("R", Value::null(OraType::Varchar2));
        statement->execute();
        return statement->boundValue("R").asText();
    }

    // TO_CHAR(expression) in SQL and in PL/SQL.
    void expectShown(const std::string &expression, const std::string &expected)
    {
        EXPECT_EQ(scalar("SELECT TO_CHAR(" + expression + ") FROM dual"), expected) << expression;
        EXPECT_EQ(plsqlResult("BEGIN :r := TO_CHAR(" + expression + "); END;"), expected) << "PL/SQL " << expression;
    }

    int errorOf(const std::string &sql)
    {
        try {
            sys->execute(sql);
        } catch (const Error &error) {
            return error.code();
        }
        return 0;
    }
};

// Values that take each stored form: INTEGER, REAL (15 digits or fewer) and the exact rest.
const char *const kValues[] = {
    "12345678901234567891",                      // NUMBER(20) key beyond 64 bits
    "1234567890123456789",                       // fits 64 bits
    "-9223372036854775808",                      // the smallest 64-bit integer
    "9223372036854775808",                       // just past it
    "12345678901234567890123456789012345678",    // 38 digits
    "-12345678901234567890123456789012345678",
    "0.12345678901234567890123456789012345678",
    "-1.2345678901234567890123456789012345678",
    "9.9999999999999999999999999999999999999E+125",  // the largest
    "1E-130",                                    // the smallest
    "-1E-130",
    "1.0000000000000000000000000000000000001E-100",
    "123456789012345.6",                          // 16 digits
    "0.1",
    "-2.5",
    "1E+125",
    "7",
};

TEST_F(ExactNumber, EveryValueComesBackAsWrittenThroughLiteralsBindsAndPlsql)
{
    int id = 0;
    for (const char *text : kValues) {
        const std::string expected = numberToText(textToNumber(text));
        ++id;
        sys->execute("INSERT INTO n VALUES (" + std::to_string(id) + ", " + text + ")");
        auto insert = sys->prepare("INSERT INTO n VALUES (:id, :v)");
        insert->bind("ID", Value::integer(1000 + id));
        insert->bind("V", Value::number(textToNumber(text)));
        insert->execute();
        EXPECT_EQ(scalar("SELECT TO_CHAR(v) FROM n WHERE id = " + std::to_string(id)), expected) << text;
        EXPECT_EQ(scalar("SELECT TO_CHAR(v) FROM n WHERE id = " + std::to_string(1000 + id)), expected) << text;
        // Found by the literal and by the bind alike.
        EXPECT_EQ(scalar("SELECT count(*) FROM n WHERE v = " + std::string(text)), "2") << text;
        EXPECT_EQ(scalar("SELECT count(*) FROM n WHERE v = :v", {{"V", Value::number(textToNumber(text))}}), "2") << text;
        // Read as a value, the number equals the one written.
        auto query = sys->prepare("SELECT v FROM n WHERE id = :id");
        query->bind("ID", Value::integer(id));
        query->execute();
        std::vector<Value> row;
        ASSERT_TRUE(query->fetch(row));
        EXPECT_EQ(compareNumbers(row[0].asNumber(), textToNumber(text)), 0) << text;
        EXPECT_EQ(numberToText(row[0].asNumber()), expected) << text;
        // PL/SQL: a variable from SQL, arithmetic on it, and back.
        auto block = sys->prepare("DECLARE x NUMBER; BEGIN SELECT v INTO x FROM n WHERE id = :id; "
                                  ":out := TO_CHAR(x); :same := CASE WHEN x = " + std::string(text) +
                                  " THEN 'Y' ELSE 'N' END; END;");
        block->bind("ID", Value::integer(id));
        block->bind("OUT", Value::null(OraType::Varchar2));
        block->bind("SAME", Value::null(OraType::Varchar2));
        block->execute();
        EXPECT_EQ(block->boundValue("OUT").asText(), expected) << text;
        EXPECT_EQ(block->boundValue("SAME").asText(), "Y") << text;
    }
}

TEST_F(ExactNumber, KeysBeyondADoubleAreDistinctFoundAndUnique)
{
    sys->execute("INSERT INTO n VALUES (12345678901234567891, 1)");
    sys->execute("INSERT INTO n VALUES (12345678901234567892, 2)");  // another key, not ORA-00001
    EXPECT_EQ(scalar("SELECT v FROM n WHERE id = 12345678901234567891"), "1");
    EXPECT_EQ(scalar("SELECT v FROM n WHERE id = :id", {{"ID", Value::number(textToNumber("12345678901234567892"))}}),
              "2");
    EXPECT_EQ(errorOf("INSERT INTO n VALUES (12345678901234567891, 3)"), 1);
    // The same value written another way is the same key.
    EXPECT_EQ(errorOf("INSERT INTO n VALUES (12345678901234567891.0, 3)"), 1);
    EXPECT_EQ(errorOf("INSERT INTO n VALUES (1.2345678901234567891E19, 3)"), 1);
    sys->execute("CREATE TABLE u (v NUMBER UNIQUE)");
    sys->execute("INSERT INTO u VALUES (0.1)");
    sys->execute("INSERT INTO u VALUES (0.1000000000000000000000000000000000001)");
    EXPECT_EQ(errorOf("INSERT INTO u VALUES (1E-1)"), 1);
    EXPECT_EQ(errorOf("INSERT INTO u VALUES (0.10000000000000000000000000000000000010)"), 1);
}

TEST_F(ExactNumber, RangeAndPrecisionErrors)
{
    const struct {
        const char *sql;
        int error;
    } cases[] = {
        {"INSERT INTO n VALUES (1, 1E126)", 1426},
        {"INSERT INTO n VALUES (1, -1E126)", 1426},
        {"INSERT INTO n VALUES (1, 1E300)", 1426},
        {"SELECT 9E125 * 10 FROM dual", 1426},
        {"SELECT TO_NUMBER('1E126') FROM dual", 1426},
        {"INSERT INTO n VALUES (123456789012345678901, 1)", 1438},  // 21 digits into NUMBER(20)
        {"INSERT INTO n VALUES (99999999999999999999, 1)", 0},      // 20 nines fit
        {"CREATE TABLE p (v NUMBER(38, 38))", 0},
        {"INSERT INTO p VALUES (0.12345678901234567890123456789012345678)", 0},
        {"INSERT INTO p VALUES (1)", 1438},
        {"CREATE TABLE q (v NUMBER(5, 2))", 0},
        {"INSERT INTO q VALUES (999.994)", 0},
        {"INSERT INTO q VALUES (999.995)", 1438},  // rounds to 1000.00
        {"INSERT INTO q VALUES (CAST(12345678901234567891 AS NUMBER(5, 2)))", 1438},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(c.sql), c.error) << c.sql;
    // Below 1E-130 a value is zero, as in Oracle.
    EXPECT_EQ(scalar("SELECT TO_CHAR(1E-131) FROM dual"), "0");
    EXPECT_EQ(scalar("SELECT TO_CHAR(v) FROM p"), ".12345678901234567890123456789012345678");
    EXPECT_EQ(scalar("SELECT TO_CHAR(v) FROM q"), "999.99");
    EXPECT_EQ(scalar("SELECT TO_CHAR(CAST(1234567890.123456789012345 AS NUMBER(25, 10))) FROM dual"),
              "1234567890.123456789");
    EXPECT_EQ(scalar("SELECT TO_CHAR(CAST('12345678901234567890123456789' AS NUMBER)) FROM dual"),
              "12345678901234567890123456789");
}

TEST_F(ExactNumber, ArithmeticAndAggregatesKeep38Digits)
{
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"12345678901234567891 + 1", "12345678901234567892"},
        {"9223372036854775807 + 1", "9223372036854775808"},
        {"-9223372036854775808 - 1", "-9223372036854775809"},
        {"12345678901234567890123456789012345678 - 12345678901234567890123456789012345677", "1"},
        {"0.1 + 0.2", ".3"},
        {"123456789012345.6 + 0.0000000000001", "123456789012345.6000000000001"},
        {"99999999999999999999 * 99999999999999999999", "9999999999999999999800000000000000000000"},
        {"1 / 3", ".33333333333333333333333333333333333333"},
        {"2 / 3", ".66666666666666666666666666666666666667"},
        {"10 / 4", "2.5"},
        {"-(12345678901234567891)", "-12345678901234567891"},
        {"MOD(12345678901234567891, 10)", "1"},
        {"ROUND(1.23456789012345678901234567890123456789, 30)", "1.234567890123456789012345678901"},
        {"TRUNC(12345678901234567891.987)", "12345678901234567891"},
        {"ABS(-12345678901234567891)", "12345678901234567891"},
    };
    for (const auto &c : cases)
        expectShown(c.expression, c.expected);
    // Every partial sum keeps its 38 digits (a double would keep 16).
    sys->execute("INSERT INTO n VALUES (1, 12345678901234567890.123456789012345678)");
    sys->execute("INSERT INTO n VALUES (2, 0.000000000000000001)");
    sys->execute("INSERT INTO n VALUES (3, 1)");
    sys->execute("INSERT INTO n VALUES (4, -12345678901234567889)");
    EXPECT_EQ(scalar("SELECT TO_CHAR(SUM(v)) FROM n"), "2.123456789012345679");
    EXPECT_EQ(scalar("SELECT TO_CHAR(AVG(v)) FROM n"), ".53086419725308641975");
    EXPECT_EQ(scalar("SELECT TO_CHAR(MIN(v)) || ' ' || TO_CHAR(MAX(v)) FROM n"),
              "-12345678901234567889 12345678901234567890.123456789012345678");
    EXPECT_EQ(scalar("SELECT TO_CHAR(SUM(id + 0.000000000000000000000000000001)) FROM n"),
              "10.000000000000000000000000000004");
    // A column of short decimals sums exactly too: 0.1 ten times is 1.
    sys->execute("CREATE TABLE money (amount NUMBER(12, 2))");
    for (int i = 0; i < 10; ++i)
        sys->execute("INSERT INTO money VALUES (0.1)");
    sys->execute("INSERT INTO money VALUES (9999999999.99)");
    EXPECT_EQ(scalar("SELECT TO_CHAR(SUM(amount)) || ' ' || TO_CHAR(AVG(amount)) FROM money"),
              "10000000000.99 909090909.18090909090909090909090909091");
    EXPECT_EQ(scalar("SELECT count(DISTINCT v) FROM n"), "4");
}

// Short decimals (literals, NUMBER(p, s) columns) add, subtract and multiply as decimals, not
// as the binary doubles they are stored in: each result is the exact decimal, in SQL as in
// PL/SQL, whether it is shown, compared, stored, grouped or made a key.
TEST_F(ExactNumber, ShortDecimalsComputeAsDecimals)
{
    const struct {
        const char *expression;
        const char *expected;
    } shown[] = {
        {"1.1 * 1.1 - 1.21", "0"},
        {"0.1 + 0.2 - 0.3", "0"},
        {"4.35 * 100", "435"},
        {"1.15 * 100 - 115", "0"},
        {"0.1 * 3", ".3"},
        {"1.005 * 1000 - 1005", "0"},
        {"(0.1 + 0.7) * 10 - 8", "0"},
        {"123456.789 * 1000 - 123456789", "0"},
        {"-2.675 * 3 + 8.025", "0"},
        {"0.000001 * 0.000001", ".000000000001"},
        {"99999999.99 * 99999999.99", "9999999998000000.0001"},  // past 15 digits: exact all the same
    };
    for (const auto &c : shown)
        expectShown(c.expression, c.expected);
    const char *const equalities[] = {
        "0.1 + 0.2 = 0.3", "1.1 * 3 = 3.3", "4.35 * 100 = 435", "0.7 + 0.1 = 0.8", "0.3 - 0.1 = 0.2",
        "1.1 * 1.1 = 1.21", "0.1 * 0.1 = 0.01", "2.2 - 0.1 * 2 = 2", "0.1 + 0.2 > 0.3 - 0.0000001",
        "-0.1 - 0.2 = -0.3", "0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 = 1",
        "0.1 * 3 + 0.1 * 3 + 0.1 * 3 = 0.9",
    };
    for (const char *condition : equalities) {
        EXPECT_EQ(scalar(std::string("SELECT count(*) FROM dual WHERE ") + condition), "1") << condition;
        EXPECT_EQ(plsqlResult(std::string("BEGIN :r := 'N'; IF ") + condition + " THEN :r := 'Y'; END IF; END;"), "Y")
            << "PL/SQL " << condition;
    }
    EXPECT_EQ(plsqlResult("DECLARE x NUMBER := 0.1; y NUMBER; BEGIN y := x + 0.2; "
                          ":r := CASE WHEN y = 0.3 AND x * 3 = 0.3 THEN 'Y' ELSE 'N' END; END;"),
              "Y");

    // Ten rows of 0.1 in a NUMBER(10, 2) column.
    sys->execute("CREATE TABLE d (a NUMBER(10, 2), q NUMBER(5))");
    for (int i = 0; i < 10; ++i)
        sys->execute("INSERT INTO d VALUES (0.1, 3)");
    const struct {
        const char *query;
        const char *expected;
    } columns[] = {
        {"SELECT count(*) FROM d WHERE a * 3 = 0.3", "10"},
        {"SELECT count(*) FROM d WHERE a * q = 0.3", "10"},
        {"SELECT count(*) FROM d WHERE a + 0.2 = 0.3", "10"},
        {"SELECT count(*) FROM d WHERE 0.3 - a = 0.2", "10"},
        {"SELECT count(*) FROM d WHERE a * 3 IN (0.3)", "10"},
        {"SELECT count(*) FROM (SELECT a * 3 x FROM d) WHERE x = 0.3", "10"},
        {"SELECT count(*) FROM (SELECT a * 3 FROM d UNION SELECT 0.3 FROM dual)", "1"},
        {"SELECT count(*) FROM d WHERE a * 3 = (SELECT 0.1 + 0.2 FROM dual)", "10"},
    };
    for (const auto &c : columns)
        EXPECT_EQ(scalar(c.query), c.expected) << c.query;
    EXPECT_EQ(scalar("SELECT count(*) FROM d WHERE a * :k = 0.3", {{"K", Value::integer(3)}}), "10");

    // Stored results are the decimals themselves: one group, one distinct value, one key.
    sys->execute("CREATE TABLE e (b NUMBER)");
    sys->execute("INSERT INTO e SELECT a * 3 FROM d");
    sys->execute("INSERT INTO e SELECT a + 0.2 FROM d");
    sys->execute("INSERT INTO e VALUES (0.3)");
    EXPECT_EQ(scalar("SELECT count(DISTINCT b) || ' ' || count(*) FROM e WHERE b = 0.3"), "1 21");
    EXPECT_EQ(scalar("SELECT TO_CHAR(b) || ' ' || count(*) FROM e GROUP BY b"), ".3 21");
    sys->execute("CREATE TABLE k (n NUMBER PRIMARY KEY)");
    sys->execute("INSERT INTO k VALUES (0.1 + 0.2)");
    EXPECT_EQ(errorOf("INSERT INTO k VALUES (0.3)"), 1);
    EXPECT_EQ(errorOf("INSERT INTO k SELECT 1.1 * 3 - 3 FROM dual"), 1);
}

TEST_F(ExactNumber, ComparisonsIndexesAndOrderFollowTheNumbersAcrossForms)
{
    // Mixed forms in one indexed column: INTEGER, REAL and the exact rest of both signs.
    sys->execute("CREATE INDEX n_v ON n (v)");
    const char *const ascending[] = {
        "-1E+125", "-12345678901234567890.5", "-9223372036854775809", "-9223372036854775808", "-2.5",
        "-0.10000000000000000000000000000000000001", "-0.1", "-1E-130", "0", "1E-130",
        "0.09999999999999999999999999999999999999", "0.1", "0.1000000000000000000000000000000000001",
        "1", "1.0000000000000000000000000000000000001", "9223372036854775807", "9223372036854775808",
        "12345678901234567890.5", "12345678901234567891", "1E+125",
    };
    const int count = static_cast<int>(std::size(ascending));
    // Inserted in an order of their own, so that only sorting puts them in order.
    for (int i = 0; i < count; ++i) {
        const int at = (i * 7) % count;
        sys->execute("INSERT INTO n VALUES (" + std::to_string(at + 1) + ", " + ascending[at] + ")");
    }
    std::string expected;
    for (int i = 0; i < count; ++i)
        expected += (i ? "\n" : "") + std::to_string(i + 1);
    EXPECT_EQ(scalar("SELECT id FROM n ORDER BY v"), expected);
    EXPECT_EQ(scalar("SELECT id FROM (SELECT id, v FROM n ORDER BY v DESC) WHERE rownum <= 3"), "20\n19\n18");
    EXPECT_EQ(scalar("SELECT id FROM n UNION ALL SELECT 0 FROM dual ORDER BY 1"), "0\n" + expected);
    for (int i = 0; i < count; ++i) {
        const std::string value = ascending[i];
        const std::string position = std::to_string(i + 1);
        EXPECT_EQ(scalar("SELECT id FROM n WHERE v = " + value), position) << value;
        EXPECT_EQ(scalar("SELECT count(*) FROM n WHERE v < " + value), std::to_string(i)) << value;
        EXPECT_EQ(scalar("SELECT count(*) FROM n WHERE v >= :v", {{"V", Value::number(textToNumber(value))}}),
                  std::to_string(count - i)) << value;
        EXPECT_EQ(scalar("SELECT count(*) FROM n WHERE v BETWEEN " + value + " AND 1E+125"), std::to_string(count - i))
            << value;
    }
    EXPECT_EQ(scalar("SELECT TO_CHAR(MIN(v)) || ' ' || TO_CHAR(MAX(v)) FROM n WHERE v > -1 AND v < 1"),
              "-.10000000000000000000000000000000000001 .1000000000000000000000000000000000001");
    EXPECT_EQ(scalar("SELECT count(*) FROM n a JOIN n b ON a.v < b.v"), std::to_string(count * (count - 1) / 2));
}

TEST_F(ExactNumber, ConversionsShowEveryDigit)
{
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"TO_CHAR(12345678901234567891, 'FM99999999999999999999')", "12345678901234567891"},
        {"TO_CHAR(-0.12345678901234567890123456789012345678, 'FM0.99999999999999999999999999999999999999')",
         "-0.12345678901234567890123456789012345678"},
        {"TO_CHAR(12345678901234567890123456789012345678, '9.99999EEEE')", "  1.23457E+37"},
        {"TO_CHAR(TO_NUMBER('12345678901234567890.123456789012345678'))", "12345678901234567890.123456789012345678"},
        {"TO_CHAR(CAST(12345678901234567891 AS VARCHAR2(30)))", "12345678901234567891"},
        {"12345678901234567891 || ''", "12345678901234567891"},
        {"TO_CHAR(1E-130)", "1.0E-130"},
        {"TO_CHAR(1.5E+125)", "1.5E+125"},
        {"TO_CHAR(CAST(0.12345678901234567890123456789012345678 AS NUMBER(10, 5)))", ".12346"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scalar(std::string("SELECT ") + c.expression + " FROM dual"), c.expected) << c.expression;
}

}  // namespace
}  // namespace localdb::test
