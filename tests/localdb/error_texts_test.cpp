#include <gtest/gtest.h>

#include "localdb/error.h"

using namespace localdb;

TEST(ErrorTexts, MessagesComeFromTheTableWithTheirArguments)
{
    EXPECT_EQ(oraMessage(942), "ORA-00942: table or view does not exist");
    EXPECT_EQ(oraMessage(1, {"SCOTT", "PK_EMP"}), "ORA-00001: unique constraint (SCOTT.PK_EMP) violated");
    // Raised by name, Oracle leaves the placeholders empty.
    EXPECT_EQ(oraMessage(1), "ORA-00001: unique constraint (.) violated");
    EXPECT_EQ(plsMessage(306, {"F"}), "PLS-00306: wrong number or types of arguments in call to 'F'");
    // A text from elsewhere is taken as it is, percent signs and all.
    EXPECT_EQ(oraPrefixed(20001, "50% done %1"), "ORA-20001: 50% done %1");
    EXPECT_EQ(oraMessage(99999), "ORA-99999: ");
}

template <class Raise> Error caught(Raise &&raiseIt)
{
    try {
        raiseIt();
    } catch (const Error &error) {
        return error;
    }
    return Error(0, "nothing raised");
}

TEST(ErrorTexts, RaisedErrorsCarryCodeTextAndPosition)
{
    const Error identifier = caught([] { raise(904, {quoted("X")}, {2, 5}); });
    EXPECT_EQ(identifier.code(), 904);
    EXPECT_STREQ(identifier.message(), "ORA-00904: \"X\": invalid identifier");
    EXPECT_EQ(identifier.line(), 2);
    EXPECT_EQ(identifier.column(), 5);

    const Error undeclared = caught([] { raisePls(201, {"V"}, {3, 7}); });
    EXPECT_EQ(undeclared.code(), 6550);
    EXPECT_STREQ(undeclared.message(), "ORA-06550: line 3, column 7:\nPLS-00201: identifier 'V' must be declared");
    EXPECT_STREQ(caught([] { raisePls(306, {"SUBMIT"}); }).message(),
                 "ORA-06550: PLS-00306: wrong number or types of arguments in call to 'SUBMIT'");
}
