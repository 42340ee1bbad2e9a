#include "tests/support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

// Unique per process: ctest runs the tests side by side.
std::string temp_dir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("demo-test-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

namespace {

// Removes this process's temporary folders when the tests end.
class TempCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        const std::string prefix = "demo-test-" + std::to_string(getpid()) + "-";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove_all(entry.path(), ec);
    }
};

const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new TempCleanup);

}  // namespace
