// libFuzzer target: any file content loaded, saved and loaded again, over
// real files in a folder of the temporary directory (TMPDIR).
#include "round_trip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

static std::string g_folder;

static void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tolvane-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_folder = pattern;
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string fault = oracle::CheckLoadSaveLoad(
        std::string(reinterpret_cast<const char *>(data), size), g_folder);
    if (!fault.empty()) {
        std::fprintf(stderr, "load, save, load: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
