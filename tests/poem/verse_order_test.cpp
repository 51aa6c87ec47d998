// The verse order, with a generator of the test's own in place of rand (this
// file is linked with its own build of the order code) and with rand itself.
#include "verse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <vector>

static std::deque<int> g_values;
static int g_calls;

int FakeRand() {
    g_calls++;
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

TEST(Randn, IsTheRemainderPlusOne) {
    g_values = {0, 6, 7, 32767};
    EXPECT_EQ(randn(7), 1);
    EXPECT_EQ(randn(7), 7);
    EXPECT_EQ(randn(7), 1);
    EXPECT_EQ(randn(1), 1);
}

} // namespace
