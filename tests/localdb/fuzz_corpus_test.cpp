// The fuzz corpus: statements that once crashed the embedded database and mutations of
// ordinary ones. Every statement must end with a result or an ORA error, and the session
// must answer afterwards.
#include "engine_fixture.h"

#include "localdb/error.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace localdb::test {
namespace {

std::vector<std::string> corpusStatements()
{
    std::ifstream file(std::string(QUVO_SOURCE_DIR) + "/tests/localdb/fuzz_corpus.sql");
    std::vector<std::string> statements;
    std::string line, statement;
    while (std::getline(file, line)) {
        if (line == "/") {
            statements.push_back(statement);
            statement.clear();
        } else if (!line.starts_with("-- ") || !statement.empty()) {
            statement += (statement.empty() ? "" : "\n") + line;
        }
    }
    return statements;
}

// The error a statement ends with ("" when it runs to its end, rows fetched).
std::string errorText(Session &session, const std::string &sql)
{
    try {
        auto statement = session.prepare(sql);
        statement->execute();
        std::vector<Value> row;
        if (statement->kind() == StatementKind::Query)
            while (statement->fetch(row)) {
            }
    } catch (const Error &error) {
        return error.what();
    }
    return "";
}

TEST_F(EngineTest, FuzzCorpusEndsInResultsOrOracleErrors)
{
    const std::vector<std::string> statements = corpusStatements();
    ASSERT_GE(statements.size(), 300u);
    auto fuzz = makeUser("FZ");
    fuzz->execute("create table fz_t (a number, b varchar2(20))");
    fuzz->execute("insert into fz_t values (1, 'a')");
    fuzz->execute("insert into fz_t values (2, 'b')");
    fuzz->commit();
    int succeeded = 0, refused = 0;
    for (const std::string &sql : statements) {
        const std::string error = errorText(*fuzz, sql);
        (error.empty() ? succeeded : refused) += 1;
        EXPECT_FALSE(error.starts_with("ORA-00600")) << sql.substr(0, 200) << "\n" << error;
        ASSERT_EQ(rows(*fuzz, "select 1 from dual"), "1") << "after: " << sql.substr(0, 200);
    }
    // The corpus reaches past the parser: many of its statements run.
    EXPECT_GT(succeeded, 50);
    EXPECT_GT(refused, 150);
}

}  // namespace
}  // namespace localdb::test
