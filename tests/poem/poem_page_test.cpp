// The page format: fixed texts, the verse list and its framing.
#include "verse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Page(const std::vector<std::string> &lines,
                 const std::vector<int32_t> &order) {
    static VerseTable table;
    VerseOrder ord;
    int32_t n = int32_t(lines.size());
    for (int32_t m = 0; m < n; m++)
        std::strcpy(table[m], lines[m].c_str());
    std::copy(order.begin(), order.end(), ord);
    std::string page(PoemPageLength(table, n) + 1, '\x7f');
    WritePoemPage(page.data(), table, ord, n);
    EXPECT_EQ(page.back(), '\0');
    page.pop_back();
    EXPECT_EQ(page.find('\0'), std::string::npos);
    return page;
}

const std::string kHead = PAGE_HEAD;
const std::string kTail = PAGE_TAIL;

TEST(PageText, HasTheFixedLengthsAndEnds) {
    EXPECT_EQ(kTail.size(), 803u);
    // The quoted fragments are 1585 bytes; the DTD address and the inserted
    // words and settings add their own.
    std::string dtd = "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd";
    size_t words = std::strlen("TolvaneOrvandaorvandaorvandaquenvoroplisandratormalejobrivasco");
    EXPECT_EQ(kHead.size(), 1585 + dtd.size() + words +
                                std::strlen(PUBLISHER_SITE_ADDRESS) +
                                std::strlen(PUBLISHER_SITE_DOMAIN));
    EXPECT_EQ(kHead.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                          "Transitional//EN\" \"" + dtd + "\"><html><head>", 0),
              0u);
    EXPECT_NE(kHead.find("(" PUBLISHER_SITE_ADDRESS ")</title>"), std::string::npos);
    EXPECT_NE(kHead.find("content=\"orvanda (" PUBLISHER_SITE_DOMAIN ") es un"),
              std::string::npos);
    std::string last = "\r\nfunction hazlo () {var estribillo = new Array (";
    EXPECT_EQ(kHead.substr(kHead.size() - last.size()), last);
    EXPECT_EQ(kTail.substr(kTail.size() - 7), "</html>");
}

TEST(PageText, OnlyLineFeedWithoutCarriageReturnIsBeforeNoscript) {
    std::string page = Page({"a"}, {1});
    size_t bare = std::string::npos;
    for (size_t i = 0; i < page.size(); i++)
        if (page[i] == '\n' && (i == 0 || page[i - 1] != '\r')) {
            EXPECT_EQ(bare, std::string::npos) << "second bare line feed at " << i;
            bare = i;
        }
    ASSERT_NE(bare, std::string::npos);
    EXPECT_EQ(page.compare(bare + 1, 10, "<noscript>"), 0);
}

TEST(WritePoemPage, OneLineIsOneElementWithoutSeparator) {
    std::string page = Page({"a"}, {1});
    EXPECT_EQ(page, kHead + "\"]a\\n[-\"" + kTail);
    EXPECT_EQ(page.size(), kHead.size() + 8 + 803);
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
