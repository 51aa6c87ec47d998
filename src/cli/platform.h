// What tolvane-page does differently on POSIX (platform_posix.cpp) and on
// Windows (platform_win.cpp): writing beside a target, renaming over it, and
// what std::filesystem cannot tell. A failing call says why, for the user.
#ifndef TOLVANE_CLI_PLATFORM_H
#define TOLVANE_CLI_PLATFORM_H

#include <csignal>
#include <cstddef>
#include <string>

// The signal that asked the run to stop, or 0: a write that waits gives up.
extern volatile std::sig_atomic_t g_stopSignal;

extern const char kPathSeparators[]; // the first is the one to write

// Writes the cb bytes at pb into a new file in the folder of target, flushed
// to the disk, with the attributes (the mode) of target when it exists.
// Returns the new file's name, or an empty one with nothing left behind.
std::string WriteFileBeside(const std::string &target, const void *pb,
                            size_t cb, std::string &why);

// Puts the file from in the place of target in one step.
bool ReplaceFileWith(const std::string &target, const std::string &from,
                     std::string &why);

// Whether path is a symbolic link (a reparse point on Windows), and whether
// it names a device that std::filesystem does not see (NUL, CON).
bool IsLink(const std::string &path);
bool IsHiddenDevice(const std::string &path);

// Whether a name in a folder is name, as the file system compares names.
bool IsSameName(const std::string &a, const char *name);

#endif
