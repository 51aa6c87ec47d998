// The fuzz targets' checks on their seed corpora and on generated texts, in
// every build, so the oracle itself and the cases it knows stay tested where
// libFuzzer is not built.
#include "poem_oracle.h"
#include "round_trip.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

std::vector<std::filesystem::path> CorpusFiles(const char *name) {
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(
             std::filesystem::path(FUZZ_CORPUS) / name))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadAll(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(PoemCorpus, EverySeedMakesThePageOrTheRefusal) {
    auto files = CorpusFiles("poem");
    ASSERT_FALSE(files.empty());
    for (const auto &file : files)
        EXPECT_EQ(oracle::CheckPoemCommand(ReadAll(file), 1), "")
            << file.filename();
}

TEST(PoemCorpus, GeneratedTextsMakeThePageOrTheRefusal) {
    // Texts built from the pieces that matter to the escaping and cleaning.
    static const char *const kPieces[] = {
        "\\",          "\\\\",        "\"",       "'",         "\\x",
        "\\x4",        "\\x41",       "\\u",      "\\u00e9",   "\\u{",
        "\\u{10FFFF}", "\\u{110000}", "}",        "\\0",       "\\08",
        "\\377",       "\\8",         "</script", "</ScRiPt>", "<\\/script",
        "\r",          "\n",          "\r\n",     "\n\n",      "a",
        "Z",           " ",           "\xe1",     "\xff",      "\x80",
        "<",           "&",           "-->",      "<!--"};
    std::mt19937 gen(20240611);
    for (int round = 0; round < 3000; round++) {
        std::string text;
        int pieces = int(gen() % 40);
        for (int k = 0; k < pieces; k++)
            text += kPieces[gen() % (sizeof kPieces / sizeof *kPieces)];
        std::string fault = oracle::CheckPoemCommand(text, unsigned(round));
        ASSERT_EQ(fault, "")
            << "seed " << round << ", text " << testing::PrintToString(text);
    }
}

TEST(DocFilesCorpus, EverySeedComesBackAfterASaveAndALoad) {
    auto files = CorpusFiles("docfiles");
    ASSERT_FALSE(files.empty());
    const std::string pattern = MakeTempFolder("corpus");
    ASSERT_FALSE(pattern.empty());
    for (const auto &file : files)
        EXPECT_EQ(oracle::CheckLoadSaveLoad(ReadAll(file), pattern), "")
            << file.filename();
    std::filesystem::remove_all(pattern);
}

TEST(Oracle, ReadsLiteralsAsTheScriptEngineDoes) {
    struct Case {
        const char *literal;
        std::u16string value;
    } cases[] = {
        {"\"a\\nb\"", u"a\nb"},
        {"\"\\t\\r\\b\\f\\v\"", u"\t\r\b\f\v"},
        {"\"\\0\\08\\101\\4\\47\\400\"",
         std::u16string{0, 0, u'8', u'A', 4, u'\'', u' ', u'0'}},
        {"\"\\8\\9\\q\\'\\\"\\\\\"", u"89q'\"\\"},
        {"\"\\x41\\u00e9\\u{1F600}\\u{000041}\"", u"A\u00e9\U0001F600A"},
    };
    for (const auto &c : cases) {
        std::u16string value;
        std::string why;
        size_t i = 0;
        std::string literal = c.literal;
        ASSERT_TRUE(oracle::ReadStringLiteral(literal, i, value, why))
            << literal << why;
        EXPECT_EQ(i, literal.size()) << literal;
        EXPECT_EQ(oracle::Show(value), oracle::Show(c.value)) << literal;
    }
    for (const char *bad : {"\"\\x4\"", "\"\\u12\"", "\"\\u{110000}\"",
                            "\"\\u{}\"", "\"a", "\"a\nb\"", "\"\\\""}) {
        std::u16string value;
        std::string why;
        size_t i = 0;
        EXPECT_FALSE(oracle::ReadStringLiteral(bad, i, value, why)) << bad;
    }
}

} // namespace
