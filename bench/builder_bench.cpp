// Cost of the builder: the largest table end to end, and the cleaning alone
// on texts of blank lines, whose throughput must stay flat as they grow.
#include "verse.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

static void BM_LargestTable(benchmark::State &state) {
    std::string text;
    for (int i = 0; i < 255; i++)
        text += std::string(2047, char('a' + i % 26)) + "\r\n";
    static VerseTable table;
    VerseOrder order;
    std::vector<char> work(text.size() + 1);
    for (auto _ : state) {
        std::copy(text.begin(), text.end(), work.begin());
        work[text.size()] = 0;
        int32_t longLine;
        int32_t n = BuildVerseTable(work.data(), table, &longLine);
        DrawVerseOrder(n, order);
        std::vector<char> page(PoemPageLength(table, n) + 1);
        WritePoemPage(page.data(), table, order, n);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LargestTable)->Unit(benchmark::kMicrosecond);

static void BM_CleanBlankLines(benchmark::State &state) {
    std::string text;
    while (text.size() < size_t(state.range(0)))
        text += "\r\n";
    std::vector<char> work(text.size() + 1);
    for (auto _ : state) {
        std::copy(text.begin(), text.end(), work.begin());
        work[text.size()] = 0;
        benchmark::DoNotOptimize(CleanVerseText(work.data()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CleanBlankLines)->RangeMultiplier(8)->Range(1 << 10, 64 << 20)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
