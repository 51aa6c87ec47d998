// What every test of a command through the stand-in shares: a clean
// stand-in to start from, no heap block left behind, and the one box a
// failed command shows.
#ifndef TOLVANE_TESTS_STUB_TEST_H
#define TOLVANE_TESTS_STUB_TEST_H

#include <gtest/gtest.h>
#include <winstub.h>

#include <string>

class StubTest : public testing::Test {
  protected:
    void SetUp() override {
        winstub::Reset();
        blocksBefore = winstub::LiveBlocks();
    }
    void TearDown() override {
        EXPECT_EQ(winstub::LiveBlocks(), blocksBefore);
        winstub::Reset();
    }

    int blocksBefore = 0;
};

// Exactly one box was shown: the error box owned by the main window.
inline void ExpectOnlyErrorBox(HWND owner, const std::string &text) {
    ASSERT_EQ(winstub::MessageBoxes().size(), 1u);
    const auto &box = winstub::MessageBoxes()[0];
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.type, UINT(MB_ICONEXCLAMATION | MB_OK));
}

#endif
