#pragma once
// A fresh temporary folder for one test, removed with everything in it when the test ends.
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace skyrend_test {

class TempDir {
public:
    // A random name, made only if nobody has it yet (create_directory is false for one that exists).
    TempDir() {
        std::random_device device;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "skyrend-test-%08x%08x", device(), device());
            if (std::filesystem::create_directory(base / name)) {
                path_ = base / name;
                return;
            }
        }
        throw std::runtime_error("could not make a temporary folder");
    }
    ~TempDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace skyrend_test
