// tolvane-page as a user runs it, and as a hostile world treats it: real
// files, devices, FIFOs, links, a full disk, folders it may not write,
// signals and many runs at once. After every failure the folder must be as
// it was, to the byte, with no temporary file left; memory must follow the
// text, not the input.
#include "temp_folder.h"
#include "verse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// The Windows C library's generator that the companion ships
// (src/cli/msvcrt_rand.cpp), linked here with the order code that draws
// from it.
void MsvcrtSrand(unsigned seed);
int MsvcrtRand(void);

namespace {

const char kNothing[] = ": nothing written";

// The page the program's first poem command makes for this text.
std::string Expected(const std::string &text) {
    static VerseTable table;
    static VerseLengths lengths;
    size_t cbPage;
    char message[160];
    int32_t n = PreparePoemPage(text.data(), text.size(), table, lengths,
                                &cbPage, message, sizeof message);
    if (n == 0)
        return "";
    MsvcrtSrand(1); // as at the start of a run
    std::string page(cbPage + 1, '\0');
    DrawPoemPage(page.data(), table, lengths, n);
    page.pop_back();
    return page;
}

// The bytes of a text up to the one that decides its refusal, as the
// companion reads it: a line's 2048th byte (carriage returns not counted)
// or the first of a 256th line with text. What follows cannot change it.
std::string DecidingPart(const std::string &text) {
    size_t lineBytes = 0;
    int lines = 0;
    for (size_t i = 0; i < text.size() && text[i]; i++) {
        char c = text[i];
        lineBytes = c == '\n' ? 0 : lineBytes + (c != '\r');
        if ((lineBytes == 1 && c != '\r' && ++lines > VERSE_SLOTS) ||
            lineBytes > VERSE_MAX_BYTES)
            return text.substr(0, i + 1);
    }
    return text.substr(0, text.find('\0'));
}

// The companion's refusal of the text INPUT holds, as the builder says it,
// or "" when it takes it.
std::string Refusal(const std::string &text, const std::string &input) {
    static VerseTable table;
    static VerseLengths lengths;
    size_t cbPage;
    char message[160];
    std::string part = DecidingPart(text);
    if (PreparePoemPage(part.data(), part.size(), table, lengths, &cbPage,
                        message, sizeof message))
        return "";
    std::string why = message;
    return input + ": " + why.substr(0, why.size() - 1) + kNothing;
}

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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

// The temporary files a run may have left anywhere under dir.
std::vector<std::string> Leftovers(const fs::path &dir) {
    std::vector<std::string> found;
    for (auto &entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().rfind("tlv", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// The names under dir, links with their targets: what a test compares where
// an entry cannot be read (a FIFO, a device, a dangling link).
std::set<std::string> Names(const fs::path &dir) {
    std::set<std::string> names;
    for (auto &entry : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_symlink())
            name += " -> " + fs::read_symlink(entry.path()).string();
        names.insert(name);
    }
    return names;
}

struct Invocation {
    Invocation(std::vector<std::string> list, std::string folder = "")
        : args(std::move(list)), cwd(std::move(folder)) {}
    std::vector<std::string> args;
    std::string in = "/dev/null"; // standard input
    std::string out;              // standard output; empty: captured
    bool closedOut = false;       // standard output a pipe nobody reads
    std::string cwd;              // the working folder; empty: this one
    rlim_t maxFileSize = RLIM_INFINITY;
    bool unprivileged = false;            // as a user who owns nothing here
    std::vector<std::string> env;         // NAME=VALUE for the companion
    std::function<void(pid_t)> meanwhile; // run beside the companion
};

struct Outcome {
    int code = -1;  // the exit code; -1 when killed or out of time
    int signal = 0; // the signal that ended it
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

// The one way the tests run the companion: with a deadline, so that a
// reader that never stops fails the test instead of hanging it.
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
        if (run.closedOut)
            close(outPipe[0]);
        dup2(in, 0);
        dup2(out, 1);
        dup2(errPipe[1], 2);
        // A file that would pass the limit makes write fail with EFBIG, as
        // a full disk makes it fail; standard error is a pipe, not a file.
        // SIGXFSZ is left as it comes: the companion must ignore it itself.
        struct rlimit limit = {run.maxFileSize, run.maxFileSize};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        for (auto &pair : run.env)
            putenv(strdup(pair.c_str()));
        std::vector<char *> pointers;
        for (auto &arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
    close(errPipe[1]);
    close(outPipe[1]);
    if (run.closedOut)
        close(outPipe[0]);
    std::thread beside;
    if (run.meanwhile)
        beside = std::thread(run.meanwhile, pid);
    Outcome outcome;
    struct pollfd fds[2] = {{errPipe[0], POLLIN, 0},
                            {run.closedOut ? -1 : outPipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&outcome.err, &outcome.out};
    int open = run.closedOut ? 1 : 2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
    if (beside.joinable())
        beside.join();
    outcome.peakKiB = usage.ru_maxrss;
    if (open == 0 && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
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

// Polls a condition for up to a minute.
bool WaitFor(const std::function<bool()> &condition) {
    for (int i = 0; i < 6000; i++) {
        if (condition())
            return true;
        usleep(10000);
    }
    return false;
}

bool Has(const std::string &said, const std::string &part) {
    return said.find(part) != std::string::npos;
}

class Cli : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(folder.Path("in.txt")).parent_path();
        // Open to the user that the unprivileged runs take.
        fs::permissions(dir, fs::perms(0755));
        umask(022);
        signal(SIGPIPE, SIG_IGN); // the FIFO writers outlive their reader
    }

    std::string Path(const std::string &name) { return folder.Path(name); }
    void Put(const std::string &name, const std::string &bytes) {
        folder.Put(name, bytes);
    }
    std::string Get(const std::string &name) {
        return folder.Bytes(name).value_or("<absent>");
    }
    Outcome Here(std::vector<std::string> args) {
        return Start(Invocation(std::move(args), dir.string()));
    }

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

    // Cases that the companion must refuse with their message and exit
    // code, each leaving every file as its setup made it.
    struct Refused {
        std::string what;
        std::function<void()> setup;
        std::vector<std::string> args;
        std::string message;
        int code = 1;
        bool unreadable = false; // compare the names alone
    };
    void ExpectRefusals(const std::vector<Refused> &cases,
                        const std::string &companion = TOLVANE_PAGE,
                        bool unprivileged = false) {
        for (const Refused &c : cases) {
            SCOPED_TRACE(c.what);
            KeepOnlyInput(dir);
            c.setup();
            auto before =
                c.unreadable ? decltype(folder.Disk())() : folder.Disk();
            auto names = Names(dir);
            Invocation run{c.args, dir.string()};
            run.unprivileged = unprivileged;
            Outcome o = Start(run, companion);
            EXPECT_EQ(o.code, c.code) << o.err;
            EXPECT_TRUE(Has(o.err, "tolvane-page: " + c.message)) << o.err;
            if (c.code == 1) { // every refusal ends the same way
                EXPECT_TRUE(Has(o.err, std::string(kNothing) + "\n")) << o.err;
            }
            if (!c.unreadable) {
                EXPECT_EQ(folder.Disk(), before);
            }
            EXPECT_EQ(Names(dir), names);
            EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
        }
    }

    TempFolder folder;
    fs::path dir;
};

const char kText[] = "uno\r\ndos 'b'\r\n\r\ntres \xe9\n<b>cuatro</b>\r\n";

TEST(WindowsRand, DrawsTheWindowsLibrarysFirstValues) {
    // The first values of rand in a Windows program that never seeds it.
    MsvcrtSrand(1);
    std::vector<int> first;
    for (int i = 0; i < 5; i++)
        first.push_back(MsvcrtRand());
    EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST_F(Cli, WritesThePageOfTheFirstPoemCommand) {
    // Line breaks alone are a text too: the program makes a page of one
    // empty line of them.
    for (std::string text : {std::string(kText), std::string("\n\r"),
                             std::string("\r\n\r\n\n"), std::string("x")}) {
        Put("in.txt", text);
        fs::remove(Path("out.html"));
        Outcome o = Here({"in.txt", "out.html"});
        ASSERT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(Get("out.html"), Expected(text));
        EXPECT_EQ(o.err, "");
    }
    struct stat st;
    ASSERT_EQ(stat(Path("out.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "a new file's mode, under umask 022";
}

TEST_F(Cli, ReadsUpToTheFirstZeroByteAndUsesStandardStreams) {
    std::string text("a\r\nb\0ignored\r\nc", 15);
    Put("in.txt", text);
    Invocation run{{"-", "-"}, dir.string()};
    run.in = Path("in.txt");
    run.out = Path("out.html");
    ASSERT_EQ(Start(run).code, 0);
    EXPECT_EQ(Get("out.html"), Expected(text));
    // /dev/stdout is whatever the caller opened: here a file.
    fs::remove(Path("out.html"));
    run.args = {"in.txt", "/dev/stdout"};
    Outcome o = Start(run);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Get("out.html"), Expected(text));
    run.out = "";
    o = Start(run);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, Expected(text)) << "a pipe";
}

TEST_F(Cli, ReportsWhatItCannotDo) {
    std::string many, quotes = "a\n" + std::string(1024, '"');
    for (int i = 0; i < 256; i++)
        many += "v\r\n";
    std::string longLine = "a\n\n\r\n\n" + std::string(2048, 'x');
    Put("many.txt", many);
    Put("long.txt", longLine);
    Put("quotes.txt", quotes);
    Put("empty.txt", "");
    Put("one.txt", "a");
    std::string path5000(5000, 'd');
    for (size_t i = 100; i < path5000.size(); i += 100)
        path5000[i] = '/';
    struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"many.txt", "o"}, 1, Refusal(many, "many.txt")},
        // Lines as the user counts them, blank ones too.
        {{"long.txt", "o"}, 1, Refusal(longLine, "long.txt")},
        // Escaping is what makes it too long, and the message says so.
        {{"quotes.txt", "o"}, 1, Refusal(quotes, "quotes.txt")},
        {{"empty.txt", "o"}, 1, "empty.txt holds no text: nothing written"},
        {{"missing.txt", "o"},
         1,
         "cannot read missing.txt: No such file or directory: nothing written"},
        {{"many.txt", "no/such/dir/o"}, 1, "many.txt: Too many lines"},
        {{"one.txt", "no/such/dir/o"},
         1,
         "cannot write no/such/dir/o: No such file or directory: nothing "
         "written"},
        // The reason stays whole, however long the name.
        {{"one.txt", path5000},
         1,
         "cannot write " + path5000 + ": File name too long: nothing written"},
        {{"one.txt", "."}, 1, ". is a folder: nothing written"},
        {{"long.txt"}, 2, "usage: tolvane-page"},
        {{}, 2, "usage: tolvane-page"},
        {{"--with-scripts", "one.txt", "-"},
         2,
         "--with-scripts needs a file as OUTPUT, and standard output is a "
         "stream"},
        {{"--no-such-option", "a", "b"}, 2, "unknown option --no-such-option"},
        {{"--encoding=latin-9", "a", "b"}, 2, "unknown encoding latin-9"},
        {{"a", "b", "c"}, 2, "usage:"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_FALSE(c.message.empty());
        Outcome o = Here(c.args);
        EXPECT_EQ(o.code, c.code);
        EXPECT_TRUE(Has(o.err, c.message)) << o.err;
        EXPECT_FALSE(fs::exists(Path("o")));
    }
}

TEST_F(Cli, HelpListsEveryOptionAndFailsOnAFailedWrite) {
    Outcome o = Start({{"--help"}});
    EXPECT_EQ(o.code, 0);
    for (const char *option : {"--with-scripts", "--encoding=utf-8",
                               "--encoding=windows-1252", "--help"})
        EXPECT_TRUE(Has(o.out, option)) << option;
    EXPECT_EQ(o.err, "");
    Invocation full{{"--help"}};
    full.out = "/dev/full";
    o = Start(full);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(Has(o.err, "cannot write standard output: No space left"))
        << o.err;
}

// Input that never ends, or goes on past the text, is read up to the first
// zero byte, the size limit or the byte that decides the refusal, and no
// further, in memory that follows the text.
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
    std::atomic<bool> done{false};
    // Head, then MiB mebibytes of pattern, then tail, into the FIFO; the
    // writes fail once the companion has stopped reading. With open, the
    // FIFO stays open until the companion has ended.
    auto feed = [&](const std::string &head, const std::string &pattern,
                    int mib, const std::string &tail, bool open = false) {
        return [=, &done] {
            return std::thread([=, &done] {
                int fd = OpenFifoForWriting(Path("fifo"));
                std::string block;
                while (mib > 0 && block.size() < (1u << 20))
                    block += pattern;
                bool ok =
                    head.empty() || write(fd, head.data(), head.size()) > 0;
                for (int i = 0; ok && i < mib; i++)
                    ok = write(fd, block.data(), block.size()) > 0;
                if (ok && !tail.empty())
                    ok = write(fd, tail.data(), tail.size()) > 0;
                if (open)
                    WaitFor([&] { return done.load(); });
                close(fd);
            });
        };
    };
    const std::string zero(1, '\0');
    std::string lines255;
    for (int i = 0; i < 255; i++)
        lines255 += "v\n";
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
        {"FIFO: 15 MiB of blank lines", Path("fifo"),
         feed("uno\n", "\n\r\n", 15, "dos\r\n\r\ntres"), 0,
         Expected("uno\ndos\ntres"), ""},
        // Past the size limit, whatever the bytes would have made.
        {"FIFO: 100 MiB of blank lines", Path("fifo"),
         feed("uno\n", "\r\n", 100, "dos"), 1, "",
         "fifo is larger than 16 MiB, the most a text can be: nothing "
         "written"},
        // Past 255 lines, or a line past 2047 bytes, nothing can save the
        // text: the reading stops.
        {"FIFO: 4 GiB of short lines", Path("fifo"), feed("", "a\n", 4096, ""),
         1, "", "fifo: Too many lines: a poem can hold at most 255"},
        {"FIFO: a line of 256 MiB", Path("fifo"),
         feed("uno\n", "x", 256, "\ndos"), 1, "",
         Refusal("uno\n" + std::string(4096, 'x'), "fifo")},
        {"FIFO: 100 MiB of byte E9, no line break", Path("fifo"),
         feed("", "\xe9", 100, ""), 1, "",
         Refusal(std::string(4096, '\xe9'), "fifo")},
        {"FIFO: 5000 bytes of a line, kept open", Path("fifo"),
         feed(std::string(5000, 'a'), "", 0, "", true), 1, "",
         Refusal(std::string(5000, 'a'), "fifo")},
        {"FIFO: 255 lines, kept open", Path("fifo"),
         feed(lines255, "", 0, "", false), 0, Expected(lines255), ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Path("out.html"));
        done = false;
        std::thread writer = c.writer ? c.writer() : std::thread();
        Outcome o = Start({{c.in, Path("out.html")}});
        done = true;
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

// A 256th line that comes in a later read than the 255th line feed: the
// reader must wait for it, not decide on the 255 lines it has.
TEST_F(Cli, DecidesOnlyOnTheBytesThatCame) {
    std::string lines255;
    for (int i = 0; i < 255; i++)
        lines255 += "v" + std::to_string(i) + "\r\n";
    mkfifo(Path("fifo").c_str(), 0644);
    for (std::string later : {"w\n", "\r\n\n", "\r\r"}) {
        SCOPED_TRACE("then " + testing::PrintToString(later));
        std::thread writer([&] {
            int fd = OpenFifoForWriting(Path("fifo"));
            ASSERT_EQ(write(fd, lines255.data(), lines255.size()),
                      ssize_t(lines255.size()));
            // The companion has read the 255 lines when the pipe is empty.
            int left = 1;
            EXPECT_TRUE(WaitFor(
                [&] { return ioctl(fd, FIONREAD, &left) == 0 && left == 0; }));
            ASSERT_EQ(write(fd, later.data(), later.size()),
                      ssize_t(later.size()));
            close(fd);
        });
        fs::remove(Path("out.html"));
        Outcome o = Start({{Path("fifo"), Path("out.html")}});
        writer.join();
        std::string whole = lines255 + later;
        if (Expected(whole).empty()) {
            EXPECT_EQ(o.code, 1);
            EXPECT_EQ(o.err,
                      "tolvane-page: " + Refusal(whole, Path("fifo")) + "\n");
        } else {
            EXPECT_EQ(o.code, 0) << o.err;
            EXPECT_EQ(Get("out.html"), Expected(whole));
        }
    }
}

// Texts longer than a read, with line breaks, blank lines and carriage
// returns across the reads' edges, and lines too long for a slot: the
// companion decides as the builder does on the text up to the deciding byte.
TEST_F(Cli, DecidesAsTheBuilderAcrossReads) {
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
        std::string page = Expected(text), refusal = Refusal(text, "in.txt");
        outcomes.insert(refusal.empty() ? "" : refusal.substr(8, 4));
        Outcome o = Here({"in.txt", "out.html"});
        if (page.empty()) {
            EXPECT_EQ(o.code, 1);
            EXPECT_EQ(o.err, "tolvane-page: " + refusal + "\n");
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
    Outcome o = Here({"--encoding=utf-8", "utf8.txt", "o.html"});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Get("o.html"), Expected(windows))
        << "converted, its byte order mark dropped";

    // Every character of Windows-1252's high half, one to a line.
    std::string allUtf8, all1252;
    const char *high =
        "\xe2\x82\xac \xe2\x80\x9a \xc6\x92 \xe2\x80\x9e \xe2\x80\xa6 "
        "\xe2\x80\xa0 \xe2\x80\xa1 \xcb\x86 \xe2\x80\xb0 \xc5\xa0 \xe2\x80\xb9 "
        "\xc5\x92 \xc5\xbd \xe2\x80\x98 \xe2\x80\x99 \xe2\x80\x9c \xe2\x80\x9d "
        "\xe2\x80\xa2 \xe2\x80\x93 \xe2\x80\x94 \xcb\x9c \xe2\x84\xa2 \xc5\xa1 "
        "\xe2\x80\xba \xc5\x93 \xc5\xbe \xc5\xb8";
    for (int b = 0x80; b <= 0x9f; b++)
        if (b != 0x81 && b != 0x8d && b != 0x8f && b != 0x90 && b != 0x9d)
            all1252 += std::string(1, char(b)) + " ";
    for (int b = 0xa0; b <= 0xff; b++) {
        all1252 += std::string(1, char(b)) + " ";
        allUtf8 += std::string{char(0xc0 | b >> 6), char(0x80 | (b & 0x3f))};
        allUtf8 += " ";
    }
    Put("all.txt", std::string(high) + " " + allUtf8);
    o = Here({"--encoding=utf-8", "all.txt", "o.html"});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Get("o.html"), Expected(all1252));

    // Without the option the bytes stand as they are, with a word of it.
    o = Here({"utf8.txt", "o.html"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(Get("o.html"), Expected("\xef\xbb\xbf" + utf8));
    EXPECT_TRUE(Has(o.err, "utf8.txt looks like UTF-8")) << o.err;
    EXPECT_TRUE(Has(o.err, "--encoding=utf-8")) << o.err;

    struct {
        std::string what, text, option;
    } quiet[] = {
        {"Windows-1252", windows, ""},
        {"ASCII", "uno\ndos\n", ""},
        {"said to be Windows-1252", utf8, "--encoding=windows-1252"},
    };
    for (auto &c : quiet) {
        Put("in.txt", c.text);
        std::vector<std::string> args = {"in.txt", "o.html"};
        if (!c.option.empty())
            args.insert(args.begin(), c.option);
        o = Here(args);
        EXPECT_EQ(o.code, 0) << c.what;
        EXPECT_EQ(o.err, "") << c.what;
        EXPECT_EQ(Get("o.html"), Expected(c.text)) << c.what;
    }
}

TEST_F(Cli, RefusesWhatItCannotReadWithItsPlace) {
    std::string longLine = std::string(2100, 'a');
    struct {
        std::string option, text, message;
    } cases[] = {
        {"--encoding=utf-8", "uno\ndos\r\ntres y \xe4\xb8\xad\n",
         "in.txt, line 3, column 8: U+4E2D has no Windows-1252 form"},
        {"--encoding=utf-8", "\xc3\xa9l \xf0\x9f\x98\x80",
         "line 1, column 4: U+1F600"},
        {"--encoding=utf-8", "a\xc2\x81", "line 1, column 2: U+0081"},
        {"--encoding=utf-8", "uno\n\xc3(", "line 2, column 1: not UTF-8"},
        {"--encoding=utf-8", "ni\xc3\xb1o \xed\xa0\x80",
         "line 1, column 6: not UTF-8"},
        {"--encoding=utf-8", "overlong \xc0\xaf",
         "line 1, column 10: not UTF-8"},
        {"--encoding=utf-8", "past U+10FFFF \xf4\x90\x80\x80",
         "line 1, column 15: not UTF-8"},
        {"--encoding=utf-8", "cut at the end \xe2\x82",
         "line 1, column 16: not UTF-8"},
        {"--encoding=utf-8", std::string("cut at the zero \xe2\x82\0", 19),
         "column 17: not UTF-8"},
        {"--encoding=utf-8", "\xe2\x82\xac" + std::string(2000, 'a') + "\xff",
         "line 1, column 2002: not UTF-8"},
        // The first fault from the start is the one named.
        {"--encoding=utf-8", longLine + "\n\xff", Refusal(longLine, "in.txt")},
        {"--encoding=utf-8", std::string(1100, '"') + "\n\xff",
         Refusal(std::string(1100, '"'), "in.txt")},
        {"--encoding=utf-8", "\xff\xfeh\0i\0",
         "in.txt starts with the byte order mark of UTF-16 (FF FE)"},
        {"", std::string("\xff\xfeh\0i\0", 6),
         "in.txt starts with the byte order mark of UTF-16 (FF FE)"},
        {"", std::string("\xfe\xff\0h\0i", 6),
         "in.txt starts with the byte order mark of UTF-16 (FE FF)"},
    };
    Put("o.html", "old page");
    for (auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)));
        Put("in.txt", c.text);
        auto before = folder.Disk();
        std::vector<std::string> args = {"in.txt", "o.html"};
        if (!c.option.empty())
            args.insert(args.begin(), c.option);
        Outcome o = Here(args);
        EXPECT_EQ(o.code, 1) << c.message;
        EXPECT_TRUE(Has(o.err, c.message)) << o.err;
        EXPECT_TRUE(Has(o.err, std::string(kNothing) + "\n")) << o.err;
        EXPECT_EQ(folder.Disk(), before) << c.message;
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
            auto before = folder.Disk();
            Invocation run{{"in.txt", "out.html"}, dir.string()};
            if (setup.withScripts)
                run.args.insert(run.args.begin(), "--with-scripts");
            run.maxFileSize = limit;
            Outcome o = Start(run);
            size_t needed = setup.withScripts ? largest : page.size();
            if (limit < needed) {
                EXPECT_EQ(o.code, 1) << "signal " << o.signal;
                EXPECT_TRUE(Has(o.err, "File too large: nothing written"))
                    << o.err;
                EXPECT_EQ(folder.Disk(), before);
                EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
                continue;
            }
            EXPECT_EQ(o.code, 0) << o.err;
            EXPECT_EQ(Get("out.html"), page);
            for (auto &name : RuntimeNames())
                if (setup.withScripts) {
                    EXPECT_EQ(Get("scripts/" + name), Runtime(name)) << name;
                }
            EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
        }
    }
}

// The calls that make the writes whole, failed one by one through
// write_faults.c: a flush that fails, and a rename at each step. The page
// takes its place last, so a rename that fails leaves the old page.
TEST_F(Cli, AFailedFlushOrRenameAtAnyStepLeavesTheOldFiles) {
    Put("in.txt", kText);
    const int files = 1 + int(RuntimeNames().size());
    for (std::string call : {"fsync", "rename"}) {
        for (int n = 1; n <= files; n++) {
            SCOPED_TRACE(call + " " + std::to_string(n));
            KeepOnlyInput(dir);
            Put("out.html", "old page\n");
            auto before = folder.Disk();
            Invocation run{{"--with-scripts", "in.txt", "out.html"},
                           dir.string()};
            run.env = {"LD_PRELOAD=" WRITE_FAULTS,
                       "TOLVANE_FAIL=" + call + ":" + std::to_string(n)};
            Outcome o = Start(run);
            EXPECT_EQ(o.code, 1) << o.err;
            EXPECT_TRUE(Has(o.err, "Input/output error: nothing written"))
                << o.err;
            EXPECT_EQ(folder.Disk(), before);
            EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
        }
    }
    // Without a fault, the renames: every runtime file, then the page.
    KeepOnlyInput(dir);
    std::string log = Path("../renames-" + std::to_string(getpid()));
    Invocation run{{"--with-scripts", "in.txt", "out.html"}, dir.string()};
    run.env = {"LD_PRELOAD=" WRITE_FAULTS, "TOLVANE_RENAME_LOG=" + log};
    ASSERT_EQ(Start(run).code, 0);
    std::vector<std::string> order;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        order.push_back(line);
    fs::remove(log);
    ASSERT_EQ(int(order.size()), files);
    EXPECT_EQ(order.back(), "out.html");
}

// A signal that asks the run to stop while a write or a rename waits: what
// the run made goes, and the run ends by the signal. Once the page has
// taken its place the run is whole, and stays so.
TEST_F(Cli, AStopSignalRemovesWhatTheRunMade) {
    Put("in.txt", kText);
    const int files = 1 + int(RuntimeNames().size());
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        for (std::string call : {"fsync", "rename"}) {
            for (int n = 1; n <= files; n++) {
                SCOPED_TRACE(std::string(strsignal(sig)) + " during " + call +
                             " " + std::to_string(n));
                KeepOnlyInput(dir);
                Put("out.html", "old page\n");
                auto before = folder.Disk();
                std::string mark = Path("../held-" + std::to_string(getpid()));
                Invocation run{{"--with-scripts", "in.txt", "out.html"},
                               dir.string()};
                run.env = {"LD_PRELOAD=" WRITE_FAULTS,
                           "TOLVANE_HOLD=" + call + ":" + std::to_string(n),
                           "TOLVANE_HOLD_MARK=" + mark};
                run.meanwhile = [&](pid_t pid) {
                    EXPECT_TRUE(WaitFor([&] { return fs::exists(mark); }));
                    kill(pid, sig);
                };
                Outcome o = Start(run);
                fs::remove(mark);
                EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
                if (call == "rename" && n == files) {
                    EXPECT_EQ(o.code, 0) << o.err;
                    EXPECT_EQ(Get("out.html"), Expected(kText));
                    continue;
                }
                EXPECT_EQ(o.signal, sig) << o.err;
                EXPECT_EQ(folder.Disk(), before);
            }
        }
    }
    // A run that waits for its text ends at once.
    mkfifo(Path("fifo").c_str(), 0644);
    Invocation run{{"fifo", "out.html"}, dir.string()};
    run.meanwhile = [&](pid_t pid) {
        int fd = OpenFifoForWriting(Path("fifo"));
        kill(pid, SIGTERM);
        close(fd);
    };
    EXPECT_EQ(Start(run).signal, SIGTERM);
}

TEST_F(Cli, AFullStreamIsAFailedWrite) {
    Put("in.txt", kText);
    Invocation toStdout{{"in.txt", "-"}, dir.string()};
    toStdout.out = "/dev/full";
    Outcome o = Start(toStdout);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(Has(o.err, "cannot write standard output: No space left"))
        << o.err;

    o = Here({"in.txt", "/dev/full"});
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(Has(o.err, "cannot write /dev/full: No space left")) << o.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // A reader that goes away is a failed write too, not a silent end.
    Invocation toGone{{"in.txt", "-"}, dir.string()};
    toGone.closedOut = true;
    o = Start(toGone);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(Has(o.err, "cannot write standard output: Broken pipe"))
        << o.err;
}

// Every refusal comes before the first byte: what the message says
// ("nothing written") holds.
TEST_F(Cli, RefusesBeforeWritingAnything) {
    Put("in.txt", kText);
    auto link = [&](const std::string &to, const std::string &name) {
        fs::create_symlink(to, Path(name));
    };
    auto folderAt = [&](const std::string &name) {
        fs::create_directories(Path(name));
    };
    // A block device of our own: the loop device's numbers.
    bool blockDevice =
        mknod(Path("probe").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
    fs::remove(Path("probe"));
    std::vector<Refused> cases = {
        {"OUTPUT is the scripts folder to be",
         [] {},
         {"--with-scripts", "in.txt", "scripts"},
         "scripts would be the scripts folder itself: nothing written"},
        {"OUTPUT is the scripts folder there",
         [&] { folderAt("scripts"); },
         {"--with-scripts", "in.txt", "scripts"},
         "scripts would be the scripts folder itself"},
        {"OUTPUT is a scripts folder further down",
         [&] { folderAt("sub"); },
         {"--with-scripts", "in.txt", "sub/scripts"},
         "sub/scripts would be the scripts folder itself"},
        {"a file named scripts",
         [&] { Put("scripts", "a file\n"); },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts is in the way of the scripts folder: nothing written"},
        {"a runtime file that differs, over an old page",
         [&] {
             Put("out.html", "old page\n");
             folderAt("scripts");
             Put("scripts/tools.js", "mine\n");
         },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts/tools.js already exists and differs from this program's "
         "runtime"},
        {"a runtime file that is longer",
         [&] {
             folderAt("scripts");
             Put("scripts/tools.css", Runtime("tools.css") + "\n");
         },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts/tools.css already exists and differs"},
        {"a folder in a runtime file's place",
         [&] { folderAt("scripts/tools.css"); },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts/tools.css already exists as a folder in the way of this "
         "program's runtime"},
        {"a dangling link leading out of scripts",
         [&] {
             folderAt("scripts");
             link("../outside.js", "scripts/tools.js");
         },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts/tools.js is a symbolic link in the way",
         1,
         true},
        {"a link to the very same bytes",
         [&] {
             folderAt("scripts");
             Put("copy.js", Runtime("aleatorio.js"));
             link("../copy.js", "scripts/aleatorio.js");
         },
         {"--with-scripts", "in.txt", "out.html"},
         "scripts/aleatorio.js is a symbolic link in the way"},
        {"scripts a link to a folder",
         [&] {
             folderAt("elsewhere");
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
         "out.html is a symbolic link, and the page is never written through "
         "one: nothing written"},
        {"OUTPUT a dangling link",
         [&] { link("nowhere.html", "out.html"); },
         {"in.txt", "out.html"},
         "out.html is a symbolic link",
         1,
         true},
        {"OUTPUT a folder",
         [&] { folderAt("out.html/inner"); },
         {"in.txt", "out.html"},
         "out.html is a folder: nothing written"},
        // As the program's save refuses it, even for root.
        {"OUTPUT a read-only page",
         [&] {
             Put("out.html", "old page\n");
             fs::permissions(Path("out.html"), fs::perms(0444));
         },
         {"in.txt", "out.html"},
         "out.html is read-only: nothing written"},
        {"OUTPUT a read-only page, with the runtime",
         [&] {
             Put("out.html", "old page\n");
             fs::permissions(Path("out.html"), fs::perms(0400));
         },
         {"--with-scripts", "in.txt", "out.html"},
         "out.html is read-only: nothing written"},
        // No folder is ever made beside a stream: a usage error.
        {"--with-scripts to a link to /dev/full",
         [&] { link("/dev/full", "out.html"); },
         {"--with-scripts", "in.txt", "out.html"},
         "--with-scripts needs a file as OUTPUT, and out.html is a stream",
         2,
         true},
        {"--with-scripts to a FIFO with no reader",
         [&] { mkfifo(Path("out.html").c_str(), 0644); },
         {"--with-scripts", "in.txt", "out.html"},
         "--with-scripts needs a file as OUTPUT, and out.html is a stream",
         2,
         true},
        {"--with-scripts to /dev/stdout",
         [] {},
         {"--with-scripts", "in.txt", "/dev/stdout"},
         "--with-scripts needs a file as OUTPUT, and /dev/stdout is a stream",
         2},
    };
    if (blockDevice) {
        // Only character devices, FIFOs and sockets are streams.
        cases.push_back({"OUTPUT a link to a block device",
                         [&] {
                             mknod(Path("block").c_str(), S_IFBLK | 0600,
                                   makedev(7, 0));
                             link("block", "out.html");
                         },
                         {"in.txt", "out.html"},
                         "out.html is a symbolic link, and the page is never "
                         "written through one",
                         1,
                         true});
        cases.push_back({"OUTPUT a block device",
                         [&] {
                             mknod(Path("out.html").c_str(), S_IFBLK | 0600,
                                   makedev(7, 0));
                         },
                         {"in.txt", "out.html"},
                         "out.html is neither a file nor a stream",
                         1,
                         true});
    }
    ExpectRefusals(cases);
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
            {"a runtime file it may not read",
             [&] {
                 fs::create_directories(Path("w/scripts"));
                 fs::permissions(Path("w"), fs::perms(0777));
                 fs::permissions(Path("w/scripts"), fs::perms(0777));
                 oldPage("w/out.html");
                 Put("w/scripts/tools.js", Runtime("tools.js"));
                 fs::permissions(Path("w/scripts/tools.js"), fs::perms(0200));
             },
             {"--with-scripts", "in.txt", "w/out.html"},
             "cannot read w/scripts/tools.js: Permission denied: nothing "
             "written"},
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
        auto before = folder.Disk();
        Invocation run{c.args, dir.string()};
        run.unprivileged = true;
        Outcome o = Start(run, companion);
        EXPECT_EQ(o.code, 1) << o.err;
        EXPECT_TRUE(Has(o.err, "cannot write sticky/out.html: Operation not "
                               "permitted: nothing written"))
            << o.err;
        EXPECT_EQ(folder.Disk(), before);
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
    }
}

TEST_F(Cli, KeepsTheModeAndLeavesIdenticalFilesAlone) {
    Put("in.txt", kText);
    for (auto mode : {fs::perms(0640), fs::perms(0604), fs::perms(0200)}) {
        Put("out.html", "old page\n");
        fs::permissions(Path("out.html"), mode);
        Outcome o = Here({"in.txt", "out.html"});
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(Get("out.html"), Expected(kText));
        EXPECT_EQ(fs::status(Path("out.html")).permissions(), mode);
    }

    ASSERT_EQ(Here({"--with-scripts", "in.txt", "out.html"}).code, 0);
    std::map<std::string, ino_t> inodes;
    for (auto &name : RuntimeNames()) {
        struct stat st;
        ASSERT_EQ(stat(Path("scripts/" + name).c_str(), &st), 0);
        inodes[name] = st.st_ino;
    }
    auto before = folder.Disk();
    ASSERT_EQ(Here({"--with-scripts", "in.txt", "out.html"}).code, 0);
    EXPECT_EQ(folder.Disk(), before);
    for (auto &name : RuntimeNames()) {
        struct stat st;
        ASSERT_EQ(stat(Path("scripts/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, inodes[name]) << name << " was written again";
    }
}

// Many runs at once into one folder with no scripts/: the scripts/ that
// one of them makes meanwhile is as good for the others.
TEST_F(Cli, ManyRunsAtOnceShareTheScriptsFolder) {
    Put("in.txt", kText);
    std::vector<std::thread> runs;
    std::vector<Outcome> outcomes(100);
    for (int i = 0; i < 100; i++)
        runs.emplace_back([&, i] {
            outcomes[i] = Here({"--with-scripts", "in.txt",
                                "page" + std::to_string(i) + ".html"});
        });
    for (auto &run : runs)
        run.join();
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(outcomes[i].code, 0) << i << ": " << outcomes[i].err;
        EXPECT_EQ(Get("page" + std::to_string(i) + ".html"), Expected(kText));
    }
    for (auto &name : RuntimeNames())
        EXPECT_EQ(Get("scripts/" + name), Runtime(name)) << name;
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

// Sixty runs at once, each stopped by SIGTERM at whatever point it has
// come to: each folder is as it was or whole, with no temporary file.
TEST_F(Cli, RunsStoppedAtAnyPointLeaveNoTemporaryFile) {
    Put("in.txt", kText);
    std::vector<std::thread> runs;
    std::vector<Outcome> outcomes(60);
    for (int i = 0; i < 60; i++) {
        fs::create_directory(Path("f" + std::to_string(i)));
        runs.emplace_back([&, i] {
            Invocation run{{"--with-scripts", "in.txt",
                            "f" + std::to_string(i) + "/page.html"},
                           dir.string()};
            run.meanwhile = [i](pid_t pid) {
                usleep(useconds_t(i % 12) * 250); // any point will do
                kill(pid, SIGTERM);
            };
            outcomes[i] = Start(run);
        });
    }
    for (auto &run : runs)
        run.join();
    for (int i = 0; i < 60; i++) {
        std::string page = "f" + std::to_string(i) + "/page.html";
        if (!fs::exists(Path(page))) {
            EXPECT_TRUE(fs::is_empty(Path("f" + std::to_string(i)))) << i;
            continue;
        }
        EXPECT_EQ(Get(page), Expected(kText));
        for (auto &name : RuntimeNames())
            EXPECT_EQ(Get("f" + std::to_string(i) + "/scripts/" + name),
                      Runtime(name));
    }
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

} // namespace
