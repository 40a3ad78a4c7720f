#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/ShortcutLetters.h"
#include "platform/xkb/KeyCodeTable.h"
#include "support/Unicode.h"
#include "support/dispatch/DispatchSupport.h"

namespace tavix {
namespace {

struct ModifierKey {
    uint64_t flag;
    uint16_t keyCode;
};

// The order in which a person's modifiers go down; they come up in reverse.
constexpr std::array<ModifierKey, 5> kModifierKeys{{
    {EventFlags::command, KeyCode::command},
    {EventFlags::control, KeyCode::control},
    {EventFlags::alternate, KeyCode::option},
    {EventFlags::shift, KeyCode::shift},
    {EventFlags::secondaryFn, KeyCode::function},
}};

std::optional<uint64_t> modifierFlagOfKey(uint16_t keyCode) {
    switch (keyCode) {
        case KeyCode::command:
        case KeyCode::rightCommand:
            return EventFlags::command;
        case KeyCode::control:
        case KeyCode::rightControl:
            return EventFlags::control;
        case KeyCode::option:
        case KeyCode::rightOption:
            return EventFlags::alternate;
        case KeyCode::shift:
        case KeyCode::rightShift:
            return EventFlags::shift;
        case KeyCode::function:
            return EventFlags::secondaryFn;
        default:
            return std::nullopt;
    }
}

// What the HID monitor reports for a key; a key outside the key table (fn) reports usage 0.
uint32_t hidUsageFor(uint16_t keyCode) {
    return hidUsageFromMacKeyCode(keyCode).value_or(0);
}

Event keyEvent(EventType type, uint16_t keyCode, uint64_t flags) {
    Event event;
    event.type = type;
    event.keyCode = keyCode;
    event.flags = flags;
    return event;
}

// Real time: how often settle() looks, and how many looks in a row must find the desktop quiet
// (a block handed from one thread to another is counted all the way, but a timer that has just
// come due may not have fired yet).
constexpr double kQuietCheckInterval = 0.0005;
constexpr int kQuietChecks = 3;

}  // namespace

SimDesktop::SimDesktop(double startTime) : SimDesktop(makeSimulatedDispatch(startTime)) {}

std::unique_ptr<SimDesktop> SimDesktop::realTime() {
    return std::unique_ptr<SimDesktop>(new SimDesktop(std::make_unique<SimRealDispatch>()));
}

SimDesktop::SimDesktop(std::unique_ptr<Dispatch> dispatch)
    : lock_(makeSimLock(dynamic_cast<SimRealDispatch*>(dispatch.get()) != nullptr)),
      dispatch_(std::move(dispatch)),
      simulation_(dynamic_cast<SimulatedDispatch*>(dispatch_.get())),
      realTime_(dynamic_cast<SimRealDispatch*>(dispatch_.get())),
      workspace_(std::make_unique<SimWorkspace>(*dispatch_, lock_)),
      inputSources_(std::make_unique<SimInputSources>(*dispatch_, lock_)),
      textAccess_(std::make_unique<SimTextAccess>(*workspace_, dispatch_->clock())),
      secureInput_(std::make_unique<SimSecureInput>(*workspace_, dispatch_->clock())),
      hid_(std::make_unique<SimHidMonitor>(lock_)),
      screenLock_(std::make_unique<SimScreenLock>(*dispatch_, lock_)),
      sound_(std::make_unique<SimSoundPlayer>(lock_)),
      loginItem_(std::make_unique<SimLoginItems>(lock_)),
      instances_(std::make_unique<SimInstanceRegistry>(lock_)),
      events_(std::make_unique<SimEventStream>(
          *dispatch_, [this](const Event& event) { deliver(event); }, lock_)),
      paths_(Paths::fromEnvironment()),
      quirks_(defaultQuirks()) {}

SimDesktop::~SimDesktop() {
    // Nothing reaches the fields from here on.
    events_->close();
    // In real time the threads are stopped and joined while the parts they may still touch
    // exist; in virtual time nothing runs unless driven.
    if (realTime_) {
        realTime_ = nullptr;
        dispatch_.reset();
    }
}

SimulatedDispatch& SimDesktop::simulation() {
    if (!simulation_) {
        dispatch_support::fatal("SimDesktop::simulation() on a desktop that runs in real time");
    }
    return *simulation_;
}

Platform SimDesktop::platform() {
    Platform platform;
    platform.dispatch = dispatch_.get();
    platform.events = events_.get();
    platform.inputSources = inputSources_.get();
    platform.textAccess = textAccess_.get();
    platform.secureInput = secureInput_.get();
    platform.hid = hid_.get();
    platform.workspace = workspace_.get();
    platform.screenLock = screenLock_.get();
    platform.sound = sound_.get();
    platform.loginItem = loginItem_.get();
    platform.instances = instances_.get();
    platform.selection = workspace_.get();
    platform.paths = paths_;
    platform.quirks = quirks_;
    return platform;
}

ApplicationQuirks SimDesktop::defaultQuirks() {
    // The simulated applications carry the identifiers of the applications the quirks were
    // found in: chat, music and design tools that drop fast synthetic keys, and the JetBrains
    // IDEs, whose editors answer the accessibility interface slowly.
    ApplicationQuirks quirks;
    quirks.slowTyping = {"com.tinyspeck.slackmacgap",
                         "com.hnc.Discord",
                         "com.spotify.client",
                         "com.microsoft.teams",
                         "com.microsoft.teams2",
                         "com.figma.Desktop",
                         "notion.id",
                         "com.linear"};
    quirks.keystrokeOnlyPrefixes = {"com.jetbrains."};
    quirks.typingKeepsSelection = {"com.apple.Terminal", "com.googlecode.iterm2"};
    return quirks;
}

SimTextField& SimDesktop::launchWithField(const std::string& bundleID, const std::string& name,
                                          SimFieldOptions options) {
    int pid = workspace_->launch(bundleID, name);
    SimTextField& field = workspace_->addTextField(pid, std::move(options));
    workspace_->focus(field);
    return field;
}

bool SimDesktop::enableLayouts(std::initializer_list<std::string> xkbNames) {
    bool all = true;
    for (const auto& name : xkbNames) all = inputSources_->enableLayout(name) != nullptr && all;
    return all;
}

void SimDesktop::sendHardware(Event event) {
    if (event.type == EventType::keyDown || event.type == EventType::keyUp) {
        hid_->deliver(hidUsageFor(event.keyCode), event.type == EventType::keyDown);
    } else if (event.type == EventType::flagsChanged && event.keyCode == KeyCode::capsLock) {
        hid_->deliver(hidUsageFor(event.keyCode), true);
        hid_->deliver(hidUsageFor(event.keyCode), false);
    } else if (event.type == EventType::flagsChanged) {
        auto flag = modifierFlagOfKey(event.keyCode);
        bool pressed = flag ? (event.flags & *flag) != 0 : true;
        hid_->deliver(hidUsageFor(event.keyCode), pressed);
    }
    events_->postHardware(std::move(event));
}

void SimDesktop::pressKey(uint16_t keyCode, uint64_t modifiers) {
    pressKeyNoWait(keyCode, modifiers);
    finishGesture();
}

void SimDesktop::pressKeyNoWait(uint16_t keyCode, uint64_t modifiers) {
    // One key's events enter the stream together, even if two threads type at once.
    SimGuard guard(*lock_);
    uint64_t held = 0;
    std::vector<ModifierKey> pressed;
    for (const auto& modifier : kModifierKeys) {
        if (!(modifiers & modifier.flag)) continue;
        held |= modifier.flag;
        pressed.push_back(modifier);
        sendHardware(keyEvent(EventType::flagsChanged, modifier.keyCode, held | capsLock_));
    }
    if (keyCode == KeyCode::capsLock) {
        capsLock_ ^= EventFlags::alphaShift;
        sendHardware(keyEvent(EventType::flagsChanged, keyCode, held | capsLock_));
    } else if (auto flag = modifierFlagOfKey(keyCode)) {
        sendHardware(keyEvent(EventType::flagsChanged, keyCode, held | *flag | capsLock_));
        sendHardware(keyEvent(EventType::flagsChanged, keyCode, held | capsLock_));
    } else {
        sendHardware(keyEvent(EventType::keyDown, keyCode, held | capsLock_));
        sendHardware(keyEvent(EventType::keyUp, keyCode, held | capsLock_));
    }
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) {
        held &= ~it->flag;
        sendHardware(keyEvent(EventType::flagsChanged, it->keyCode, held | capsLock_));
    }
}

std::optional<std::vector<SimKeyStroke>> SimDesktop::keyStrokesFor(
    std::string_view text, const std::string& layoutID) const {
    std::shared_ptr<const XkbKeyLayout> layout;
    if (auto source = inputSources_->find(layoutID)) layout = source->xkbLayout();
    if (!layout) layout = XkbKeyLayout::load(layoutID);
    if (!layout) return std::nullopt;
    std::vector<SimKeyStroke> strokes;
    for (char32_t character : decodeUtf8(text)) {
        if (character == U'\n') {
            strokes.push_back({KeyCode::returnKey, 0});
            continue;
        }
        if (character == U'\t') {
            strokes.push_back({KeyCode::tab, 0});
            continue;
        }
        auto stroke = layout->keyStrokeFor(character);
        if (!stroke) return std::nullopt;
        uint64_t modifiers = 0;
        if (stroke->modifierState & KeyLayout::kShiftState) modifiers |= EventFlags::shift;
        if (stroke->modifierState & KeyLayout::kOptionState) modifiers |= EventFlags::alternate;
        strokes.push_back({stroke->keyCode, modifiers});
    }
    return strokes;
}

bool SimDesktop::typeText(std::string_view text) {
    return typeText(text, currentLayout());
}

bool SimDesktop::typeText(std::string_view text, const std::string& layoutID) {
    auto strokes = keyStrokesFor(text, layoutID);
    if (!strokes) return false;
    for (const auto& stroke : *strokes) pressKey(stroke.keyCode, stroke.modifiers);
    return true;
}

bool SimDesktop::typeTextNoWait(std::string_view text, const std::string& layoutID) {
    auto strokes = keyStrokesFor(text, layoutID);
    if (!strokes) return false;
    for (const auto& stroke : *strokes) pressKeyNoWait(stroke.keyCode, stroke.modifiers);
    return true;
}

void SimDesktop::click(Point point) {
    {
        SimGuard guard(*lock_);
        Event down;
        down.type = EventType::leftMouseDown;
        down.location = point;
        down.flags = capsLock_;
        Event up = down;
        up.type = EventType::leftMouseUp;
        events_->postHardware(down);
        events_->postHardware(up);
    }
    finishGesture();
}

void SimDesktop::clickField(const SimTextField& field, std::optional<std::size_t> cluster) {
    click(pointInField(field, cluster.value_or(field.clusterCount())));
}

Point SimDesktop::pointInField(const SimTextField& field, std::size_t cluster) {
    const auto& frame = field.frame();
    return {frame.x + SimTextField::kClusterWidth * static_cast<double>(cluster),
            frame.y + frame.height / 2};
}

void SimDesktop::finishGesture() {
    settle();
    if (keyInterval_ > 0) wait(keyInterval_);
}

bool SimDesktop::settle() {
    return settleWithin(kSettleLimit);
}

bool SimDesktop::settleWithin(double seconds) {
    if (simulation_) {
        // A block that sleeps moves the time on; what fell due meanwhile is due now as well.
        double before = 0;
        do {
            before = now();
            simulation_->runUntilIdle();
        } while (now() > before);
        return true;
    }
    RunLoop& main = realMainLoop();
    const double deadline = now() + seconds;
    int quietChecks = 0;
    bool quiet = false;
    bool done = false;
    auto check = main.addTimer(0, kQuietCheckInterval, [&] {
        quietChecks = isQuiet() ? quietChecks + 1 : 0;
        quiet = quietChecks >= kQuietChecks;
        if (quiet || now() >= deadline) {
            done = true;
            main.stop();
        }
    });
    while (!done) main.run();
    return quiet;
}

void SimDesktop::wait(double seconds) {
    if (simulation_) {
        simulation_->advance(seconds);
        return;
    }
    RunLoop& main = realMainLoop();
    bool done = false;
    auto timer = main.addTimer(seconds, 0, [&] {
        done = true;
        main.stop();
    });
    while (!done) main.run();
}

bool SimDesktop::isQuiet() const {
    return realTime_->pendingWork() == 0 && events_->isIdle();
}

// The main thread's loop, run by the desktop's waits (its timers are not counted as work).
RunLoop& SimDesktop::realMainLoop() {
    if (!dispatch_->isMainThread()) {
        dispatch_support::fatal("a real-time SimDesktop settles and waits on its main thread only");
    }
    return realTime_->untrackedMainRunLoop();
}

double SimDesktop::now() const {
    return dispatch_->clock().now();
}

void SimDesktop::deliver(const Event& event) {
    // While the screen is locked the lock screen takes every key and click.
    if (screenLock_->isLocked()) return;
    if (deliveryObserver_) deliveryObserver_(event);
    switch (event.type) {
        case EventType::keyDown:
        case EventType::keyUp:
        case EventType::flagsChanged:
            if (auto field = workspace_->focusedField()) {
                auto source = inputSources_->current();
                const KeyLayout* layout = source ? source->xkbLayout().get() : nullptr;
                // Chords are read in a Latin layout, as the toolkits read shortcuts.
                const uint32_t keyboardType = inputSources_->keyboardType();
                std::vector<std::shared_ptr<const KeyLayout>> layouts;
                std::vector<const KeyLayout*> candidates;
                if (event.flags & (EventFlags::command | EventFlags::control)) {
                    layouts.push_back(source ? source->layoutData() : nullptr);
                    for (const InputSourceRef& enabled : inputSources_->enabledInputSources()) {
                        layouts.push_back(enabled->layoutData());
                    }
                    for (const auto& each : layouts) candidates.push_back(each.get());
                }
                field->handleKeyEvent(event, layout, shortcutLayout(candidates, keyboardType),
                                      keyboardType);
            }
            break;
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
        case EventType::otherMouseDown:
            clickAt(event.location);
            break;
        default:
            break;
    }
}

void SimDesktop::clickAt(Point point) {
    auto field = workspace_->fieldAt(point);
    if (!field) return;
    workspace_->focus(*field);
    double cluster = std::round((point.x - field->frame().x) / SimTextField::kClusterWidth);
    field->setCaretToCluster(static_cast<std::size_t>(std::max(0.0, cluster)));
}

}  // namespace tavix
