// The twin finder over PL/SQL texts.
#include "sqldev/twinFinder.h"

#include <gtest/gtest.h>

using namespace quvo;

TEST(TwinFinder, FindsTheTwinUnderTheKeywordRules)
{
    struct Case {
        const char *name;
        QStringList lines;
        int line;
        int column;  // right after the selected word
        QString selected;
        std::optional<TwinPlace> twin;
    };
    const Case cases[] = {
        {"IF over ELSIF and ELSE IF",
         {"IF a THEN", "  x := 1;", "ELSIF b THEN", "  y := 2;", "ELSE IF c THEN", "  z := 3;", "END IF;", "END IF;"},
         0, 2, " IF ", TwinPlace{7, 0, 6}},
        {"END LOOP closes LOOP", {"LOOP", "  LOOP", "    EXIT;", "  END LOOP;", "END LOOP ;"}, 0, 4, "LOOP",
         TwinPlace{4, 0, 8}},
        {"END LOOP closes FOR", {"  FOR r IN c LOOP", "    NULL;", "  END LOOP;"}, 0, 5, "FOR", TwinPlace{2, 2, 8}},
        {"END with a name or END IF does not close BEGIN",
         {"BEGIN", "  BEGIN", "    IF a THEN NULL;", "    END IF;", "  END;", "END pkg;", "end;"}, 0, 5, "BEGIN",
         TwinPlace{6, 0, 3}},
        {"parentheses on the start line", {"x := f(a, (b + c)) + g(d);"}, 0, 7, "(", TwinPlace{0, 17, 1}},
        {"CLOSE with its cursor", {"OPEN cur;", "FETCH cur INTO r;", "CLOSE cur;"}, 0, 4, "OPEN", TwinPlace{2, 0, 5}},
        {"lower-case selection", {"begin", "end;"}, 0, 5, "begin", std::nullopt},
        {"no twin before the end", {"BEGIN", "  NULL;"}, 0, 5, "BEGIN", std::nullopt},
        {"not an opener", {"END;"}, 0, 3, "END", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findTwin(c.lines, c.line, c.column, c.selected), c.twin);
    }
}
