// The verse table: cleaning, limits, and the escaping that keeps every line
// one whole string of the page's script.
#include "verse.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Built {
    int32_t n;
    int32_t longLine;
    std::vector<std::string> lines;
};

Built Build(std::string text) {
    static VerseTable table;
    Built b{};
    b.n = BuildVerseTable(text.data(), table, &b.longLine);
    for (int32_t m = 0; m < b.n; m++)
        b.lines.push_back(table[m]);
    return b;
}

struct CleanCase {
    const char *text;
    std::vector<std::string> lines;
};

void PrintTo(const CleanCase &c, std::ostream *os) {
    *os << testing::PrintToString(std::string(c.text));
}

class CleaningTest : public testing::TestWithParam<CleanCase> {};

TEST_P(CleaningTest, YieldsTheLinesInOrder) {
    Built b = Build(GetParam().text);
    EXPECT_EQ(b.n, int32_t(GetParam().lines.size()));
    EXPECT_EQ(b.lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, CleaningTest,
    testing::Values(CleanCase{"a\r\n\r\nb\r\n", {"a", "b"}},
                    CleanCase{"\r\n\r\n", {""}}, CleanCase{"\r\r\r", {""}},
                    CleanCase{"\n", {""}}, CleanCase{"", {""}},
                    CleanCase{"a", {"a"}},
                    CleanCase{"\r\n\r\na\r\nb", {"a", "b"}},
                    CleanCase{"a\r\n\r\n\r\n", {"a"}},
                    CleanCase{"a\rb", {"ab"}}, CleanCase{"a\nb", {"a", "b"}},
                    CleanCase{"a\r\n\r\r\nb", {"a", "b"}},
                    CleanCase{"a\r\n \r\nb", {"a", " ", "b"}},
                    CleanCase{"\t\xe9\xff\x80", {"\t\xe9\xff\x80"}},
                    CleanCase{"a<b>&c\\d", {"a<b>&c\\d"}}));

TEST(DelChar, RemovesOneCharacterAndKeepsTheRest) {
    char first[] = "abcd";
    delchar(first, 0);
    EXPECT_STREQ(first, "bcd");
    char last[] = "abcd";
    delchar(last, 3);
    EXPECT_STREQ(last, "abc");
    EXPECT_EQ(last[3], 0);
    char middle[] = "abcd";
    delchar(middle, 1);
    EXPECT_STREQ(middle, "acd");
}

// The cleaning as first described: one delchar at a time, looking again at
// the same index after each removal.
int32_t ReferenceClean(char *s) {
    for (int32_t i = 0; s[i];)
        if (s[i] == '\r')
            delchar(s, i);
        else
            i++;
    while (s[0] == '\n')
        delchar(s, 0);
    int32_t n = 0, lastLf = -2, i = 0;
    while (s[i]) {
        if (s[i] == '\n') {
            if (i == lastLf + 1) {
                delchar(s, i);
                continue;
            }
            n++;
            lastLf = i;
        }
        i++;
    }
    if (i - 1 != lastLf)
        n++;
    return n;
}

TEST(CleanVerseText, MatchesOneRemovalAtATimeOnRandomTexts) {
    std::mt19937 rng(20261222);
    const char alphabet[] = {'\r', '\n', '\r', '\n', 'a', ' ', '\t', '\''};
    for (int round = 0; round < 3000; round++) {
        std::string text(rng() % 40, ' ');
        for (char &c : text)
            c = alphabet[rng() % sizeof alphabet];
        std::string fast = text, slow = text;
        int32_t nFast = CleanVerseText(fast.data());
        int32_t nSlow = ReferenceClean(slow.data());
        ASSERT_EQ(nFast, nSlow) << testing::PrintToString(text);
        ASSERT_STREQ(fast.c_str(), slow.c_str()) << testing::PrintToString(text);
    }
}

struct EscapeCase {
    const char *typed;
    const char *stored;
};

void PrintTo(const EscapeCase &c, std::ostream *os) {
    *os << testing::PrintToString(std::string(c.typed));
}

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, StoresTheLineAsTheScriptMustRead) {
    Built b = Build(GetParam().typed);
    ASSERT_EQ(b.n, 1);
    EXPECT_EQ(b.lines[0], GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Quotes, EscapeTest,
    testing::Values(EscapeCase{"it's", "it\\'s"},
                    EscapeCase{"say \"hi\"", "say \\\"hi\\\""},
                    EscapeCase{"a\\b", "a\\b"}, EscapeCase{"\\n", "\\n"},
                    EscapeCase{"\\\\", "\\\\"}, EscapeCase{"\\x41\\u00e9", "\\x41\\u00e9"},
                    EscapeCase{"\\u{10FFFF}", "\\u{10FFFF}"}));

INSTANTIATE_TEST_SUITE_P(
    BackslashesThatWouldBreakTheScript, EscapeTest,
    testing::Values(EscapeCase{"\\\"", "\\\\\\\""},   // \" -> \\\"
                    EscapeCase{"\\'", "\\\\\\'"},      // \' -> \\\'
                    EscapeCase{"end\\", "end\\\\"},    // swallows the line feed
                    EscapeCase{"\\\\\\", "\\\\\\\\"},  // odd run at the end
                    EscapeCase{"\\\\\"", "\\\\\\\""},  // even run: only the quote
                    EscapeCase{"\\x4", "\\\\x4"}, EscapeCase{"\\xg0", "\\\\xg0"},
                    EscapeCase{"\\u12", "\\\\u12"}, EscapeCase{"\\u{}", "\\\\u{}"},
                    EscapeCase{"\\u{110000}", "\\\\u{110000}"},
                    EscapeCase{"\\u{12", "\\\\u{12"},
                    EscapeCase{"\\\\x", "\\\\x"}));

INSTANTIATE_TEST_SUITE_P(
    ScriptEnd, EscapeTest,
    testing::Values(EscapeCase{"</script>", "<\\/script>"},
                    EscapeCase{"a</ScRiPt b", "a<\\/ScRiPt b"},
                    EscapeCase{"</scrip", "</scrip"},
                    EscapeCase{"<script>", "<script>"}));

TEST(BuildVerseTable, FillsSlotsToTheirLimit) {
    Built plain = Build(std::string(2047, 'x'));
    ASSERT_EQ(plain.n, 1);
    EXPECT_EQ(plain.lines[0].size(), 2047u);
    Built quoted = Build(std::string(2045, 'x') + "'");
    ASSERT_EQ(quoted.n, 1);
    EXPECT_EQ(quoted.lines[0].size(), 2047u);

    std::string lines;
    for (int i = 0; i < 255; i++)
        lines += "v" + std::to_string(i) + "\r\n\r\n";
    Built full = Build(lines);
    EXPECT_EQ(full.n, 255);
    EXPECT_EQ(full.lines[254], "v254");
}

TEST(BuildVerseTable, RefusesTextsBeyondTheTable) {
    std::string lines;
    for (int i = 0; i < 256; i++)
        lines += "v\r\n";
    Built many = Build(lines);
    EXPECT_EQ(many.n, 0);
    EXPECT_EQ(many.longLine, 0);

    Built longOne = Build("ok\r\n" + std::string(2048, 'x'));
    EXPECT_EQ(longOne.n, 0);
    EXPECT_EQ(longOne.longLine, 2);
    // Escaping counts: 2046 bytes and one quote make 2048.
    Built longQuoted = Build("a\n\nb\n" + std::string(2046, 'x') + "\"");
    EXPECT_EQ(longQuoted.n, 0);
    EXPECT_EQ(longQuoted.longLine, 3);
}

TEST(VerseFaultMessage, SaysWhyTheTextWasRefused) {
    char msg[96];
    VerseFaultMessage(0, msg, sizeof msg);
    EXPECT_STREQ(msg, "Too many lines: a poem can hold at most 255.");
    VerseFaultMessage(17, msg, sizeof msg);
    EXPECT_STREQ(msg, "Line 17 is too long: a line can hold at most 2047 bytes.");
}

} // namespace
