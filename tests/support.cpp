#include "tests/support.h"

#include <filesystem>

std::string temp_dir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("demo-test-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
