#include "platform/x11/X11EventTaps.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "platform/xkb/KeyCodeTable.h"
#include "support/Log.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

namespace {

using SteadyClock = std::chrono::steady_clock;

enum class TapKind { keyboard, pointerGuard, clickObserver };

// evdev codes of the keys the tap reads as modifiers, with the flag each one holds.
uint64_t modifierFlag(unsigned evdev) {
    switch (evdev) {
        case 42:  // left shift
        case 54:  // right shift
            return EventFlags::shift;
        case 29:  // left control
        case 97:  // right control
            return EventFlags::control;
        case 56:   // left alt
        case 100:  // right alt, AltGr
            return EventFlags::alternate;
        case 125:  // left super
        case 126:  // right super
            return EventFlags::command;
        default:
            return 0;
    }
}
constexpr unsigned kCapsLock = 58;
// The panic chord: Backspace, Return and Escape held together.
constexpr unsigned kPanicKeys[] = {14, 28, 1};

// How long a grab waits for the keys held when it was asked for to come up before it grabs
// anyway.
constexpr double kGrabKeysUpLimit = 2.0;
constexpr double kGrabRetryInterval = 0.02;

bool isXTestDevice(const char* name) {
    return name && std::string_view(name).find("XTEST") != std::string_view::npos;
}

// Xlib's default handlers end the process on any protocol error (a device that went away between
// listing and grabbing it) or on a lost connection (the guardian closing a stopped process's
// grab connection). Neither may take Tavix down: errors are logged, a lost connection marks its
// tap invalid so it is reinstalled.
int onXError(Display*, XErrorEvent* error) {
    log::debug(LogCategory::tap, "X error {} (request {}.{})", int(error->error_code),
               int(error->request_code), int(error->minor_code));
    return 0;
}

void installErrorHandlerOnce() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(onXError); });
}

void onConnectionLost(Display*, void* flag) {
    static_cast<std::atomic<bool>*>(flag)->store(true);
    log::error(LogCategory::tap, "The connection of an event tap to the X server was closed");
}

// What the tap needs of one event read off the connection.
struct Incoming {
    int type = 0;  // XI_KeyPress …, 0 for events the tap does not handle
    unsigned detail = 0;
    bool repeat = false;
    unsigned lockedMods = 0;
    int sourceID = 0;
};

}  // namespace

class X11Tap : public EventTap, public std::enable_shared_from_this<X11Tap> {
public:
    X11Tap(std::shared_ptr<X11EventTaps> service, TapKind kind, uint64_t mask, TapCallback callback,
           RunLoop& loop, std::unique_ptr<X11Display> display)
        : service_(std::move(service)),
          kind_(kind),
          mask_(mask),
          callback_(std::move(callback)),
          loop_(loop),
          display_(std::move(display)) {
        XSetIOErrorExitHandler(display_->get(), onConnectionLost, &connectionLost_);
    }

    ~X11Tap() override {
        fdSource_.reset();
        retryTimer_.reset();
        std::lock_guard guard(displayLock_);
        ungrabLocked();
    }

    bool start(std::string& error) {
        Display* display = display_->get();
        const Window root = DefaultRootWindow(display);
        if (kind_ == TapKind::clickObserver) {
            findXTestDevices();
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_RawButtonPress);
            XISetMask(bits, XI_RawButtonRelease);
            XIEventMask mask{XIAllDevices, sizeof(bits), bits};
            XISelectEvents(display, root, &mask, 1);
        } else if (kind_ == TapKind::keyboard) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_HierarchyChanged);
            XIEventMask mask{XIAllDevices, sizeof(bits), bits};
            XISelectEvents(display, root, &mask, 1);
        }
        if (intercepts()) {
            // A resource of this connection, by which the guardian can have it closed.
            const Window marker = XCreateWindow(display, root, -1, -1, 1, 1, 0, CopyFromParent,
                                                InputOnly, CopyFromParent, 0, nullptr);
            service_->noteGrabConnection(marker);
        }
        XSync(display, False);
        if (connectionLost_) {
            error = "the X server closed the connection";
            return false;
        }
        std::weak_ptr<X11Tap> weak = weak_from_this();
        fdSource_ = loop_.addFdSource(display_->fd(), [weak] {
            if (auto self = weak.lock()) self->drain();
        });
        return true;
    }

    // --- EventTap ---------------------------------------------------------------------------

    void setEnabled(bool enabled) override {
        {
            std::lock_guard guard(stateLock_);
            if (!valid_ || enabled_ == enabled) return;
            enabled_ = enabled;
            keysUpSince_.reset();
        }
        if (enabled) {
            grabWhenKeysAreUp();
        } else {
            std::lock_guard guard(displayLock_);
            ungrabLocked();
        }
        // Whatever was read while the state changed is handled on the tap's loop, in order.
        wakeLoop();
    }

    bool isEnabled() const override {
        std::lock_guard guard(stateLock_);
        return enabled_ && valid_ && !connectionLost_;
    }

    void invalidate() override {
        {
            std::lock_guard guard(stateLock_);
            valid_ = false;
            enabled_ = false;
        }
        retryTimer_.reset();
        {
            std::lock_guard guard(displayLock_);
            ungrabLocked();
        }
        fdSource_.reset();
    }

    bool isValid() const override {
        std::lock_guard guard(stateLock_);
        return valid_ && !connectionLost_;
    }

    // --- From the service ----------------------------------------------------------------

    // The watchdog thread: releases the grabs when a callback has run too long.
    void checkTimeout(SteadyClock::time_point now, double limit) {
        if (kind_ == TapKind::clickObserver) return;
        Incoming stuck;
        {
            std::lock_guard guard(stateLock_);
            if (!inFlight_ || abandoned_) return;
            if (std::chrono::duration<double>(now - inFlightSince_).count() < limit) return;
            abandoned_ = true;
            enabled_ = false;
            pendingNotice_ = EventType::tapDisabledByTimeout;
            stuck = *inFlight_;
        }
        log::error(LogCategory::tap, "Event tap callback exceeded {} s: keyboard released", limit);
        std::vector<Incoming> queued;
        {
            std::lock_guard guard(displayLock_);
            ungrabLocked();
            // Everything the server sent before the release is in our queue now.
            XSync(display_->get(), False);
            queued = readAllLocked();
        }
        // The stuck event first, then what waited behind it, all unchanged.
        passOn(stuck);
        for (const Incoming& event : queued) {
            noteKeyState(event);
            passOn(event);
        }
        wakeLoop();
    }

    void releaseForPanic() {
        std::lock_guard guard(displayLock_);
        ungrabLocked();
    }

    void resumeAfterPanic() {
        bool wanted = false;
        {
            std::lock_guard guard(stateLock_);
            wanted = enabled_ && valid_;
        }
        if (wanted) grabWhenKeysAreUp();
    }

private:
    // --- Grabs ---------------------------------------------------------------------------

    bool intercepts() const { return kind_ != TapKind::clickObserver; }

    void grabWhenKeysAreUp() {
        if (!intercepts() || service_->panicked()) return;
        bool keysDown = false;
        char keys[32] = {};
        if (kind_ == TapKind::keyboard) {
            std::lock_guard guard(displayLock_);
            XQueryKeymap(display_->get(), keys);
            keysDown = std::any_of(std::begin(keys), std::end(keys), [](char c) { return c != 0; });
        }
        double waited = 0;
        {
            std::lock_guard guard(stateLock_);
            if (!enabled_ || !valid_) return;
            const auto now = SteadyClock::now();
            if (!keysUpSince_) keysUpSince_ = now;
            waited = std::chrono::duration<double>(now - *keysUpSince_).count();
        }
        if (keysDown && waited < kGrabKeysUpLimit) {
            std::weak_ptr<X11Tap> weak = weak_from_this();
            retryTimer_ = loop_.addTimer(kGrabRetryInterval, 0, [weak] {
                if (auto self = weak.lock()) self->grabWhenKeysAreUp();
            });
            return;
        }
        if (keysDown)
            log::info(LogCategory::tap, "Keys still down after {} s: grabbing anyway", waited);
        if (kind_ == TapKind::keyboard) {
            // Releases went by while nothing was grabbed (the panic chord's own keys among
            // them): the keys held are what the server says now.
            std::lock_guard guard(stateLock_);
            keysDown_.clear();
            for (unsigned code = 8; code < 256; ++code) {
                if (keys[code / 8] & (1 << (code % 8))) keysDown_.insert(code - 8);
            }
        }
        std::lock_guard guard(displayLock_);
        grabLocked();
    }

    void grabLocked() {
        Display* display = display_->get();
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
        const int wantedUse = kind_ == TapKind::keyboard ? XISlaveKeyboard : XISlavePointer;
        std::set<int> present;
        for (int i = 0; i < count; ++i) {
            const XIDeviceInfo& device = devices[i];
            if (device.use != wantedUse || !device.enabled || isXTestDevice(device.name)) continue;
            present.insert(device.deviceid);
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            if (kind_ == TapKind::keyboard) {
                XISetMask(bits, XI_KeyPress);
                XISetMask(bits, XI_KeyRelease);
            } else {
                XISetMask(bits, XI_ButtonPress);
                XISetMask(bits, XI_ButtonRelease);
            }
            XIEventMask mask{device.deviceid, sizeof(bits), bits};
            const Status status =
                XIGrabDevice(display, device.deviceid, DefaultRootWindow(display), CurrentTime,
                             None, XIGrabModeAsync, XIGrabModeAsync, False, &mask);
            if (status == GrabSuccess) {
                grabbed_.insert(device.deviceid);
            } else {
                log::error(LogCategory::tap, "Could not grab input device \"{}\" (status {})",
                           device.name, int(status));
                service_->setLastError(std::string("could not grab the input device \"") +
                                       device.name + "\" (another program holds it)");
            }
        }
        XIFreeDeviceInfo(devices);
        // Devices that went away.
        for (auto it = grabbed_.begin(); it != grabbed_.end();) {
            it = present.count(*it) ? std::next(it) : grabbed_.erase(it);
        }
        XFlush(display);
    }

    void ungrabLocked() {
        if (grabbed_.empty()) return;
        for (int device : grabbed_) XIUngrabDevice(display_->get(), device, CurrentTime);
        grabbed_.clear();
        XFlush(display_->get());
    }

    void findXTestDevices() {
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(display_->get(), XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            if (isXTestDevice(devices[i].name)) xtestDevices_.insert(devices[i].deviceid);
        }
        XIFreeDeviceInfo(devices);
    }

    // --- Reading events --------------------------------------------------------------------

    std::optional<Incoming> readOneLocked() {
        Display* display = display_->get();
        while (!connectionLost_ && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != display_->xiOpcode() ||
                !XGetEventData(display, cookie)) {
                continue;
            }
            Incoming incoming;
            incoming.type = cookie->evtype;
            switch (cookie->evtype) {
                case XI_KeyPress:
                case XI_KeyRelease:
                case XI_ButtonPress:
                case XI_ButtonRelease: {
                    auto* device = static_cast<XIDeviceEvent*>(cookie->data);
                    incoming.detail = static_cast<unsigned>(device->detail);
                    incoming.repeat = (device->flags & XIKeyRepeat) != 0;
                    incoming.lockedMods = static_cast<unsigned>(device->mods.locked);
                    incoming.sourceID = device->sourceid;
                    break;
                }
                case XI_RawButtonPress:
                case XI_RawButtonRelease: {
                    auto* raw = static_cast<XIRawEvent*>(cookie->data);
                    incoming.detail = static_cast<unsigned>(raw->detail);
                    incoming.sourceID = raw->sourceid;
                    break;
                }
                case XI_HierarchyChanged:
                    break;
                default:
                    incoming.type = 0;
            }
            XFreeEventData(display, cookie);
            if (incoming.type) return incoming;
        }
        return std::nullopt;
    }

    std::vector<Incoming> readAllLocked() {
        std::vector<Incoming> events;
        while (auto event = readOneLocked()) events.push_back(*event);
        return events;
    }

    void wakeLoop() {
        std::weak_ptr<X11Tap> weak = weak_from_this();
        loop_.perform([weak] {
            if (auto self = weak.lock()) self->drain();
        });
    }

    // The tap's loop: every event read, one at a time, through the callback.
    void drain() {
        for (;;) {
            std::optional<Incoming> event;
            {
                std::lock_guard guard(displayLock_);
                event = readOneLocked();
            }
            if (!event) break;
            handle(*event);
        }
        deliverNotice();
    }

    void deliverNotice() {
        std::optional<EventType> notice;
        {
            std::lock_guard guard(stateLock_);
            std::swap(notice, pendingNotice_);
            if (!valid_) return;
        }
        if (notice) {
            Event event;
            event.type = *notice;
            event.timestamp = service_->dispatch().clock().now();
            callback_(*notice, event);
        }
    }

    // Keeps the keys held on the physical keyboards (modifiers for the flags, the panic chord).
    void noteKeyState(const Incoming& event) {
        if (event.type != XI_KeyPress && event.type != XI_KeyRelease) return;
        std::lock_guard guard(stateLock_);
        const unsigned evdev = event.detail - 8;
        if (event.type == XI_KeyPress) {
            keysDown_.insert(evdev);
        } else {
            keysDown_.erase(evdev);
        }
    }

    void handle(const Incoming& incoming) {
        switch (incoming.type) {
            case XI_HierarchyChanged: {
                bool wanted = false;
                {
                    std::lock_guard guard(stateLock_);
                    wanted = enabled_ && valid_;
                }
                if (wanted && !service_->panicked()) {
                    std::lock_guard guard(displayLock_);
                    grabLocked();
                }
                return;
            }
            case XI_RawButtonPress:
            case XI_RawButtonRelease:
                observeClick(incoming);
                return;
            case XI_KeyPress:
            case XI_KeyRelease:
                handleKey(incoming);
                return;
            case XI_ButtonPress:
            case XI_ButtonRelease:
                handleButton(incoming);
                return;
            default:
                return;
        }
    }

    void handleKey(const Incoming& incoming) {
        noteKeyState(incoming);
        if (incoming.type == XI_KeyPress && !incoming.repeat && panicChordHeld()) {
            passOn(incoming);
            service_->notePanic();
            return;
        }
        const unsigned evdev = incoming.detail - 8;
        const std::optional<uint16_t> macKeyCode = macKeyCodeFromEvdev(evdev);
        Event event;
        event.keyCode = macKeyCode.value_or(0);
        event.autorepeat = incoming.repeat;
        event.sourceStateID = kHidSystemStateID;
        event.timestamp = service_->dispatch().clock().now();
        const bool press = incoming.type == XI_KeyPress;
        const uint64_t modifier = modifierFlag(evdev);
        if (modifier || evdev == kCapsLock) {
            event.type = EventType::flagsChanged;
        } else {
            event.type = press ? EventType::keyDown : EventType::keyUp;
        }
        event.flags = currentFlags();
        bool capsLocked = (incoming.lockedMods & LockMask) != 0;
        if (evdev == kCapsLock && press) capsLocked = !capsLocked;
        if (capsLocked) event.flags |= EventFlags::alphaShift;
        // A key the system has no code for is passed on untouched.
        if (!macKeyCode) {
            passOn(incoming);
            return;
        }
        deliver(incoming, event);
    }

    void handleButton(const Incoming& incoming) {
        Event event;
        const bool press = incoming.type == XI_ButtonPress;
        switch (incoming.detail) {
            case 1:
                event.type = press ? EventType::leftMouseDown : EventType::leftMouseUp;
                break;
            case 3:
                event.type = press ? EventType::rightMouseDown : EventType::rightMouseUp;
                break;
            case 2:
            case 8:
            case 9:
                event.type = press ? EventType::otherMouseDown : EventType::otherMouseUp;
                break;
            default:  // the wheel
                passOn(incoming);
                return;
        }
        event.flags = currentFlags();
        event.timestamp = service_->dispatch().clock().now();
        deliver(incoming, event);
    }

    void observeClick(const Incoming& incoming) {
        // Our own clicks (replayed ones) come from the XTEST pointer.
        if (xtestDevices_.count(incoming.sourceID)) return;
        Event event;
        const bool press = incoming.type == XI_RawButtonPress;
        switch (incoming.detail) {
            case 1:
                event.type = press ? EventType::leftMouseDown : EventType::leftMouseUp;
                break;
            case 3:
                event.type = press ? EventType::rightMouseDown : EventType::rightMouseUp;
                break;
            case 2:
            case 8:
            case 9:
                event.type = press ? EventType::otherMouseDown : EventType::otherMouseUp;
                break;
            default:
                return;
        }
        {
            std::lock_guard guard(stateLock_);
            if (!valid_ || !enabled_) return;
        }
        if (!(mask_ & eventMaskBit(event.type))) return;
        event.flags = currentFlags();
        event.timestamp = service_->dispatch().clock().now();
        callback_(event.type, event);
    }

    // Through the callback, then on into the server or not.
    void deliver(const Incoming& incoming, const Event& event) {
        bool callIt = false;
        {
            std::lock_guard guard(stateLock_);
            // A tap that was disabled passes on what still reaches it.
            callIt = valid_ && enabled_ && (mask_ & eventMaskBit(event.type));
            if (callIt) {
                inFlight_ = incoming;
                inFlightSince_ = SteadyClock::now();
                abandoned_ = false;
            }
        }
        if (!callIt) {
            passOn(incoming);
            return;
        }
        std::optional<Event> result = callback_(event.type, event);
        {
            std::lock_guard guard(stateLock_);
            const bool abandoned = abandoned_;
            inFlight_.reset();
            abandoned_ = false;
            // The watchdog passed it on already.
            if (abandoned) return;
        }
        if (!result) return;
        if (result->keyCode != event.keyCode && result->type != EventType::null &&
            incoming.type != XI_ButtonPress && incoming.type != XI_ButtonRelease) {
            service_->injector().post(*result);
        } else {
            passOn(incoming);
        }
    }

    void passOn(const Incoming& incoming) {
        // The XTEST keyboard repeats a key we hold down by itself; the keyboard's own repeats
        // passed on as well would double every repeated character.
        if (incoming.type == XI_KeyPress && incoming.repeat) return;
        switch (incoming.type) {
            case XI_KeyPress:
            case XI_KeyRelease:
                service_->injector().key(incoming.detail, incoming.type == XI_KeyPress);
                break;
            case XI_ButtonPress:
            case XI_ButtonRelease:
                service_->injector().button(incoming.detail, incoming.type == XI_ButtonPress);
                break;
            default:
                break;
        }
    }

    bool panicChordHeld() {
        std::lock_guard guard(stateLock_);
        return std::all_of(std::begin(kPanicKeys), std::end(kPanicKeys),
                           [&](unsigned key) { return keysDown_.count(key) > 0; });
    }

    uint64_t currentFlags() {
        std::lock_guard guard(stateLock_);
        uint64_t flags = 0;
        for (unsigned key : keysDown_) flags |= modifierFlag(key);
        return flags;
    }

public:
    uint64_t heldModifierFlags() { return currentFlags(); }
    TapKind kind() const { return kind_; }

private:
    std::shared_ptr<X11EventTaps> service_;
    const TapKind kind_;
    const uint64_t mask_;
    TapCallback callback_;
    RunLoop& loop_;
    std::unique_ptr<X11Display> display_;
    std::atomic<bool> connectionLost_{false};
    SourceToken fdSource_;
    SourceToken retryTimer_;

    std::mutex displayLock_;  // reading events, grabbing and releasing
    std::set<int> grabbed_;   // device ids, under displayLock_
    std::set<int> xtestDevices_;

    mutable std::mutex stateLock_;
    bool valid_ = true;
    bool enabled_ = false;
    std::optional<SteadyClock::time_point> keysUpSince_;
    std::optional<Incoming> inFlight_;
    SteadyClock::time_point inFlightSince_;
    bool abandoned_ = false;
    std::optional<EventType> pendingNotice_;
    std::set<unsigned> keysDown_;  // evdev codes held on the grabbed keyboards
};

// --- The service -------------------------------------------------------------------------

namespace {

class X11EventSource : public EventSource {
public:
    explicit X11EventSource(int64_t stateID) : stateID_(stateID) {}
    int64_t stateID() const override { return stateID_; }
    Event makeKeyEvent(uint16_t keyCode, bool down, uint64_t flags) const override {
        Event event;
        event.type = down ? EventType::keyDown : EventType::keyUp;
        event.keyCode = keyCode;
        event.flags = flags;
        event.sourceStateID = stateID_;
        return event;
    }
    Event makeUnicodeEvent(std::u16string text, bool down) const override {
        Event event = makeKeyEvent(KeyCode::unicodeCarrier, down, 0);
        event.unicodeText = std::move(text);
        return event;
    }

private:
    int64_t stateID_;
};

}  // namespace

std::shared_ptr<X11EventTaps> X11EventTaps::create(Dispatch& dispatch, X11Injector& injector,
                                                   std::string displayName, Options options) {
    installErrorHandlerOnce();
    std::shared_ptr<X11EventTaps> service(
        new X11EventTaps(dispatch, injector, std::move(displayName), std::move(options)));
    service->watchdog_ = std::thread([raw = service.get()] { raw->watch(); });
    return service;
}

X11EventTaps::X11EventTaps(Dispatch& dispatch, X11Injector& injector, std::string displayName,
                           Options options)
    : dispatch_(dispatch),
      injector_(injector),
      displayName_(std::move(displayName)),
      options_(std::move(options)) {}

X11EventTaps::~X11EventTaps() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
}

void X11EventTaps::watch() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
        wake_.wait_for(guard, std::chrono::milliseconds(20));
        if (stopping_) break;
        std::vector<std::shared_ptr<X11Tap>> taps;
        for (auto& weak : taps_) {
            if (auto tap = weak.lock()) taps.push_back(std::move(tap));
        }
        guard.unlock();
        const auto now = SteadyClock::now();
        for (auto& tap : taps) tap->checkTimeout(now, options_.tapTimeout);
        taps.clear();
        guard.lock();
    }
}

void X11EventTaps::forEachTap(const std::function<void(X11Tap&)>& body) {
    std::vector<std::shared_ptr<X11Tap>> taps;
    {
        std::lock_guard guard(lock_);
        taps_.erase(std::remove_if(taps_.begin(), taps_.end(),
                                   [](const auto& weak) { return weak.expired(); }),
                    taps_.end());
        for (auto& weak : taps_) {
            if (auto tap = weak.lock()) taps.push_back(std::move(tap));
        }
    }
    for (auto& tap : taps) body(*tap);
}

std::shared_ptr<EventTap> X11EventTaps::createTap(TapPlacement, TapOptions options,
                                                  uint64_t eventMask, TapCallback callback,
                                                  RunLoop& runLoop) {
    const uint64_t keys = eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp) |
                          eventMaskBit(EventType::flagsChanged);
    TapKind kind = TapKind::keyboard;
    if (!(eventMask & keys)) {
        kind = options == TapOptions::listenOnly ? TapKind::clickObserver : TapKind::pointerGuard;
    }
    std::string error;
    std::unique_ptr<X11Display> display = X11Display::open(displayName_, error);
    if (!display) {
        setLastError(error);
        log::error(LogCategory::tap, "Event tap: {}", error);
        return nullptr;
    }
    auto tap = std::make_shared<X11Tap>(shared_from_this(), kind, eventMask, std::move(callback),
                                        runLoop, std::move(display));
    if (!tap->start(error)) {
        setLastError(error);
        return nullptr;
    }
    {
        std::lock_guard guard(lock_);
        taps_.push_back(tap);
    }
    // A listen-only observer is on from the start, as an intercepting tap is after setEnabled.
    if (kind == TapKind::clickObserver || kind == TapKind::pointerGuard) tap->setEnabled(true);
    return tap;
}

std::shared_ptr<EventSource> X11EventTaps::createPrivateEventSource() {
    return std::make_shared<X11EventSource>(++nextSourceID_);
}

void X11EventTaps::post(const Event& event, TapLocation) {
    // Our taps never see what we post (it comes from the XTEST devices), wherever it is posted.
    injector_.post(event);
}

uint64_t X11EventTaps::currentHardwareFlags() const {
    uint64_t flags = 0;
    const_cast<X11EventTaps*>(this)->forEachTap([&](X11Tap& tap) {
        if (tap.kind() == TapKind::keyboard) flags |= tap.heldModifierFlags();
    });
    const unsigned locked = injector_.withDisplay([](Display* display) {
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        return static_cast<unsigned>(state.locked_mods);
    });
    if (locked & LockMask) flags |= EventFlags::alphaShift;
    return flags;
}

void X11EventTaps::notePanic() {
    if (panicked_.exchange(true)) return;
    forEachTap([](X11Tap& tap) { tap.releaseForPanic(); });
    injector_.releaseHeldKeys();
    log::error(LogCategory::tap,
               "Panic chord (Backspace, Return and Escape held together): the keyboard is "
               "released and Tavix is paused");
    if (options_.onPanic) dispatch_.mainQueue().async(options_.onPanic);
}

void X11EventTaps::clearPanic() {
    if (!panicked_.exchange(false)) return;
    forEachTap([](X11Tap& tap) { tap.resumeAfterPanic(); });
}

std::string X11EventTaps::lastError() const {
    std::lock_guard guard(lock_);
    return lastError_;
}

void X11EventTaps::setLastError(std::string error) {
    std::lock_guard guard(lock_);
    lastError_ = std::move(error);
}

}  // namespace tavix
