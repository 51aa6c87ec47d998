// tolvane-page: the poem command without the window, for scripts. It builds
// the page exactly as the first poem command of a run of the program would,
// and writes each file whole or not at all, as the program's save does.
#include "../poem/core/verse.h"
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#define O_BINARY 0
#endif

namespace fs = std::filesystem;

static const char kUsage[] =
    "usage: tolvane-page [--with-scripts] [--encoding=ENCODING] INPUT OUTPUT\n"
    "       tolvane-page --help\n"
    "  Turns the verse lines in INPUT into a poem page written to OUTPUT;\n"
    "  '-' is standard input or standard output. The text ends at its first\n"
    "  zero byte. The page is written in Windows-1252.\n"
    "\n"
    "  --with-scripts         also write the page's runtime into the folder\n"
    "                         scripts/ beside OUTPUT, which must be a file\n"
    "  --encoding=utf-8       INPUT is UTF-8: convert it to Windows-1252\n"
    "  --encoding=windows-1252\n"
    "                         INPUT is Windows-1252 (the default): take its\n"
    "                         bytes as they are, with no warning\n"
    "  --help                 show this text\n";

static const char kUtf8Warning[] =
    "tolvane-page: warning: %s looks like UTF-8; the page takes its bytes as "
    "Windows-1252 characters. Use --encoding=utf-8 to convert it.\n";

static const char kNothing[] = ": nothing written";

// The page's runtime (web/scripts), built in when the build is configured.
struct RuntimeFile {
    const char *pszName;
    const unsigned char *pb;
    size_t cb;
};
extern const RuntimeFile g_rgRuntimeFiles[];
extern const int g_cRuntimeFiles;

volatile std::sig_atomic_t g_stopSignal = 0;

static void OnStopSignal(int sig) { g_stopSignal = sig; }

enum { ENCODING_UNSAID, ENCODING_WINDOWS_1252, ENCODING_UTF8 };

// The characters of Windows-1252's bytes 0x80 to 0x9F, 0 where it assigns
// none; every other byte is the character of its own number.
static const uint16_t kHighCharacters[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

static int Windows1252Byte(long cp) {
    for (int i = 0; i < 32; i++)
        if (kHighCharacters[i] && kHighCharacters[i] == cp)
            return 0x80 + i;
    return cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) ? (int)cp : -1;
}

// The length of the UTF-8 character at pb (cb bytes there), its code point in
// *pcp; 0 for no UTF-8 (overlong, a surrogate, past U+10FFFF), -1 if cut.
static int DecodeUtf8(const unsigned char *pb, size_t cb, long *pcp) {
    int c = pb[0], n = c < 0x80 ? 1 : c < 0xC2 ? 0 : c < 0xE0 ? 2 : 3;
    n = c < 0xF0 ? n : c < 0xF5 ? 4 : 0;
    int lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    int hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    *pcp = n > 1 ? c & (0x3F >> (n - 1)) : c;
    for (int i = 1; i < n; i++, lo = 0x80, hi = 0xBF) {
        if ((size_t)i >= cb)
            return -1;
        if (pb[i] < lo || pb[i] > hi)
            return 0;
        *pcp = *pcp << 6 | (pb[i] & 0x3F);
    }
    return n;
}

static bool LooksUtf8(const std::string &bytes) {
    const unsigned char *pb = (const unsigned char *)bytes.data();
    long cp;
    int n = 1;
    bool beyondAscii = false;
    for (size_t ib = 0; ib < bytes.size() && n > 0; ib += (size_t)n)
        beyondAscii |= (n = DecodeUtf8(pb + ib, bytes.size() - ib, &cp)) > 1;
    return n > 0 && beyondAscii;
}

// The input, judged from its start as it comes, counted as an editor shows
// it (the place) and as the builder takes it (lines with text, their bytes).
struct Reader {
    std::string name, raw, text, fault;
    int encoding;
    size_t ib = 0, lineBytes = 0;
    long line = 1, column = 1, lines = 0;
};

// Judges r.raw from where the last call stopped; false at the first fault,
// which decides the outcome: a UTF-16 byte order mark, a character that
// cannot be converted, a line one byte too long or the start of one line
// too many. A character cut by the end of what came waits for more.
static bool Judge(Reader &r, bool ended) {
    const unsigned char *pb = (const unsigned char *)r.raw.data();
    if (r.ib == 0 && r.raw.size() < 3 && !ended)
        return true;
    if (r.ib == 0 && (r.raw.compare(0, 2, "\xFF\xFE") == 0 ||
                      r.raw.compare(0, 2, "\xFE\xFF") == 0)) {
        r.fault = r.name + " starts with the byte order mark of UTF-16 (" +
                  (pb[0] == 0xFF ? "FF FE" : "FE FF") +
                  "), which this program does not read" + kNothing;
        return false;
    }
    if (r.ib == 0 && r.encoding == ENCODING_UTF8 &&
        r.raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        r.ib = 3;
    while (r.ib < r.raw.size()) {
        long cp = pb[r.ib];
        int c = (int)cp, cb = 1;
        if (r.encoding == ENCODING_UTF8) {
            cb = DecodeUtf8(pb + r.ib, r.raw.size() - r.ib, &cp);
            if (cb < 0 && !ended)
                return true;
            c = cb > 0 ? Windows1252Byte(cp) : -1;
        }
        if (c < 0) {
            char szWhy[64];
            snprintf(szWhy, sizeof szWhy, "U+%04lX has no Windows-1252 form",
                     cp);
            r.fault = r.name + ", line " + std::to_string(r.line) +
                      ", column " + std::to_string(r.column) + ": " +
                      (cb > 0 ? szWhy
                              : "not UTF-8 (without --encoding=utf-8 the "
                                "bytes are taken as they are)") +
                      kNothing;
            return false;
        }
        if (r.encoding == ENCODING_UTF8)
            r.text += (char)c;
        r.ib += (size_t)cb;
        r.column = c == '\n' ? 1 : r.column + 1;
        r.line += c == '\n';
        r.lineBytes = c == '\n' ? 0 : r.lineBytes + (c != '\r');
        if ((r.lineBytes == 1 && c != '\r' && ++r.lines > VERSE_SLOTS) ||
            r.lineBytes > VERSE_MAX_BYTES)
            return false;
    }
    return true;
}

// Reads path ("-": standard input) up to its first zero byte, its end, the
// size limit or the byte that decides the outcome, whichever comes first.
static Reader Read(const char *path, int encoding) {
    Reader r;
    r.encoding = encoding;
    bool fStdin = strcmp(path, "-") == 0;
    r.name = fStdin ? "standard input" : path;
    int fd = fStdin ? 0 : open(path, O_RDONLY | O_BINARY);
    static char block[65536];
    long cb = fd < 0 ? -1 : 1;
    for (bool more = cb > 0; more;) {
        cb = (long)read(fd, block, sizeof block);
        if (cb < 0 && errno == EINTR && !g_stopSignal)
            continue;
        if (cb < 0)
            break;
        const char *pchZero = (const char *)memchr(block, 0, (size_t)cb);
        size_t cbText = pchZero ? (size_t)(pchZero - block) : (size_t)cb;
        bool fOver = r.raw.size() + cbText > TEXT_MAX_BYTES;
        more = cb > 0 && !pchZero && !fOver;
        r.raw.append(block, fOver ? TEXT_MAX_BYTES - r.raw.size() : cbText);
        if (!Judge(r, !more && !fOver))
            break;
        if (fOver)
            r.fault = r.name + " is larger than " +
                      std::to_string(TEXT_MAX_BYTES >> 20) +
                      " MiB, the most a text can be" + kNothing;
    }
    if (cb < 0)
        r.fault = "cannot read " + r.name + ": " + strerror(errno) + kNothing;
    if (fd > 0)
        close(fd);
    if (encoding != ENCODING_UTF8)
        r.text.swap(r.raw), r.text.resize(r.ib);
    return r;
}

static const fs::perms kAnyWrite =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
enum { IS_ABSENT, IS_FILE, IS_FOLDER, IS_LINK, IS_STREAM, IS_OTHER };

// What path names, following a link only when asked (IS_OTHER with why when
// the system cannot say); only character devices, FIFOs and sockets stream.
static int KindOf(const std::string &path, std::string &why,
                  bool fFollow = false) {
    std::error_code error;
    fs::file_status st =
        fFollow ? fs::status(path, error) : fs::symlink_status(path, error);
    why = error ? error.message() : "";
    return st.type() == fs::file_type::not_found ? IS_ABSENT
           : error                               ? IS_OTHER
           : !fFollow && IsLink(path)            ? IS_LINK
           : fs::is_directory(st)                ? IS_FOLDER
           : fs::is_regular_file(st)             ? IS_FILE
           : fs::is_character_file(st) || fs::is_fifo(st) || fs::is_socket(st)
               ? IS_STREAM
               : IS_OTHER;
}

// How the page reaches out: a file, a stream (written to the descriptor
// *pfd, or opened by its name when that is -1), or a refusal in msg.
static int LookAtOutput(const std::string &out, int *pfd, std::string &msg) {
    std::string why, to;
    std::error_code error;
    int kind = out == "-" || IsHiddenDevice(out) ? IS_STREAM : KindOf(out, why);
    *pfd = out == "-" ? 1 : -1;
    if (kind == IS_LINK) {
        // /dev/stdout leads to whatever the caller opened for the run, and
        // a link to a device is the device.
        to = fs::read_symlink(out, error).string();
        if (to.compare(0, 14, "/proc/self/fd/") == 0)
            *pfd = atoi(to.c_str() + 14);
        if (*pfd >= 0 || KindOf(out, why, true) == IS_STREAM)
            return IS_STREAM;
        msg = out + " is a symbolic link, and the page is never written "
                    "through one";
    } else if (kind == IS_FOLDER) {
        msg = out + " is a folder";
    } else if (kind == IS_FILE && (fs::status(out, error).permissions() &
                                   kAnyWrite) == fs::perms::none) {
        // As in the program's save: a read-only file is not replaced.
        msg = out + " is read-only";
    } else if (kind == IS_OTHER) {
        msg = why.empty() ? out + " is neither a file nor a stream"
                          : "cannot write " + out + ": " + why;
    }
    msg += msg.empty() ? "" : kNothing;
    return msg.empty() ? kind : IS_OTHER;
}

struct NewFile {
    std::string target;
    const void *pb;
    size_t cb;
    std::string temp;
    bool placed;
};

// Looks at scripts/ beside the page, writing nothing: adds the runtime files
// to write to files, and the folder to make first to folder. One already
// there with this program's bytes is left alone; anything else is refused.
static bool PlanRuntime(const std::string &page, std::vector<NewFile> &files,
                        std::string &folder, std::string &msg) {
    size_t cchFolder = page.find_last_of(kPathSeparators) + 1;
    std::string scripts = page.substr(0, cchFolder) + "scripts", why;
    int kind = KindOf(scripts, why);
    if (IsSameName(page.substr(cchFolder), "scripts"))
        msg = page + " would be the scripts folder itself";
    else if (kind == IS_ABSENT)
        folder = scripts;
    else if (kind != IS_FOLDER)
        msg = why.empty()
                  ? scripts +
                        (kind == IS_LINK ? " is a symbolic link" : " is") +
                        " in the way of the scripts folder"
                  : "cannot read " + scripts + ": " + why;
    for (int i = 0; msg.empty() && i < g_cRuntimeFiles; i++) {
        const RuntimeFile &file = g_rgRuntimeFiles[i];
        std::string path = scripts + kPathSeparators[0] + file.pszName;
        kind = folder.empty() ? KindOf(path, why) : IS_ABSENT;
        std::ifstream in(kind == IS_FILE ? path : "", std::ios::binary);
        std::string bytes(file.cb + 1, '\0');
        bytes.resize((size_t)in.read(&bytes[0], file.cb + 1).gcount());
        if (kind == IS_FILE && (!in.is_open() || in.bad()))
            why = strerror(errno);
        if (kind == IS_ABSENT)
            files.push_back({path, file.pb, file.cb, "", false});
        else if (!why.empty())
            msg = "cannot read " + path + ": " + why;
        else if (kind != IS_FILE ||
                 bytes != std::string((const char *)file.pb, file.cb))
            msg = path +
                  (kind == IS_FILE   ? " already exists and differs from"
                   : kind == IS_LINK ? " is a symbolic link in the way of"
                   : kind == IS_FOLDER
                       ? " already exists as a folder in the way of"
                       : " is in the way of") +
                  " this program's runtime (remove it, or write the page in "
                  "another folder)";
    }
    msg += msg.empty() ? "" : kNothing;
    return msg.empty();
}

// What a run has made, taken away again unless it got through. The runtime
// files it placed were absent before, so their undoing is their removal.
struct Undo {
    std::vector<NewFile> files;
    std::string folder;
    bool done = false;
    ~Undo() {
        if (done)
            return;
        std::error_code ignored;
        for (NewFile &file : files)
            fs::remove(file.placed ? file.target : file.temp, ignored);
        fs::remove(folder, ignored);
    }
};

// Every file goes to a new file beside its target first; once all are on the
// disk they take their targets' places, the first (the page) last, when
// nothing can fail any more. The folder is made before the second file; one
// that another run made meanwhile is as good.
static bool WriteWholeFiles(std::vector<NewFile> files,
                            const std::string &folder, std::string &msg) {
    Undo undo;
    undo.files = std::move(files);
    size_t n = undo.files.size();
    std::string why;
    std::error_code error;
    for (size_t i = 0; i < n && msg.empty(); i++) {
        NewFile &file = undo.files[i];
        if (i == 1 && !folder.empty() && fs::create_directory(folder, error))
            undo.folder = folder;
        if (g_stopSignal)
            msg = "stopped by a signal";
        else if (error)
            msg = "cannot create " + folder + ": " + error.message();
        else if ((file.temp =
                      WriteFileBeside(file.target, file.pb, file.cb, why))
                     .empty())
            msg = "cannot write " + file.target + ": " + why;
    }
    for (size_t i = n; i-- > 0 && msg.empty();) {
        NewFile &file = undo.files[i];
        if (g_stopSignal)
            msg = "stopped by a signal";
        else if (!ReplaceFileWith(file.target, file.temp, why))
            msg = "cannot write " + file.target + ": " + why;
        else
            file.placed = true, file.temp.clear();
    }
    undo.done = msg.empty();
    msg += msg.empty() ? "" : kNothing;
    return undo.done;
}

static bool WriteStream(const std::string &out, int fd, const std::string &page,
                        std::string &msg) {
    FILE *f = fd == 1   ? stdout
              : fd >= 0 ? fdopen(dup(fd), "wb")
                        : fopen(out.c_str(), "wb");
    bool ok = f && fwrite(page.data(), 1, page.size(), f) == page.size();
    int err = errno;
    if (f && (f == stdout ? fflush(f) : fclose(f)) != 0)
        ok = false, err = errno;
    msg = "cannot write " + (out == "-" ? "standard output" : out) + ": " +
          strerror(err ? err : EIO);
    return ok;
}

static bool MakePage(const char *pszIn, const std::string &out, int encoding,
                     bool fWithScripts, std::string &msg) {
    Reader in = Read(pszIn, encoding);
    static VerseTable table;
    static VerseLengths lengths;
    size_t cbPage = 0;
    char szWhy[160];
    // What the builder refuses in the text before a fault comes first.
    int32_t n = PreparePoemPage(in.text.data(), in.text.size(), table, lengths,
                                &cbPage, szWhy, sizeof szWhy);
    if (n == 0)
        msg =
            in.name + ": " + std::string(szWhy, strcspn(szWhy, ".")) + kNothing;
    else if (!in.fault.empty())
        msg = in.fault;
    else if (in.text.empty())
        msg = in.name + " holds no text" + kNothing;
    if (!msg.empty())
        return false;
    if (encoding == ENCODING_UNSAID && LooksUtf8(in.text))
        fprintf(stderr, kUtf8Warning, in.name.c_str());

    // Every refusal comes before the first byte is written.
    std::string page(cbPage + 1, '\0'), folder;
    std::vector<NewFile> files = {{out, page.data(), cbPage, "", false}};
    if (fWithScripts && !PlanRuntime(out, files, folder, msg))
        return false;
    int fd, kind = LookAtOutput(out, &fd, msg);
    if (kind == IS_OTHER)
        return false;
    DrawPoemPage(&page[0], table, lengths, n);
    page.pop_back();
    return kind == IS_STREAM ? WriteStream(out, fd, page, msg)
                             : WriteWholeFiles(std::move(files), folder, msg);
}

// The usage, then why; --help into a stream that takes nothing fails too.
static int Usage(FILE *f, int code, const std::string &why = "") {
    bool ok = fputs(kUsage, f) >= 0 && fflush(f) == 0;
    if (!why.empty())
        fprintf(stderr, "tolvane-page: %s\n", why.c_str());
    if (!ok)
        perror("tolvane-page: cannot write standard output");
    return ok ? code : code ? code : 1;
}

static void CatchStopSignals() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    signal(SIGINT, OnStopSignal);
    signal(SIGTERM, OnStopSignal);
#else
    // No SA_RESTART: a read or a write that waits gives up at the signal.
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
    // A reader gone, or a file past the size limit, is a failed write.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
#endif
}

int main(int argc, char **argv) {
    CatchStopSignals();
    bool fWithScripts = false, fOptions = true;
    int encoding = ENCODING_UNSAID, cName = 0, fd;
    std::string names[2], msg, ignored;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (fOptions && arg == "--")
            fOptions = false;
        else if (fOptions && arg == "--help")
            return Usage(stdout, 0);
        else if (fOptions && arg == "--with-scripts")
            fWithScripts = true;
        else if (fOptions &&
                 (arg == "--encoding=utf-8" || arg == "--encoding=UTF-8"))
            encoding = ENCODING_UTF8;
        else if (fOptions && (arg == "--encoding=windows-1252" ||
                              arg == "--encoding=Windows-1252"))
            encoding = ENCODING_WINDOWS_1252;
        else if (fOptions && arg.compare(0, 11, "--encoding=") == 0)
            return Usage(stderr, 2, "unknown encoding " + arg.substr(11));
        else if (fOptions && arg.compare(0, 2, "--") == 0)
            return Usage(stderr, 2, "unknown option " + arg);
        else if (cName == 2)
            return Usage(stderr, 2);
        else
            names[cName++] = arg;
    }
    if (cName != 2)
        return Usage(stderr, 2);
    // No folder is ever made beside a stream.
    if (fWithScripts && LookAtOutput(names[1], &fd, ignored) == IS_STREAM)
        return Usage(stderr, 2,
                     "--with-scripts needs a file as OUTPUT, and " +
                         (names[1] == "-" ? "standard output" : names[1]) +
                         " is a stream");
    if (MakePage(names[0].c_str(), names[1], encoding, fWithScripts, msg))
        return 0;
    fprintf(stderr, "tolvane-page: %s\n", msg.c_str());
    if (g_stopSignal && signal(g_stopSignal, SIG_DFL) != SIG_ERR)
        raise(g_stopSignal);
    return 1;
}
