// tolvane-page as a user runs it: real files, real exit codes, the page
// byte for byte as the first poem command of a run builds it.
#include "verse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class Cli : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tolvane-cli-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string &name) { return (dir / name).string(); }

    void Write(const std::string &name, const std::string &bytes) {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string &name) {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Runs the companion with the given arguments; returns its exit code
    // and keeps what it said on standard error.
    int Run(const std::string &args) {
        std::string cmd = std::string("'") + TOLVANE_PAGE + "' " + args +
                          " 2>'" + Path("stderr") + "'";
        int status = std::system(cmd.c_str());
        said = Read("stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The page the first poem command of a run makes for this text.
    std::string Expected(std::string text) {
        static VerseTable table;
        static VerseLengths lengths;
        VerseOrder order;
        text = text.substr(0, text.find('\0'));
        int32_t longLine;
        int32_t n = BuildVerseTable(text.data(), text.size(), table, lengths,
                                    &longLine);
        srand(1); // as at the start of a run
        DrawVerseOrder(n, order);
        std::string page(PoemPageLength(lengths, n) + 1, '\0');
        WritePoemPage(page.data(), table, lengths, order, n);
        page.pop_back();
        return page;
    }

    fs::path dir;
    std::string said;
};

TEST_F(Cli, WritesThePageOfTheFirstPoemCommand) {
    std::string text = "uno\r\ndos 'b'\r\n\r\ntres \xe9\n<b>cuatro</b>\r\n";
    Write("in.txt", text);
    ASSERT_EQ(Run("'" + Path("in.txt") + "' '" + Path("out.html") + "'"), 0);
    EXPECT_EQ(Read("out.html"), Expected(text));
    EXPECT_EQ(said, "");
}

TEST_F(Cli, ReadsUpToTheFirstZeroByteAndUsesStandardStreams) {
    std::string text("a\r\nb\0ignored\r\nc", 15);
    Write("in.txt", text);
    ASSERT_EQ(Run("- - <'" + Path("in.txt") + "' >'" + Path("out.html") + "'"), 0);
    EXPECT_EQ(Read("out.html"), Expected(text));
}

TEST_F(Cli, ReportsWhatItCannotDo) {
    std::string many;
    for (int i = 0; i < 256; i++)
        many += "v\r\n";
    Write("many.txt", many);
    Write("long.txt", "a\n" + std::string(2048, 'x'));
    Write("empty.txt", "");
    struct {
        std::string args;
        int code;
        std::string message;
    } cases[] = {
        {"'" + Path("many.txt") + "' '" + Path("o") + "'", 1,
         "Too many lines: a poem can hold at most 255."},
        {"'" + Path("long.txt") + "' '" + Path("o") + "'", 1,
         "Line 2 is too long: a line can hold at most 2047 bytes."},
        {"'" + Path("empty.txt") + "' '" + Path("o") + "'", 1, "no text"},
        {"'" + Path("missing.txt") + "' '" + Path("o") + "'", 1,
         Path("missing.txt") + ": No such file or directory"},
        {"'" + Path("many.txt") + "' '" + Path("no/such/dir/o") + "'", 1,
         "Too many lines"},
        {"'" + Path("long.txt") + "'", 2, "usage: tolvane-page"},
        {"", 2, "usage: tolvane-page"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.args;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(Path("o"))) << c.args;
    }
    Write("one.txt", "a");
    EXPECT_EQ(Run("'" + Path("one.txt") + "' '" + Path("no/such/dir/o") + "'"), 1);
    EXPECT_NE(said.find("cannot write " + Path("no/such/dir/o")), std::string::npos)
        << said;
}

} // namespace
