// A benchmark program's output under --benchmark_format=json: standard
// output holds the library's JSON and nothing else (the medians table goes
// to standard error), so that the tools that read it can parse it whole.

#include "bench/medians.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A JSON value, as far as the test reads one.
struct TJson {
    // Booleans get only their kind here; which of true or false was read is not kept.
    enum class TKind { kNull, kBool, kNumber, kString, kArray, kObject };
    TKind kind = TKind::kNull;
    double number = 0;
    std::string text;
    std::vector<TJson> items;
    std::vector<std::pair<std::string, TJson>> members;

    // A linear search that returns the first member with that key, so a duplicate key's later
    // values are never reached; null when there is none or the value is not an object.
    const TJson* Member(std::string_view name) const
    {
        for (const auto& [key, value] : members)
            if (key == name)
                return &value;
        return nullptr;
    }
};

// A strict reader of one JSON text: a value with nothing but white space
// around it, or nothing at all.
class TJsonReader {
public:
    // The reader must end exactly at the end of the text after trailing blanks, so "{}{}" or JSON
    // followed by a table fails as a whole.
    static std::optional<TJson> Read(std::string_view text)
    {
        TJsonReader reader(text);
        std::optional<TJson> value = reader.Value(0);
        reader.Blank();
        if (!value || reader.mAt != text.size())
            return std::nullopt;
        return value;
    }

private:
    explicit TJsonReader(std::string_view text) : mText(text) {}

    void Blank()
    {
        while (mAt < mText.size() && std::string_view(" \t\r\n").find(mText[mAt]) != std::string_view::npos)
            ++mAt;
    }
    // Skips blanks first, unlike Word, which matches only at the current position.
    bool Take(char c)
    {
        Blank();
        if (mAt >= mText.size() || mText[mAt] != c)
            return false;
        ++mAt;
        return true;
    }
    bool Word(std::string_view word)
    {
        if (mText.substr(mAt, word.size()) != word)
            return false;
        mAt += word.size();
        return true;
    }
    // Consumes a run of ASCII digits; false when there is none, leaving the position unchanged.
    bool Digits()
    {
        const size_t from = mAt;
        while (mAt < mText.size() && std::isdigit(static_cast<unsigned char>(mText[mAt])))
            ++mAt;
        return mAt > from;
    }
    std::optional<std::string> String()
    {
        if (!Take('"'))
            return std::nullopt;
        std::string out;
        while (mAt < mText.size() && mText[mAt] != '"') {
            const char c = mText[mAt++];
            // Raw control characters are rejected inside strings, so a literal tab between quotes
            // fails.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (mAt >= mText.size())
                return std::nullopt;
            const char escape = mText[mAt++];
            // Each simple escape letter in `plain` maps to the character at the same index in
            // `meant`, e.g. 'n' to a newline.
            const std::string_view plain = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (const size_t at = plain.find(escape); at != std::string_view::npos) {
                out += meant[at];
            } else if (escape == 'u' && mAt + 4 <= mText.size() &&
                       mText.substr(mAt, 4).find_first_not_of("0123456789abcdefABCDEF") ==
                           std::string_view::npos) {
                out += '?';
                mAt += 4;
            } else {
                return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        if (mAt >= mText.size())
            return std::nullopt;
        ++mAt;
        return out;
    }
    std::optional<TJson> Value(int depth)
    {
        Blank();
        // Nesting deeper than 64 levels fails, which bounds the recursion.
        if (mAt >= mText.size() || depth > 64)
            return std::nullopt;
        TJson value;
        const char c = mText[mAt];
        if (c == '{' || c == '[') {
            const bool object = c == '{';
            value.kind = object ? TJson::TKind::kObject : TJson::TKind::kArray;
            ++mAt;
            // An immediately closing bracket gives an empty container; the trailing comma in
            // "[1,]" instead sends ']' to Value, which no branch accepts.
            if (Take(object ? '}' : ']'))
                return value;
            do {
                std::optional<std::string> key;
                // An object member needs a string key and then a colon, so {"a" 1} fails at the
                // colon.
                if (object && (!(key = String()) || !Take(':')))
                    return std::nullopt;
                std::optional<TJson> item = Value(depth + 1);
                if (!item)
                    return std::nullopt;
                if (object)
                    value.members.emplace_back(std::move(*key), std::move(*item));
                else
                    value.items.push_back(std::move(*item));
            } while (Take(','));
            // After the last comma-separated item, the matching closer must follow, or the whole
            // value fails.
            return Take(object ? '}' : ']') ? std::optional<TJson>(std::move(value)) : std::nullopt;
        }
        if (c == '"') {
            std::optional<std::string> text = String();
            if (!text)
                return std::nullopt;
            value.kind = TJson::TKind::kString;
            value.text = std::move(*text);
            return value;
        }
        if (Word("true") || Word("false")) {
            value.kind = TJson::TKind::kBool;
            return value;
        }
        if (Word("null"))
            return value;
        // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
        const size_t from = mAt;
        // The sign is optional; a lone "-" then fails because neither "0" nor a digit follows.
        Word("-");
        // A leading "0" is taken alone, so for "01" the value ends after the 0 and Read then fails
        // on the leftover "1".
        if (!Word("0") && !Digits())
            return std::nullopt;
        // A fraction point needs at least one digit after it, so "1." fails.
        if (Word(".") && !Digits())
            return std::nullopt;
        if (Word("e") || Word("E")) {
            if (!Word("+"))
                Word("-");
            if (!Digits())
                return std::nullopt;
        }
        value.kind = TJson::TKind::kNumber;
        // strtod sees only the slice the grammar above has already checked, e.g. "-2.5e+3" gives
        // -2500.
        value.number = std::strtod(std::string(mText.substr(from, mAt - from)).c_str(), nullptr);
        return value;
    }

    std::string_view mText;
    size_t mAt = 0;
};

TEST(JsonReader, ReadsWholeTextsOnly)
{
    const std::optional<TJson> value =
        TJsonReader::Read(" {\"a\": [1, -2.5e+3, \"x\\n\\u0041\", true, null], \"b\": {}}\n");
    ASSERT_TRUE(value);
    ASSERT_NE(value->Member("a"), nullptr);
    ASSERT_EQ(value->Member("a")->items.size(), 5u);
    EXPECT_EQ(value->Member("a")->items[1].number, -2500.0);
    EXPECT_EQ(value->Member("a")->items[2].text, "x\n?");
    EXPECT_EQ(value->Member("b")->kind, TJson::TKind::kObject);
    // Each text breaks one rule: empty input, trailing text, a second value, a trailing comma, a
    // missing colon, a leading zero, an empty fraction, a bare sign, an unterminated string, a raw
    // tab, an unknown escape, and JSON followed by a table.
    for (const char* broken : {"", "{} x", "{}{}", "[1,]", "{\"a\" 1}", "01", "1.", "-", "\"a", "\"\t\"",
                               "[\"\\q\"]", "{\"a\": 1}\nBenchmark table"})
        EXPECT_FALSE(TJsonReader::Read(broken)) << broken;
}

void BM_Counted(benchmark::State& state)
{
    // Passing the count to DoNotOptimize keeps the timed loop from being optimized away.
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
    // The counter takes the benchmark's argument, so every run reports 3 things.
    state.counters["things"] = double(state.range(0));
}
// The argument name and the fixed iteration count both appear in the run name checked below,
// "BM_Counted/n:3/iterations:1".
BENCHMARK(BM_Counted)->Arg(3)->ArgName("n")->Iterations(1);

TEST(Medians, JsonOnStandardOutputTablesOnStandardError)
{
    // The reporter collects the "things" counter across repetitions for the medians table.
    benchsupport::TRepetitionReporter reporter({"things"});
    char program[] = "test_bench", format[] = "--benchmark_format=json",
         only[] = "--benchmark_filter=BM_Counted", repetitions[] = "--benchmark_repetitions=3";
    char* argv[] = {program, format, only, repetitions};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Four arguments: program name, JSON format, a filter for this benchmark alone, and three
    // repetitions.
    const int failed = benchsupport::RunRepeated(4, argv, reporter);
    benchsupport::PrintMedians(reporter, "Things counted");
    std::cout.flush();
    // Both the C++ stream and every C stream are flushed so that all buffered output lands in the
    // captures before they are read.
    std::fflush(nullptr);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    // Checked only after both captures have ended, so an early return cannot leave output
    // captured.
    ASSERT_EQ(failed, 0);

    const std::optional<TJson> json = TJsonReader::Read(output);
    ASSERT_TRUE(json) << "standard output is not one JSON text:\n" << output;
    ASSERT_NE(json->Member("context"), nullptr);
    const TJson* benchmarks = json->Member("benchmarks");
    ASSERT_NE(benchmarks, nullptr);
    int runs = 0;
    for (const TJson& run : benchmarks->items) {
        const TJson* name = run.Member("run_name");
        const TJson* type = run.Member("run_type");
        ASSERT_TRUE(name && type);
        EXPECT_EQ(name->text, "BM_Counted/n:3/iterations:1");
        // Rows other than plain iterations, such as those the repetitions add, are skipped; only
        // the three repetitions themselves are counted.
        if (type->text != "iteration")
            continue;
        ++runs;
        ASSERT_NE(run.Member("things"), nullptr);
        EXPECT_EQ(run.Member("things")->number, 3.0);
    }
    EXPECT_EQ(runs, 3);

    // The medians table must reach standard error; with each repetition counting 3 things, every
    // figure in its row reads 3.
    EXPECT_NE(errors.find("Things counted, median over the repetitions"), std::string::npos) << errors;
    EXPECT_NE(errors.find("BM_Counted/n:3  3.00 [3.00-3.00]  3"), std::string::npos) << errors;
}

} // namespace
