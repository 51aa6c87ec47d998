// The page format: fixed texts, the verse list and its framing.
#include "verse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Page(const std::vector<std::string> &lines,
                 const std::vector<int32_t> &order) {
    static VerseTable table;
    static VerseLengths lengths;
    VerseOrder ord;
    int32_t n = int32_t(lines.size());
    for (int32_t m = 0; m < n; m++) {
        std::strcpy(table[m], lines[m].c_str());
        lengths[m] = uint16_t(lines[m].size());
    }
    std::copy(order.begin(), order.end(), ord);
    std::string page(PoemPageLength(lengths, n) + 1, '\x7f');
    WritePoemPage(page.data(), table, lengths, ord, n);
    EXPECT_EQ(page.back(), '\0');
    page.pop_back();
    EXPECT_EQ(page.find('\0'), std::string::npos);
    return page;
}

const std::string kHead = PAGE_HEAD;
const std::string kTail = PAGE_TAIL;

// The fixture was made with the default publisher settings; a build for
// another publisher names its own site in the same two places.
std::string WithThisBuildsPublisher(std::string page) {
    const std::pair<std::string, std::string> swaps[] = {
        {"(https://www.orvanda.example/)</title>",
         "(" PUBLISHER_SITE_ADDRESS ")</title>"},
        {"content=\"orvanda (orvanda.example) es un",
         "content=\"orvanda (" PUBLISHER_SITE_DOMAIN ") es un"}};
    for (const auto &[from, to] : swaps) {
        size_t at = page.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        EXPECT_EQ(page.find(from, at + 1), std::string::npos) << from;
        if (at != std::string::npos)
            page.replace(at, from.size(), to);
    }
    return page;
}

std::string ReadFixture(const char *name) {
    std::ifstream in(std::string(GOLDEN_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Shown(const std::string &s, size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < s.size() && i < from + count; i++) {
        unsigned char c = s[i];
        char hex[8];
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c >= 0x7f) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += char(c);
    }
    return out;
}

// Empty when the pages are equal; else where they first part, with a little
// of each side around that byte.
std::string FirstDifference(const std::string &want, const std::string &got) {
    size_t at =
        std::mismatch(want.begin(), want.end(), got.begin(), got.end()).first -
        want.begin();
    if (at == want.size() && at == got.size())
        return "";
    size_t line = 1 + std::count(want.begin(), want.begin() + at, '\n');
    size_t from = at < 32 ? 0 : at - 32;
    return "pages differ at byte " + std::to_string(at) + " (line " +
           std::to_string(line) + "; fixture " + std::to_string(want.size()) +
           " bytes, made " + std::to_string(got.size()) +
           ")\n  fixture: " + Shown(want, from, 64) +
           "\n  made:    " + Shown(got, from, 64);
}

TEST(GoldenPage, FixtureTextMakesTheFixturePageByteForByte) {
    const std::string text = ReadFixture("poema.txt");
    const std::string want = WithThisBuildsPublisher(ReadFixture("poema.html"));
    static VerseTable table;
    static VerseLengths lengths;
    size_t cbPage = 0;
    char msg[96];
    int32_t n = PreparePoemPage(text.data(), text.size(), table, lengths,
                                &cbPage, msg, sizeof msg);
    ASSERT_EQ(n, 11) << msg;
    // A fixed draw, so the page does not depend on this platform's rand.
    const VerseOrder order = {7, 2, 11, 4, 9, 1, 6, 10, 3, 8, 5};
    std::string page(cbPage + 1, '\x7f');
    WritePoemPage(page.data(), table, lengths, order, n);
    EXPECT_EQ(page.back(), '\0');
    page.pop_back();
    std::string diff = FirstDifference(want, page);
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST(PageText, EndsAsTheVerseListAndThePageNeed) {
    std::string dtd = "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd";
    EXPECT_EQ(kHead.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                          "Transitional//EN\" \"" +
                              dtd + "\"><html><head>",
                          0),
              0u);
    std::string last = "\r\nfunction hazlo () {var estribillo = new Array (";
    EXPECT_EQ(kHead.substr(kHead.size() - last.size()), last);
    EXPECT_EQ(kTail.substr(kTail.size() - 7), "</html>");
}

TEST(PageText, OnlyLineFeedWithoutCarriageReturnIsBeforeNoscript) {
    std::string page = Page({"a"}, {1});
    size_t bare = std::string::npos;
    for (size_t i = 0; i < page.size(); i++)
        if (page[i] == '\n' && (i == 0 || page[i - 1] != '\r')) {
            EXPECT_EQ(bare, std::string::npos)
                << "second bare line feed at " << i;
            bare = i;
        }
    ASSERT_NE(bare, std::string::npos);
    EXPECT_EQ(page.compare(bare + 1, 10, "<noscript>"), 0);
}

TEST(WritePoemPage, OneLineIsOneElementWithoutSeparator) {
    std::string page = Page({"a"}, {1});
    EXPECT_EQ(page, kHead + "\"]a\\n[-\"" + kTail);
    EXPECT_EQ(page.size(), kHead.size() + 8 + kTail.size());
    EXPECT_EQ(Page({""}, {1}), kHead + "\"]\\n[-\"" + kTail);
    EXPECT_EQ(Page({"  \t"}, {1}), kHead + "\"]  \t\\n[-\"" + kTail);
}

TEST(WritePoemPage, ListsTheLinesInTheDrawnOrder) {
    std::string list = "\"]b\\n[-\",\r\n\"]a\\n[-\"";
    EXPECT_EQ(list.size(), 19u);
    EXPECT_EQ(Page({"a", "b"}, {2, 1}), kHead + list + kTail);
    EXPECT_EQ(Page({"x", "y", "z"}, {3, 1, 2}),
              kHead + "\"]z\\n[-\",\r\n\"]x\\n[-\",\r\n\"]y\\n[-\"" + kTail);
}

TEST(WritePoemPage, CopiesLineBytesUnchanged) {
    std::string line = "\xe9<b>&amp;\\\"\xff";
    EXPECT_EQ(Page({line}, {1}), kHead + "\"]" + line + "\\n[-\"" + kTail);
}

} // namespace
