// The PL/SQL interpreter: a 1,000,000-iteration loop with arithmetic and an IF, and a
// cursor FOR loop over 100,000 rows updating each row by ROWID against the same work done
// by a C++ loop over the same SQL. Prints the ratio of the second pair.
#include "benchRounds.h"
#include "localdb/localdb.h"
#include "localdb/plsql/session_host.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 100000;
bench::Best g_plsql;
bench::Best g_cpp;

struct Fixture {
    Fixture()
    {
        char pattern[] = "/tmp/bench_plsql_XXXXXX";
        folder = mkdtemp(pattern);
        instance = localdb::Instance::create(folder + "/db", "pw");
        session = localdb::Session::logon(instance, "SYSTEM", "pw");
    }
    ~Fixture()
    {
        session.reset();
        instance->close();
        std::filesystem::remove_all(folder);
    }
    void fillTable()
    {
        session->execute("CREATE TABLE t (id NUMBER, v NUMBER)");
        auto insert = session->prepare("INSERT INTO t VALUES (:id, :id)");
        for (int i = 1; i <= kRows; ++i) {
            insert->bind("ID", localdb::Value::integer(i));
            insert->execute();
        }
        session->commit();
    }
    std::string folder;
    std::shared_ptr<localdb::Instance> instance;
    std::shared_ptr<localdb::Session> session;
};

void PlsqlArithmeticLoop(benchmark::State &state)
{
    Fixture fixture;
    localdb::plsql::SessionHost host(fixture.session);
    for (auto _ : state) {
        localdb::plsql::BindMap binds{{"R", localdb::Value()}};
        host.run("declare s number := 0; begin for i in 1 .. 1000000 loop"
                 " if mod(i, 3) = 0 then s := s + i * 2; else s := s - 1; end if; end loop; :r := s; end;",
                 binds);
        benchmark::DoNotOptimize(binds);
    }
}

void PlsqlCursorUpdate(benchmark::State &state)
{
    Fixture fixture;
    fixture.fillTable();
    localdb::plsql::SessionHost host(fixture.session);
    for (auto _ : state) {
        localdb::plsql::BindMap binds;
        const bench::Stopwatch round;
        host.run("begin for r in (select rowid rid, v from t) loop"
                 " update t set v = r.v + 1 where rowid = r.rid; end loop; commit; end;",
                 binds);
        g_plsql.keep(round);
    }
}

void CppCursorUpdate(benchmark::State &state)
{
    Fixture fixture;
    fixture.fillTable();
    for (auto _ : state) {
        const bench::Stopwatch round;
        auto query = fixture.session->prepare("select rowid rid, v from t");
        auto update = fixture.session->prepare("update t set v = :v + 1 where rowid = :rid");
        query->execute();
        std::vector<localdb::Value> row;
        while (query->fetch(row)) {
            update->bind("V", row[1]);
            update->bind("RID", row[0]);
            update->execute();
        }
        fixture.session->commit();
        g_cpp.keep(round);
    }
}

}  // namespace

BENCHMARK(PlsqlArithmeticLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    bench::registerInTurns(bench::roundsFromEnvironment(2),
                           {{"PlsqlCursorUpdate", PlsqlCursorUpdate}, {"CppCursorUpdate", CppCursorUpdate}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_plsql.valid() && g_cpp.valid())
        std::printf("cursor FOR loop update by ROWID: PL/SQL %.3f s, C++ %.3f s of processor time, ratio %.2f; "
                    "by wall-clock time ratio %.2f\n",
                    g_plsql.processor(), g_cpp.processor(),
                    g_plsql.processor() / g_cpp.processor(), g_plsql.wall() / g_cpp.wall());
    return 0;
}
