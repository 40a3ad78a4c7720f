#include "ui/qt/SettingsObserver.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>

#include "support/SettingsStore.h"

namespace tavix {

// Shared with the store's observer, which may run on another thread while this object goes: the
// context is posted to only under the lock, and only while it is still set.
struct QtSettingsObserver::State {
    std::mutex mutex;
    QObject* context = nullptr;
    std::function<void(const std::string&)> onChange;
};

QtSettingsObserver::QtSettingsObserver(SettingsStore& settings, QObject* context,
                                       std::function<void(const std::string& key)> onChange)
    : state_(std::make_shared<State>()) {
    state_->context = context;
    state_->onChange = std::move(onChange);
    subscription_ = settings.observeChanges([state = state_](const std::string& key) {
        std::lock_guard lock(state->mutex);
        if (!state->context) return;
        QMetaObject::invokeMethod(
            state->context,
            [state, key] {
                std::function<void(const std::string&)> onChange;
                {
                    std::lock_guard lock(state->mutex);
                    if (!state->context) return;
                    onChange = state->onChange;
                }
                onChange(key);
            },
            Qt::QueuedConnection);
    });
}

QtSettingsObserver::~QtSettingsObserver() {
    subscription_.reset();
    std::lock_guard lock(state_->mutex);
    state_->context = nullptr;
}

}  // namespace tavix
