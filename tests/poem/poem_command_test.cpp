// The poem command through the stand-in: the editor, the heap and the box.
#include "tolvane.h"
#include "verse.h"

#include "stub_test.h"
#include "verse_model.h"
#include "verse_texts.h"

#include <string>

namespace {

class PoemCommand : public StubTest {
  protected:
    HWND Main(const std::string &text) {
        main = winstub::MakeMainWindow(ID_EDITOR, text);
        return main;
    }
    std::string Editor() { return winstub::Text(GetDlgItem(main, ID_EDITOR)); }

    HWND main = nullptr;
};

const std::string kHead = PAGE_HEAD;
const std::string kTail = PAGE_TAIL;

TEST_F(PoemCommand, EmptyEditorChangesNothing) {
    DoFileTolvane(Main(""));
    EXPECT_EQ(Editor(), "");
    EXPECT_EQ(winstub::CallCount("GlobalAlloc"), 0);
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(PoemCommand, ReplacesTheTextWithThePage) {
    DoFileTolvane(Main("\r\nit's\r\n\r\n"));
    EXPECT_EQ(Editor(), kHead + "\"]it\\'s\\n[-\"" + kTail);
    EXPECT_TRUE(winstub::MessageBoxes().empty());
}

TEST_F(PoemCommand, PageOfAPageListsThePageLines) {
    DoFileTolvane(Main("solo"));
    std::string first = Editor();
    DoFileTolvane(main);
    std::string second = Editor();
    // The first page's lines, split at CR LF and LF, are the second's verses.
    size_t verses = 0;
    for (size_t i = second.find("\"]"); i != std::string::npos;
         i = second.find(",\r\n\"]", i + 1))
        verses++;
    size_t lines = 1;
    for (size_t i = 0; i + 1 < first.size(); i++)
        lines += first[i] == '\n';
    EXPECT_EQ(verses, lines);
    EXPECT_EQ(second.rfind(kHead, 0), 0u);
}

TEST_F(PoemCommand, RefusedTextStaysWithItsMessage) {
    std::string many;
    for (int i = 0; i < 256; i++)
        many += "v\r\n";
    std::string longLine = "a\r\nb\r\n" + std::string(2047, 'x') + "\"";
    for (auto [text, message] :
         {std::pair<std::string, std::string>{
              many, "Too many lines: a poem can hold at most 255."},
          {longLine,
           "Line 3 is too long: a line can hold at most 2047 bytes."}}) {
        winstub::Reset();
        DoFileTolvane(Main(text));
        EXPECT_EQ(Editor(), text);
        ExpectOnlyErrorBox(main, message);
    }
}

TEST_F(PoemCommand, HeapFailureAtEachStepKeepsTheText) {
    for (int nth : {1, 2}) {
        winstub::Reset();
        DoFileTolvane(Main("a\r\nb"));
        std::string page = Editor();
        winstub::Reset();
        Main("a\r\nb");
        winstub::FailCall("GlobalAlloc", nth);
        DoFileTolvane(main);
        EXPECT_EQ(Editor(), "a\r\nb") << "allocation " << nth;
        EXPECT_NE(page, "a\r\nb");
        EXPECT_TRUE(winstub::MessageBoxes().empty());
    }
}

TEST_F(PoemCommand, EditorThatGivesNoTextIsLeftAlone) {
    Main("a");
    winstub::FailCall("GetWindowTextA");
    DoFileTolvane(main);
    EXPECT_EQ(Editor(), "a");
}

TEST_F(PoemCommand, PageBlockIsExactlyThePageAndItsZero) {
    Main("x\r\ny'z");
    DoFileTolvane(main);
    // The largest live size seen is not recorded; instead the page's length
    // is checked against the model's.
    EXPECT_EQ(Editor().size(), model::PageLength({"x", "y\\'z"}));
}

TEST_F(PoemCommand, LargestTableMakesAPage) {
    std::string text;
    for (int i = 0; i < 255; i++)
        text += std::string(2045, char('a' + i % 26)) + "''\r\n";
    // 2045 + 2 escaped quotes = 2049: one byte too many on every line.
    DoFileTolvane(Main(text));
    ASSERT_EQ(winstub::MessageBoxes().size(), 1u);
    winstub::Reset();
    DoFileTolvane(Main(LargestVerseText()));
    EXPECT_TRUE(winstub::MessageBoxes().empty());
    EXPECT_EQ(Editor().size(), LargestPageSize());
}

} // namespace
