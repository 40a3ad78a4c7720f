#include "support/SettingsFileWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "support/Log.h"

namespace tavix {

struct SettingsFileWatcher::State {
    State(RunLoop& loop, Block onChange, double settleSeconds)
        : loop(loop), onChange(std::move(onChange)), settleSeconds(settleSeconds) {}
    ~State() {
        // Stop the loop from polling the descriptor before it is closed.
        source.reset();
        settling.reset();
        if (fd >= 0) ::close(fd);
    }

    bool watch(const std::filesystem::path& file, std::string& error);
    void readEvents();

    RunLoop& loop;
    const Block onChange;
    const double settleSeconds;
    int fd = -1;
    std::map<int, std::vector<std::string>> namesByWatch;  // the names that matter per directory
    std::map<int, std::string> directoryByWatch;
    SourceToken source;
    SourceToken settling;  // set while a burst is being gathered
};

bool SettingsFileWatcher::State::watch(const std::filesystem::path& file, std::string& error) {
    const std::filesystem::path directory =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // A rename over the file, an in-place rewrite, a removal; creating a name covers a link made
    // in place.
    constexpr std::uint32_t kMask =
        IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_ONLYDIR;
    const int wd = ::inotify_add_watch(fd, directory.c_str(), kMask);
    if (wd < 0) {
        error = "watching " + directory.string() + ": " + std::strerror(errno);
        return false;
    }
    namesByWatch[wd].push_back(file.filename().string());
    directoryByWatch[wd] = directory.string();
    return true;
}

void SettingsFileWatcher::State::readEvents() {
    alignas(inotify_event) char buffer[16 * 1024];
    bool changed = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EAGAIN: drained
        for (const char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            // Events were dropped: one of them may have been ours.
            if (event->mask & IN_Q_OVERFLOW) changed = true;
            if (event->mask & IN_IGNORED) {
                log::warning(LogCategory::app,
                             "No longer watching {} for settings changes: the directory is gone",
                             directoryByWatch[event->wd]);
                namesByWatch.erase(event->wd);
                continue;
            }
            const auto names = namesByWatch.find(event->wd);
            if (names == namesByWatch.end() || event->len == 0) continue;
            for (const auto& name : names->second) {
                if (name == event->name) changed = true;
            }
        }
    }
    if (!changed || settling) return;
    settling = loop.addTimer(settleSeconds, 0, [this] {
        settling.reset();  // changes from here on start the next burst
        onChange();
    });
}

std::unique_ptr<SettingsFileWatcher> SettingsFileWatcher::start(RunLoop& loop,
                                                                const std::string& filePath,
                                                                Block onChange, std::string& error,
                                                                double settleSeconds) {
    auto state = std::make_unique<State>(loop, std::move(onChange), settleSeconds);
    state->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->fd < 0) {
        error = std::string("inotify: ") + std::strerror(errno);
        return nullptr;
    }
    const std::filesystem::path file(filePath);
    std::error_code ec;
    if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "creating " + file.parent_path().string() + ": " + ec.message();
        return nullptr;
    }
    if (!state->watch(file, error)) return nullptr;
    // Writes through a link replace the file it leads to, in that file's directory.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
        const std::filesystem::path target = std::filesystem::weakly_canonical(file, ec);
        std::string targetError;
        if (!ec && !state->watch(target, targetError)) {
            log::warning(LogCategory::app, "Settings changes made through {} go unnoticed: {}",
                         target.string(), targetError);
        }
    }
    State* raw = state.get();
    state->source = loop.addFdSource(state->fd, [raw] { raw->readEvents(); });
    return std::unique_ptr<SettingsFileWatcher>(new SettingsFileWatcher(std::move(state)));
}

SettingsFileWatcher::SettingsFileWatcher(std::unique_ptr<State> state) : state_(std::move(state)) {}

SettingsFileWatcher::~SettingsFileWatcher() = default;

}  // namespace tavix
