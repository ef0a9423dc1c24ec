#include "sqldev/plsqlStruLogic.h"

#include <gtest/gtest.h>

using namespace quvo;

TEST(PlsqlStructure, EditCompileHeaderAddsTheOwnerOnlyWhereTheNameHasNone)
{
    struct Case {
        const char *line;
        const char *header;
    };
    const Case cases[] = {
        {"PACKAGE BODY PCKX IS", "CREATE OR REPLACE  PACKAGE BODY ZELK.PCKX IS"},
        {"FUNCTION F_X RETURN NUMBER IS", "CREATE OR REPLACE  FUNCTION ZELK.F_X RETURN NUMBER IS"},
        {"package pckx is", "CREATE OR REPLACE  PACKAGE ZELK.PCKX IS"},
        {"PACKAGE BODY ZELK.PCKOSNUTIL IS", "CREATE OR REPLACE  PACKAGE BODY ZELK.PCKOSNUTIL IS"},
        {"PACKAGE   BODY    PCKX   IS", "CREATE OR REPLACE  PACKAGE   BODY    ZELK.PCKX   IS"},
        {"PACKAGE BODYGUARD IS", "CREATE OR REPLACE  PACKAGE ZELK.BODYGUARD IS"},
        {"procedure \"MixedCase\"(p varchar2 default 'abc') is",
         "CREATE OR REPLACE  PROCEDURE ZELK.\"MixedCase\"(P VARCHAR2 DEFAULT 'abc') IS"},
        {"PROCEDURE \"Zelk\".\"P\" IS", "CREATE OR REPLACE  PROCEDURE \"Zelk\".\"P\" IS"},
        {"create or replace trigger t before insert on \"Tab\"",
         "CREATE OR REPLACE TRIGGER T BEFORE INSERT ON \"Tab\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(editCompileHeader(QString::fromUtf8(c.line), QStringLiteral("ZELK")), QString::fromUtf8(c.header))
            << c.line;
    EXPECT_EQ(editCompileHeader(QStringLiteral("PACKAGE P IS"), QStringLiteral("Mixed User")),
              QStringLiteral("CREATE OR REPLACE  PACKAGE \"Mixed User\".P IS"));
}

TEST(PlsqlStructure, TriggerTextGetsItsOwnersAndItsWhenCondition)
{
    struct Case {
        const char *name;
        StoredTrigger trigger;
        const char *text;
    };
    const Case cases[] = {
        {"no owners, WHEN",
         {"PORVIK", "ZELK", "trg_x\nbefore insert on orders\nfor each row\n", "new.status = 'X'", "BEGIN NULL; END;"},
         "CREATE OR REPLACE TRIGGER PORVIK.trg_x\nbefore insert on ZELK.orders\nfor each row\n"
         "WHEN (new.status = 'X')\r\nBEGIN NULL; END;"},
        {"owners written",
         {"ZELK", "ZELK", "ZELK.BT BEFORE UPDATE OF a ON ZELK.T FOR EACH ROW\n", "", "BEGIN NULL; END;"},
         "CREATE OR REPLACE TRIGGER ZELK.BT BEFORE UPDATE OF a ON ZELK.T FOR EACH ROW\r\nBEGIN NULL; END;"},
        {"quoted names, ON inside quotes",
         {"ZELK", "PORVIK", "\"on\" after delete on \"Stock\"\n", "", "begin null; end;"},
         "CREATE OR REPLACE TRIGGER ZELK.\"on\" after delete on PORVIK.\"Stock\"\r\nbegin null; end;"},
        {"schema trigger", {"ZELK", "ZELK", "T_LOGON after logon on schema\n", "", "begin null; end;"},
         "CREATE OR REPLACE TRIGGER ZELK.T_LOGON after logon on schema\r\nbegin null; end;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(triggerSourceText(c.trigger), QString::fromUtf8(c.text)) << c.name;
}

TEST(PlsqlStructure, FilterAndSourceRows)
{
    EXPECT_EQ(plsqlSourceFilter({}), QStringLiteral("ALL"));
    EXPECT_EQ(plsqlSourceFilter(QStringLiteral("%")), QStringLiteral("ALL"));
    EXPECT_EQ(plsqlSourceFilter(QStringLiteral("%insert into")), QStringLiteral("%INSERT INTO%"));
    EXPECT_EQ(plsqlSourceFilter(QStringLiteral("%%")), QStringLiteral("%%%"));
    EXPECT_EQ(sourceLineOfRow(QStringLiteral("  x := 1;\n")), QStringLiteral("  x := 1;"));
    EXPECT_EQ(sourceLineOfRow(QStringLiteral("end;")), QStringLiteral("end;"));
    EXPECT_EQ(sourceLineOfRow(QStringLiteral("\r\n")), QString());
}
