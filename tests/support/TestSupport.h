// Temporary directories, file helpers and log capture for the support tests. Linking this file
// points every XDG directory and HOME at a fresh temporary directory, so no test can touch the
// user's real files.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "support/Log.h"
#include "support/Subscription.h"

namespace tavix::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<std::string> listDirectory(const std::string& path);  // names, sorted
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& contents);

struct CapturedMessage {
    LogCategory category;
    LogLevel level;
    std::string text;
};

// Collects every logged message while it lives.
class LogCapture {
public:
    LogCapture();
    std::vector<CapturedMessage> messages() const;
    bool contains(LogLevel level, const std::string& fragment) const;

private:
    mutable std::mutex mutex_;
    std::vector<CapturedMessage> messages_;
    Subscription subscription_;
};

}  // namespace tavix::test
