#include "platform/sim/SimWorkspace.h"

#include <stdexcept>

#include "support/Unicode.h"

namespace tavix {
namespace {

bool contains(const TextAccessService::Rect& rect, Point point) {
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y &&
           point.y < rect.y + rect.height;
}

}  // namespace

SimWorkspace::SimWorkspace(Dispatch& dispatch, SimLockRef lock)
    : lock_(std::move(lock)), activated_(dispatch) {}

std::optional<RunningApplication> SimWorkspace::frontmostApplication() {
    SimGuard guard(*lock_);
    if (!frontmost_) return std::nullopt;
    return application(*frontmost_);
}

std::vector<RunningApplication> SimWorkspace::runningApplications() {
    SimGuard guard(*lock_);
    std::vector<RunningApplication> out;
    for (const auto& [pid, app] : apps_) out.push_back(app.info);
    return out;
}

std::optional<RunningApplication> SimWorkspace::application(int pid) const {
    SimGuard guard(*lock_);
    auto it = apps_.find(pid);
    if (it == apps_.end()) return std::nullopt;
    return it->second.info;
}

bool SimWorkspace::openURL(const std::string& url) {
    SimGuard guard(*lock_);
    openedURLs_.push_back(url);
    return true;
}

bool SimWorkspace::revealFile(const std::string& path) {
    SimGuard guard(*lock_);
    revealedFiles_.push_back(path);
    return true;
}

std::vector<std::string> SimWorkspace::openedURLs() const {
    SimGuard guard(*lock_);
    return openedURLs_;
}

std::vector<std::string> SimWorkspace::revealedFiles() const {
    SimGuard guard(*lock_);
    return revealedFiles_;
}

int SimWorkspace::currentProcessID() const {
    SimGuard guard(*lock_);
    return ownPid_;
}

void SimWorkspace::setCurrentProcessID(int pid) {
    SimGuard guard(*lock_);
    ownPid_ = pid;
}

int SimWorkspace::launch(const std::string& bundleID, const std::string& name) {
    SimGuard guard(*lock_);
    int pid = nextPid_++;
    apps_[pid].info = RunningApplication{bundleID, pid, name};
    return pid;
}

void SimWorkspace::quit(int pid) {
    SimGuard guard(*lock_);
    apps_.erase(pid);
    if (frontmost_ == pid) frontmost_.reset();
}

bool SimWorkspace::activate(int pid) {
    SimGuard guard(*lock_);
    auto it = apps_.find(pid);
    if (it == apps_.end()) return false;
    if (frontmost_ == pid) return true;
    frontmost_ = pid;
    activated_.post(it->second.info);
    return true;
}

SimTextField& SimWorkspace::addTextField(int pid, SimFieldOptions options) {
    SimGuard guard(*lock_);
    auto it = apps_.find(pid);
    if (it == apps_.end()) throw std::invalid_argument("no simulated application with that pid");
    TextAccessService::Rect frame{100, 100 + 50.0 * static_cast<double>(fieldCount_++), 640, 30};
    auto field = std::make_shared<SimTextField>(pid, std::move(options), frame, lock_);
    it->second.fields.push_back(field);
    if (!it->second.focused) it->second.focused = field;
    return *field;
}

void SimWorkspace::focus(const SimTextField& field) {
    SimGuard guard(*lock_);
    auto it = apps_.find(field.pid());
    if (it == apps_.end()) return;
    for (const auto& candidate : it->second.fields) {
        if (candidate.get() == &field) it->second.focused = candidate;
    }
    activate(field.pid());
}

std::shared_ptr<SimTextField> SimWorkspace::focusedField(int pid) const {
    SimGuard guard(*lock_);
    auto it = apps_.find(pid);
    return it == apps_.end() ? nullptr : it->second.focused;
}

std::shared_ptr<SimTextField> SimWorkspace::focusedField() const {
    SimGuard guard(*lock_);
    return frontmost_ ? focusedField(*frontmost_) : nullptr;
}

std::optional<std::string> SimWorkspace::focusedSelection(double /*timeout*/) {
    std::shared_ptr<SimTextField> field = focusedField();
    // A password field never hands its text over.
    if (!field || field->isPassword()) return std::nullopt;
    const TextRange range = field->selection();
    if (range.length == 0) return std::nullopt;
    return utf16ToUtf8(field->utf16().substr(static_cast<std::size_t>(range.location),
                                             static_cast<std::size_t>(range.length)));
}

std::shared_ptr<SimTextField> SimWorkspace::fieldAt(Point point) const {
    SimGuard guard(*lock_);
    for (const auto& [pid, app] : apps_) {
        for (const auto& field : app.fields) {
            if (contains(field->frame(), point)) return field;
        }
    }
    return nullptr;
}

}  // namespace tavix
