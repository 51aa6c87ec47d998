// The verse table: cleaning, limits, and the escaping that keeps every line
// one whole string of the page's script. Each row is checked against the
// builder and against the tests' model of it (verse_model.h), which the
// random texts then hold the builder to.
#include "verse.h"
#include "verse_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Built {
    int32_t n;
    VerseFault fault;
    std::vector<std::string> lines;
};

Built Build(const std::string &text) {
    static VerseTable table;
    static VerseLengths lengths;
    Built b{};
    b.n = BuildVerseTable(text.data(), text.size(), table, lengths, &b.fault);
    for (int32_t m = 0; m < b.n; m++) {
        b.lines.push_back(table[m]);
        EXPECT_EQ(lengths[m], b.lines.back().size()) << "slot " << m;
    }
    return b;
}

std::string Refusal(const Built &b) {
    char msg[VERSE_MSG_SIZE];
    VerseFaultMessage(&b.fault, msg, sizeof msg);
    return msg;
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
    EXPECT_EQ(model::Build(GetParam().text).lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, CleaningTest,
    testing::Values(
        CleanCase{"a\r\n\r\nb\r\n", {"a", "b"}}, CleanCase{"\r\n\r\n", {""}},
        CleanCase{"\r\r\r", {""}}, CleanCase{"\n", {""}}, CleanCase{"", {""}},
        CleanCase{"a", {"a"}}, CleanCase{"\r\n\r\na\r\nb", {"a", "b"}},
        CleanCase{"a\r\n\r\n\r\n", {"a"}}, CleanCase{"a\rb", {"ab"}},
        CleanCase{"a\nb", {"a", "b"}}, CleanCase{"a\r\n\r\r\nb", {"a", "b"}},
        CleanCase{"a\r\n \r\nb", {"a", " ", "b"}},
        CleanCase{"\t\xe9\xff\x80", {"\t\xe9\xff\x80"}},
        CleanCase{"a<b>&c\\d", {"a<b>&c\\d"}}));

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
    EXPECT_EQ(model::Build(GetParam().typed).lines,
              std::vector<std::string>{GetParam().stored});
}

INSTANTIATE_TEST_SUITE_P(
    Quotes, EscapeTest,
    testing::Values(EscapeCase{"it's", "it\\'s"},
                    EscapeCase{"say \"hi\"", "say \\\"hi\\\""},
                    EscapeCase{"a\\b", "a\\b"}, EscapeCase{"\\n", "\\n"},
                    EscapeCase{"\\\\", "\\\\"},
                    EscapeCase{"\\x41\\u00e9", "\\x41\\u00e9"},
                    EscapeCase{"\\u{10FFFF}", "\\u{10FFFF}"}));

INSTANTIATE_TEST_SUITE_P(
    BackslashesThatWouldBreakTheScript, EscapeTest,
    testing::Values(
        EscapeCase{"\\\"", "\\\\\\\""},   // \" -> \\\"
        EscapeCase{"\\'", "\\\\\\'"},     // \' -> \\\'
        EscapeCase{"end\\", "end\\\\"},   // swallows the line feed
        EscapeCase{"\\\\\\", "\\\\\\\\"}, // odd run at the end
        EscapeCase{"\\\\\"", "\\\\\\\""}, // even run: only the quote
        EscapeCase{"\\x4", "\\\\x4"}, EscapeCase{"\\xg0", "\\\\xg0"},
        EscapeCase{"\\u12", "\\\\u12"}, EscapeCase{"\\u{}", "\\\\u{}"},
        EscapeCase{"\\u{110000}", "\\\\u{110000}"},
        EscapeCase{"\\u{12", "\\\\u{12"}, EscapeCase{"\\\\x", "\\\\x"}));

INSTANTIATE_TEST_SUITE_P(ScriptEnd, EscapeTest,
                         testing::Values(EscapeCase{"</script>", "<\\/script>"},
                                         EscapeCase{"a</ScRiPt b",
                                                    "a<\\/ScRiPt b"},
                                         EscapeCase{"</scrip", "</scrip"},
                                         EscapeCase{"<script>", "<script>"}));

// A carriage return inside a line goes, and the bytes on its two sides are
// escaped as the one line they become.
INSTANTIATE_TEST_SUITE_P(
    ReturnsInsideALine, EscapeTest,
    testing::Values(EscapeCase{"\\x4\r1", "\\x41"},
                    EscapeCase{"\\u00\re9", "\\u00e9"},
                    EscapeCase{"\\u{1\r0}", "\\u{10}"},
                    EscapeCase{"</scr\ript", "<\\/script"},
                    EscapeCase{"<\r/script", "<\\/script"},
                    EscapeCase{"a\\\r\\b", "a\\\\b"}, // one run of two
                    EscapeCase{"\\\r'", "\\\\\\'"},   // \' -> \\\'
                    EscapeCase{"end\\\r\r\n", "end\\\\"},
                    EscapeCase{"\\x4\r\n", "\\\\x4"},
                    EscapeCase{"\ra\rb\r", "ab"}));

TEST(BuildVerseTable, FillsSlotsToTheirLimit) {
    Built plain = Build(std::string(2047, 'x'));
    ASSERT_EQ(plain.n, 1);
    EXPECT_EQ(plain.lines[0].size(), 2047u);
    Built quoted = Build(std::string(2045, 'x') + "'");
    ASSERT_EQ(quoted.n, 1);
    EXPECT_EQ(quoted.lines[0].size(), 2047u);
    // Carriage returns inside a line take no room in its slot.
    Built returns = Build(std::string(2047, 'x') + std::string(5000, '\r'));
    ASSERT_EQ(returns.n, 1);
    EXPECT_EQ(returns.lines[0].size(), 2047u);

    std::string lines;
    for (int i = 0; i < 255; i++)
        lines += "v" + std::to_string(i) + "\r\n\r\n";
    Built full = Build(lines);
    EXPECT_EQ(full.n, 255);
    EXPECT_EQ(full.lines[254], "v254");
}

// The refusals, with lines named as the user counts them: every line feed
// starts a line, blank ones too, and a carriage return is no break.
TEST(BuildVerseTable, RefusesTextsBeyondTheTable) {
    std::string many;
    for (int i = 0; i < 256; i++)
        many += "v\r\n";
    std::string justFit;
    for (int i = 0; i < 253; i++)
        justFit += "v\r\n";
    const std::string tooLong = std::string(2048, 'x');
    const struct {
        std::string text;
        std::string refusal;
    } cases[] = {
        {many, "Too many lines: a poem can hold at most 255."},
        // Too many lines is the reason given, even after a line too long.
        {"a\n" + std::string(3000, 'x') + "\n" + many,
         "Too many lines: a poem can hold at most 255."},
        {"a\n" + std::string(3000, 'x') + "\n" + justFit,
         "Line 2 is too long: a line can hold at most 2047 bytes."},
        {"ok\r\n" + tooLong,
         "Line 2 is too long: a line can hold at most 2047 bytes."},
        {"\n\r\n\n\r\n" + tooLong,
         "Line 5 is too long: a line can hold at most 2047 bytes."},
        {"a\rb\r\r\n" + tooLong + "\n",
         "Line 2 is too long: a line can hold at most 2047 bytes."},
        // Escaping counts: 2046 bytes and one quote make 2048.
        {"a\n\nb\n" + std::string(2046, 'x') + "\"",
         "Line 4 is too long: with its quote marks escaped it takes 2048 "
         "bytes, and a line can hold at most 2047 bytes."},
        {std::string(1024, '\''),
         "Line 1 is too long: with its quote marks escaped it takes 2048 "
         "bytes, and a line can hold at most 2047 bytes."},
        {std::string(2047, '"'),
         "Line 1 is too long: with its quote marks escaped it takes 4094 "
         "bytes, and a line can hold at most 2047 bytes."},
    };
    for (const auto &c : cases) {
        Built b = Build(c.text);
        EXPECT_EQ(b.n, 0) << testing::PrintToString(c.text);
        EXPECT_EQ(Refusal(b), c.refusal) << testing::PrintToString(c.text);
        EXPECT_EQ(model::Build(c.text).refusal, c.refusal)
            << testing::PrintToString(c.text);
    }
}

// Texts of short lines and of lines near a slot's limit, with every byte the
// escaping looks at, broken line ends, long runs of line ends, and now and
// then a zero byte.
std::string RandomText(std::mt19937 &rng) {
    static const std::vector<std::string> pieces = {
        "a", "b",        " ",        "\xe9",  "\\",   "\\\\",    "'",  "\"",
        "<", "</script", "</SCRIPT", "x",     "u",    "{",       "}",  "0",
        "7", "F",        "1F600",    "\\x41", "\\u{", "\\u00e9", "\r", "\t"};
    static const std::vector<std::string> ends = {"\r\n",
                                                  "\n",
                                                  "\r\r\n",
                                                  "\n\n",
                                                  "\r\n\r\n",
                                                  "",
                                                  "\r\n\r\n\r\n\r\n\r\n\r\n"};
    std::string text;
    // Near 255 lines once joined and emptied ones go, all short, so that the
    // count decides.
    bool many = rng() % 8 == 0;
    int lines = many ? 280 + rng() % 60 : 1 + rng() % 12;
    for (int k = 0; k < lines; k++) {
        size_t length =
            !many && rng() % 6 == 0 ? 1990 + rng() % 60 : rng() % 40;
        std::string line;
        while (line.size() < length)
            line += rng() % 3
                        ? std::string(1 + rng() % 20, char('a' + rng() % 26))
                        : pieces[rng() % pieces.size()];
        text += line + ends[rng() % ends.size()];
    }
    if (rng() % 20 == 0)
        text.insert(rng() % (text.size() + 1), 1, '\0');
    return text;
}

TEST(BuildVerseTable, MatchesTheModelOnRandomTexts) {
    std::mt19937 rng(20261222);
    static VerseTable table;
    static VerseLengths lengths;
    for (int round = 0; round < 3000; round++) {
        const std::string text = RandomText(rng);
        const std::string shown = testing::PrintToString(text);
        std::string read = text;
        std::memset(table, 0x7f, sizeof table);
        Built got{};
        got.n = BuildVerseTable(read.data(), read.size(), table, lengths,
                                &got.fault);
        const model::Table want = model::Build(text);
        ASSERT_EQ(got.n, int32_t(want.lines.size())) << shown;
        ASSERT_EQ(read, text) << "the text was changed: " << shown;
        if (got.n == 0) {
            ASSERT_EQ(Refusal(got), want.refusal) << shown;
            continue;
        }
        for (int32_t m = 0; m < got.n; m++) {
            ASSERT_EQ(std::string(table[m], lengths[m]), want.lines[m])
                << "slot " << m << " of " << shown;
            ASSERT_EQ(table[m][lengths[m]], 0) << shown;
        }
        for (int32_t m = got.n; m < VERSE_SLOTS; m++)
            ASSERT_EQ(table[m][0], 0x7f)
                << "slot " << m << " written: " << shown;
    }
}

TEST(BuildVerseTable, StopsAtAZeroByteOrTheGivenLength) {
    EXPECT_EQ(Build(std::string("a\nb\0c\nd", 7)).lines,
              (std::vector<std::string>{"a", "b"}));
    static VerseTable table;
    static VerseLengths lengths;
    VerseFault fault;
    const char text[] = "one\r\ntwo";
    ASSERT_EQ(BuildVerseTable(text, 4, table, lengths, &fault), 1);
    EXPECT_STREQ(table[0], "one");
}

TEST(VerseFaultMessage, SaysWhyTheTextWasRefusedInTheRoomGiven) {
    const struct {
        VerseFault fault;
        const char *message;
    } cases[] = {
        {{0, 0}, "Too many lines: a poem can hold at most 255."},
        {{17, 0}, "Line 17 is too long: a line can hold at most 2047 bytes."},
        {{3, 2050},
         "Line 3 is too long: with its quote marks escaped it takes 2050 "
         "bytes, and a line can hold at most 2047 bytes."},
    };
    for (const auto &c : cases) {
        char msg[VERSE_MSG_SIZE];
        VerseFaultMessage(&c.fault, msg, sizeof msg);
        EXPECT_STREQ(msg, c.message);
    }
    // The longest message there can be still fits whole.
    char msg[VERSE_MSG_SIZE + 1] = {};
    msg[VERSE_MSG_SIZE] = 1;
    VerseFault longest = {INT32_MAX, 2 * VERSE_MAX_BYTES};
    VerseFaultMessage(&longest, msg, VERSE_MSG_SIZE);
    EXPECT_LT(std::strlen(msg), size_t(VERSE_MSG_SIZE) - 1);
    EXPECT_EQ(msg[VERSE_MSG_SIZE], 1);
}

} // namespace
