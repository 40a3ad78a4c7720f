// A deterministic simulated desktop: applications with text fields, keyboard layouts, the
// session event stream with its taps, and the smaller system services, all running on one
// SimulatedDispatch in virtual time. It fills the Platform bundle, so the system runs on it
// unchanged; tests and the demo drive it the way a person uses the keyboard and the mouse.
//
//   SimDesktop desktop;
//   desktop.enableLayouts({"us", "ru"});
//   SimTextField& field = desktop.launchWithField("org.gnome.TextEditor", "Text Editor");
//   desktop.inputSources().selectByHand("ru");
//   desktop.typeText("ghbdtn ", "us");  // the keys that type "ghbdtn " on us
//   field.text();                       // "привет "
//
// The person's verbs (pressKey, typeText, click…) are called from the test body, never from a
// block running on the dispatch: each lets the desktop settle (everything due now runs, so the
// events have gone through the taps into the field) and then waits keyInterval() seconds.
// Everything runs on the one thread that drives the dispatch; nothing here takes a lock.
#pragma once

#include <cstdint>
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
    explicit SimDesktop(double startTime = 0.0);
    ~SimDesktop();
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    SimulatedDispatch& dispatch() { return *dispatch_; }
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
    // Types the text as a person would on the current layout, pressing Shift or AltGr (option)
    // where the layout needs them; "\n" is Return and "\t" Tab. False, and nothing typed, when
    // the layout has no key for some character (dead-key compositions included).
    bool typeText(std::string_view text);
    // Presses the keys that type the text on the given layout, whatever layout is current:
    // what a person does who believes that layout is selected.
    bool typeText(std::string_view text, const std::string& layoutID);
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
    // Runs everything due now (also what falls due while blocks sleep in virtual time).
    void settle();
    // Lets virtual time pass, running what falls due.
    void wait(double seconds);
    double now() const;

private:
    void sendHardware(Event event);
    void finishGesture();
    void deliver(const Event& event);
    void clickAt(Point point);

    std::unique_ptr<SimulatedDispatch> dispatch_;
    std::unique_ptr<SimWorkspace> workspace_;
    std::unique_ptr<SimInputSources> inputSources_;
    std::unique_ptr<SimTextAccess> textAccess_;
    std::unique_ptr<SimSecureInput> secureInput_;
    std::unique_ptr<SimHidMonitor> hid_;
    std::unique_ptr<SimScreenLock> screenLock_;
    std::unique_ptr<SimSoundPlayer> sound_;
    std::unique_ptr<SimLoginItems> loginItem_;
    std::unique_ptr<SimEventStream> events_;
    Paths paths_;
    ApplicationQuirks quirks_;
    uint64_t capsLock_ = 0;
    double keyInterval_ = 0.1;
};

}  // namespace tavix
