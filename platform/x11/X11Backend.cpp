#include "platform/x11/X11Backend.h"

#include "platform/x11/CanberraSound.h"
#include "platform/x11/DBusScreenLock.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventTaps.h"
#include "platform/x11/X11Guardian.h"
#include "platform/x11/X11HidMonitor.h"
#include "platform/x11/X11Injector.h"
#include "platform/x11/X11InputSources.h"
#include "platform/x11/X11Workspace.h"
#include "support/Log.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

X11Backend::X11Backend(Dispatch& dispatch) : dispatch_(dispatch) {}

std::unique_ptr<X11Backend> X11Backend::open(Dispatch& dispatch, Options options,
                                             std::string& error) {
    std::unique_ptr<X11Display> posting = X11Display::open(options.display, error);
    if (!posting) return nullptr;
    if (std::string missing = missingX11Extensions(posting->get()); !missing.empty()) {
        error = missing;
        return nullptr;
    }
    std::unique_ptr<X11Backend> backend(new X11Backend(dispatch));
    backend->displayName_ = posting->name();
    if (!options.guardianExecutable.empty()) {
        std::string guardianError;
        backend->guardian_ =
            X11Guardian::start(options.guardianExecutable, backend->displayName_, guardianError);
        if (!backend->guardian_) {
            log::error(LogCategory::app, "No guardian process: {}", guardianError);
        }
    }
    backend->injector_ = std::make_unique<X11Injector>(dispatch, std::move(posting));
    X11EventTaps::Options tapOptions;
    tapOptions.tapTimeout = options.tapTimeout;
    tapOptions.onPanic = std::move(options.onPanic);
    if (X11Guardian* guardian = backend->guardian_.get()) {
        tapOptions.onGrabConnection = [guardian](unsigned long window) {
            guardian->watchConnection(window);
        };
    }
    backend->taps_ = X11EventTaps::create(dispatch, *backend->injector_, backend->displayName_,
                                          std::move(tapOptions));
    backend->noticeLoop_ = dispatch.startThread("com.tavix.x11-notices", QualityOfService::utility);
    backend->inputSources_ = X11InputSources::create(
        dispatch, *backend->injector_, backend->displayName_, *backend->noticeLoop_, error);
    if (!backend->inputSources_) return nullptr;
    backend->workspace_ =
        X11Workspace::create(dispatch, backend->displayName_, *backend->noticeLoop_, error);
    if (!backend->workspace_) return nullptr;
    backend->hid_ = std::make_unique<X11HidMonitor>();
    backend->screenLock_ = DBusScreenLock::create(dispatch, *backend->noticeLoop_);
    backend->sound_ = std::make_unique<CanberraSound>(dispatch);
    return backend;
}

X11Backend::~X11Backend() {
    sound_.reset();
    screenLock_.reset();
    hid_.reset();
    workspace_.reset();
    inputSources_.reset();
    if (noticeLoop_) {
        noticeLoop_->stop();
        dispatch_.joinThread(*noticeLoop_);
    }
    taps_.reset();
    if (injector_) injector_->releaseHeldKeys();
    injector_.reset();
    guardian_.reset();
}

Platform X11Backend::platform() {
    Platform platform;
    platform.dispatch = &dispatch_;
    platform.events = taps_.get();
    platform.inputSources = inputSources_.get();
    platform.workspace = workspace_.get();
    platform.hid = hid_.get();
    platform.screenLock = screenLock_.get();
    platform.sound = sound_.get();
    platform.paths = Paths::fromEnvironment();
    platform.quirks.postedInputKeepsPace = true;
    return platform;
}

}  // namespace tavix
