// Cost of the builder beside the plainest job of the same size, both
// measured in the same run: the largest page end to end against a memcpy of
// the page's bytes. ratio_to_limit, its time over the memcpy's, is there to
// be read, not held to a goal.
#include "verse.h"
#include "verse_texts.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The reference runs as many rounds as the family, half of them before the
// family and half after, so that a change in the machine's load between the
// two shows less in the ratio.
template <typename Reference> struct Limit {
    Reference reference;
    Clock::duration elapsed{};

    void Run(int64_t rounds) {
        Clock::time_point start = Clock::now();
        for (int64_t i = 0; i < rounds; i++)
            reference();
        elapsed += Clock::now() - start;
    }
};

template <typename Reference> Limit<Reference> MakeLimit(Reference reference) {
    return Limit<Reference>{reference};
}

template <typename Reference>
void ReportRatio(benchmark::State &state, Clock::duration family,
                 Limit<Reference> &limit) {
    const double rounds = double(state.iterations());
    state.counters["ratio_to_limit"] =
        double(family.count()) / double(limit.elapsed.count());
    state.counters["limit_us"] =
        std::chrono::duration<double, std::micro>(limit.elapsed).count() /
        rounds;
}

// From the text to the page, as the command does it between the editor and
// the heap: table, order, a block of the page's size, the page.
void BM_LargestTable(benchmark::State &state) {
    const std::string text = LargestVerseText();
    static VerseTable table;
    static VerseLengths lengths;
    size_t cbPage = 0;
    char msg[VERSE_MSG_SIZE];
    if (!PreparePoemPage(text.data(), text.size(), table, lengths, &cbPage, msg,
                         sizeof msg) ||
        cbPage != LargestPageSize()) {
        state.SkipWithError("the largest table makes no page of its size");
        return;
    }
    std::vector<char> source(cbPage, 'p'), target(cbPage);
    auto limit = MakeLimit([&] {
        std::memcpy(target.data(), source.data(), cbPage);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    });
    limit.Run(state.max_iterations / 2);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        int32_t n = PreparePoemPage(text.data(), text.size(), table, lengths,
                                    &cbPage, msg, sizeof msg);
        char *page = static_cast<char *>(std::malloc(cbPage + 1));
        DrawPoemPage(page, table, lengths, n);
        benchmark::DoNotOptimize(page);
        benchmark::ClobberMemory();
        std::free(page);
    }
    Clock::duration elapsed = Clock::now() - start;
    limit.Run(int64_t(state.iterations()) - state.max_iterations / 2);
    ReportRatio(state, elapsed, limit);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LargestTable)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
