#pragma once
// Benchmarks that compare two ways of doing one job let the ways take turns, round after
// round, and keep each way's best round: on a shared machine the minimum is the least
// disturbed figure, and taking turns spreads a disturbance over both. Each benchmark's main
// first sets up the allocator as the program it measures does (quvo::keepFreedMemoryForReuse,
// as src/app/main.cpp and tools/quvo_localdb.cpp start), so that a figure is the program's.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The rounds each side runs unless QUVO_BENCH_ROUNDS says otherwise: on a machine under load
// the best of two or three rounds still varied by a factor of four, the best of five holds.
constexpr int kStableRounds = 5;

// QUVO_BENCH_ROUNDS, or kStableRounds.
inline int roundsFromEnvironment()
{
    const char *rounds = std::getenv("QUVO_BENCH_ROUNDS");
    return rounds && *rounds ? std::max(1, std::atoi(rounds)) : kStableRounds;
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

// Registers the sides in turns for `rounds` rounds and runs them under Google Benchmark.
inline void runInTurns(int &argc, char **argv, int rounds,
                       const std::vector<std::pair<const char *, Function>> &functions)
{
    registerInTurns(rounds, functions);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

inline double programProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The wall-clock time of a round and the processor time the program spent in it (all its
// threads): the second leaves out the time other programs had the processor, which on a
// shared machine is most of the noise.
class Stopwatch {
public:
    double wallSeconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wallStart).count();
    }
    double processorSeconds() const { return programProcessorSeconds() - m_processorStart; }

private:
    std::chrono::steady_clock::time_point m_wallStart = std::chrono::steady_clock::now();
    double m_processorStart = programProcessorSeconds();
};

// The best round of one side, by each measure; a failed round leaves no figure.
class Best {
public:
    void keep(const Stopwatch &round) { keep(round.wallSeconds(), round.processorSeconds()); }
    // A round measured elsewhere (another program's run, from its resource usage).
    void keep(double wall, double processor)
    {
        m_wall = m_wall == 0 ? wall : std::min(m_wall, wall);
        m_processor = m_processor == 0 ? processor : std::min(m_processor, processor);
    }
    void fail() { m_failed = true; }
    bool valid() const { return !m_failed && m_wall > 0 && m_processor > 0; }
    double wall() const { return m_wall; }
    double processor() const { return m_processor; }

private:
    double m_wall = 0;
    double m_processor = 0;
    bool m_failed = false;
};

// Prints one side's best round against the baseline's: the ratio by processor time beside its
// goal, and by wall-clock time.
inline void printBestRatio(const char *what, const Best &side, const Best &baseline, const char *goal)
{
    if (!side.valid() || !baseline.valid()) {
        std::printf("%s: no ratio (a side did not finish)\n", what);
        return;
    }
    std::printf("%s: %.3f s against %.3f s of processor time, ratio %.2f (goal: %s); by wall-clock time %.3f s / "
                "%.3f s, ratio %.2f\n",
                what, side.processor(), baseline.processor(), side.processor() / baseline.processor(), goal,
                side.wall(), baseline.wall(), side.wall() / baseline.wall());
}

}  // namespace bench
