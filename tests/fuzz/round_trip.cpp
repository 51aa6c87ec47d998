#include "round_trip.h"

#include "tolvane.h"

#include <winstub.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace oracle {

namespace {

const char kOlder[] = "older bytes\r\n";

bool Put(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string Bytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::string CheckLoadSaveLoad(const std::string &content,
                              const std::string &folder) {
    const std::filesystem::path dir = folder;
    const std::filesystem::path source = dir / "loaded.txt";
    const std::filesystem::path target = dir / "saved.html";
    const std::string text = content.substr(0, content.find('\0'));
    if (!Put(source, content) || !Put(target, kOlder))
        return "cannot prepare the files";

    winstub::Reset();
    const int blocks = winstub::LiveBlocks();
    HWND main = winstub::MakeMainWindow(ID_EDITOR, "the editor's text before");
    HWND edit = GetDlgItem(main, ID_EDITOR);

    if (!LoadFile(edit, source.string().c_str()))
        return "the first load failed";
    if (winstub::Text(edit) != text)
        return "the first load gave " +
               std::to_string(winstub::Text(edit).size()) + " bytes, not the " +
               std::to_string(text.size()) + " before the first zero";
    const BOOL saved = SaveFile(edit, target.string().c_str());
    if (winstub::Text(edit) != text)
        return "the save changed the editor text";
    if (text.empty()) {
        // An empty editor cannot be saved, and the older file stays whole.
        if (saved)
            return "an empty editor was saved";
        if (Bytes(target) != kOlder)
            return "a failed save changed the file on disk";
    } else {
        if (!saved)
            return "the save failed";
        if (Bytes(target) != text)
            return "the saved file is not the editor text byte for byte";
        winstub::SetText(edit, "something else");
        if (!LoadFile(edit, target.string().c_str()))
            return "the second load failed";
        if (winstub::Text(edit) != text)
            return "the second load did not bring the text back";
    }

    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    if (names != std::set<std::string>{"loaded.txt", "saved.html"})
        return "the save left " + std::to_string(names.size() - 2) +
               " other files";
    if (winstub::LiveBlocks() != blocks)
        return "heap not given back: " +
               std::to_string(winstub::LiveBlocks() - blocks) + " blocks";
    if (!winstub::MessageBoxes().empty())
        return "a load or save showed a box";
    return "";
}

} // namespace oracle
