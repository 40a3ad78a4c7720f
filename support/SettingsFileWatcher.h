// Tells a running Tavix that its settings file was changed by someone else (`tavix defaults`, a
// text editor), so that the store can reload it.
//
// Writers replace the file by renaming a new one over it, so the file's directory is watched
// (inotify), not the file: a name moved in, a file written and closed, a name deleted or moved
// away. When the path is a symbolic link, the directory of the file it leads to is watched too.
// Events for other names (the lock file, temporary files) are ignored.
//
// A burst of changes becomes one call: the first change starts a short wait, later changes during
// the wait join it, and `onChange` runs on the run loop when the wait is over, so it sees the
// state after every change it was called for. Create and destroy the watcher on the loop's
// thread, or while that loop is not running.
#pragma once

#include <memory>
#include <string>

#include "support/dispatch/Dispatch.h"

namespace tavix {

class SettingsFileWatcher {
public:
    static constexpr double kDefaultSettleSeconds = 0.2;

    // Watches `filePath` on `loop`; creates the file's directory when it is missing (the first
    // `tavix defaults write` would create it). Null with `error` set when it cannot watch.
    static std::unique_ptr<SettingsFileWatcher> start(RunLoop& loop, const std::string& filePath,
                                                      Block onChange, std::string& error,
                                                      double settleSeconds = kDefaultSettleSeconds);
    ~SettingsFileWatcher();
    SettingsFileWatcher(const SettingsFileWatcher&) = delete;
    SettingsFileWatcher& operator=(const SettingsFileWatcher&) = delete;

private:
    struct State;
    explicit SettingsFileWatcher(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tavix
