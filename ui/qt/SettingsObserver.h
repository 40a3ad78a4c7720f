// Settings changes delivered on the Qt thread. The store calls its observers on whichever thread
// wrote or reloaded the file (a `tavix defaults write` arrives on the file watcher's), and a
// widget may only be touched on its own thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/Subscription.h"

class QObject;

namespace tavix {

class SettingsStore;

class QtSettingsObserver {
public:
    // Calls `onChange` with each changed key, later, on `context`'s thread. `context` must outlive
    // this object; once this object is destroyed no further call arrives, not even one queued.
    QtSettingsObserver(SettingsStore& settings, QObject* context,
                       std::function<void(const std::string& key)> onChange);
    ~QtSettingsObserver();
    QtSettingsObserver(const QtSettingsObserver&) = delete;
    QtSettingsObserver& operator=(const QtSettingsObserver&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
    Subscription subscription_;
};

}  // namespace tavix
