// The verse table: cleaning, limits, and the escaping that keeps every line
// one whole string of the page's script.
#include "verse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Built {
    int32_t n;
    int32_t longLine;
    std::vector<std::string> lines;
};

Built Build(const std::string &text) {
    static VerseTable table;
    static VerseLengths lengths;
    Built b{};
    b.n =
        BuildVerseTable(text.data(), text.size(), table, lengths, &b.longLine);
    for (int32_t m = 0; m < b.n; m++) {
        b.lines.push_back(table[m]);
        EXPECT_EQ(lengths[m], b.lines.back().size()) << "slot " << m;
    }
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
    testing::Values(
        CleanCase{"a\r\n\r\nb\r\n", {"a", "b"}}, CleanCase{"\r\n\r\n", {""}},
        CleanCase{"\r\r\r", {""}}, CleanCase{"\n", {""}}, CleanCase{"", {""}},
        CleanCase{"a", {"a"}}, CleanCase{"\r\n\r\na\r\nb", {"a", "b"}},
        CleanCase{"a\r\n\r\n\r\n", {"a"}}, CleanCase{"a\rb", {"ab"}},
        CleanCase{"a\nb", {"a", "b"}}, CleanCase{"a\r\n\r\r\nb", {"a", "b"}},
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
        ASSERT_STREQ(fast.c_str(), slow.c_str())
            << testing::PrintToString(text);
    }
}

// Long runs of either kind, across the blocks the cleaning scans at once
// and across the windows it takes the text in.
TEST(CleanVerseText, MatchesOneRemovalAtATimeAcrossBlocksAndWindows) {
    std::mt19937 rng(7);
    auto run = [&](char c, size_t most) {
        return std::string(rng() % most, c);
    };
    for (int round = 0; round < 300; round++) {
        std::string text;
        size_t size = round < 290 ? 300 : 40000;
        while (text.size() < size) {
            switch (rng() % 5) {
            case 0:
                text += run('\r', 40);
                break;
            case 1:
                text += run('\n', 40);
                break;
            case 2:
                for (size_t k = rng() % 40; k > 0; k--)
                    text += "\r\n";
                break;
            default:
                text += run(char('a' + rng() % 26), 70);
                break;
            }
        }
        std::string fast = text, slow = text;
        int32_t nFast = CleanVerseText(fast.data());
        int32_t nSlow = ReferenceClean(slow.data());
        ASSERT_EQ(nFast, nSlow) << "round " << round;
        ASSERT_STREQ(fast.c_str(), slow.c_str()) << "round " << round;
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
    // Too many lines is the reason given, even after a line too long.
    Built manyAndLong = Build("a\n" + std::string(3000, 'x') + "\n" + lines);
    EXPECT_EQ(manyAndLong.n, 0);
    EXPECT_EQ(manyAndLong.longLine, 0);
    std::string justFit;
    for (int i = 0; i < 253; i++)
        justFit += "v\r\n";
    Built longInFull = Build("a\n" + std::string(3000, 'x') + "\n" + justFit);
    EXPECT_EQ(longInFull.n, 0);
    EXPECT_EQ(longInFull.longLine, 2);

    Built longOne = Build("ok\r\n" + std::string(2048, 'x'));
    EXPECT_EQ(longOne.n, 0);
    EXPECT_EQ(longOne.longLine, 2);
    // Escaping counts: 2046 bytes and one quote make 2048.
    Built longQuoted = Build("a\n\nb\n" + std::string(2046, 'x') + "\"");
    EXPECT_EQ(longQuoted.n, 0);
    EXPECT_EQ(longQuoted.longLine, 3);
}

// The table as first built: the text cleaned one byte at a time, split at
// its line feeds, and each line escaped byte by byte with every rule looked
// up on the cleaned line.
namespace reference {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
           (c >= 'A' && c <= 'F');
}

bool GoodHexEscape(const std::string &s, size_t i) {
    if (s[i] == 'x')
        return i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2]);
    if (i + 4 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2]) &&
        IsHex(s[i + 3]) && IsHex(s[i + 4]))
        return true;
    if (i + 1 >= s.size() || s[i + 1] != '{')
        return false;
    size_t k = i + 2;
    long value = 0;
    for (; k < s.size() && IsHex(s[k]); k++) {
        value = value * 16 + std::stol(std::string(1, s[k]), nullptr, 16);
        if (value > 0x10FFFF)
            return false;
    }
    return k > i + 2 && k < s.size() && s[k] == '}';
}

std::string Escape(const std::string &line) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c == '\\') {
            size_t run = 0;
            while (i < line.size() && line[i] == '\\')
                run++, i++;
            out.append(run, '\\');
            char next = i < line.size() ? line[i] : 0;
            if (run % 2 == 1 &&
                (next == 0 || next == '\'' || next == '"' ||
                 ((next == 'x' || next == 'u') && !GoodHexEscape(line, i))))
                out += '\\';
        } else if (c == '\'' || c == '"') {
            out += '\\';
            out += c;
            i++;
        } else if (line.size() - i >= 8 &&
                   std::equal(line.begin() + i, line.begin() + i + 8,
                              "</script", [](char a, char b) {
                                  return (a >= 'A' && a <= 'Z' ? a | 0x20
                                                               : a) == b;
                              })) {
            out += "<\\/";
            i += 2;
        } else {
            out += c;
            i++;
        }
    }
    return out;
}

Built Build(std::string text) {
    text = text.substr(0, text.find('\0'));
    std::string cleaned;
    for (char c : text)
        if (c == '\n' ? !cleaned.empty() && cleaned.back() != '\n' : c != '\r')
            cleaned += c;
    std::vector<std::string> lines{""};
    for (char c : cleaned)
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    Built b{};
    if (lines.size() > VERSE_SLOTS)
        return b;
    for (size_t k = 0; k < lines.size(); k++) {
        std::string escaped = Escape(lines[k]);
        if (escaped.size() > VERSE_MAX_BYTES) {
            b.longLine = int32_t(k + 1);
            b.lines.clear();
            return b;
        }
        b.lines.push_back(escaped);
    }
    b.n = int32_t(lines.size());
    return b;
}

} // namespace reference

// Texts of short lines and of lines near a slot's limit, with every byte the
// escaping looks at, broken line ends, and now and then a zero byte.
std::string RandomText(std::mt19937 &rng) {
    static const std::vector<std::string> pieces = {
        "a", "b",        " ",        "\xe9",  "\\",   "\\\\",    "'",  "\"",
        "<", "</script", "</SCRIPT", "x",     "u",    "{",       "}",  "0",
        "7", "F",        "1F600",    "\\x41", "\\u{", "\\u00e9", "\r", "\t"};
    static const std::vector<std::string> ends = {"\r\n", "\n",       "\r\r\n",
                                                  "\n\n", "\r\n\r\n", ""};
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

TEST(BuildVerseTable, MatchesTheByteByByteRoadOnRandomTexts) {
    std::mt19937 rng(20261222);
    static VerseTable table;
    static VerseLengths lengths;
    for (int round = 0; round < 3000; round++) {
        const std::string text = RandomText(rng);
        std::string read = text;
        std::memset(table, 0x7f, sizeof table);
        int32_t longLine = -1;
        int32_t n = BuildVerseTable(read.data(), read.size(), table, lengths,
                                    &longLine);
        Built want = reference::Build(text);
        ASSERT_EQ(n, want.n) << "round " << round;
        ASSERT_EQ(longLine, want.longLine) << "round " << round;
        ASSERT_EQ(read, text) << "the text was changed, round " << round;
        for (int32_t m = 0; m < n; m++) {
            ASSERT_EQ(std::string(table[m], lengths[m]), want.lines[m])
                << "round " << round << ", slot " << m;
            ASSERT_EQ(table[m][lengths[m]], 0) << "round " << round;
        }
        for (int32_t m = n; n > 0 && m < VERSE_SLOTS; m++)
            ASSERT_EQ(table[m][0], 0x7f)
                << "slot " << m << " written, round " << round;
    }
}

TEST(BuildVerseTable, StopsAtAZeroByteOrTheGivenLength) {
    EXPECT_EQ(Build(std::string("a\nb\0c\nd", 7)).lines,
              (std::vector<std::string>{"a", "b"}));
    static VerseTable table;
    static VerseLengths lengths;
    int32_t longLine;
    const char text[] = "one\r\ntwo";
    ASSERT_EQ(BuildVerseTable(text, 4, table, lengths, &longLine), 1);
    EXPECT_STREQ(table[0], "one");
}

TEST(VerseFaultMessage, SaysWhyTheTextWasRefused) {
    char msg[96];
    VerseFaultMessage(0, msg, sizeof msg);
    EXPECT_STREQ(msg, "Too many lines: a poem can hold at most 255.");
    VerseFaultMessage(17, msg, sizeof msg);
    EXPECT_STREQ(msg,
                 "Line 17 is too long: a line can hold at most 2047 bytes.");
}

} // namespace
