#pragma once
// Runs a program's benchmarks repeated (5 times unless
// --benchmark_repetitions says otherwise) and keeps chosen counters of
// every repetition, so that the program can print their medians with
// their range after the run: one repetition on a shared machine can be far
// off, and the median of several is the figure to read.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace benchsupport {

// Keeps each repetition's values of the named counters, by benchmark (its
// function name and arguments, "BM_Text/size:12/cached:0"), in the order
// the benchmarks ran, and shows every run through the library's own display
// reporter (made as the command line asks: format, colour).
class TRepetitionReporter : public benchmark::BenchmarkReporter {
public:
    explicit TRepetitionReporter(std::vector<std::string> counters) : mCounters(std::move(counters)) {}

    bool ReportContext(const Context& context) override { return Display().ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            if (!mValues.contains(name))
                mOrder.push_back(name);
            std::map<std::string, std::vector<double>>& values = mValues[name];
            for (const std::string& counter : mCounters) {
                const auto found = run.counters.find(counter);
                if (found != run.counters.end())
                    values[counter].push_back(found->second.value);
            }
        }
        Display().ReportRuns(runs);
    }
    void Finalize() override { Display().Finalize(); }

    // Where a program's own tables go: standard output under the console
    // format, else standard error, so that standard output stays all JSON
    // (or CSV) for the tools that read it.
    std::FILE* TableStream() const
    {
        return dynamic_cast<benchmark::ConsoleReporter*>(&Display()) ? stdout : stderr;
    }

    const std::vector<std::string>& Counters() const { return mCounters; }
    // The benchmarks with a repetition reported, in the order they ran.
    const std::vector<std::string>& Benchmarks() const { return mOrder; }
    // One value per repetition; none for an unknown benchmark or counter.
    std::vector<double> Values(const std::string& benchmark, const std::string& counter) const
    {
        const auto found = mValues.find(benchmark);
        if (found == mValues.end())
            return {};
        const auto values = found->second.find(counter);
        return values == found->second.end() ? std::vector<double>() : values->second;
    }

private:
    // The library keeps it; made on first use, after the command line is read.
    static benchmark::BenchmarkReporter& Display() { return *benchmark::CreateDefaultDisplayReporter(); }

    std::vector<std::string> mCounters;
    std::vector<std::string> mOrder;
    std::map<std::string, std::map<std::string, std::vector<double>>> mValues;
};

// The median of the values (0 without any).
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "median [least-most]" of the values, or "-" without any.
inline std::string MedianAndRange(const std::vector<double>& values)
{
    if (values.empty())
        return "-";
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    char text[80];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", Median(values), *least, *most);
    return text;
}

// Runs the benchmarks the command line selects, each repeated 5 times and
// its counters shown as a table unless it says otherwise, reporting through
// `reporter`. 1 on an argument the library does not know, else 0.
inline int RunRepeated(int argc, char** argv, TRepetitionReporter& reporter)
{
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string tabular = "--benchmark_counters_tabular=true";
    for (std::string* flag : {&repetitions, &tabular}) {
        const std::string_view name = std::string_view(*flag).substr(0, flag->find('='));
        if (std::none_of(args.begin() + 1, args.end(),
                         [&](const char* arg) { return std::string_view(arg).starts_with(name); }))
            args.insert(args.begin() + 1, flag->data());
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// A table of every benchmark's counters, each as the median over the
// repetitions with its range, under `heading`, on the reporter's table
// stream.
inline void PrintMedians(const TRepetitionReporter& reporter, const char* heading)
{
    const std::vector<std::string>& counters = reporter.Counters();
    // Rows of cells: the header, then one a benchmark.
    std::vector<std::vector<std::string>> rows(1, {"benchmark"});
    rows[0].insert(rows[0].end(), counters.begin(), counters.end());
    rows[0].push_back("repetitions");
    for (const std::string& name : reporter.Benchmarks()) {
        std::vector<std::string> row{name};
        size_t repetitions = 0;
        for (const std::string& counter : counters) {
            const std::vector<double> values = reporter.Values(name, counter);
            repetitions = std::max(repetitions, values.size());
            row.push_back(MedianAndRange(values));
        }
        row.push_back(std::to_string(repetitions));
        rows.push_back(std::move(row));
    }
    std::vector<int> widths(rows[0].size(), 0);
    for (const std::vector<std::string>& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], int(row[i].size()));
    std::FILE* out = reporter.TableStream();
    std::fprintf(out, "\n%s, median over the repetitions [least-most]:\n", heading);
    for (const std::vector<std::string>& row : rows) {
        for (size_t i = 0; i + 1 < row.size(); ++i)
            std::fprintf(out, "%-*s  ", widths[i], row[i].c_str());
        std::fprintf(out, "%s\n", row.back().c_str());
    }
}

} // namespace benchsupport
