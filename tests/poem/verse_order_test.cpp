// The verse order, with a generator of the test's own in place of rand (this
// file is linked with its own build of the order code) and with rand itself.
#include "verse.h"
#include "verse_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

static std::deque<int> g_values;
static std::function<int()> g_generator;
static int g_calls;

// The listed values first; then the test's generator, if it set one.
int FakeRand() {
    g_calls++;
    if (g_values.empty())
        return g_generator();
    int v = g_values.front();
    g_values.pop_front();
    return v;
}

namespace {

TEST(DrawVerseOrder, OneLineTakesOneDraw) {
    g_values = {12345};
    g_calls = 0;
    VerseOrder order;
    DrawVerseOrder(1, order);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(g_calls, 1);
}

TEST(DrawVerseOrder, RefusedDrawIsDroppedAndTheSamePositionDrawsAgain) {
    g_values = {5, 8, 3, 7};
    g_calls = 0;
    VerseOrder order;
    DrawVerseOrder(3, order);
    EXPECT_EQ(g_calls, 4);
    EXPECT_EQ(std::vector<int32_t>(order, order + 3),
              (std::vector<int32_t>{3, 1, 2}));
}

// Generators of rand's range and wider, and one that repeats itself, so
// that many attempts are refused.
std::vector<std::pair<std::string, std::function<std::function<int()>()>>>
Generators() {
    std::vector<std::pair<std::string, std::function<std::function<int()>()>>>
        all;
    for (unsigned seed : {1u, 2u, 42u, 20261222u, 4294967295u})
        all.push_back({"mt19937 seed " + std::to_string(seed), [seed] {
                           return [rng = std::mt19937(seed)]() mutable {
                               return int(rng() % 32768);
                           };
                       }});
    all.push_back({"glibc-style LCG", [] {
                       return [x = uint32_t(1)]() mutable {
                           x = x * 1103515245u + 12345u;
                           return int((x >> 16) & 0x7fff);
                       };
                   }});
    all.push_back({"msvcrt-style LCG", [] {
                       return [x = uint32_t(1)]() mutable {
                           x = x * 214013u + 2531011u;
                           return int((x >> 16) & 0x7fff);
                       };
                   }});
    all.push_back({"31-bit values", [] {
                       return [rng = std::mt19937(7)]() mutable {
                           return int(rng() >> 1);
                       };
                   }});
    all.push_back({"each value three times", [] {
                       return
                           [rng = std::mt19937(9), v = 0, left = 0]() mutable {
                               if (left-- == 0) {
                                   v = int(rng() % 32768);
                                   left = 2;
                               }
                               return v;
                           };
                   }});
    return all;
}

TEST(DrawVerseOrder, DrawsAsTheScanningFormForEveryLineCount) {
    for (const auto &[name, make] : Generators()) {
        for (int32_t n = 1; n <= VERSE_SLOTS; n++) {
            g_values.clear();
            g_generator = make();
            g_calls = 0;
            std::vector<int32_t> want = model::ScanningOrder(n, FakeRand);
            int wantCalls = g_calls;
            g_generator = make();
            g_calls = 0;
            VerseOrder order;
            DrawVerseOrder(n, order);
            ASSERT_EQ(std::vector<int32_t>(order, order + n), want)
                << name << ", n = " << n;
            ASSERT_EQ(g_calls, wantCalls) << name << ", n = " << n;
        }
    }
    g_generator = nullptr;
}

TEST(Randn, IsTheRemainderPlusOne) {
    g_values = {0, 6, 7, 32767};
    EXPECT_EQ(randn(7), 1);
    EXPECT_EQ(randn(7), 7);
    EXPECT_EQ(randn(7), 1);
    EXPECT_EQ(randn(1), 1);
}

} // namespace
