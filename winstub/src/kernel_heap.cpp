// The system heap as the program sees it: GlobalAlloc / GlobalFree, with a
// count of live blocks so tests can see that no command keeps memory.
#include "internal.h"

#include <winstub.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {
std::map<void *, size_t> g_blocks;
size_t g_liveBytes = 0;
const size_t kHeapLimit = size_t(1) << 30;
thread_local DWORD g_lastError = 0;
} // namespace

namespace winstub {
int LiveBlocks() { return int(g_blocks.size()); }
size_t LiveBytes() { return g_liveBytes; }
} // namespace winstub

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    bool refused = winstub::ShouldFail("GlobalAlloc") ||
                   dwBytes > kHeapLimit - g_liveBytes;
    void *p = refused ? nullptr : std::malloc(dwBytes ? dwBytes : 1);
    if (!p) {
        g_lastError = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    // Without GMEM_ZEROINIT the bytes are left as garbage, so a caller that
    // relies on zeroes it did not ask for shows up in the tests.
    std::memset(p, (uFlags & GMEM_ZEROINIT) ? 0 : 0xCD, dwBytes);
    g_blocks[p] = dwBytes;
    g_liveBytes += dwBytes;
    return p;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    auto it = g_blocks.find(hMem);
    if (it == g_blocks.end()) {
        // A real heap might corrupt itself silently; here it is a test failure.
        std::fprintf(stderr, "winstub: GlobalFree of a block not taken: %p\n",
                     hMem);
        std::abort();
    }
    g_liveBytes -= it->second;
    g_blocks.erase(it);
    std::free(hMem);
    return nullptr;
}

DWORD WINAPI GetLastError(void) { return g_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { g_lastError = dwErrCode; }
