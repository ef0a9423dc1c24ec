// Values take the types they are declared with: a row trigger's :NEW holds each column's value
// as the column's type, and PL/SQL's VARCHAR2(n CHAR) and CHAR(n CHAR) count characters.
#include "engine_fixture.h"

namespace localdb::test {
namespace {

class DeclaredTypesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        sys->execute("alter session set nls_date_format = 'DD-MON-RR'");
    }

    // DBMS_OUTPUT's lines of a block joined by "\n", or "ORA-n" when it fails.
    std::string output(const std::string &block)
    {
        try {
            return blockOutput(*sys, block);
        } catch (const Error &error) {
            return "ORA-" + std::to_string(error.code());
        }
    }
};

TEST_F(DeclaredTypesTest, RowTriggersSeeNewValuesAsTheColumnsTypes)
{
    sys->execute("create table sys.typed(n number, d date, s varchar2(10))");
    sys->execute("create table sys.seen(what varchar2(100))");
    // Each trigger notes what its :NEW holds, shown the way the value's type shows it.
    for (const char *timing : {"before", "after"})
        sys->execute(std::string("create or replace trigger sys.typed_") + timing + " " + timing +
                     " insert or update on sys.typed for each row begin insert into sys.seen values ('" + timing +
                     " ' || to_char(:new.n) || ' ' || to_char(:new.d, 'YYYY-MM-DD') || ' ' || "
                     "to_char(:new.n + 1) || ' ' || :new.s); end;");
    struct Case {
        const char *statement;
        const char *seen;
        const char *stored;
    };
    const Case cases[] = {
        {"insert into sys.typed(n, d, s) values ('007', '01-FEB-20', 42)",
         "after 7 2020-02-01 8 42\nbefore 7 2020-02-01 8 42", "7|2020-02-01|42"},
        {"update sys.typed set n = '0012.50', d = '31-DEC-99'",
         "after 12.5 1999-12-31 13.5 42\nbefore 12.5 1999-12-31 13.5 42", "12.5|1999-12-31|42"},
        {"merge into sys.typed t using dual on (1 = 0) when not matched then insert (n, d) values ('+3', '02-JAN-21')",
         "after 3 2021-01-02 4 \nbefore 3 2021-01-02 4 ", "3|2021-01-02|"},
    };
    for (const Case &c : cases) {
        sys->execute("delete from sys.typed");
        sys->execute("delete from sys.seen");
        if (std::string(c.statement).starts_with("update"))
            sys->execute("insert into sys.typed values (1, sysdate, '42')");
        sys->execute("delete from sys.seen");
        sys->execute(c.statement);
        EXPECT_EQ(rows(*sys, "select what from sys.seen order by 1"), c.seen) << c.statement;
        EXPECT_EQ(rows(*sys, "select n, to_char(d, 'YYYY-MM-DD'), s from sys.typed"), c.stored) << c.statement;
    }
    EXPECT_EQ(errorOf(*sys, "insert into sys.typed(n) values ('seven')"), 1722);
}

TEST_F(DeclaredTypesTest, CharacterLengthsCountCharacters)
{
    sys->execute("create table sys.wide(c varchar2(3 char), d char(2 char), b varchar2(3))");
    sys->execute("create view sys.wide_v as select c, d from sys.wide");
    sys->execute("create or replace trigger sys.wide_bi before insert on sys.wide for each row "
                 "begin :new.c := 'ššš'; :new.d := 'š'; end;");
    struct Case {
        const char *block;
        const char *expected;
    };
    const Case cases[] = {
        {"declare v varchar2(3 char) := 'žžž'; begin dbms_output.put_line(v); end;", "žžž"},
        {"declare v varchar2(3 char); begin v := 'žžžž'; end;", "ORA-6502"},
        {"declare v varchar2(3) := 'žž'; begin null; end;", "ORA-6502"},  // bytes unless told
        {"declare v varchar2(3 byte) := 'ž'; begin dbms_output.put_line(lengthb(v)); end;", "2"},
        {"declare v char(2 char) := 'ž'; begin dbms_output.put_line(length(v) || '[' || v || ']'); end;", "2[ž ]"},
        {"declare v char(3) := 'ž'; begin dbms_output.put_line(lengthb(v) || '[' || v || ']'); end;", "3[ž ]"},
        {"declare v char(1 char); begin v := 'žž'; end;", "ORA-6502"},
        {"declare v nvarchar2(2) := 'žž'; w nchar(2) := 'ž'; begin dbms_output.put_line(v || '[' || w || ']'); end;",
         "žž[ž ]"},
        {"declare type r is record (f varchar2(1 char)); x r; begin x.f := 'ž'; dbms_output.put_line(x.f); end;", "ž"},
        {"declare procedure p(a out varchar2) is begin a := 'žž'; end; v varchar2(2 char); "
         "begin p(v); dbms_output.put_line(v); end;",
         "žž"},
        // Anchored to columns: their semantics come along, through a view too.
        {"declare v sys.wide.c%type := 'žžž'; w sys.wide.d%type := 'ž'; begin "
         "dbms_output.put_line(v || '[' || w || ']'); end;",
         "žžž[ž ]"},
        {"declare r sys.wide_v%rowtype; begin r.c := 'žžž'; r.d := 'ž'; dbms_output.put_line(r.c || '[' || r.d || ']'); "
         "end;",
         "žžž[ž ]"},
        {"declare v sys.wide.b%type := 'žž'; begin null; end;", "ORA-6502"},
        {"begin insert into sys.wide(b) values ('x'); for r in (select c, d from sys.wide) loop "
         "dbms_output.put_line(r.c || '[' || r.d || ']'); end loop; rollback; end;",
         "ššš[š ]"},
        // A PL/SQL text holds 32767 bytes whatever its characters.
        {"declare c clob := rpad('ž', 10000, 'ž'); v varchar2(32767 char); begin c := c || c; v := c; end;",
         "ORA-6502"},
        {"declare c clob := rpad('ž', 10000, 'ž'); v varchar2(32767 char); begin v := c; "
         "dbms_output.put_line(length(v)); end;",
         "10000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(output(c.block), c.expected) << c.block;
}

}  // namespace
}  // namespace localdb::test
