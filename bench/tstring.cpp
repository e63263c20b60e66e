// String costs the engine relies on: a copy is a count change, building text
// byte by byte grows by doubling, short formatting allocates only the result.

#include "core/platform/tstring.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_CopySharedString(benchmark::State& state)
{
    const TString source(std::string(static_cast<size_t>(state.range(0)), 'x').c_str());
    for (auto _ : state) {
        TString copy(source);
        benchmark::DoNotOptimize(copy.CStr());
    }
}
BENCHMARK(BM_CopySharedString)->Arg(16)->Arg(4096);

static void BM_CopyFromText(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        TString copy(text.c_str());
        benchmark::DoNotOptimize(copy.CStr());
    }
}
BENCHMARK(BM_CopyFromText)->Arg(16)->Arg(4096);

static void BM_WriteAtByByte(benchmark::State& state)
{
    for (auto _ : state) {
        TString s;
        for (int i = 0; i < state.range(0); ++i) {
            const char ch = static_cast<char>('a' + i % 26);
            s.WriteAt(static_cast<unsigned>(i), &ch, 1, false);
        }
        s.WriteAt(static_cast<unsigned>(state.range(0)), "", 0, true);
        benchmark::DoNotOptimize(s.CStr());
    }
}
BENCHMARK(BM_WriteAtByByte)->Arg(64)->Arg(4096);

static void BM_FormatShort(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        TString s = TString::Format("item %d of %s", ++i, "list");
        benchmark::DoNotOptimize(s.CStr());
    }
}
BENCHMARK(BM_FormatShort);

BENCHMARK_MAIN();
