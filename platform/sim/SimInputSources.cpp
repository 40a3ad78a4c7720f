#include "platform/sim/SimInputSources.h"

#include <algorithm>

namespace tavix {

SimInputSource::SimInputSource(std::string id, std::string localizedName,
                               InputSourceCategory category, bool selectCapable,
                               std::shared_ptr<const XkbKeyLayout> layout)
    : id_(std::move(id)),
      localizedName_(std::move(localizedName)),
      category_(category),
      selectCapable_(selectCapable),
      layout_(std::move(layout)) {}

SimInputSources::SimInputSources(Dispatch& dispatch, SimLockRef lock)
    : lock_(std::move(lock)), enabledChanged_(dispatch), selectedChanged_(dispatch) {}

std::vector<InputSourceRef> SimInputSources::enabledInputSources() {
    SimGuard guard(*lock_);
    return {enabled_.begin(), enabled_.end()};
}

std::shared_ptr<const SimInputSource> SimInputSources::current() const {
    SimGuard guard(*lock_);
    return current_;
}

std::string SimInputSources::currentID() const {
    SimGuard guard(*lock_);
    return current_ ? current_->id() : std::string();
}

void SimInputSources::setIgnoresSelect(bool ignores) {
    SimGuard guard(*lock_);
    ignoresSelect_ = ignores;
}

std::shared_ptr<const SimInputSource> SimInputSources::find(const std::string& id) const {
    SimGuard guard(*lock_);
    auto it = std::find_if(enabled_.begin(), enabled_.end(),
                           [&](const auto& source) { return source->id() == id; });
    return it == enabled_.end() ? nullptr : *it;
}

std::shared_ptr<const SimInputSource> SimInputSources::enableLayout(const std::string& xkbName) {
    if (auto existing = find(xkbName)) return existing;
    // Compiling a keymap takes a while: not under the lock.
    return enableLayout(xkbName, XkbKeyLayout::load(xkbName));
}

std::shared_ptr<const SimInputSource> SimInputSources::enableLayout(
    const std::string& xkbName, std::shared_ptr<const XkbKeyLayout> layout) {
    SimGuard guard(*lock_);
    if (auto existing = find(xkbName)) return existing;
    if (!layout) return nullptr;
    auto source = std::make_shared<const SimInputSource>(
        xkbName, layout->displayName(), InputSourceCategory::keyboardInputSource, true, layout);
    enabled_.push_back(source);
    enabledChanged_.post();
    if (!current_) makeCurrent(source);
    return source;
}

std::shared_ptr<const SimInputSource> SimInputSources::enableOther(const std::string& id,
                                                                   const std::string& name,
                                                                   InputSourceCategory category,
                                                                   bool selectCapable) {
    SimGuard guard(*lock_);
    if (auto existing = find(id)) return existing;
    auto source =
        std::make_shared<const SimInputSource>(id, name, category, selectCapable, nullptr);
    enabled_.push_back(source);
    enabledChanged_.post();
    return source;
}

void SimInputSources::disable(const std::string& id) {
    SimGuard guard(*lock_);
    auto source = find(id);
    if (!source) return;
    std::erase(enabled_, source);
    enabledChanged_.post();
    if (current_ != source) return;
    auto next = std::find_if(enabled_.begin(), enabled_.end(),
                             [](const auto& s) { return s->xkbLayout() != nullptr; });
    makeCurrent(next == enabled_.end() ? nullptr : *next);
}

bool SimInputSources::select(const InputSourceRef& source) {
    if (!source) return false;
    SimGuard guard(*lock_);
    auto enabled = find(source->id());
    if (!enabled || !enabled->isSelectCapable() || !enabled->xkbLayout()) return false;
    if (!ignoresSelect_) makeCurrent(enabled);
    return true;
}

bool SimInputSources::selectByHand(const std::string& id, bool notify) {
    SimGuard guard(*lock_);
    auto source = find(id);
    if (!source || !source->xkbLayout()) return false;
    makeCurrent(source, notify);
    return true;
}

void SimInputSources::makeCurrent(std::shared_ptr<const SimInputSource> source, bool notify) {
    if (source == current_) return;
    current_ = std::move(source);
    if (notify) selectedChanged_.post();
}

}  // namespace tavix
