// Cost of the builder against the plainest code that could do the same job,
// both measured in the same run: the largest page end to end against a
// memcpy of the page's bytes, and the cleaning against a one-pass filter
// with the same output. Each family reports ratio_to_limit, its time over
// its reference's.
#include "verse.h"

#include <benchmark/benchmark.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

std::string LargestText() {
    std::string text;
    for (int i = 0; i < VERSE_SLOTS; i++)
        text += std::string(VERSE_MAX_BYTES, char('a' + i % 26)) + "\r\n";
    return text;
}

// From the text to the page, as the command does it between the editor and
// the heap: table, order, a block of the page's size, the page.
void BM_LargestTable(benchmark::State &state) {
    const std::string text = LargestText();
    static VerseTable table;
    static VerseLengths lengths;
    size_t cbPage = 0;
    char msg[96];
    PreparePoemPage(text.data(), text.size(), table, lengths, &cbPage, msg,
                    sizeof msg);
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

inline void FilterByte(char c, char *out, size_t &n, bool &afterKept) {
    if (c == '\r')
        return;
    if (c == '\n') {
        if (afterKept)
            out[n++] = '\n';
        afterKept = false;
        return;
    }
    out[n++] = c;
    afterKept = true;
}

// The cleaning's output, written elsewhere in one pass: a line feed stays
// only after a kept byte that is not one. Blocks of sixteen without a line
// end are copied whole and blocks of nothing but line ends give at most one
// line feed; only blocks of both go byte by byte.
size_t FilterLineEnds(const char *text, size_t size, char *out) {
    size_t n = 0, i = 0;
    bool afterKept = false;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        int lfs = _mm_movemask_epi8(_mm_cmpeq_epi8(block, lf));
        int ends = lfs | _mm_movemask_epi8(_mm_cmpeq_epi8(block, cr));
        if (ends == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n), block);
            n += 16;
            afterKept = true;
        } else if (ends == 0xFFFF) {
            if (lfs && afterKept) {
                out[n++] = '\n';
                afterKept = false;
            }
        } else {
            for (size_t k = i; k < i + 16; k++)
                FilterByte(text[k], out, n, afterKept);
        }
    }
#endif
    for (; i < size; i++)
        FilterByte(text[i], out, n, afterKept);
    out[n] = 0;
    return n;
}

// The cleaning works in place, and writes only the bytes of its output and
// the zero after them: those are put back before each round.
void CleanFamily(benchmark::State &state, const std::string &text) {
    std::vector<char> work(text.begin(), text.end());
    work.push_back(0);
    std::vector<char> out(text.size() + 1);
    size_t cbOut = FilterLineEnds(text.data(), text.size(), out.data());
    CleanVerseText(work.data());
    if (std::memcmp(work.data(), out.data(), cbOut + 1) != 0) {
        state.SkipWithError("the filter and the cleaning disagree");
        return;
    }
    auto limit = MakeLimit([&] {
        benchmark::DoNotOptimize(
            FilterLineEnds(text.data(), text.size(), out.data()));
        benchmark::ClobberMemory();
    });
    limit.Run(state.max_iterations / 2);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        std::memcpy(work.data(), text.data(), cbOut + 1);
        benchmark::DoNotOptimize(CleanVerseText(work.data()));
        benchmark::ClobberMemory();
    }
    Clock::duration elapsed = Clock::now() - start;
    std::memcpy(work.data(), text.data(), cbOut + 1);
    if (std::memcmp(work.data(), text.data(), text.size()) != 0) {
        state.SkipWithError("the cleaning wrote past its output");
        return;
    }
    limit.Run(int64_t(state.iterations()) - state.max_iterations / 2);
    ReportRatio(state, elapsed, limit);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_CleanBlankLines(benchmark::State &state) {
    std::string text;
    while (text.size() < size_t(state.range(0)))
        text += "\r\n";
    CleanFamily(state, text);
}
BENCHMARK(BM_CleanBlankLines)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 64 << 20)
    ->Unit(benchmark::kMicrosecond);

// Verse as it is typed: lines of a few words in Windows-1252, CR LF, a
// blank line between stanzas.
void BM_CleanVerse(benchmark::State &state) {
    static const char *const words[] = {
        "la",     "noche", "r\xedo", "canci\xf3n", "y",        "del",
        "viento", "sobre", "el",     "agua",       "\"dijo\"", "ni\xf1o",
        "luz",    "que",   "camino", "sue\xf1o"};
    std::string text;
    unsigned seed = 1;
    for (int line = 0; text.size() < size_t(state.range(0)); line++) {
        int count = 3 + line % 6;
        for (int w = 0; w < count; w++) {
            seed = seed * 1103515245u + 12345u;
            text += words[(seed >> 16) % 16];
            text += w + 1 < count ? " " : ",\r\n";
        }
        if (line % 4 == 3)
            text += "\r\n";
    }
    CleanFamily(state, text);
}
BENCHMARK(BM_CleanVerse)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 64 << 20)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
