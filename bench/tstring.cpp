// String costs the engine relies on: a copy is a count change, building text
// byte by byte grows by doubling, short formatting allocates only the result,
// and the builders of outside text (markup escaping, XML text, replacing every
// occurrence) stay linear in the size of what they are handed.

#include "core/platform/tstring.h"
#include "core/platform/xmlnode.h"
#include "core/windows/text/textmarkup.h"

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

// Player names, pasted text and server replies go through the escape before
// they are shown; one in eight bytes here needs a backslash.
static void BM_EscapeTextMarkup(benchmark::State& state)
{
    std::string text;
    for (size_t i = 0; text.size() < size_t(state.range(0)); ++i)
        text += i % 2 ? "a <b>wor" : "d\\ more ";
    text.resize(size_t(state.range(0)));
    const TString source(text.c_str());
    for (auto _ : state) {
        TString escaped = EscapeTextMarkup(source);
        benchmark::DoNotOptimize(escaped.CStr());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EscapeTextMarkup)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// A paste drops an edit's ignored characters from the pasted text with one
// Replace of every occurrence each; here every other byte goes. Growing
// replacements (a separator widened) are the other direction.
static void BM_ReplaceAllRemoving(benchmark::State& state)
{
    std::string text;
    while (text.size() < size_t(state.range(0)))
        text += "a-";
    const TString source(text.c_str());
    for (auto _ : state) {
        TString pasted(source);
        pasted.Replace("-", "", TString::kAllOccurrences);
        benchmark::DoNotOptimize(pasted.CStr());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReplaceAllRemoving)->Arg(16 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

static void BM_ReplaceAllGrowing(benchmark::State& state)
{
    std::string text;
    while (text.size() < size_t(state.range(0)))
        text += "a-";
    const TString source(text.c_str());
    for (auto _ : state) {
        TString widened(source);
        widened.Replace("-", " - ", TString::kAllOccurrences);
        benchmark::DoNotOptimize(widened.CStr());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReplaceAllGrowing)->Arg(16 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

// The reader joins an element's words one by one, so a long text of short
// words (a server message, a string-table cell) is the worst case.
static void BM_XmlTextOfManyWords(benchmark::State& state)
{
    std::string xml = "<m>";
    while (xml.size() < size_t(state.range(0)))
        xml += "ab ";
    xml += "</m>";
    for (auto _ : state) {
        TXmlNode root;
        root.ParseString(xml.data(), xml.size());
        benchmark::DoNotOptimize(root.GetChild(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_XmlTextOfManyWords)->Arg(64 << 10)->Arg(512 << 10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
