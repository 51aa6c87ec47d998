// The commands on the largest texts: each gives back every block and every
// byte it took, whatever way it ends.
#include "temp_folder.h"
#include "tolvane.h"
#include "verse.h"
#include "verse_texts.h"

#include <gtest/gtest.h>
#include <winstub.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(Memory, PoemCommandOnEveryPathLeavesTheHeapAsItWas) {
    const std::string largest = LargestVerseText();
    std::string tooMany;
    for (int i = 0; i < 256; i++)
        tooMany += "v\r\n";
    struct Path {
        const char *name;
        const std::string &text;
        int failAlloc; // which GlobalAlloc of the command fails, 0 for none
        bool page;
    } paths[] = {
        {"page of the largest table", largest, 0, true},
        {"text refused", tooMany, 0, false},
        {"no block for the text", largest, 1, false},
        {"no block for the page", largest, 2, false},
    };
    for (const Path &path : paths) {
        winstub::Reset();
        HWND main = winstub::MakeMainWindow(ID_EDITOR, "");
        HWND edit = GetDlgItem(main, ID_EDITOR);
        const int blocks = winstub::LiveBlocks();
        const size_t bytes = winstub::LiveBytes();
        winstub::SetText(edit, path.text);
        if (path.failAlloc)
            winstub::FailCall("GlobalAlloc", path.failAlloc);
        DoFileTolvane(main);
        EXPECT_EQ(winstub::LiveBlocks(), blocks) << path.name;
        EXPECT_EQ(winstub::LiveBytes(), bytes) << path.name;
        const std::string after = winstub::Text(edit);
        if (path.page)
            EXPECT_EQ(after.size(), LargestPageSize()) << path.name;
        else
            EXPECT_EQ(after, path.text) << path.name;
        EXPECT_EQ(winstub::MessageBoxes().size(),
                  path.page || path.failAlloc ? 0u : 1u)
            << path.name;
    }
}

TEST(Memory, LoadsAndSavesOfALargeFileLeaveTheHeapAsItWas) {
    const std::string pattern = MakeTempFolder("memory");
    ASSERT_FALSE(pattern.empty());
    const std::filesystem::path dir = pattern;
    const std::string first = (dir / "large.txt").string();
    const std::string second = (dir / "copy.html").string();
    // 8 MiB of every byte but zero, in lines of every length.
    std::string bytes(8 << 20, 0);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = char(1 + (i * 2654435761u >> 7) % 255);
    std::ofstream(first, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));

    winstub::Reset();
    HWND main = winstub::MakeMainWindow(ID_EDITOR, "");
    HWND edit = GetDlgItem(main, ID_EDITOR);
    const int blocks = winstub::LiveBlocks();
    const size_t liveBytes = winstub::LiveBytes();
    for (int run = 0; run < 2; run++) {
        // Back and forth, so every load reads what the save before it wrote.
        const std::string &from = run % 2 ? second : first;
        const std::string &to = run % 2 ? first : second;
        ASSERT_TRUE(LoadFile(edit, from.c_str())) << "run " << run;
        ASSERT_TRUE(SaveFile(edit, to.c_str())) << "run " << run;
        ASSERT_EQ(winstub::LiveBlocks(), blocks) << "run " << run;
        ASSERT_EQ(winstub::LiveBytes(), liveBytes) << "run " << run;
    }
    EXPECT_EQ(winstub::Text(edit), bytes);
    std::ifstream in(first, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              2);
    std::filesystem::remove_all(dir);
}

} // namespace
