#include "language/KeyboardLayoutManager.h"

#include <algorithm>
#include <utility>

#include "support/Log.h"
#include "support/WeakCall.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

std::shared_ptr<KeyboardLayoutManager> KeyboardLayoutManager::create(Dispatch& dispatch,
                                                                     InputSourceService& service) {
    return std::make_shared<KeyboardLayoutManager>(Passkey{}, dispatch, service);
}

KeyboardLayoutManager::KeyboardLayoutManager(Passkey, Dispatch& dispatch,
                                             InputSourceService& service)
    : dispatch_(dispatch), service_(service) {}

KeyboardLayoutManager::~KeyboardLayoutManager() = default;

void KeyboardLayoutManager::setLayoutsChangedHook(LayoutsChangedHook hook) {
    std::lock_guard guard(lock_);
    hooks_.layoutsChanged = std::move(hook);
}

void KeyboardLayoutManager::setLayoutCorrectedHook(LayoutCorrectedHook hook) {
    std::lock_guard guard(lock_);
    hooks_.layoutCorrected = std::move(hook);
}

void KeyboardLayoutManager::setSecureInputCheck(SecureInputCheck check) {
    std::lock_guard guard(lock_);
    hooks_.secureInputActive = std::move(check);
}

void KeyboardLayoutManager::setIncidentRecorder(IncidentRecorder recorder) {
    std::lock_guard guard(lock_);
    hooks_.recordIncident = std::move(recorder);
}

void KeyboardLayoutManager::setSlowCallReporter(SlowCallReporter reporter) {
    std::lock_guard guard(lock_);
    hooks_.reportSlowCall = std::move(reporter);
}

KeyboardLayoutManager::Hooks KeyboardLayoutManager::hooks() const {
    std::lock_guard guard(lock_);
    return hooks_;
}

uint32_t KeyboardLayoutManager::keyboardType() const {
    return service_.keyboardType();
}

std::vector<KeyboardLayout> KeyboardLayoutManager::enabledLayouts() {
    const double now = dispatch_.clock().now();
    {
        std::lock_guard guard(lock_);
        if (list_ && now - listTime_ < kListLifetime) return *list_;
    }
    if (!dispatch_.isMainThread()) {
        queueRefresh();
        std::lock_guard guard(lock_);
        return list_ ? *list_ : std::vector<KeyboardLayout>{};
    }

    std::vector<InputSourceRef> sources = service_.enabledInputSources();
    reportSlowCall("tis_list", now);
    // The port cannot tell "no list" from an empty one; either way nothing is cached, so the
    // next request asks again.
    if (sources.empty()) return {};

    std::vector<KeyboardLayout> layouts;
    for (const InputSourceRef& source : sources) {
        if (!source || source->category() != InputSourceCategory::keyboardInputSource) continue;
        if (source->id().empty() || source->localizedName().empty()) continue;
        if (!source->isSelectCapable()) continue;
        layouts.push_back(KeyboardLayout{source->id(), source->localizedName(), source});
    }
    std::lock_guard guard(lock_);
    list_ = layouts;
    listTime_ = now;
    return layouts;
}

void KeyboardLayoutManager::refreshCurrent() {
    const double start = dispatch_.clock().now();
    InputSourceRef source = service_.currentKeyboardInputSource();
    reportSlowCall("tis_curr", start);
    std::lock_guard guard(lock_);
    if (source && !source->id().empty() && !source->localizedName().empty()) {
        currentID_ = source->id();
        currentName_ = source->localizedName();
        currentSource_ = std::move(source);
    } else {
        currentID_.reset();
        currentName_.reset();
        currentSource_.reset();
    }
}

std::optional<CurrentLayout> KeyboardLayoutManager::current() {
    auto cached = [this]() -> std::optional<CurrentLayout> {
        std::lock_guard guard(lock_);
        if (currentID_ && currentName_) return CurrentLayout{*currentID_, *currentName_};
        return std::nullopt;
    };
    if (auto layout = cached()) return layout;
    if (!dispatch_.isMainThread()) {
        queueRefresh();
        return std::nullopt;
    }
    refreshCurrent();
    return cached();
}

InputSourceRef KeyboardLayoutManager::currentSource() {
    auto cached = [this]() {
        std::lock_guard guard(lock_);
        return currentSource_;
    };
    if (auto source = cached()) return source;
    if (!dispatch_.isMainThread()) {
        queueRefresh();
        return nullptr;
    }
    refreshCurrent();
    return cached();
}

void KeyboardLayoutManager::refresh() {
    std::vector<KeyboardLayout> layouts = enabledLayouts();
    refreshCurrent();
    LayoutsChangedHook hook = hooks().layoutsChanged;
    if (!hook) return;
    std::vector<InputSourceRef> sources;
    sources.reserve(layouts.size() + 1);
    for (const KeyboardLayout& layout : layouts) sources.push_back(layout.source);
    // The selected source goes last even when the list holds it already: a source that is
    // selected but not listed (an input method's keyboard) still gets its layout data cached.
    if (InputSourceRef selected = currentSource()) sources.push_back(std::move(selected));
    hook(sources);
}

void KeyboardLayoutManager::select(const std::string& id) {
    std::optional<KeyboardLayout> found;
    {
        std::lock_guard guard(lock_);
        if (list_) {
            for (const KeyboardLayout& layout : *list_) {
                if (layout.id == id) {
                    found = layout;
                    break;
                }
            }
        }
    }
    if (!found) {
        for (const KeyboardLayout& layout : enabledLayouts()) {
            if (layout.id == id) {
                found = layout;
                break;
            }
        }
    }
    if (found) select(found->source, found->id, found->name);
}

void KeyboardLayoutManager::selectNext() {
    std::vector<KeyboardLayout> layouts = enabledLayouts();
    if (layouts.size() < 2) return;
    std::optional<CurrentLayout> selected = current();
    if (!selected) return;
    std::size_t position = 0;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i].id == selected->id) {
            position = i;
            break;
        }
    }
    const KeyboardLayout& next = layouts[(position + 1) % layouts.size()];
    select(next.source, next.id, next.name);
}

void KeyboardLayoutManager::select(const InputSourceRef& source, const std::string& id,
                                   const std::string& name) {
    // A refused request is caught by the verification below like any switch that did not land.
    service_.select(source);
    uint64_t request = 0;
    {
        std::lock_guard guard(lock_);
        currentID_ = id;
        currentName_ = name;
        currentSource_ = source;
        request = ++selectRequests_;
    }
    scheduleOnMain(kSwitchVerificationDelay,
                   weakCall(weak_from_this(), [id, request](KeyboardLayoutManager& self) {
                       self.verifySwitch(id, request);
                   }));
}

void KeyboardLayoutManager::verifySwitch(const std::string& expectedID, uint64_t request) {
    // While a password field holds secure input the system may keep another layout selected.
    if (isSecureInputActive()) return;
    {
        // A newer switch was asked for since: this one has nothing left to land.
        std::lock_guard guard(lock_);
        if (request != selectRequests_) return;
    }
    refreshCurrent();
    std::optional<std::string> actual;
    {
        std::lock_guard guard(lock_);
        actual = currentID_;
    }
    if (actual == expectedID) return;
    log::error(LogCategory::app, "layout switch did not land; cache reconciled to the real layout");
    Hooks h = hooks();
    if (h.recordIncident) {
        h.recordIncident("switch_not_landed",
                         {{"expected", expectedID}, {"actual", actual.value_or("nil")}});
    }
    if (h.layoutCorrected) h.layoutCorrected();
}

void KeyboardLayoutManager::scheduleDriftCheck(const std::string& reason, double seconds) {
    scheduleOnMain(seconds, weakCall(weak_from_this(), [reason](KeyboardLayoutManager& self) {
                       self.checkDrift(reason);
                   }));
}

bool KeyboardLayoutManager::checkDrift(const std::string& reason) {
    if (!dispatch_.isMainThread()) return false;
    if (isSecureInputActive()) return false;
    auto cachedID = [this] {
        std::lock_guard guard(lock_);
        return currentID_;
    };
    std::optional<std::string> cached = cachedID();
    refresh();
    std::optional<std::string> real = cachedID();
    if (!real || cached == real) return false;

    log::error(LogCategory::app, "layout cache drifted ({}); repaired", reason);
    Hooks h = hooks();
    if (h.recordIncident) {
        h.recordIncident("layout_desync",
                         {{"reason", reason}, {"cached", cached.value_or("nil")}, {"real", *real}});
    }
    if (h.layoutCorrected) h.layoutCorrected();
    return true;
}

void KeyboardLayoutManager::invalidate() {
    std::lock_guard guard(lock_);
    list_.reset();
    listTime_ = 0;
    currentID_.reset();
    currentName_.reset();
    currentSource_.reset();
}

bool KeyboardLayoutManager::isSecureInputActive() const {
    SecureInputCheck check = hooks().secureInputActive;
    return check && check();
}

void KeyboardLayoutManager::queueRefresh() {
    // Requests from other threads coalesce into one refresh: each refresh also reloads the
    // profiles through the layouts-changed hook, which must not pile up behind a busy main
    // thread.
    if (refreshQueued_.exchange(true)) return;
    dispatch_.mainQueue().async(weakCall(weak_from_this(), [](KeyboardLayoutManager& self) {
        self.refreshQueued_ = false;
        self.refresh();
    }));
}

void KeyboardLayoutManager::scheduleOnMain(double seconds, Block block) {
    SourceToken token = dispatch_.mainQueue().asyncAfter(seconds, std::move(block));
    std::lock_guard guard(timersLock_);
    std::erase_if(timers_, [](const SourceToken& timer) { return timer->isCancelled(); });
    timers_.push_back(std::move(token));
}

void KeyboardLayoutManager::reportSlowCall(const char* name, double startTime) {
    const double elapsed = dispatch_.clock().now() - startTime;
    if (elapsed < kSlowCallThreshold) return;
    if (SlowCallReporter report = hooks().reportSlowCall) report(name, elapsed * 1000.0);
}

}  // namespace tavix
