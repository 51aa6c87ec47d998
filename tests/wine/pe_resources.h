// Reads the resource section of a 32-bit Windows program, without any
// Windows header: enough to check what the build put into tolvane.exe.
#ifndef TOLVANE_PE_RESOURCES_H
#define TOLVANE_PE_RESOURCES_H

#include <cstdint>
#include <string>
#include <vector>

namespace pe {

struct Resource {
    std::string type; // a name, or "#" and the number
    std::string name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
};

// Every resource of the file, in the order of its resource directory.
// Throws std::runtime_error when the file is not a PE32 image or its
// resource directory does not hold together.
std::vector<Resource> ReadResources(const std::string &path);

} // namespace pe

#endif
