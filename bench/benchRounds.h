#pragma once
// Benchmarks that compare two ways of doing one job let the ways take turns, round after
// round, and keep each way's best round: on a shared machine the minimum is the least
// disturbed figure, and taking turns spreads a disturbance over both.
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// QUVO_BENCH_ROUNDS, or `fallback`.
inline int roundsFromEnvironment(int fallback)
{
    return qEnvironmentVariableIsSet("QUVO_BENCH_ROUNDS") ? qMax(1, qEnvironmentVariableIntValue("QUVO_BENCH_ROUNDS"))
                                                          : fallback;
}

using Function = void (*)(benchmark::State &);

// Registers each function once per round, in turn, each run once ("<name>/round:<n>").
inline void registerInTurns(int rounds, const std::vector<std::pair<const char *, Function>> &functions)
{
    for (int round = 1; round <= rounds; ++round) {
        for (const auto &[name, function] : functions) {
            benchmark::RegisterBenchmark((std::string(name) + "/round:" + std::to_string(round)).c_str(), function)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Keeps the best of the rounds in `best`; a negative `best` (a failed round) stays.
inline void keepBest(double &best, double seconds)
{
    if (best >= 0)
        best = best == 0 ? seconds : std::min(best, seconds);
}

}  // namespace bench
