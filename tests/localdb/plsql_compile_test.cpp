// Compile errors of stored units: text -> LINE, POSITION, TEXT as USER_ERRORS lists them.
#include "engine_fixture.h"
#include "localdb/plsql/compiler.h"
#include "localdb/plsql/parser.h"
#include "localdb/plsql/session_host.h"
#include "localdb/plsql/unit_info.h"

#include <gtest/gtest.h>

namespace localdb::test {
namespace {

struct CompileCase {
    const char *name;
    const char *text;
    // "line/position text" per error, in USER_ERRORS order; a text ending in "..." matches
    // as a prefix.
    std::vector<std::string> errors;
};

class PlsqlCompile : public EngineTest, public ::testing::WithParamInterface<CompileCase> {};

std::string render(const plsql::CompileError &error, const std::string &expected)
{
    std::string text = error.text;
    if (expected.size() > 3 && expected.ends_with("...")) {
        const size_t prefix = expected.size() - 3 - expected.find(' ') - 1;
        text = text.substr(0, prefix) + "...";
    }
    return std::to_string(error.line) + "/" + std::to_string(error.position) + " " + text;
}

TEST_P(PlsqlCompile, ListsErrorsWithOracleLinesAndPositions)
{
    auto app = makeUser("APP");
    app->execute("create table t (id number, name varchar2(10))");
    plsql::SessionHost host(app);
    host.storeUnit("create procedure two_args(a number, b number) is begin null; end;");
    host.storeUnit("create package two_items is procedure a; function b(x number) return number; end;");
    const auto result = plsql::compileUnit(GetParam().text, host);
    std::vector<std::string> seen;
    for (size_t i = 0; i < result.errors.size(); ++i)
        seen.push_back(render(result.errors[i], i < GetParam().errors.size() ? GetParam().errors[i] : ""));
    EXPECT_EQ(seen, GetParam().errors) << GetParam().name;
}

const CompileCase kCompileCases[] = {
    {"clean unit", "create or replace procedure ok(p number) is\n  v t.name%type;\nbegin\n"
                   "  select name into v from t where id = p;\n  two_args(1, p);\nend;",
     {}},
    {"syntax error", "create or replace procedure p is\nbegin\n  x := ;\nend;",
     {"3/8 PLS-00103: Encountered the symbol \";\" when expecting one of the following:..."}},
    {"undeclared identifier", "create procedure p is\nbegin\n  null;\n  x := 1;\nend;",
     {"4/3 PL/SQL: Statement ignored", "4/3 PLS-00201: identifier 'X' must be declared"}},
    {"positions on the first line count from the unit keyword",
     "create or replace procedure p is begin y := 2; end;",
     {"1/22 PL/SQL: Statement ignored", "1/22 PLS-00201: identifier 'Y' must be declared"}},
    {"missing table", "create procedure p is n number;\nbegin\n  select count(*) into n from nosuch;\nend;",
     {"3/3 PL/SQL: SQL Statement ignored", "3/31 PL/SQL: ORA-00942: table or view does not exist"}},
    {"missing column", "create procedure p is n number;\nbegin\n  update t set name = 'x' where nocol = 1;\nend;",
     {"3/3 PL/SQL: SQL Statement ignored", "3/33 PL/SQL: ORA-00904: \"NOCOL\": invalid identifier"}},
    {"unknown type", "create function f return number is\n  v no_such_type;\nbegin\n  return 1;\nend;",
     {"2/3 PL/SQL: Item ignored", "2/5 PLS-00201: identifier 'NO_SUCH_TYPE' must be declared"}},
    {"wrong argument count", "create procedure p is\nbegin\n  two_args(1);\nend;",
     {"3/3 PL/SQL: Statement ignored", "3/3 PLS-00306: wrong number or types of arguments in call to 'TWO_ARGS'"}},
    {"assignment to a constant or IN parameter",
     "create procedure p(a number) is\n  c constant number := 1;\nbegin\n  a := 2;\n  c := 3;\nend;",
     {"4/3 PL/SQL: Statement ignored", "4/3 PLS-00363: expression 'A' cannot be used as an assignment target",
      "5/3 PL/SQL: Statement ignored", "5/3 PLS-00363: expression 'C' cannot be used as an assignment target"}},
    {"body without spec", "create or replace package body nopkg is\nend;",
     {"1/14 PLS-00304: cannot compile body of 'NOPKG' without its specification"}},
    {"body missing a subprogram of its spec",
     "create or replace package body two_items is\n  procedure a is begin null; end;\n  function b return number is begin return 1; end;\nend;",
     {"1/14 PLS-00323: subprogram or cursor 'B' is declared in a package specification and must be defined in the package body"}},
    {"a new procedure calling itself by its qualified name",
     "create procedure app.prec(n number) is\nbegin\n  if n > 0 then app.prec(n - 1); end if;\nend;", {}},
    {"body defining every subprogram of its spec",
     "create or replace package body two_items is\n  procedure a is begin null; end;\n  function b(x number) return number is begin return x; end;\nend;",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Compiler, PlsqlCompile, ::testing::ValuesIn(kCompileCases));

TEST(PlsqlSource, StoredSourceStartsAtTheUnitKeyword)
{
    const std::string text = "create or replace\n  editionable package body x is end;";
    EXPECT_EQ(text.substr(plsql::sourceStart(text)), "package body x is end;");
}

class PlsqlUnitInfo : public EngineTest {};

TEST_F(PlsqlUnitInfo, ArgumentsListResultsParametersAndOverloads)
{
    auto app = makeUser("APP");
    app->execute("create table t (id number, name varchar2(10))");
    plsql::SessionHost host(app);
    auto spec = plsql::parseUnit("create package pck is\n"
                                 "  function getUser return varchar2;\n"
                                 "  procedure put(p_id t.id%type, p_flag boolean := true);\n"
                                 "  procedure put(p_name in out varchar2, p_rc out sys_refcursor);\n"
                                 "end;");
    std::vector<std::string> seen;
    for (const auto &row : plsql::argumentsOf(*spec, host))
        seen.push_back(row.objectName + "/" + row.overload + "/" + row.argumentName + "/" + std::to_string(row.position) +
                       "/" + row.dataType + "/" + row.inOut + "/" + (row.defaulted ? "Y:" + row.defaultValue : "N"));
    EXPECT_EQ(seen, (std::vector<std::string>{"GETUSER///0/VARCHAR2/OUT/N", "PUT/1/P_ID/1/NUMBER/IN/N",
                                              "PUT/1/P_FLAG/2/PL/SQL BOOLEAN/IN/Y:true",
                                              "PUT/2/P_NAME/1/VARCHAR2/IN/OUT/N", "PUT/2/P_RC/2/REF CURSOR/OUT/N"}));
}

TEST_F(PlsqlUnitInfo, ReferencesNameTablesTypesAndCalledUnits)
{
    auto unit = plsql::parseUnit("create procedure p is v emp.sal%type; begin select count(*) into v from dept d"
                                 " where exists (select 1 from zelk.loc); other_proc(v); pck.run; end;");
    std::vector<std::string> names;
    for (const auto &name : plsql::referencesOf(*unit))
        names.push_back((name.schema ? name.schema->name + "." : "") + name.name.name);
    for (const char *expected : {"EMP", "DEPT", "ZELK.LOC", "OTHER_PROC", "PCK"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

TEST_F(PlsqlUnitInfo, TriggerDescriptionWhenClauseAndBodyRecreateTheTrigger)
{
    const std::string text = "CREATE OR REPLACE TRIGGER trg_emp\n  BEFORE INSERT OR UPDATE OF sal, name ON emp\n"
                             "  FOR EACH ROW\n  WHEN (new.sal > 0)\nBEGIN\n  :new.name := upper(:new.name);\nEND;";
    auto unit = plsql::parseUnit(text);
    const auto info = plsql::describeTrigger(*unit);
    EXPECT_EQ(info.triggerType, "BEFORE EACH ROW");
    EXPECT_EQ(info.triggeringEvent, "INSERT OR UPDATE");
    EXPECT_EQ(info.columnName, "SAL, NAME");
    EXPECT_EQ(info.whenClause, "new.sal > 0");
    EXPECT_EQ(info.referencingNames, "REFERENCING NEW AS NEW OLD AS OLD");
    // As Oracle has it, the condition is in WHEN_CLAUSE only, not in the description.
    EXPECT_EQ(info.description, "trg_emp\n  BEFORE INSERT OR UPDATE OF sal, name ON emp\n  FOR EACH ROW\n");
    EXPECT_EQ("CREATE OR REPLACE TRIGGER " + info.description + "  WHEN (" + info.whenClause + ")\n" + info.body, text);
    auto whenInName = plsql::parseUnit("create trigger when_t before insert on emp for each row when (new.sal > 0) "
                                       "begin null; end;");
    EXPECT_EQ(plsql::describeTrigger(*whenInName).description, "when_t before insert on emp for each row\n");
}

TEST_F(PlsqlUnitInfo, StoredFunctionCalledWithValuesAsSqlCallsIt)
{
    auto app = makeUser("APP");
    plsql::SessionHost host(app);
    host.storeUnit("create package pck is function getUser return varchar2; function plus(a number, b number := 1)"
                   " return number; end;");
    host.storeUnit("create package body pck is function getUser return varchar2 is begin return user; end;"
                   " function plus(a number, b number := 1) return number is begin return a + b; end; end;");
    EXPECT_EQ(plsql::callStoredFunction(host, host.state, {"PCK", "GETUSER"}, {}).asText(), "APP");
    EXPECT_EQ(plsql::callStoredFunction(host, host.state, {"APP", "PCK", "PLUS"}, {Value::integer(4)}).asNumber().integer, 5);
}

}  // namespace
}  // namespace localdb::test
