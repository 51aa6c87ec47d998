// tolvane-page as a user runs it, and as a hostile world treats it: real
// files, devices, FIFOs, links, a full disk and folders it may not write.
// After every failure the folder must be as it was, to the byte, with no
// temporary file left; memory must follow the text, not the input.
#include "temp_folder.h"
#include "verse.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// The Windows C library's rand from its unseeded state; this test links its
// own build of the order code with it in place of rand.
static uint32_t g_windowsState = 1;
int WindowsRand() {
    g_windowsState = g_windowsState * 214013u + 2531011u;
    return int((g_windowsState >> 16) & 0x7fff);
}

namespace {

// The page the program's first poem command makes for this text.
std::string Expected(std::string text) {
    static VerseTable table;
    static VerseLengths lengths;
    VerseOrder order;
    text = text.substr(0, text.find('\0'));
    VerseFault fault;
    int32_t n =
        BuildVerseTable(text.data(), text.size(), table, lengths, &fault);
    if (n == 0)
        return "";
    g_windowsState = 1; // as at the start of a run
    DrawVerseOrder(n, order);
    std::string page(PoemPageLength(lengths, n) + 1, '\0');
    WritePoemPage(page.data(), table, lengths, order, n);
    page.pop_back();
    return page;
}

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> RuntimeNames() {
    std::vector<std::string> names;
    std::ifstream in(TOLVANE_RUNTIME_LIST);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    return names;
}

std::string Runtime(const std::string &name) {
    return ReadFile(fs::path(TOLVANE_RUNTIME_DIR) / name);
}

// Removes all but the input and the companion's copy, so that each case
// starts from its own setup.
void KeepOnlyInput(const fs::path &dir) {
    for (auto &entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name == "in.txt" || name == "bin")
            continue;
        if (!entry.is_symlink()) {
            fs::permissions(entry.path(), fs::perms::owner_all,
                            fs::perm_options::add);
            if (entry.is_directory())
                for (auto &inner :
                     fs::recursive_directory_iterator(entry.path()))
                    if (!inner.is_symlink())
                        fs::permissions(inner.path(), fs::perms::owner_all,
                                        fs::perm_options::add);
        }
        fs::remove_all(entry.path());
    }
}

struct Invocation {
    Invocation(std::vector<std::string> list, std::string folder = "")
        : args(std::move(list)), cwd(std::move(folder)) {}
    std::vector<std::string> args;
    std::string in = "/dev/null"; // standard input
    std::string out;              // standard output; empty: captured
    std::string cwd;              // the working folder; empty: this one
    rlim_t maxFileSize = RLIM_INFINITY;
    bool unprivileged = false; // as a user who owns nothing here
};

struct Outcome {
    int code = -1; // the exit code; -1 when killed or out of time
    std::string err, out;
    long peakKiB = 0; // the companion's peak resident memory
};

// Whether the process holds more than 1 GiB: a reader that keeps what it
// reads is stopped before it takes the machine's memory.
bool TooBig(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) > (long(1) << 30);
}

// Runs the companion with a deadline, so that a reader that never stops
// fails the test instead of hanging it.
Outcome Start(const Invocation &run,
              const std::string &companion = TOLVANE_PAGE) {
    int errPipe[2], outPipe[2];
    if (pipe(errPipe) != 0 || pipe(outPipe) != 0)
        return {};
    std::vector<std::string> argv;
    if (run.unprivileged && geteuid() == 0)
        argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(companion);
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    pid_t pid = fork();
    if (pid == 0) {
        if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0)
            _exit(126);
        int in = open(run.in.c_str(), O_RDONLY);
        int out = run.out.empty()
                      ? outPipe[1]
                      : open(run.out.c_str(), O_WRONLY | O_CREAT, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(errPipe[1], 2);
        // A file that would pass the limit makes write fail with EFBIG, as
        // a full disk makes it fail; standard error is a pipe, not a file.
        struct rlimit limit = {run.maxFileSize, run.maxFileSize};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        signal(SIGPIPE, SIG_DFL);
        std::vector<char *> pointers;
        for (auto &arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
    close(errPipe[1]);
    close(outPipe[1]);
    Outcome outcome;
    struct pollfd fds[2] = {{errPipe[0], POLLIN, 0}, {outPipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&outcome.err, &outcome.out};
    int open = 2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (TooBig(pid)) {
            outcome.err += "<killed: over 1 GiB resident>";
            break;
        }
        if (poll(fds, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                open--;
            }
        }
    }
    if (open > 0)
        kill(pid, SIGKILL);
    for (auto &fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    outcome.peakKiB = usage.ru_maxrss;
    if (open == 0 && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    return outcome;
}

// The writing end of a FIFO once the companion has opened the other, or -1
// after the deadline: a companion that never reads must not hang the test.
int OpenFifoForWriting(const std::string &path) {
    for (int i = 0; i < 3000; i++) {
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        usleep(10000);
    }
    return -1;
}

bool Has(const std::string &said, const std::string &part) {
    return said.find(part) != std::string::npos;
}

class Cli : public testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempFolder("cli");
        ASSERT_FALSE(dir.empty());
        // Open to the user that the unprivileged runs take.
        fs::permissions(dir, fs::perms(0755));
        umask(022);
        signal(SIGPIPE, SIG_IGN); // the FIFO writers outlive their reader
    }
    void TearDown() override {
        for (auto &entry : fs::recursive_directory_iterator(dir))
            if (!entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all,
                                fs::perm_options::add);
        fs::remove_all(dir);
    }

    std::string Path(const std::string &name) { return (dir / name).string(); }
    void Put(const std::string &name, const std::string &bytes) {
        WriteFile(dir / name, bytes);
    }
    std::string Get(const std::string &name) { return ReadFile(dir / name); }

    // The companion copied where the unprivileged user may run it.
    std::string CompanionAnyoneMayRun() {
        fs::path copy = dir / "bin" / "tolvane-page";
        if (!fs::exists(copy)) {
            fs::create_directories(copy.parent_path());
            fs::copy_file(TOLVANE_PAGE, copy);
            fs::permissions(copy.parent_path(), fs::perms(0755));
        }
        return copy.string();
    }

    int Run(const std::string &args) {
        std::string cmd = std::string("'") + TOLVANE_PAGE + "' " + args +
                          " 2>'" + Path("stderr") + "'";
        int status = std::system(cmd.c_str());
        said = Get("stderr");
        fs::remove(Path("stderr"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Cases that the companion must refuse with their message, each
    // leaving every file as its setup made it.
    struct Refusal {
        std::string what;
        std::function<void()> setup;
        std::vector<std::string> args;
        std::string message;
    };
    void ExpectRefusals(const std::vector<Refusal> &cases,
                        const std::string &companion = TOLVANE_PAGE,
                        bool unprivileged = false) {
        for (const Refusal &c : cases) {
            SCOPED_TRACE(c.what);
            KeepOnlyInput(dir);
            c.setup();
            auto before = Disk(dir);
            Invocation run{c.args};
            run.cwd = dir.string();
            run.unprivileged = unprivileged;
            Outcome o = Start(run, companion);
            EXPECT_EQ(o.code, 1) << o.err;
            EXPECT_TRUE(Has(o.err, "tolvane-page: " + c.message)) << o.err;
            EXPECT_EQ(Disk(dir), before);
        }
    }

    fs::path dir;
    std::string said;
};

const char kText[] = "uno\r\ndos 'b'\r\n\r\ntres \xe9\n<b>cuatro</b>\r\n";

TEST(WindowsRand, DrawsTheWindowsLibrarysFirstValues) {
    // The first values of rand in a Windows program that never seeds it.
    g_windowsState = 1;
    std::vector<int> first;
    for (int i = 0; i < 5; i++)
        first.push_back(WindowsRand());
    EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST_F(Cli, WritesThePageOfTheFirstPoemCommand) {
    // Line breaks alone are a text too: the program makes a page of one
    // empty line of them.
    for (std::string text : {std::string(kText), std::string("\n\r"),
                             std::string("\r\n\r\n\n"), std::string("x")}) {
        Put("in.txt", text);
        fs::remove(Path("out.html"));
        ASSERT_EQ(Run("'" + Path("in.txt") + "' '" + Path("out.html") + "'"), 0)
            << said;
        EXPECT_EQ(Get("out.html"), Expected(text));
        EXPECT_EQ(said, "");
    }
    struct stat st;
    ASSERT_EQ(stat(Path("out.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "a new file's mode, under umask 022";
}

TEST_F(Cli, ReadsUpToTheFirstZeroByteAndUsesStandardStreams) {
    std::string text("a\r\nb\0ignored\r\nc", 15);
    Put("in.txt", text);
    ASSERT_EQ(Run("- - <'" + Path("in.txt") + "' >'" + Path("out.html") + "'"),
              0);
    EXPECT_EQ(Get("out.html"), Expected(text));
}

TEST_F(Cli, ReportsWhatItCannotDo) {
    std::string many;
    for (int i = 0; i < 256; i++)
        many += "v\r\n";
    Put("many.txt", many);
    Put("long.txt", "a\n" + std::string(2048, 'x'));
    Put("empty.txt", "");
    Put("one.txt", "a");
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
        {"'" + Path("one.txt") + "' '" + Path("no/such/dir/o") + "'", 1,
         "cannot write " + Path("no/such/dir/o")},
        {"'" + Path("one.txt") + "' '" + Path(".") + "'", 1, "is a folder"},
        {"'" + Path("long.txt") + "'", 2, "usage: tolvane-page"},
        {"", 2, "usage: tolvane-page"},
        {"--with-scripts '" + Path("one.txt") + "' -", 2, "usage:"},
        {"--no-such-option a b", 2, "unknown option --no-such-option"},
        {"--encoding=latin-9 a b", 2, "unknown encoding latin-9"},
        {"a b c", 2, "usage:"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.args;
        EXPECT_TRUE(Has(said, c.message)) << c.args << ": " << said;
        EXPECT_FALSE(fs::exists(Path("o"))) << c.args;
    }
}

TEST_F(Cli, HelpListsEveryOption) {
    Outcome o = Start({{"--help"}});
    EXPECT_EQ(o.code, 0);
    for (const char *option : {"--with-scripts", "--encoding=utf-8",
                               "--encoding=windows-1252", "--help"})
        EXPECT_TRUE(Has(o.out, option)) << option;
    EXPECT_EQ(o.err, "");
}

// Input that never ends, or goes on past the text, is read up to the first
// zero byte and no further, in memory that follows the text.
TEST_F(Cli, ReadsTheTextAndNoFurther) {
    const std::string text = "uno\ndos\r\ntres";
    // A text, a zero byte, then a gigabyte: a sparse file costs no disk.
    {
        int fd = open(Path("sparse.txt").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        ASSERT_EQ(ftruncate(fd, off_t(1) << 30), 0);
        close(fd);
    }
    mkfifo(Path("fifo").c_str(), 0644);
    // Head, then MiB mebibytes of pattern, then tail, into the FIFO; the
    // writes fail once the companion has stopped reading.
    auto feed = [&](const std::string &head, const std::string &pattern,
                    int mib, const std::string &tail) {
        return [=] {
            return std::thread([=] {
                int fd = OpenFifoForWriting(Path("fifo"));
                std::string block;
                while (block.size() < (1u << 20))
                    block += pattern;
                bool ok =
                    head.empty() || write(fd, head.data(), head.size()) > 0;
                for (int i = 0; ok && i < mib; i++)
                    ok = write(fd, block.data(), block.size()) > 0;
                if (ok && !tail.empty())
                    ok = write(fd, tail.data(), tail.size()) > 0;
                close(fd);
            });
        };
    };
    const std::string zero(1, '\0');
    struct Case {
        std::string what, in;
        std::function<std::thread()> writer;
        int code;
        std::string page, message;
    } cases[] = {
        {"/dev/zero", "/dev/zero", nullptr, 1, "", "holds no text"},
        {"/dev/urandom", "/dev/urandom", nullptr, -2, "", ""},
        {"text, zero, 1 GiB", Path("sparse.txt"), nullptr, 0, Expected(text),
         ""},
        {"FIFO: text, zero, 4 GiB", Path("fifo"),
         feed(text + zero, "x", 4096, ""), 0, Expected(text), ""},
        {"FIFO: only zero bytes follow", Path("fifo"),
         feed(zero, "x", 4096, ""), 1, "", "no text"},
        // The cleaning keeps 14 bytes of these.
        {"FIFO: 256 MiB of blank lines", Path("fifo"),
         feed("uno\n", "\n\r\n", 256, "dos\r\n\r\ntres"), 0,
         Expected("uno\ndos\ntres"), ""},
        // Past 255 lines nothing can save the text: the reading stops.
        {"FIFO: 4 GiB of short lines", Path("fifo"), feed("", "a\n", 4096, ""),
         1, "", "Too many lines: a poem can hold at most 255."},
        {"FIFO: a line of 256 MiB", Path("fifo"),
         feed("uno\n", "x", 256, "\ndos"), 1, "",
         "Line 2 is too long: a line can hold at most 2047 bytes."},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Path("out.html"));
        std::thread writer = c.writer ? c.writer() : std::thread();
        Outcome o = Start({{c.in, Path("out.html")}});
        if (writer.joinable())
            writer.join();
        if (c.code == -2) // random bytes: any answer, but an answer
            EXPECT_TRUE(o.code == 0 || o.code == 1) << o.code;
        else
            EXPECT_EQ(o.code, c.code) << o.err;
        if (c.code == 0) {
            EXPECT_EQ(Get("out.html"), c.page);
        }
        EXPECT_TRUE(Has(o.err, c.message)) << o.err;
        // The old reader held every byte it read: a gigabyte and more.
        EXPECT_LT(o.peakKiB, 96 * 1024) << "KiB at the peak";
    }
}

// The refusal the program shows for this text, or "" when it takes it.
std::string ExpectedRefusal(const std::string &text) {
    static VerseTable table;
    static VerseLengths lengths;
    VerseFault fault;
    if (BuildVerseTable(text.data(), text.size(), table, lengths, &fault))
        return "";
    char message[VERSE_MSG_SIZE];
    VerseFaultMessage(&fault, message, sizeof message);
    return message;
}

// Texts longer than a block of the reader, with line breaks, blank lines
// and carriage returns across the blocks' edges, and lines too long for a
// slot: the companion decides as the builder does on the whole text.
TEST_F(Cli, CleansAcrossTheReadersBlocks) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const char *breaks[] = {"\n", "\r\n", "\r", "\n\n", "\r\n\r\n\r\n", "\n\r"};
    // The longest line of each round, and how rare the long runs of line
    // ends are: pages, lines too long, too many lines.
    const std::pair<uint32_t, uint32_t> rounds[] = {
        {900, 5}, {900, 5}, {900, 3}, {3, 5}, {3, 1000}, {2060, 5}, {70000, 5}};
    std::set<std::string> outcomes;
    for (auto [most, rare] : rounds) {
        std::string text;
        while (text.size() < (size_t(1) << 18)) {
            if (next(rare) == 0)
                text += std::string(next(1 << 15), "\n\r"[next(2)]);
            else
                text += std::string(next(most), 'a' + next(26));
            text += breaks[next(6)];
        }
        SCOPED_TRACE("lines up to " + std::to_string(most) + " bytes");
        Put("in.txt", text);
        std::string page = Expected(text);
        outcomes.insert(ExpectedRefusal(text).substr(0, 4));
        Outcome o = Start({{Path("in.txt"), Path("out.html")}});
        if (page.empty()) {
            EXPECT_EQ(o.code, 1);
            EXPECT_EQ(o.err, "tolvane-page: " + ExpectedRefusal(text) + "\n");
        } else {
            EXPECT_EQ(o.code, 0) << o.err;
            EXPECT_EQ(Get("out.html"), page);
        }
        fs::remove(Path("out.html"));
    }
    EXPECT_EQ(outcomes, (std::set<std::string>{"", "Line", "Too "}));
}

// Pairs of the same word in UTF-8 and in Windows-1252.
const std::pair<const char *, const char *> kWords[] = {
    {"canci\xc3\xb3n", "canci\xf3n"},
    {"\xc2\xbfqu\xc3\xa9?", "\xbfqu\xe9?"},
    {"\xe2\x82\xac", "\x80"},
    {"\xe2\x80\x9c"
     "as\xc3\xad"
     "\xe2\x80\x9d",
     "\x93"
     "as\xed"
     "\x94"},
    {"ni\xc3\xb1o", "ni\xf1o"},
    {"\xc5\x93uvre", "\x9cuvre"},
    {"y", "y"},
};

TEST_F(Cli, ConvertsUtf8WhenAsked) {
    std::string utf8, windows;
    for (int i = 0; utf8.size() < 200000; i++) {
        auto &word = kWords[i % 7];
        const char *sep = i % 150 == 149 ? "\r\n" : " ";
        utf8 += std::string(word.first) + sep;
        windows += std::string(word.second) + sep;
    }
    Put("utf8.txt", "\xef\xbb\xbf" + utf8);
    Outcome o = Start({{"--encoding=utf-8", Path("utf8.txt"), Path("o.html")}});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Get("o.html"), Expected(windows))
        << "converted, its byte order mark dropped";

    // Without the option the bytes stand as they are, with a word of it.
    o = Start({{Path("utf8.txt"), Path("o.html")}});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(Get("o.html"), Expected("\xef\xbb\xbf" + utf8));
    EXPECT_TRUE(Has(o.err, "looks like UTF-8")) << o.err;
    EXPECT_TRUE(Has(o.err, "--encoding=utf-8")) << o.err;

    struct {
        std::string what, text, option;
        std::string warning;
    } quiet[] = {
        {"Windows-1252", windows, "", ""},
        {"ASCII", "uno\ndos\n", "", ""},
        {"said to be Windows-1252", utf8, "--encoding=windows-1252", ""},
    };
    for (auto &c : quiet) {
        Put("in.txt", c.text);
        std::vector<std::string> args = {Path("in.txt"), Path("o.html")};
        if (!c.option.empty())
            args.insert(args.begin(), c.option);
        o = Start({args});
        EXPECT_EQ(o.code, 0) << c.what;
        EXPECT_EQ(o.err, "") << c.what;
        EXPECT_EQ(Get("o.html"), Expected(c.text)) << c.what;
    }
}

TEST_F(Cli, RefusesWhatUtf8CannotGiveWithItsPlace) {
    struct {
        std::string text, message;
    } cases[] = {
        {"uno\ndos\r\ntres y \xe4\xb8\xad\n",
         "in.txt, line 3, column 8: U+4E2D has no Windows-1252 form"},
        {"\xc3\xa9l \xf0\x9f\x98\x80", "line 1, column 4: U+1F600"},
        {"a\xc2\x81", "line 1, column 2: U+0081"},
        {"uno\n\xc3(", "line 2, column 1: not UTF-8"},
        {"ni\xc3\xb1o \xed\xa0\x80", "line 1, column 6: not UTF-8"},
        {"overlong \xc0\xaf", "line 1, column 10: not UTF-8"},
        {"cut at the end \xe2\x82", "line 1, column 16: not UTF-8"},
        {std::string("cut at the zero \xe2\x82\0", 19), "column 17: not UTF-8"},
        {"\xe2\x82\xac" + std::string(100000, 'a') + "\xff",
         "line 1, column 100002: not UTF-8"},
    };
    Put("o.html", "old page");
    for (auto &c : cases) {
        Put("in.txt", c.text);
        auto before = Disk(dir);
        Invocation run{{"--encoding=utf-8", "in.txt", "o.html"}};
        run.cwd = dir.string();
        Outcome o = Start(run);
        EXPECT_EQ(o.code, 1) << c.message;
        EXPECT_TRUE(Has(o.err, c.message)) << o.err;
        EXPECT_TRUE(Has(o.err, "nothing written")) << o.err;
        EXPECT_EQ(Disk(dir), before) << c.message;
    }
}

// A full disk at every point of the write: the file size limit makes each
// write fail once a file would pass it, at many limits through each file.
TEST_F(Cli, AFullDiskAtAnyPointLeavesTheFolderAsItWas) {
    Put("in.txt", kText);
    const std::string page = Expected(kText);
    size_t largest = page.size();
    std::vector<rlim_t> limits = {0, 1, page.size() - 1, page.size()};
    for (auto &name : RuntimeNames()) {
        size_t size = Runtime(name).size();
        largest = std::max(largest, size);
        limits.insert(limits.end(), {size - 1, size});
    }
    for (rlim_t limit = 0; limit <= largest; limit += 1499)
        limits.push_back(limit);

    struct {
        std::string what;
        std::function<void()> setup;
        bool withScripts;
    } setups[] = {
        {"a new page", [] {}, false},
        {"over an old page",
         [&] {
             Put("out.html", "old page\n");
             fs::permissions(Path("out.html"), fs::perms(0640));
         },
         false},
        {"a new page and runtime", [] {}, true},
        {"over an old page, one runtime file there already",
         [&] {
             Put("out.html", "old page\n");
             fs::create_directory(Path("scripts"));
             Put("scripts/tools.css", Runtime("tools.css"));
         },
         true},
    };
    for (auto &setup : setups) {
        for (rlim_t limit : limits) {
            SCOPED_TRACE(setup.what + ", files up to " + std::to_string(limit) +
                         " bytes");
            KeepOnlyInput(dir);
            setup.setup();
            auto before = Disk(dir);
            Invocation run{{"in.txt", "out.html"}};
            if (setup.withScripts)
                run.args.insert(run.args.begin(), "--with-scripts");
            run.maxFileSize = limit;
            run.cwd = dir.string();
            Outcome o = Start(run);
            size_t needed = setup.withScripts ? largest : page.size();
            if (limit < needed) {
                EXPECT_EQ(o.code, 1);
                EXPECT_TRUE(Has(o.err, "File too large: nothing written"))
                    << o.err;
                EXPECT_EQ(Disk(dir), before);
                continue;
            }
            EXPECT_EQ(o.code, 0) << o.err;
            EXPECT_EQ(Get("out.html"), page);
            size_t entries = 2; // the input and the page
            if (setup.withScripts) {
                for (auto &name : RuntimeNames())
                    EXPECT_EQ(Get("scripts/" + name), Runtime(name)) << name;
                entries += 1 + RuntimeNames().size();
            }
            EXPECT_EQ(Disk(dir).size(), entries) << "no temporary file left";
        }
    }
}

TEST_F(Cli, AFullStreamIsAFailedWrite) {
    Put("in.txt", kText);
    Invocation toStdout{{"in.txt", "-"}};
    toStdout.out = "/dev/full";
    toStdout.cwd = dir.string();
    Outcome o = Start(toStdout);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(Has(o.err, "cannot write standard output: No space left"))
        << o.err;

    Invocation toDevice{{"in.txt", "/dev/full"}};
    toDevice.cwd = dir.string();
    o = Start(toDevice);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(Has(o.err, "cannot write /dev/full: No space left")) << o.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // A reader that goes away is a failed write too, not a silent end.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    std::string cmd = std::string("'") + TOLVANE_PAGE + "' '" + Path("in.txt") +
                      "' - 2>'" + Path("stderr") + "' >&" +
                      std::to_string(fds[1]);
    int status = std::system(cmd.c_str());
    close(fds[1]);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(Has(Get("stderr"), "cannot write standard output"));
}

// With --with-scripts every refusal comes before the first byte: what the
// message says ("nothing written") holds.
TEST_F(Cli, RefusesBeforeWritingAnything) {
    Put("in.txt", kText);
    auto link = [&](const std::string &to, const std::string &name) {
        fs::create_symlink(to, Path(name));
    };
    auto folder = [&](const std::string &name) {
        fs::create_directories(Path(name));
    };
    ExpectRefusals({
        {"OUTPUT is the scripts folder to be",
         [] {},
         {"--with-scripts", "in.txt", "scripts"},
         "scripts would be the scripts folder itself: nothing written"},
        {"OUTPUT is the scripts folder there",
         [&] { folder("scripts"); },
         {"--with-scripts", "in.txt", "scripts"},
         "scripts would be the scripts folder itself"},
        {"OUTPUT is a scripts folder further down",
         [&] { folder("sub"); },
         {"--with-scripts", "in.txt", "sub/scripts"},
         "sub/scripts would be the scripts folder itself"},
        {"a file named scripts",
         [&] { Put("scripts", "a file\n"); },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts is in the way of the scripts folder: nothing written"},
        {"a runtime file that differs, over an old page",
         [&] {
             Put("out.html", "old page\n");
             folder("scripts");
             Put("scripts/tools.js", "mine\n");
         },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts/tools.js already exists and differs"},
        {"a folder in a runtime file's place",
         [&] { folder("scripts/tools.css"); },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts/tools.css already exists and differs"},
        {"a dangling link leading out of scripts",
         [&] {
             folder("scripts");
             link("../outside.js", "scripts/tools.js");
         },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts/tools.js is a symbolic link in the way"},
        {"a link to the very same bytes",
         [&] {
             folder("scripts");
             Put("copy.js", Runtime("aleatorio.js"));
             link("../copy.js", "scripts/aleatorio.js");
         },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts/aleatorio.js is a symbolic link in the way"},
        {"scripts a link to a folder",
         [&] {
             folder("elsewhere");
             link("elsewhere", "scripts");
         },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts is a symbolic link in the way of the scripts folder"},
        {"OUTPUT a link to a file",
         [&] {
             Put("theirs.html", "their page\n");
             link("theirs.html", "out.html");
         },
         {"in.txt", "out.html"},
         "out.html is a symbolic link: nothing written"},
        {"OUTPUT a dangling link",
         [&] { link("nowhere.html", "out.html"); },
         {"in.txt", "out.html"},
         "out.html is a symbolic link"},
        {"OUTPUT a folder",
         [&] { folder("out.html/inner"); },
         {"in.txt", "out.html"},
         "out.html is a folder: nothing written"},
    });
}

// Root may write anywhere, so these cases run as a user who owns nothing
// here (setpriv, from util-linux) when the tests run as root.
TEST_F(Cli, AFolderItMayNotWriteLeavesTheOldPage) {
    Put("in.txt", kText);
    std::string companion = CompanionAnyoneMayRun();
    auto oldPage = [&](const std::string &name) {
        Put(name, "old page\n");
        fs::permissions(Path(name), fs::perms(0666)); // anyone may write it
    };
    ExpectRefusals(
        {
            {"a read-only folder",
             [&] {
                 fs::create_directory(Path("ro"));
                 oldPage("ro/out.html");
                 fs::permissions(Path("ro"), fs::perms(0555));
             },
             {"in.txt", "ro/out.html"},
             "cannot write ro/out.html: Permission denied: nothing written"},
            {"a read-only folder, with the runtime",
             [&] {
                 fs::create_directory(Path("ro"));
                 oldPage("ro/out.html");
                 fs::permissions(Path("ro"), fs::perms(0555));
             },
             {"--with-scripts", "in.txt", "ro/out.html"},
             "cannot write ro/out.html: Permission denied"},
            {"a scripts folder it may not write",
             [&] {
                 fs::create_directories(Path("w/scripts"));
                 fs::permissions(Path("w"), fs::perms(0777));
                 oldPage("w/out.html");
                 fs::permissions(Path("w/scripts"), fs::perms(0555));
             },
             {"--with-scripts", "in.txt", "w/out.html"},
             "cannot write w/scripts/aleatorio.js: Permission denied"},
        },
        companion, true);
}

// The last step, the page's rename, refused: in a sticky folder a user may
// make files but not replace another user's. Whatever took its place before
// (the runtime, its folder) must go again.
TEST_F(Cli, ARefusedRenameUndoesTheWholeRun) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to own the page the run may not replace";
    Put("in.txt", kText);
    std::string companion = CompanionAnyoneMayRun();
    struct {
        std::string what;
        std::vector<std::string> args;
        bool scriptsThere;
    } cases[] = {
        {"the page alone", {"in.txt", "sticky/out.html"}, false},
        {"with the runtime, its folder made by the run",
         {"--with-scripts", "in.txt", "sticky/out.html"},
         false},
        {"with the runtime, its folder there",
         {"--with-scripts", "in.txt", "sticky/out.html"},
         true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        KeepOnlyInput(dir);
        fs::create_directory(Path("sticky"));
        fs::permissions(Path("sticky"), fs::perms(01777));
        Put("sticky/out.html", "old page\n");
        fs::permissions(Path("sticky/out.html"), fs::perms(0666));
        if (c.scriptsThere) {
            fs::create_directory(Path("sticky/scripts"));
            fs::permissions(Path("sticky/scripts"), fs::perms(0777));
        }
        auto before = Disk(dir);
        Invocation run{c.args, dir.string()};
        run.unprivileged = true;
        Outcome o = Start(run, companion);
        EXPECT_EQ(o.code, 1) << o.err;
        EXPECT_TRUE(Has(o.err, "cannot write sticky/out.html: Operation not "
                               "permitted: nothing written"))
            << o.err;
        EXPECT_EQ(Disk(dir), before);
    }
}

TEST_F(Cli, KeepsTheModeAndLeavesIdenticalFilesAlone) {
    Put("in.txt", kText);
    for (auto mode : {fs::perms(0640), fs::perms(0444), fs::perms(0604)}) {
        Put("out.html", "old page\n");
        fs::permissions(Path("out.html"), mode);
        EXPECT_EQ(Run("'" + Path("in.txt") + "' '" + Path("out.html") + "'"), 0)
            << said;
        EXPECT_EQ(Get("out.html"), Expected(kText));
        EXPECT_EQ(fs::status(Path("out.html")).permissions(), mode);
    }

    std::string args =
        "--with-scripts '" + Path("in.txt") + "' '" + Path("out.html") + "'";
    ASSERT_EQ(Run(args), 0) << said;
    std::map<std::string, ino_t> inodes;
    for (auto &name : RuntimeNames()) {
        struct stat st;
        ASSERT_EQ(stat(Path("scripts/" + name).c_str(), &st), 0);
        inodes[name] = st.st_ino;
    }
    auto before = Disk(dir);
    ASSERT_EQ(Run(args), 0) << said;
    EXPECT_EQ(Disk(dir), before);
    for (auto &name : RuntimeNames()) {
        struct stat st;
        ASSERT_EQ(stat(Path("scripts/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, inodes[name]) << name << " was written again";
    }
}

} // namespace
