#include "platform/x11/LockFileInstances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/Log.h"

namespace tavix {
namespace {

// The holder writes its pid right after taking the lock; a reader that comes in between waits
// this long for it.
constexpr int kPidReadAttempts = 20;
constexpr useconds_t kPidReadPause = 10'000;

int readPid(int fd) {
    for (int attempt = 0; attempt < kPidReadAttempts; ++attempt) {
        char text[32] = {};
        const ssize_t length = pread(fd, text, sizeof(text) - 1, 0);
        if (length > 0) {
            const long pid = std::strtol(text, nullptr, 10);
            if (pid > 0) return static_cast<int>(pid);
        }
        usleep(kPidReadPause);
    }
    return 0;
}

}  // namespace

std::string LockFileInstances::defaultDirectory(const std::string& stateDir) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return std::string(runtime) + "/tavix";
    return stateDir;
}

LockFileInstances::LockFileInstances(std::string directory) : directory_(std::move(directory)) {}

LockFileInstances::~LockFileInstances() {
    std::lock_guard guard(lock_);
    for (const auto& [identifier, fd] : held_) close(fd);
}

std::optional<int> LockFileInstances::registerInstance(const std::string& identifier, int pid) {
    std::lock_guard guard(lock_);
    if (held_.contains(identifier)) return std::nullopt;
    // Missing parents too: the state directory may not exist yet on a first start.
    for (std::size_t slash = directory_.find('/', 1);; slash = directory_.find('/', slash + 1)) {
        mkdir(directory_.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
    const std::string path = directory_ + "/" + identifier + ".lock";
    // Close-on-exec: a child (the relaunch shell, the guardian) must not keep the lock alive.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Better two copies than none: a lock that cannot be taken does not stop the start.
        log::warning(LogCategory::app, "Cannot check for another running Tavix ({}: {})", path,
                     std::strerror(errno));
        return std::nullopt;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int other = errno == EWOULDBLOCK ? readPid(fd) : -1;
        close(fd);
        if (other < 0) {
            log::warning(LogCategory::app, "Cannot check for another running Tavix ({}: {})", path,
                         std::strerror(errno));
            return std::nullopt;
        }
        return other;
    }
    const std::string text = std::to_string(pid) + "\n";
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        log::warning(LogCategory::app, "Cannot write {}: {}", path, std::strerror(errno));
    }
    held_.emplace(identifier, fd);
    return std::nullopt;
}

void LockFileInstances::unregisterInstance(const std::string& identifier, int) {
    std::lock_guard guard(lock_);
    auto found = held_.find(identifier);
    if (found == held_.end()) return;
    // The file stays: removing it would let a copy starting now lock a different file while
    // another one still waits on this one.
    close(found->second);
    held_.erase(found);
}

}  // namespace tavix
