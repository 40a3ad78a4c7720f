// A simulated desktop: applications with text fields, keyboard layouts, the session event
// stream with its taps, and the smaller system services. It fills the Platform bundle, so the
// system runs on it unchanged; tests and the demo drive it the way a person uses the keyboard
// and the mouse. It runs on either dispatch:
//   - virtual time (the constructor): one SimulatedDispatch, one OS thread, deterministic;
//   - real time (realTime()): real threads and the real clock (SimRealDispatch), for tests of
//     code that has threads of its own, also under ThreadSanitizer. The thread that creates the
//     desktop is its main thread.
//
//   SimDesktop desktop;
//   desktop.enableLayouts({"us", "ru"});
//   SimTextField& field = desktop.launchWithField("org.gnome.TextEditor", "Text Editor");
//   desktop.inputSources().selectByHand("ru");
//   desktop.typeText("ghbdtn ", "us");  // the keys that type "ghbdtn " on us
//   field.text();                       // "привет "
//
// The person's verbs (pressKey, typeText, click…) are called from the test body, never from a
// block running on the dispatch (in real time: on the main thread): each lets the desktop
// settle (the events have gone through the taps into the field, see settle()) and then waits
// keyInterval() seconds, virtual or real. The …NoWait verbs only post the events.
//
// Every part may be called from any thread: the state is guarded by one lock (SimLock.h).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/sim/SimEventStream.h"
#include "platform/sim/SimInputSources.h"
#include "platform/sim/SimLock.h"
#include "platform/sim/SimRealDispatch.h"
#include "platform/sim/SimSystemServices.h"
#include "platform/sim/SimTextAccess.h"
#include "platform/sim/SimTextField.h"
#include "platform/sim/SimWorkspace.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

// One key press: a key and the modifiers held while it goes down (EventFlags bits).
struct SimKeyStroke {
    uint16_t keyCode = 0;
    uint64_t modifiers = 0;
    bool operator==(const SimKeyStroke&) const = default;
};

class SimDesktop {
public:
    // In virtual time, starting at startTime.
    explicit SimDesktop(double startTime = 0.0);
    // On real threads and the real clock; the calling thread becomes the main thread.
    static std::unique_ptr<SimDesktop> realTime();
    ~SimDesktop();
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    bool isRealTime() const { return simulation_ == nullptr; }
    Dispatch& dispatch() { return *dispatch_; }
    // Control over virtual time; aborts with a message on a real-time desktop.
    SimulatedDispatch& simulation();
    // Every port, pointing into this desktop (valid while it lives). Paths come from the
    // environment (XDG_*) unless set; the desktop itself writes no files.
    Platform platform();
    void setPaths(Paths paths) { paths_ = std::move(paths); }
    // What the desktop knows of particular applications (defaultQuirks() unless set).
    static ApplicationQuirks defaultQuirks();
    void setQuirks(ApplicationQuirks quirks) { quirks_ = std::move(quirks); }

    SimEventStream& events() { return *events_; }
    SimInputSources& inputSources() { return *inputSources_; }
    SimTextAccess& textAccess() { return *textAccess_; }
    SimSecureInput& secureInput() { return *secureInput_; }
    SimHidMonitor& hid() { return *hid_; }
    SimWorkspace& workspace() { return *workspace_; }
    SimScreenLock& screenLock() { return *screenLock_; }
    SimSoundPlayer& sound() { return *sound_; }
    SimLoginItems& loginItem() { return *loginItem_; }
    SimInstanceRegistry& instances() { return *instances_; }
    // Tests: sees every event that reaches the desktop past the taps, before the focused field
    // gets it, on the thread that delivers it. Set before events flow.
    void observeDeliveries(std::function<void(const Event&)> observer) {
        deliveryObserver_ = std::move(observer);
    }

    // Launches an application with one text field, brings it to the front and focuses the field.
    SimTextField& launchWithField(const std::string& bundleID, const std::string& name,
                                  SimFieldOptions options = {});
    // Enables the xkb layouts in order; false when one of them is unknown (the others stay).
    bool enableLayouts(std::initializer_list<std::string> xkbNames);
    std::string currentLayout() const { return inputSources_->currentID(); }
    // The focused field of the frontmost application, if any.
    SimTextField* focusedField() const { return workspace_->focusedField().get(); }

    // A key from the keyboard: the modifiers go down first (flagsChanged events), then the key
    // goes down and up, then the modifiers come up in reverse order. A modifier key alone
    // (Shift, Command …) gives its own press and release; Caps Lock toggles the lock.
    void pressKey(uint16_t keyCode, uint64_t modifiers = 0);
    // The same events, posted without settling or waiting (they reach the taps when the
    // window server gets to them): for typing faster than the desktop settles. Any thread.
    void pressKeyNoWait(uint16_t keyCode, uint64_t modifiers = 0);
    // Types the text as a person would on the current layout, pressing Shift or AltGr (option)
    // where the layout needs them; "\n" is Return and "\t" Tab. False, and nothing typed, when
    // the layout has no key for some character (dead-key compositions included).
    bool typeText(std::string_view text);
    // Presses the keys that type the text on the given layout, whatever layout is current:
    // what a person does who believes that layout is selected.
    bool typeText(std::string_view text, const std::string& layoutID);
    // Posts the keys of the text without settling or waiting between them. Any thread.
    bool typeTextNoWait(std::string_view text, const std::string& layoutID);
    std::optional<std::vector<SimKeyStroke>> keyStrokesFor(std::string_view text,
                                                           const std::string& layoutID) const;
    // A left click (down and up). Reaching the desktop, a click in a field focuses it (and
    // brings its application to the front) and puts the caret at the nearest cluster edge.
    void click(Point point);
    // A click before the cluster with this index (at the end of the text by default).
    void clickField(const SimTextField& field, std::optional<std::size_t> cluster = std::nullopt);
    static Point pointInField(const SimTextField& field, std::size_t cluster);

    double keyInterval() const { return keyInterval_; }
    void setKeyInterval(double seconds) { keyInterval_ = seconds; }

    // Lets the desktop settle and answers whether it did.
    //   - Virtual time: runs everything due now (also what falls due while blocks sleep).
    //     Always true.
    //   - Real time: runs the main thread's loop (the system may hop to the main queue and
    //     wait for it) until the desktop is quiet, or gives up after kSettleLimit seconds and
    //     answers false. Quiet: the event stream has nothing queued and nothing at a tap or on
    //     its way to a field, and no block is queued or running on any queue, run loop or
    //     thread of the dispatch (the main queue included), in three checks half a
    //     millisecond apart. Delayed blocks and timers do not count until they fire: wait()
    //     for them. Called on the main thread only.
    bool settle();
    // settle() with its own limit in seconds (real time); false when not quiet by then.
    bool settleWithin(double seconds);
    static constexpr double kSettleLimit = 10.0;
    // Lets time pass, running what falls due: virtual time moves on at once; in real time the
    // main thread runs its loop for that many seconds (on the main thread only).
    void wait(double seconds);
    double now() const;

private:
    explicit SimDesktop(std::unique_ptr<Dispatch> dispatch);
    void sendHardware(Event event);
    void finishGesture();
    void deliver(const Event& event);
    void clickAt(Point point);
    bool isQuiet() const;
    RunLoop& realMainLoop();

    const SimLockRef lock_;
    std::unique_ptr<Dispatch> dispatch_;
    SimulatedDispatch* simulation_ = nullptr;  // in virtual time
    SimRealDispatch* realTime_ = nullptr;      // in real time
    std::unique_ptr<SimWorkspace> workspace_;
    std::unique_ptr<SimInputSources> inputSources_;
    std::unique_ptr<SimTextAccess> textAccess_;
    std::unique_ptr<SimSecureInput> secureInput_;
    std::unique_ptr<SimHidMonitor> hid_;
    std::unique_ptr<SimScreenLock> screenLock_;
    std::unique_ptr<SimSoundPlayer> sound_;
    std::unique_ptr<SimLoginItems> loginItem_;
    std::unique_ptr<SimInstanceRegistry> instances_;
    std::unique_ptr<SimEventStream> events_;
    Paths paths_;
    ApplicationQuirks quirks_;
    std::function<void(const Event&)> deliveryObserver_;
    uint64_t capsLock_ = 0;  // guarded by the lock
    double keyInterval_ = 0.1;
};

}  // namespace tavix
