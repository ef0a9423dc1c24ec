#include <gtest/gtest.h>

#include <sqlite3.h>

#include "localdb/error.h"
#include "localdb/types/storage.h"
#include "localdb/types/text.h"

using namespace localdb;

TEST(ValueStorage, StoredFormPerType)
{
    EXPECT_EQ(toStored(Value::integer(42)), StoredValue::fromInteger(42));
    EXPECT_EQ(toStored(Value::real(2.5)), StoredValue::fromReal(2.5));
    EXPECT_EQ(toStored(Value::real(3.0)), StoredValue::fromInteger(3));  // whole numbers as INTEGER
    EXPECT_EQ(toStored(Value::text("abc")), StoredValue::fromText("abc"));
    EXPECT_EQ(toStored(Value::date({1970, 1, 2})), StoredValue::fromInteger(kMicrosPerDay));
    EXPECT_EQ(toStored(Value::interval({1000})), StoredValue::fromInteger(1));
    EXPECT_EQ(toStored(Value::interval({1500})), StoredValue::fromBlob(intervalKey(1500)));
    EXPECT_EQ(toStored(Value::bytes("\x01\x02")), StoredValue::fromBlob("\x01\x02"));
    EXPECT_EQ(toStored(Value::boolean(true)), StoredValue::fromInteger(1));
    EXPECT_TRUE(toStored(Value::null(OraType::Number)).isNull());
    // '' is NULL everywhere.
    EXPECT_TRUE(Value::text("").isNull());
    EXPECT_TRUE(Value::text("", OraType::Char).isNull());
    EXPECT_TRUE(toStored(Value::text(""), OraType::Clob).isNull());
    // A DATE column drops the fraction a TIMESTAMP carries.
    DateTime withFraction{2024, 1, 1, 0, 0, 0, 250000000};
    EXPECT_EQ(toStored(Value::timestamp(withFraction), OraType::Date),
              StoredValue::fromInteger(toMicroseconds({2024, 1, 1})));
}

TEST(ValueStorage, RoundTripsThroughDeclaredType)
{
    Value values[] = {Value::integer(-7), Value::real(0.125), Value::text("x y"),
                      Value::text("pad ", OraType::Char), Value::date({1890, 5, 6, 7, 8, 9}),
                      Value::timestamp({2024, 5, 6, 7, 8, 9, 123456000}), Value::interval({-86400000000000}),
                      Value::bytes(std::string("\0\xff", 2)), Value::bytes("", OraType::Blob)};
    for (const Value &value : values) {
        Value back = fromStored(toStored(value), value.type());
        EXPECT_EQ(back.type(), value.type()) << typeName(value.type());
        EXPECT_EQ(toStored(back), toStored(value)) << typeName(value.type());
    }
}

TEST(ValueStorage, NanosecondsBelowAMicrosecondKeepOrderAsKeys)
{
    // In value order: only those with nanoseconds below the microsecond leave the INTEGER form.
    const DateTime ordered[] = {{-4712, 1, 1, 0, 0, 0, 0},          {-4712, 1, 1, 0, 0, 0, 1},
                                {1969, 12, 31, 23, 59, 59, 999999}, {1969, 12, 31, 23, 59, 59, 999999999},
                                {1970, 1, 1, 0, 0, 0, 0},           {1970, 1, 1, 0, 0, 0, 1},
                                {1970, 1, 1, 0, 0, 0, 999},         {1970, 1, 1, 0, 0, 0, 1000},
                                {9999, 12, 31, 23, 59, 59, 999999999}};
    StoredValue previous;
    for (const DateTime &value : ordered) {
        const StoredValue stored = toStored(Value::timestamp(value));
        EXPECT_EQ(stored.kind == StoredValue::Kind::Blob, value.nanosecond % 1000 != 0) << value.nanosecond;
        EXPECT_EQ(fromStored(stored, OraType::Timestamp).asDateTime(), value);
        if (!previous.isNull()) {
            EXPECT_EQ(compareStoredTimes(previous, stored), -1) << value.year << " " << value.nanosecond;
            EXPECT_EQ(compareStoredTimes(stored, previous), 1);
            int64_t micros = 0;
            int below = 0;
            storedTime(previous, micros, below);
            const std::string before = timestampKey(micros, below);
            storedTime(stored, micros, below);
            EXPECT_LT(before, timestampKey(micros, below));
        }
        EXPECT_EQ(compareStoredTimes(stored, stored), 0);
        previous = stored;
    }
    // A DATE drops them; a key of another length is no time.
    EXPECT_EQ(toStored(Value::timestamp({2020, 1, 1, 0, 0, 0, 1}), OraType::Date).kind, StoredValue::Kind::Integer);
    EXPECT_THROW(fromStored(StoredValue::fromBlob("\x01\x02"), OraType::Timestamp), Error);
}

TEST(ValueStorage, ToleratesWhatSqliteArithmeticLeaves)
{
    // `date_col + 0.5` computed by SQLite may come back as a REAL.
    Value date = fromStored(StoredValue::fromReal(kMicrosPerDay * 1.5), OraType::Date);
    EXPECT_EQ(date.asDateTime(), (DateTime{1970, 1, 2, 12, 0, 0}));
    EXPECT_EQ(fromStored(StoredValue::fromText("12.5"), OraType::Number).asNumber().real, 12.5);
    EXPECT_EQ(fromStored(StoredValue::fromInteger(5), OraType::Varchar2).asText(), "5");
    EXPECT_EQ(fromStored(StoredValue::fromReal(0.5), OraType::Varchar2).asText(), ".5");
}

TEST(ValueStorage, RefusesOtherFamilies)
{
    for (auto [value, declared] : {std::pair{Value::text("1"), OraType::Number},
                                   {Value::integer(1), OraType::Date},
                                   {Value::date({2024, 1, 1}), OraType::Varchar2}}) {
        try {
            toStored(value, declared);
            ADD_FAILURE() << typeName(declared);
        } catch (const Error &error) {
            EXPECT_EQ(error.code(), 932);
        }
    }
}

TEST(ValueStorage, SqliteBindAndRead)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?1 + 86400000000, ?2, ?3", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(bindValue(statement, 1, Value::date({2024, 2, 28, 10, 0, 0})), SQLITE_OK);
    ASSERT_EQ(bindValue(statement, 2, Value::text("abc")), SQLITE_OK);
    ASSERT_EQ(bindValue(statement, 3, Value::null(OraType::Number)), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(columnValue(statement, 0, OraType::Date).asDateTime(), (DateTime{2024, 2, 29, 10, 0, 0}));
    EXPECT_EQ(columnValue(statement, 1, OraType::Varchar2).asText(), "abc");
    EXPECT_TRUE(columnValue(statement, 2, OraType::Number).isNull());
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST(CharacterText, CountsCharactersAndPadsChar)
{
    EXPECT_EQ(characterLength("abc"), 3);
    EXPECT_EQ(characterLength("čšž"), 3);
    EXPECT_EQ(padChar("ž", 3), "ž  ");
    EXPECT_EQ(padChar("abcd", 3), "abcd");  // too long is the caller's ORA-12899, not ours
}

TEST(CharacterText, UpperCaseLeavesUtf8AloneAndSaysWhatItDoesWithBlanks)
{
    EXPECT_EQ(upperAscii("select čaj_1 from dual"), "SELECT čAJ_1 FROM DUAL");
    EXPECT_EQ(upperWithSingleBlanks("  select *\n\tfrom   dual  "), "SELECT * FROM DUAL");
    EXPECT_EQ(upperWithoutBlanks(" freq = daily;\n interval=2 "), "FREQ=DAILY;INTERVAL=2");
}
