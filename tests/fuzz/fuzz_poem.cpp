// libFuzzer target: the poem command through the stand-in on any bytes as
// the editor text.
#include "poem_oracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    // Seeded from the input, so one input always gives one page, and the
    // orders still vary from input to input.
    unsigned seed = 2166136261u;
    for (size_t i = 0; i < size; i++)
        seed = (seed ^ data[i]) * 16777619u;
    std::string fault = oracle::CheckPoemCommand(text, seed);
    if (!fault.empty()) {
        std::fprintf(stderr, "poem command: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
