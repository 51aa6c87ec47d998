// tolvane-page on POSIX: a new file made by mkstemps beside its target,
// written, flushed and given the target's mode, then renamed over it.
#include "platform.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

const char kPathSeparators[] = "/";

std::string WriteFileBeside(const std::string &target, const void *pb,
                            size_t cb, std::string &why) {
    std::string temp =
        target.substr(0, target.rfind('/') + 1) + "tlvXXXXXX.tmp";
    // The mode of the file replaced, or the one any new file gets here.
    struct stat st;
    mode_t mask = umask(0), mode = 0666 & ~mask;
    umask(mask);
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    int fd = mkstemps(&temp[0], 4);
    if (fd < 0) {
        why = strerror(errno);
        return "";
    }
    // A short count is no error: write goes on from where it stopped, unless
    // a signal asked the run to stop.
    const char *pch = (const char *)pb;
    while (cb > 0) {
        ssize_t cbDone = write(fd, pch, cb);
        if (cbDone < 0 && (errno != EINTR || g_stopSignal))
            break;
        pch += cbDone > 0 ? cbDone : 0;
        cb -= cbDone > 0 ? (size_t)cbDone : 0;
    }
    bool ok = cb == 0 && fsync(fd) == 0 && fchmod(fd, mode) == 0;
    int err = errno;
    // A close that reports an error may have lost data on the way.
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok)
        return temp;
    why = strerror(err);
    unlink(temp.c_str());
    return "";
}

bool ReplaceFileWith(const std::string &target, const std::string &from,
                     std::string &why) {
    bool ok = rename(from.c_str(), target.c_str()) == 0;
    why = ok ? "" : strerror(errno);
    return ok;
}

bool IsLink(const std::string &path) {
    std::error_code error;
    return std::filesystem::is_symlink(
        std::filesystem::symlink_status(path, error));
}

bool IsHiddenDevice(const std::string &) { return false; }

bool IsSameName(const std::string &a, const char *name) { return a == name; }
