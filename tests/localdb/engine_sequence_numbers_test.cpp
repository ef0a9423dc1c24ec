// Sequences give NUMBERs of up to 28 digits, as Oracle's do, past the 64 bits of an integer.
#include "engine_fixture.h"

namespace localdb::test {
namespace {

TEST_F(EngineTest, SequencesCountPastSixtyFourBits)
{
    struct Case {
        const char *create;
        int calls;
        const char *values;  // each NEXTVAL, "ORA-n" where it fails
    };
    const Case cases[] = {
        {"create sequence sys.s maxvalue 99999999999999999999 start with 9223372036854775806", 3,
         "9223372036854775806 9223372036854775807 9223372036854775808"},
        {"create sequence sys.s start with 18446744073709551615", 2, "18446744073709551615 18446744073709551616"},
        {"create sequence sys.s increment by 9000000000000000000", 3, "1 9000000000000000001 18000000000000000001"},
        {"create sequence sys.s increment by -1 start with -9223372036854775808 minvalue -99999999999999999999", 2,
         "-9223372036854775808 -9223372036854775809"},
        {"create sequence sys.s start with 9999999999999999999999999998", 3,
         "9999999999999999999999999998 9999999999999999999999999999 ORA-8004"},
        {"create sequence sys.s start with 100000000000000000000 maxvalue 100000000000000000001 minvalue 5 cycle "
         "nocache",
         3, "100000000000000000000 100000000000000000001 5"},
        {"create sequence sys.s increment by 100000000000000000000", 3,
         "1 100000000000000000001 200000000000000000001"},
    };
    for (const Case &c : cases) {
        sys->execute(c.create);
        std::string values;
        for (int i = 0; i < c.calls; ++i) {
            std::string value;
            try {
                value = rows(*sys, "select sys.s.nextval from dual");
            } catch (const Error &error) {
                value = "ORA-" + std::to_string(error.code());
            }
            values += (i ? " " : "") + value;
        }
        EXPECT_EQ(values, c.values) << c.create;
        sys->execute("drop sequence sys.s");
    }
}

TEST_F(EngineTest, AWideSequenceValueIsANumberEverywhere)
{
    sys->execute("create sequence sys.w start with 12345678901234567890123");
    sys->execute("create table sys.keyed(id number primary key)");
    sys->execute("insert into sys.keyed values (sys.w.nextval)");
    EXPECT_EQ(rows(*sys, "select id, id + 1, sys.w.currval from sys.keyed"),
              "12345678901234567890123|12345678901234567890124|12345678901234567890123");
    EXPECT_EQ(rows(*sys, "select last_number from dba_sequences where sequence_name = 'W'"), "12345678901234567890124");
    sys->execute("alter sequence sys.w increment by 10000000000000000000000");
    EXPECT_EQ(blockOutput(*sys, "declare n number; begin n := sys.w.nextval; dbms_output.put_line(n); end;"),
              "12345678901234567890124");
    EXPECT_EQ(rows(*sys, "select sys.w.nextval from dual"), "22345678901234567890124");
}

}  // namespace
}  // namespace localdb::test
