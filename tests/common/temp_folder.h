// A fresh folder in the system's temporary directory, for every test, fuzz
// target and benchmark that needs real files. TempFolder removes it again and
// has plain helpers to put and read files behind the program's back; Disk()
// says what a folder holds. The same on Linux and on Windows.
#ifndef TOLVANE_TESTS_TEMP_FOLDER_H
#define TOLVANE_TESTS_TEMP_FOLDER_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

// A new folder "tolvane-TAG-..." that no other run has; empty when none
// can be made.
inline std::string MakeTempFolder(const std::string &tag) {
    namespace fs = std::filesystem;
    static const auto start =
        std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    // create_directory says false for a name another run has taken.
    for (unsigned n = 0; !error && n < 1000000; n++) {
        fs::path candidate =
            base / ("tolvane-" + tag + "-" + std::to_string(start) + "-" +
                    std::to_string(n));
        if (fs::create_directory(candidate, error))
            return candidate.string();
    }
    return std::string();
}

// Short bytes as they are; longer ones by size and hash, so that a failure
// shows which file changed without pages of bytes; past 16 MiB (sparse files
// of gigabytes) by size alone.
inline std::string BytesSummary(const std::filesystem::path &path) {
    const auto size = std::filesystem::file_size(path);
    if (size > (1u << 24))
        return "<" + std::to_string(size) + " bytes>";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<unreadable>";
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() <= 64)
        return bytes;
    uint64_t hash = 14695981039346656037u;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211u;
    return "<" + std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(hash) + ">";
}

// What a folder holds, recursively, as a test compares it before and after:
// each file's bytes, a folder as such, a link with its target, and the
// permissions of each.
inline std::map<std::string, std::string>
Disk(const std::filesystem::path &dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> all;
    for (auto &entry : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(entry.path(), dir).generic_string();
        std::string mode =
            " mode " +
            std::to_string(unsigned(entry.symlink_status().permissions()) &
                           07777);
        if (entry.is_symlink())
            all[name] = "<link to " + fs::read_symlink(entry).string() + ">";
        else if (entry.is_directory())
            all[name] = "<folder>" + mode;
        else
            all[name] = BytesSummary(entry.path()) + mode;
    }
    return all;
}

class TempFolder {
  public:
    TempFolder() : dir_(MakeTempFolder("files")) {
        if (dir_.empty())
            ADD_FAILURE() << "cannot make a temporary folder";
    }
    ~TempFolder() {
        Clear();
        std::error_code ignored;
        std::filesystem::remove(dir_, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string Path(const std::string &name) const {
        return (std::filesystem::path(dir_) / name).string();
    }
    void Put(const std::string &name, const std::string &bytes) const {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }
    std::optional<std::string> Bytes(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::map<std::string, std::string> Disk() const { return ::Disk(dir_); }
    // Read-only entries are made writable first: Windows will not delete
    // them otherwise.
    void Clear() const {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (auto &entry : fs::recursive_directory_iterator(dir_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_write,
                            fs::perm_options::add, ignored);
        for (auto &entry : fs::directory_iterator(dir_, ignored))
            fs::remove_all(entry.path(), ignored);
    }

  private:
    std::string dir_;
};

#endif
