#include <gtest/gtest.h>

#include <variant>

#include "localdb/error.h"
#include "localdb/functions/functions.h"

using namespace localdb;

namespace {

FunctionContext testContext()
{
    FunctionContext context;
    context.nlsDateFormat = "YYYY-MM-DD HH24:MI:SS";
    context.nlsTimestampFormat = "YYYY-MM-DD HH24:MI:SS.FF";
    context.clock = [] { return DateTime{2026, 12, 12, 14, 30, 15, 250000000}; };
    context.userName = "SCOTT";
    context.userId = 57;
    context.sessionId = 4242;
    context.sid = 17;
    context.osUser = "oper";
    context.host = "ws01";
    context.module = "QUVO_SQL";
    return context;
}

Value t(const char *text) { return Value::text(text); }
Value i(int64_t value) { return Value::integer(value); }
Value r(double value) { return Value::real(value); }
Value d(int y, int m, int dd, int hh = 0, int mi = 0, int ss = 0) { return Value::date({y, m, dd, hh, mi, ss}); }
Value null() { return Value::null(); }

// The expected result as the client would show it, "NULL" for NULL, or the ORA code.
using Expected = std::variant<const char *, int>;

struct Case {
    const char *name;
    std::vector<Value> arguments;
    Expected expected;
};

void check(const std::vector<Case> &cases)
{
    FunctionContext context = testContext();
    for (const Case &c : cases) {
        std::string label = c.name + std::string("#") + std::to_string(&c - cases.data());
        try {
            Value result = callFunction(c.name, c.arguments, context);
            std::string shown = result.isNull() ? "NULL" : displayText(result, context);
            if (const char *const *text = std::get_if<const char *>(&c.expected))
                EXPECT_EQ(shown, *text) << label;
            else
                ADD_FAILURE() << label << " gave " << shown << ", expected ORA-" << std::get<int>(c.expected);
        } catch (const Error &error) {
            if (const int *code = std::get_if<int>(&c.expected))
                EXPECT_EQ(error.code(), *code) << label << ": " << error.what();
            else
                ADD_FAILURE() << label << " failed: " << error.what();
        }
    }
}

}  // namespace

TEST(CharacterFunctions, Table)
{
    check({
        {"SUBSTR", {t("ABCDEFG"), i(3), i(2)}, "CD"},
        {"SUBSTR", {t("ABCDEFG"), i(0), i(2)}, "AB"},
        {"SUBSTR", {t("ABCDEFG"), i(-3)}, "EFG"},
        {"SUBSTR", {t("ABCDEFG"), i(-3), i(2)}, "EF"},
        {"SUBSTR", {t("ABC"), i(5)}, "NULL"},
        {"SUBSTR", {t("ABC"), i(-5)}, "NULL"},
        {"SUBSTR", {t("ABC"), i(1), i(0)}, "NULL"},
        {"SUBSTR", {t("ABC"), r(1.9), r(2.9)}, "AB"},
        {"SUBSTR", {t("čšž abc"), i(2), i(3)}, "šž "},
        {"SUBSTR", {t("ABC"), null()}, "NULL"},
        {"INSTR", {t("CORPORATE FLOOR"), t("OR"), i(3), i(2)}, "14"},
        {"INSTR", {t("CORPORATE FLOOR"), t("OR"), i(-3), i(2)}, "2"},
        {"INSTR", {t("CORPORATE FLOOR"), t("OR")}, "2"},
        {"INSTR", {t("CORPORATE FLOOR"), t("XY")}, "0"},
        {"INSTR", {t("CORPORATE FLOOR"), t("OR"), i(0)}, "0"},
        {"INSTR", {t("CORPORATE FLOOR"), t("OR"), i(1), i(0)}, 1428},
        {"INSTR", {t("ABC"), null()}, "NULL"},
        {"INSTR", {t("čaša aa"), t("a"), i(3), i(2)}, "6"},
        {"INSTR", {t("čaaa"), t("aa"), i(1), i(2)}, "3"},
        {"INSTR", {t("čšž"), t("ž"), i(9)}, "0"},
        {"LENGTH", {t("čšž")}, "3"},
        {"LENGTHB", {t("čšž")}, "6"},
        {"LENGTH", {t("")}, "NULL"},
        {"UPPER", {t("MiXed 1")}, "MIXED 1"},
        {"LOWER", {t("MiXed 1")}, "mixed 1"},
        {"INITCAP", {t("the sOUTH-west wind2go")}, "The South-West Wind2go"},
        {"TRIM", {t("  x y  ")}, "x y"},
        {"TRIM", {t("LEADING"), t("x"), t("xxAxx")}, "Axx"},
        {"TRIM", {t("TRAILING"), t("x"), t("xxAxx")}, "xxA"},
        {"TRIM", {t("BOTH"), t("x"), t("xxAxx")}, "A"},
        {"TRIM", {t("BOTH"), t("xy"), t("xxAxx")}, 30001},
        {"TRIM", {t("   ")}, "NULL"},
        {"LTRIM", {t("xyxAyx"), t("xy")}, "Ayx"},
        {"RTRIM", {t("xyxAyx"), t("xy")}, "xyxA"},
        {"RTRIM", {t("A  ")}, "A"},
        {"LPAD", {t("7"), i(3), t("0")}, "007"},
        {"LPAD", {t("abc"), i(8), t("xy")}, "xyxyxabc"},
        {"RPAD", {t("abc"), i(5)}, "abc  "},
        {"LPAD", {t("abcdef"), i(3)}, "abc"},
        {"RPAD", {t("abcdef"), i(3), t("*")}, "abc"},
        {"LPAD", {t("abc"), i(0)}, "NULL"},
        // Two-byte characters are trimmed, padded and translated whole.
        {"RTRIM", {t("ažšž"), t("ž")}, "ažš"},
        {"LTRIM", {t("žžaž"), t("ž")}, "až"},
        {"TRIM", {t("BOTH"), t("č"), t("ččAčč")}, "A"},
        {"LPAD", {t("čš"), i(4), t("ž")}, "žžčš"},
        {"RPAD", {t("čšž"), i(2)}, "čš"},
        {"TRANSLATE", {t("čaša"), t("ša"), t("s")}, "čs"},
        {"REPLACE", {t("JACK and JUE"), t("J"), t("BL")}, "BLACK and BLUE"},
        {"REPLACE", {t("JACK and JUE"), t("J")}, "ACK and UE"},
        {"REPLACE", {t("abc"), null(), t("x")}, "abc"},
        {"REPLACE", {t("aaa"), t("aaa")}, "NULL"},
        {"TRANSLATE", {t("2KRW229"), t("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                       t("9999999999XXXXXXXXXXXXXXXXXXXXXXXXXX")}, "9XXX999"},
        {"TRANSLATE", {t("a-b-c"), t("-b"), t("_")}, "a__c"},
        {"CHR", {i(65)}, "A"},
        {"CHR", {i(50089)}, "é"},
        {"ASCII", {t("ABC")}, "65"},
        {"ASCII", {t("é")}, "50089"},
        {"CONCAT", {t("a"), null()}, "a"},
        {"CONCAT", {null(), null()}, "NULL"},
        {"CONCAT", {t("n="), i(5)}, "n=5"},
        {"NLS_UPPER", {t("abc"), t("NLS_SORT=BINARY")}, "ABC"},
    });
}

TEST(NullAndChoiceFunctions, Table)
{
    check({
        {"NVL", {null(), t("x")}, "x"},
        {"NVL", {t("a"), t("x")}, "a"},
        {"NVL", {Value::null(OraType::Number), t("5")}, "5"},
        {"NVL", {Value::null(OraType::Number), t("x")}, 1722},  // converted to the first type
        {"NVL2", {t("a"), t("set"), t("unset")}, "set"},
        {"NVL2", {null(), t("set"), t("unset")}, "unset"},
        {"DECODE", {null(), null(), t("null matched"), t("other")}, "null matched"},
        {"DECODE", {i(2), i(1), t("one"), i(2), t("two"), t("many")}, "two"},
        {"DECODE", {i(3), i(1), t("one"), i(2), t("two"), t("many")}, "many"},
        {"DECODE", {i(3), i(1), t("one")}, "NULL"},
        {"DECODE", {i(2), t("2"), t("text two")}, "text two"},  // search converted to NUMBER
        {"DECODE", {t("a"), t("a"), i(1), t("7")}, "1"},
        {"DECODE", {t("b"), t("a"), i(1), t("7")}, "7"},  // result type from the first result
        {"DECODE", {t("b"), t("a"), i(1), t("x")}, 1722},
        {"COALESCE", {null(), null(), t("c"), t("d")}, "c"},
        {"COALESCE", {null()}, "NULL"},
        {"NULLIF", {i(1), i(1)}, "NULL"},
        {"NULLIF", {i(1), i(2)}, "1"},
        {"GREATEST", {i(3), i(10), t("7")}, "10"},
        {"GREATEST", {t("apple"), t("pear"), t("fig")}, "pear"},
        {"GREATEST", {t("10"), t("9")}, "9"},  // text compares as text when the first is text
        {"LEAST", {d(2024, 1, 2), d(2023, 5, 6)}, "2023-05-06 00:00:00"},
        {"LEAST", {i(1), null()}, "NULL"},
    });
}

TEST(NumericFunctions, Table)
{
    check({
        {"ABS", {r(-2.5)}, "2.5"},
        {"SIGN", {r(-0.1)}, "-1"},
        {"SIGN", {i(0)}, "0"},
        {"MOD", {i(-11), i(4)}, "-3"},
        {"MOD", {i(11), i(0)}, "11"},
        {"REMAINDER", {i(11), i(4)}, "-1"},
        {"CEIL", {r(-1.5)}, "-1"},
        {"CEIL", {r(1.2)}, "2"},
        {"FLOOR", {r(-1.5)}, "-2"},
        {"FLOOR", {t(" 7.9 ")}, "7"},
        {"POWER", {i(2), i(10)}, "1024"},
        {"POWER", {i(10), i(-2)}, ".01"},
        {"POWER", {i(-8), r(0.5)}, 1428},
        {"SQRT", {i(16)}, "4"},
        {"SQRT", {i(-1)}, 1428},
        {"EXP", {i(0)}, "1"},
        {"LN", {i(0)}, 1428},
        {"LOG", {i(10), i(1000)}, "3"},
        {"ROUND", {r(15.193), i(1)}, "15.2"},
        {"ROUND", {r(15.193), i(-1)}, "20"},
        {"ROUND", {r(-0.5)}, "-1"},
        {"TRUNC", {r(15.79), i(1)}, "15.7"},
        {"TRUNC", {r(15.79), i(-1)}, "10"},
        {"TRUNC", {t("15.79")}, "15"},
        {"TRUNC", {t("abc")}, 1722},
        {"BITAND", {i(6), i(3)}, "2"},
        {"ABS", {d(2024, 1, 1)}, 932},
    });
}

TEST(DateFunctions, Table)
{
    Value ts = Value::timestamp({2024, 3, 5, 14, 7, 9, 500000000});
    check({
        {"ADD_MONTHS", {d(2024, 1, 31, 10, 30), i(1)}, "2024-02-29 10:30:00"},
        {"ADD_MONTHS", {t("2024-02-29 00:00:00"), r(1.9)}, "2024-03-31 00:00:00"},
        {"MONTHS_BETWEEN", {d(2024, 3, 15), d(2024, 1, 15)}, "2"},
        {"MONTHS_BETWEEN", {d(1995, 2, 2), d(1995, 1, 1)}, "1.03225806451613"},
        {"MONTHS_BETWEEN", {d(2024, 3, 16), d(2024, 3, 1)}, ".483870967741935"},
        {"LAST_DAY", {d(2023, 2, 3, 4, 5, 6)}, "2023-02-28 04:05:06"},
        {"NEXT_DAY", {d(2024, 8, 16), t("MONDAY")}, "2024-08-19 00:00:00"},
        {"TRUNC", {d(2024, 8, 16, 14, 35)}, "2024-08-16 00:00:00"},
        {"TRUNC", {d(2024, 8, 16, 14, 35), t("MM")}, "2024-08-01 00:00:00"},
        {"ROUND", {d(2024, 8, 16, 14, 35), t("YYYY")}, "2025-01-01 00:00:00"},
        {"ROUND", {ts}, "2024-03-06 00:00:00"},
        {"EXTRACT", {t("YEAR"), d(2024, 8, 16)}, "2024"},
        {"EXTRACT", {t("month"), d(2024, 8, 16)}, "8"},
        {"EXTRACT", {t("HOUR"), d(2024, 8, 16, 10)}, 30076},
        {"EXTRACT", {t("HOUR"), ts}, "14"},
        {"EXTRACT", {t("SECOND"), ts}, "9.5"},
        {"EXTRACT", {t("DAY"), Value::interval({-(86400LL * 3 + 7200) * 1000000000LL})}, "-3"},
        {"EXTRACT", {t("HOUR"), Value::interval({(86400LL * 3 + 7200) * 1000000000LL})}, "2"},
        {"NUMTODSINTERVAL", {i(36), t("HOUR")}, "+000000001 12:00:00.000000"},
        {"NUMTODSINTERVAL", {i(1), t("YEAR")}, 1760},
        {"TO_DSINTERVAL", {t("+2 03:00:00")}, "+000000002 03:00:00.000000"},
        {"SYSDATE", {}, "2026-12-12 14:30:15"},
        {"SYSTIMESTAMP", {}, "2026-12-12 14:30:15.250000"},
        {"ADD_MONTHS", {t("garbage"), i(1)}, 1858},
    });
}

TEST(ConversionFunctions, Table)
{
    Value ts = Value::timestamp({2024, 3, 5, 14, 7, 9, 500000000});
    check({
        {"TO_CHAR", {d(2024, 3, 5, 14, 7, 9), t("DD.MM.YYYY HH24:MI:SS")}, "05.03.2024 14:07:09"},
        {"TO_CHAR", {d(2024, 3, 5)}, "2024-03-05 00:00:00"},  // the session's NLS_DATE_FORMAT
        {"TO_CHAR", {ts, t("HH24:MI:SSxFF3")}, "14:07:09.500"},
        {"TO_CHAR", {i(1234), t("9,999.99")}, " 1,234.00"},
        {"TO_CHAR", {r(0.5)}, ".5"},
        {"TO_CHAR", {i(255), t("FMXX")}, "FF"},
        {"TO_CHAR", {t("text")}, "text"},
        {"TO_CHAR", {null(), t("9")}, "NULL"},
        {"TO_DATE", {t("05.03.2024"), t("DD.MM.YYYY")}, "2024-03-05 00:00:00"},
        {"TO_DATE", {t("2024-03-05 10:11:12")}, "2024-03-05 10:11:12"},
        {"TO_DATE", {i(20240305), t("YYYYMMDD")}, "2024-03-05 00:00:00"},
        {"TO_DATE", {t("31.02.2024"), t("DD.MM.YYYY")}, 1839},
        {"TO_DATE", {t("05.03.2024 10"), t("DD.MM.YYYY")}, 1830},
        {"TO_TIMESTAMP", {t("2024-03-05 10:11:12.25"), t("YYYY-MM-DD HH24:MI:SS.FF")},
         "2024-03-05 10:11:12.250000"},
        {"TO_NUMBER", {t(" 12.50 ")}, "12.5"},
        {"TO_NUMBER", {t("1,234.5"), t("9,999.9")}, "1234.5"},
        {"TO_NUMBER", {t("12x")}, 1722},
        {"TO_NUMBER", {t("ff"), t("XX")}, "255"},
        {"RAWTOHEX", {Value::bytes("\x0a\xff")}, "0AFF"},
        {"HEXTORAW", {t("0aff")}, "0AFF"},
        {"HEXTORAW", {t("0G")}, 1465},
        {"DUMP", {t("abc")}, "Typ=1 Len=3: 97,98,99"},
        {"DUMP", {i(100)}, "Typ=2 Len=2: 194,2"},
        {"DUMP", {i(-5)}, "Typ=2 Len=3: 62,96,102"},
        {"DUMP", {r(0.5)}, "Typ=2 Len=2: 192,51"},
        {"DUMP", {null()}, "NULL"},
        {"DUMP", {d(2024, 3, 5, 14, 7, 9)}, "Typ=12 Len=7: 120,124,3,5,15,8,10"},
        {"VSIZE", {t("abcd")}, "4"},
        {"VSIZE", {d(2024, 1, 1)}, "7"},
    });
}

TEST(SessionFunctions, Table)
{
    check({
        {"USER", {}, "SCOTT"},
        {"UID", {}, "57"},
        {"USERENV", {t("SESSIONID")}, "4242"},
        {"USERENV", {t("terminal")}, "unknown"},
        {"USERENV", {t("LANGUAGE")}, "AMERICAN_AMERICA.AL32UTF8"},
        {"USERENV", {t("ISDBA")}, "FALSE"},
        {"USERENV", {t("schemaid")}, "57"},
        {"SYS_CONTEXT", {t("USERENV"), t("CURRENT_SCHEMAID")}, "57"},
        {"USERENV", {t("NOPE")}, 2003},
        {"SYS_CONTEXT", {t("USERENV"), t("SESSION_USER")}, "SCOTT"},
        {"SYS_CONTEXT", {t("userenv"), t("current_schema")}, "SCOTT"},
        {"SYS_CONTEXT", {t("USERENV"), t("OS_USER")}, "oper"},
        {"SYS_CONTEXT", {t("USERENV"), t("HOST")}, "ws01"},
        {"SYS_CONTEXT", {t("USERENV"), t("SID")}, "17"},
        {"SYS_CONTEXT", {t("USERENV"), t("MODULE")}, "QUVO_SQL"},
        {"SYS_CONTEXT", {t("USERENV"), t("CLIENT_IDENTIFIER")}, "NULL"},
        {"SYS_CONTEXT", {t("USERENV"), t("DB_NAME")}, "LOCAL"},
        {"SYS_CONTEXT", {t("USERENV"), t("NO_SUCH_THING")}, 2003},
        {"SYS_CONTEXT", {t("MY_APP"), t("ANY")}, "NULL"},
        {"SYS_CONTEXT", {t("USERENV"), t("SESSION_USER"), i(2)}, "SC"},
    });
}

TEST(FunctionRegistry, LookupArgumentsAndTypes)
{
    ASSERT_NE(findFunction("substr"), nullptr);
    EXPECT_EQ(findFunction("NO_SUCH_FUNCTION"), nullptr);
    EXPECT_TRUE(findFunction("SYSDATE")->bareword);
    EXPECT_FALSE(findFunction("SYSDATE")->deterministic);
    EXPECT_TRUE(findFunction("COUNT")->isAggregate());
    check({
        {"SUBSTR", {t("a")}, 938},
        {"NVL", {t("a"), t("b"), t("c")}, 939},
        {"NO_SUCH_FUNCTION", {}, 904},
        {"COUNT", {i(1)}, 934},
    });
    EXPECT_EQ(functionResultType("TRUNC", {OraType::Date}), OraType::Date);
    EXPECT_EQ(functionResultType("TRUNC", {OraType::Number, OraType::Number}), OraType::Number);
    EXPECT_EQ(functionResultType("DECODE", {OraType::Number, OraType::Number, OraType::Date}), OraType::Date);
    EXPECT_EQ(functionResultType("NVL", {OraType::Char, OraType::Varchar2}), OraType::Varchar2);
    EXPECT_EQ(functionResultType("MAX", {OraType::Timestamp}), OraType::Timestamp);
    EXPECT_EQ(functionResultType("TO_TIMESTAMP", {OraType::Varchar2}), OraType::Timestamp);
    EXPECT_EQ(functionResultType("SUBSTR", {OraType::Clob, OraType::Number}), OraType::Clob);
}
