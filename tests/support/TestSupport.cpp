#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavix::test {
namespace {

std::string makeTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Runs before any test: a private home for the whole process.
class PrivateHome : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = makeTemporaryDirectory();
        for (const char* variable :
             {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const std::string dir = root_ + "/" + variable;
            std::filesystem::create_directories(dir);
            ::setenv(variable, dir.c_str(), 1);
        }
        log::setOutput(LogOutput::none);  // tests read the log through LogCapture
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::string root_;
};

[[maybe_unused]] const auto* const kPrivateHome =
    ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace

TempDir::TempDir() : path_(makeTemporaryDirectory()) {}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void writeFile(const std::string& path, const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

LogCapture::LogCapture()
    : subscription_(
          log::addSink([this](LogCategory category, LogLevel level, const std::string& text) {
              std::lock_guard lock(mutex_);
              messages_.push_back({category, level, text});
          })) {}

std::vector<CapturedMessage> LogCapture::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

bool LogCapture::contains(LogLevel level, const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(messages_.begin(), messages_.end(), [&](const CapturedMessage& message) {
        return message.level == level && message.text.find(fragment) != std::string::npos;
    });
}

}  // namespace tavix::test
