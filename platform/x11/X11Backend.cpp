#include "platform/x11/X11Backend.h"

#include <mutex>
#include <optional>

#include "platform/x11/AtspiTextAccess.h"
#include "platform/x11/CanberraSound.h"
#include "platform/x11/DBusScreenLock.h"
#include "platform/x11/X11DesktopShortcuts.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventTaps.h"
#include "platform/x11/X11Guardian.h"
#include "platform/x11/X11HidMonitor.h"
#include "platform/x11/X11Injector.h"
#include "platform/x11/X11InputSources.h"
#include "platform/x11/X11PrimarySelection.h"
#include "platform/x11/X11SecureInput.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XdgAutostart.h"
#include "support/Log.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

// Secure input on X11: the focused field of the application in front is a password field (as
// its toolkit tells over AT-SPI), or another client holds the keyboard (a password prompt, a
// screen locker). The grab probe briefly takes the keyboard (the focused window sees a grab come
// and go), and the replacer asks before every key it posts: one answer serves the keys of one
// correction. A focus change into or out of a password field drops the answer at once.
class X11SecureInputSources : public SecureInputProbe {
public:
    static constexpr double kAnswerLifetime = 0.1;
    X11SecureInputSources(Clock& clock, X11SecureInput* grabProbe, AtspiTextAccess* textAccess,
                          Workspace* workspace)
        : clock_(clock), grabProbe_(grabProbe), textAccess_(textAccess), workspace_(workspace) {
        if (textAccess_) {
            textAccess_->setPasswordFocusHandler([this] {
                std::function<void()> handler;
                {
                    std::lock_guard guard(lock_);
                    answer_.reset();
                    handler = changeHandler_;
                }
                if (handler) handler();
            });
        }
    }
    bool isSecureEventInputEnabled() override {
        std::lock_guard guard(lock_);
        const double now = clock_.now();
        if (!answer_ || now - answeredAt_ >= kAnswerLifetime) {
            std::string reason;
            answer_ = ask(reason);
            answeredAt_ = clock_.now();
            if (*answer_ != lastAnswer_) {
                lastAnswer_ = *answer_;
                log::debug(LogCategory::tap, "Secure input {}{}", *answer_ ? "on: " : "off",
                           reason);
            }
        }
        return *answer_;
    }

    void setChangeHandler(std::function<void()> handler) override {
        std::lock_guard guard(lock_);
        changeHandler_ = std::move(handler);
    }

private:
    bool ask(std::string& reason) {
        if (textAccess_ && workspace_) {
            std::optional<RunningApplication> front = workspace_->frontmostApplication();
            if (front && textAccess_->isPasswordFieldFocused(front->pid)) {
                reason = "a password field of " + front->bundleID;
                return true;
            }
        }
        if (grabProbe_ && grabProbe_->isSecureEventInputEnabled()) {
            reason = "another client holds the keyboard";
            return true;
        }
        return false;
    }

    Clock& clock_;
    X11SecureInput* grabProbe_;
    AtspiTextAccess* textAccess_;
    Workspace* workspace_;
    std::mutex lock_;
    std::optional<bool> answer_;
    bool lastAnswer_ = false;
    double answeredAt_ = 0;
    std::function<void()> changeHandler_;
};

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
    std::string textAccessError;
    backend->textAccess_ = AtspiTextAccess::open(textAccessError);
    if (!backend->textAccess_) {
        log::info(LogCategory::app,
                  "Text fields are corrected by keystrokes only and password fields are not "
                  "recognised: {}",
                  textAccessError);
    }
    std::string secureError;
    backend->secureProbe_ = X11SecureInput::open(backend->displayName_, secureError);
    if (!backend->secureProbe_) {
        log::error(LogCategory::app, "Keyboard grabs of password prompts are not watched: {}",
                   secureError);
    }
    backend->secureInput_ = std::make_unique<X11SecureInputSources>(
        dispatch.clock(), backend->secureProbe_.get(), backend->textAccess_.get(),
        backend->workspace_.get());
    std::string selectionError;
    backend->selection_ = X11PrimarySelection::open(backend->displayName_, selectionError);
    if (!backend->selection_) {
        log::error(LogCategory::app, "Selections are converted only where AT-SPI reads them: {}",
                   selectionError);
    }
    backend->autostart_ = XdgAutostart::forThisProgram();
    backend->shortcuts_ = std::make_unique<X11DesktopShortcuts>(
        X11DesktopShortcuts::optionsFromEnvironment(backend->displayName_));
    return backend;
}

X11Backend::~X11Backend() {
    // The AT-SPI thread ends first, so no focus change calls into the secure input sources.
    textAccess_.reset();
    secureInput_.reset();
    secureProbe_.reset();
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
    platform.secureInput = secureInput_.get();
    platform.textAccess = textAccess_.get();
    platform.loginItem = autostart_.get();
    platform.shortcuts = shortcuts_.get();
    platform.selection = selection_.get();
    platform.paths = Paths::fromEnvironment();
    platform.quirks.postedInputKeepsPace = true;
    // Terminals, by desktop-file id or lower-cased window class: a selection there is a copy
    // mark, and typed text goes to the prompt.
    platform.quirks.typingKeepsSelection = {"org.gnome.terminal",
                                            "org.gnome.Terminal",
                                            "org.gnome.Console",
                                            "org.gnome.console",
                                            "kgx",
                                            "org.kde.konsole",
                                            "konsole",
                                            "xterm",
                                            "debian-xterm",
                                            "uxterm",
                                            "debian-uxterm",
                                            "xfce4-terminal",
                                            "terminator",
                                            "com.gexperts.Tilix",
                                            "tilix",
                                            "kitty",
                                            "alacritty",
                                            "Alacritty",
                                            "org.wezfurlong.wezterm",
                                            "foot",
                                            "footclient",
                                            "urxvt",
                                            "rxvt-unicode",
                                            "lxterminal",
                                            "mate-terminal",
                                            "qterminal",
                                            "terminology",
                                            "st",
                                            "st-256color",
                                            "sakura",
                                            "guake",
                                            "tilda",
                                            "io.elementary.terminal",
                                            "com.raggesilver.BlackBox",
                                            "cool-retro-term",
                                            "yakuake"};
    return platform;
}

}  // namespace tavix
