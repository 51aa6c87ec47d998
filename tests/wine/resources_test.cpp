// The resources of the built tolvane.exe, read back from its file: the menu
// template, the icon group and its images, and nothing else.
#include "pe_resources.h"
#include "tolvane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

constexpr uint16_t kEnglishUS = 1033;
constexpr const char *kMenu = "#4", *kIcon = "#3", *kIconGroup = "#14";
constexpr uint16_t MF_POPUP = 0x10, MF_END = 0x80;

const std::vector<pe::Resource> &Resources() {
    static const std::vector<pe::Resource> all =
        pe::ReadResources(TOLVANE_EXE);
    return all;
}

const pe::Resource *Find(const std::string &type, const std::string &name) {
    for (const pe::Resource &r : Resources())
        if (r.type == type && r.name == name)
            return &r;
    return nullptr;
}

uint16_t U16(const std::vector<uint8_t> &b, size_t at) {
    if (at + 2 > b.size())
        throw std::out_of_range("past the end of a resource");
    return uint16_t(b[at] | b[at + 1] << 8);
}
uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16;
}

TEST(Resources, OnlyTheMenuAndTheIconGroupWithItsImages) {
    std::vector<std::tuple<std::string, std::string, uint16_t>> got, want = {
        {kIcon, "#1", kEnglishUS},      {kIcon, "#2", kEnglishUS},
        {kIcon, "#3", kEnglishUS},      {kIcon, "#4", kEnglishUS},
        {kMenu, "MAINMENU", kEnglishUS}, {kIconGroup, "A", kEnglishUS}};
    for (const pe::Resource &r : Resources())
        got.emplace_back(r.type, r.name, r.language);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

// One item of a plain menu template, as the template stores it.
struct Item {
    uint16_t flags;
    int id; // -1 for a popup, which has none
    std::string text;
    bool operator==(const Item &o) const {
        return flags == o.flags && id == o.id && text == o.text;
    }
};

void PrintTo(const Item &item, std::ostream *os) {
    *os << "{flags 0x" << std::hex << item.flags << std::dec << ", id "
        << item.id << ", \"" << item.text << "\"}";
}

// Reads the items of one level, depth first: a popup is followed by its
// own items, which end with the item flagged MF_END.
void ReadItems(const std::vector<uint8_t> &b, size_t &at,
               std::vector<Item> &out) {
    for (;;) {
        Item item{U16(b, at), -1, ""};
        at += 2;
        if (!(item.flags & MF_POPUP)) {
            item.id = U16(b, at);
            at += 2;
        }
        for (uint16_t c; (c = U16(b, at)) != 0; at += 2)
            item.text += c < 0x80 ? char(c) : '?';
        at += 2;
        out.push_back(item);
        if (item.flags & MF_POPUP)
            ReadItems(b, at, out);
        if (item.flags & MF_END)
            return;
    }
}

TEST(Resources, MainMenuIsThePlainTemplateOfTheTwoMenus) {
    const pe::Resource *menu = Find(kMenu, "MAINMENU");
    ASSERT_NE(menu, nullptr);
    const std::vector<uint8_t> &b = menu->data;
    // Version 0 and header size 0: the plain template, not the extended one.
    ASSERT_EQ(U16(b, 0), 0);
    ASSERT_EQ(U16(b, 2), 0);
    std::vector<Item> items;
    size_t at = 4;
    ReadItems(b, at, items);
    std::vector<Item> want = {
        {MF_POPUP, -1, "&Archivo"},
        {0, ID_OPEN, "&Abrir..."},
        {0, ID_SAVE_AS, "&Guardar como..."},
        {0, ID_POEM, "&Tolvane"},
        {0, 0, ""}, // the separator
        {MF_END, ID_EXIT, "&Salir"},
        {MF_POPUP | MF_END, -1, "Ay&uda"},
        {MF_END, ID_ABOUT, "&Acerca"},
    };
    EXPECT_EQ(items, want);
    EXPECT_EQ(at, b.size()) << "bytes after the menu's last item";
}

struct IconSize {
    int pixels;
    uint16_t id;
};
const IconSize kIcons[] = {{16, 1}, {24, 2}, {32, 3}, {48, 4}};

TEST(Resources, IconGroupListsFourImagesOfThirtyTwoBits) {
    const pe::Resource *group = Find(kIconGroup, "A");
    ASSERT_NE(group, nullptr);
    const std::vector<uint8_t> &b = group->data;
    ASSERT_EQ(U16(b, 0), 0);
    ASSERT_EQ(U16(b, 2), 1); // icons, not cursors
    ASSERT_EQ(U16(b, 4), 4);
    ASSERT_EQ(b.size(), 6u + 4 * 14);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE("entry " + std::to_string(i));
        size_t e = 6 + 14 * i;
        EXPECT_EQ(b[e], kIcons[i].pixels);
        EXPECT_EQ(b[e + 1], kIcons[i].pixels);
        EXPECT_EQ(b[e + 2], 0); // no palette
        EXPECT_EQ(U16(b, e + 4), 1);
        EXPECT_EQ(U16(b, e + 6), 32);
        EXPECT_EQ(U16(b, e + 12), kIcons[i].id);
        const pe::Resource *image =
            Find(kIcon, "#" + std::to_string(kIcons[i].id));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(U32(b, e + 8), image->data.size());
    }
}

// Each image is a device-independent bitmap: colour with alpha, twice the
// height for the colour plane and the 1-bit mask, and almost all of it
// opaque, as the square of the picture is.
TEST(Resources, IconImagesAreBitmapsWithAlphaAndMask) {
    for (const IconSize &size : kIcons) {
        SCOPED_TRACE(std::to_string(size.pixels) + " pixels");
        const pe::Resource *image =
            Find(kIcon, "#" + std::to_string(size.id));
        ASSERT_NE(image, nullptr);
        const std::vector<uint8_t> &b = image->data;
        ASSERT_GE(b.size(), 40u);
        ASSERT_NE(std::memcmp(b.data(), "\x89PNG", 4), 0) << "a PNG entry";
        int w = size.pixels;
        EXPECT_EQ(U32(b, 0), 40u);
        EXPECT_EQ(int32_t(U32(b, 4)), w);
        EXPECT_EQ(int32_t(U32(b, 8)), 2 * w);
        EXPECT_EQ(U16(b, 12), 1);
        EXPECT_EQ(U16(b, 14), 32);
        EXPECT_EQ(U32(b, 16), 0u); // uncompressed RGB
        size_t maskRow = size_t((w + 31) / 32) * 4;
        ASSERT_EQ(b.size(), 40 + size_t(w) * w * 4 + maskRow * w);
        int opaque = 0;
        for (int p = 0; p < w * w; p++)
            opaque += b[40 + 4 * p + 3] >= 0xE0;
        EXPECT_GE(opaque, w * w * 95 / 100);
    }
}

} // namespace
