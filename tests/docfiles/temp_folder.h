// A fresh folder per test, made at run time and removed afterwards, with
// plain helpers to put and read files behind the stand-in's back.
#ifndef TOLVANE_TESTS_TEMP_FOLDER_H
#define TOLVANE_TESTS_TEMP_FOLDER_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolvane-files-XXXXXX")
                .string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot make a temporary folder";
        dir_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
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
    // Every file in the folder with its bytes: what "the disk" is to a test.
    std::map<std::string, std::string> Disk() const {
        std::map<std::string, std::string> all;
        for (auto &entry : std::filesystem::directory_iterator(dir_)) {
            std::string name = entry.path().filename().string();
            all[name] = Bytes(name).value_or("<unreadable>");
        }
        return all;
    }
    void Clear() const {
        for (auto &entry : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove_all(entry.path());
    }

  private:
    std::string dir_;
};

#endif
