#include "pe_resources.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pe {
namespace {

struct Image {
    std::vector<uint8_t> bytes;
    struct Section {
        uint32_t rva, size, offset;
    };
    std::vector<Section> sections;

    void Need(size_t at, size_t n) const {
        if (at > bytes.size() || n > bytes.size() - at)
            throw std::runtime_error("read past the end of the file");
    }
    uint16_t U16(size_t at) const {
        Need(at, 2);
        return uint16_t(bytes[at] | bytes[at + 1] << 8);
    }
    uint32_t U32(size_t at) const {
        Need(at, 4);
        return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16;
    }
    size_t Offset(uint32_t rva) const {
        for (const Section &s : sections)
            if (rva >= s.rva && rva - s.rva < s.size)
                return s.offset + (rva - s.rva);
        throw std::runtime_error("address outside every section");
    }
};

struct Walker {
    const Image &image;
    size_t base; // file offset of the resource directory's root
    std::vector<Resource> &out;

    std::string Key(uint32_t nameField) const {
        if (!(nameField & 0x80000000u))
            return "#" + std::to_string(nameField);
        size_t at = base + (nameField & 0x7FFFFFFFu);
        uint16_t n = image.U16(at);
        std::string s;
        for (uint16_t i = 0; i < n; i++) {
            uint16_t c = image.U16(at + 2 + 2 * i);
            if (c > 0x7F)
                throw std::runtime_error("resource name beyond ASCII");
            s += char(c);
        }
        return s;
    }

    // Level 0 names the type, 1 the resource, 2 the language.
    void Directory(uint32_t offset, int level, Resource path) {
        if (level > 2)
            throw std::runtime_error("resource directory deeper than three");
        size_t at = base + offset;
        size_t n = size_t(image.U16(at + 12)) + image.U16(at + 14);
        for (size_t i = 0; i < n; i++) {
            size_t entry = at + 16 + 8 * i;
            uint32_t name = image.U32(entry);
            uint32_t target = image.U32(entry + 4);
            Resource r = path;
            if (level == 0)
                r.type = Key(name);
            else if (level == 1)
                r.name = Key(name);
            else if (name & 0x80000000u)
                throw std::runtime_error("language given by name");
            else
                r.language = uint16_t(name);
            if (target & 0x80000000u) {
                Directory(target & 0x7FFFFFFFu, level + 1, r);
                continue;
            }
            if (level != 2)
                throw std::runtime_error("resource data above the language");
            size_t data = base + target;
            size_t from = image.Offset(image.U32(data));
            uint32_t size = image.U32(data + 4);
            image.Need(from, size);
            r.data.assign(image.bytes.begin() + from,
                          image.bytes.begin() + from + size);
            out.push_back(r);
        }
    }
};

} // namespace

std::vector<Resource> ReadResources(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    Image image;
    image.bytes.assign(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
    if (image.U16(0) != 0x5A4D)
        throw std::runtime_error("no MZ header");
    size_t pe = image.U32(0x3C);
    if (image.U32(pe) != 0x00004550)
        throw std::runtime_error("no PE signature");
    size_t coff = pe + 4;
    uint16_t nSections = image.U16(coff + 2);
    uint16_t cbOptional = image.U16(coff + 16);
    size_t optional = coff + 20;
    if (image.U16(optional) != 0x10B)
        throw std::runtime_error("not a 32-bit image");
    if (image.U32(optional + 92) < 3)
        throw std::runtime_error("no resource directory entry");
    uint32_t resourceRva = image.U32(optional + 96 + 2 * 8);
    size_t sectionTable = optional + cbOptional;
    for (uint16_t i = 0; i < nSections; i++) {
        size_t s = sectionTable + 40 * i;
        image.sections.push_back(
            {image.U32(s + 12), image.U32(s + 16), image.U32(s + 20)});
    }
    std::vector<Resource> out;
    if (resourceRva == 0)
        return out;
    Walker walker{image, image.Offset(resourceRva), out};
    walker.Directory(0, 0, Resource{});
    return out;
}

} // namespace pe
