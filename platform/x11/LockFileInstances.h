// The running copy of the application for this user, as a lock file: the first copy holds an
// exclusive flock on "IDENTIFIER.lock" with its process identifier in it, and the kernel lets
// go of it when that process ends, however it ends.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/SystemServices.h"

namespace tavix {

class LockFileInstances : public InstanceRegistry {
public:
    // `directory`: where the lock files go, created (mode 0700) when missing. Empty: the
    // user's runtime directory ($XDG_RUNTIME_DIR/tavix), else the state directory given.
    static std::string defaultDirectory(const std::string& stateDir);

    explicit LockFileInstances(std::string directory);
    ~LockFileInstances() override;

    std::optional<int> registerInstance(const std::string& identifier, int pid) override;
    void unregisterInstance(const std::string& identifier, int pid) override;

private:
    std::string directory_;
    std::mutex lock_;
    std::map<std::string, int> held_;  // identifier → the open, locked file
};

}  // namespace tavix
