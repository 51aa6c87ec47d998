// A fresh folder in the system's temporary directory, for every test, fuzz
// target and benchmark that needs real files. TempFolder removes it again and
// has plain helpers to put and read files behind the program's back. The same
// on Linux and on Windows.
#ifndef TOLVANE_TESTS_TEMP_FOLDER_H
#define TOLVANE_TESTS_TEMP_FOLDER_H

#include <gtest/gtest.h>

#include <chrono>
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
    // Every entry of the folder with its bytes: what "the disk" is to a
    // test. Folders and files too large to read whole show as such.
    std::map<std::string, std::string> Disk() const {
        std::map<std::string, std::string> all;
        for (auto &entry : std::filesystem::directory_iterator(dir_)) {
            std::string name = entry.path().filename().string();
            if (entry.is_directory())
                all[name] = "<folder>";
            else if (entry.file_size() > (1u << 24))
                all[name] = "<" + std::to_string(entry.file_size()) + " bytes>";
            else
                all[name] = Bytes(name).value_or("<unreadable>");
        }
        return all;
    }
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
