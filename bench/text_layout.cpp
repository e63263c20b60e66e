// Laying out a text costs about the same per byte whatever the bytes are: a
// text of '<' that open no tag (a label or a string-table text can hold
// one) lays out within a few times the cost of plain text, and so does one
// whose only '>' comes at its end.

#include "core/graphics/fonts/fontcache.h"
#include "core/windows/text/textlayout.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const TColor kWhite{1, 1, 1, 1};

void LayOut(benchmark::State& state, const std::string& text)
{
    const TString source(text.c_str());
    for (auto _ : state) {
        TTextLayout* layout = CreateTextLayout(source, 400, 200, 0, "", 20, &kWhite);
        benchmark::DoNotOptimize(layout->GetLineCount());
        DeleteTextLayout(layout);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    ClearFontCache();
}

void BM_LayOutPlainText(benchmark::State& state)
{
    LayOut(state, std::string(size_t(state.range(0)), 'x'));
}

void BM_LayOutLessThanSigns(benchmark::State& state)
{
    LayOut(state, std::string(size_t(state.range(0)), '<'));
}

void BM_LayOutLessThanSignsClosedAtTheEnd(benchmark::State& state)
{
    LayOut(state, std::string(size_t(state.range(0)) - 1, '<') + ">");
}

} // namespace

BENCHMARK(BM_LayOutPlainText)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutLessThanSigns)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutLessThanSignsClosedAtTheEnd)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
