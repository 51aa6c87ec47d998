// The program's build of the verse order (tolvane_poem), drawn from the C
// library's rand; tests/cli checks the build with the Windows formula.
#include "verse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

TEST(DrawVerseOrder, IsAPermutationForEveryLineCount) {
    for (int32_t n = 1; n <= 255; n++) {
        VerseOrder order;
        DrawVerseOrder(n, order);
        std::vector<int32_t> sorted(order, order + n), expected(n);
        std::sort(sorted.begin(), sorted.end());
        std::iota(expected.begin(), expected.end(), 1);
        ASSERT_EQ(sorted, expected) << "n = " << n;
    }
}

TEST(DrawVerseOrder, FollowsOnlyTheLineCountAndTheGeneratorState) {
    std::vector<std::vector<int32_t>> runs;
    for (int run = 0; run < 2; run++) {
        srand(1); // the state of a generator nobody seeded
        std::vector<int32_t> all;
        for (int32_t n : {7, 3, 40}) {
            VerseOrder order;
            DrawVerseOrder(n, order);
            all.insert(all.end(), order, order + n);
        }
        runs.push_back(all);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
