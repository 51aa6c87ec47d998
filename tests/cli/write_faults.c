// Loaded into tolvane-page by its tests (LD_PRELOAD): the companion's fsync
// and rename, the calls that make its writes whole, made to fail or to wait.
//   TOLVANE_FAIL=fsync:N or rename:N  the Nth such call fails with EIO
//   TOLVANE_HOLD=fsync:N or rename:N  the Nth such call first makes the file
//                                     TOLVANE_HOLD_MARK, then waits for a
//                                     signal, then goes on
//   TOLVANE_RENAME_LOG=FILE           each rename's target is added to FILE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int Is(const char *variable, const char *call, int n) {
    const char *value = getenv(variable);
    char wanted[32];
    snprintf(wanted, sizeof wanted, "%s:%d", call, n);
    return value && strcmp(value, wanted) == 0;
}

// Whether the nth call of call is to fail; a held call waits first.
static int Fails(const char *call, int n) {
    if (Is("TOLVANE_HOLD", call, n)) {
        // The stop signals wait blocked from before the mark is made until
        // sigsuspend takes them: one sent in between would be handled
        // before the wait, which then waits for none to come.
        sigset_t stop, old;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        sigaddset(&stop, SIGHUP);
        sigprocmask(SIG_BLOCK, &stop, &old);
        close(open(getenv("TOLVANE_HOLD_MARK"), O_CREAT | O_WRONLY, 0644));
        sigsuspend(&old);
        sigprocmask(SIG_SETMASK, &old, NULL);
    }
    if (!Is("TOLVANE_FAIL", call, n))
        return 0;
    errno = EIO;
    return 1;
}

int fsync(int fd) {
    static int calls;
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return Fails("fsync", ++calls) ? -1 : real(fd);
}

int rename(const char *from, const char *to) {
    static int calls;
    int (*real)(const char *, const char *) =
        (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
    const char *log = getenv("TOLVANE_RENAME_LOG");
    if (log) {
        FILE *f = fopen(log, "a");
        fprintf(f, "%s\n", to);
        fclose(f);
    }
    return Fails("rename", ++calls) ? -1 : real(from, to);
}
