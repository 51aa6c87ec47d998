// libFuzzer target: any file content loaded, saved and loaded again, over
// real files in a folder of the temporary directory (TMPDIR).
#include "round_trip.h"
#include "temp_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A folder per input: libFuzzer ends without running exit handlers, so
    // nothing made for the whole run would be removed. A finding keeps its
    // folder, with the files as the failing save left them.
    const std::string folder = MakeTempFolder("fuzz");
    if (folder.empty()) {
        std::perror("cannot make a temporary folder");
        std::abort();
    }
    std::string fault = oracle::CheckLoadSaveLoad(
        std::string(reinterpret_cast<const char *>(data), size), folder);
    if (!fault.empty()) {
        std::fprintf(stderr, "load, save, load: %s (files in %s)\n",
                     fault.c_str(), folder.c_str());
        std::abort();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
