// Text access on X11 through AT-SPI, the desktop's accessibility bus: the focused text field of an
// application, its caret, selection and text, editing in place, and whether it is a password
// field.
//
// libatspi is not thread-safe and keeps its connection in globals, so all of its work happens on
// one thread per process, running a GLib main context of its own from the first open() to the
// end of the process; callers hand it a job and wait for the answer at most a little longer than
// the messaging time-out. A job that outlives its caller finishes unseen and touches nothing of
// the caller's.
//
// Offsets: the port counts UTF-16 units. GTK counts characters in offsets and bytes in the length
// of inserted text; Qt counts UTF-16 units in both. Each element knows its toolkit and converts.
//
// Focus: applications announce focus changes as events, and the last focused accessible of each
// application is kept. Where no event has named one yet (Tavix started after the field was
// focused), the application's windows are searched for it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/TextAccess.h"

namespace tavix {

class AtspiWorker;

class AtspiTextAccess : public TextAccessService {
public:
    // Connects to the accessibility bus — starting it through the session bus where the desktop
    // has not, and turning accessibility on, so toolkits that ask at their start (Qt) expose their
    // text fields from then on. nullptr and the reason in `error` when there is no bus to reach.
    static std::unique_ptr<AtspiTextAccess> open(std::string& error);
    ~AtspiTextAccess() override;
    AtspiTextAccess(const AtspiTextAccess&) = delete;
    AtspiTextAccess& operator=(const AtspiTextAccess&) = delete;

    // AT-SPI asks no permission of its clients: whatever the applications expose is readable.
    bool isProcessTrusted(bool prompt) override;
    std::shared_ptr<AccessibleElement> focusedElement(int pid, double messagingTimeout,
                                                      AXStatus& status) override;
    std::optional<Rect> caretBounds(int pid) override;

    // Is the focused field of application `pid` a password field? Answered from what the focus
    // events said, never by asking the application, so it is cheap enough to ask per key. An
    // application not heard of yet is looked at in the background (false meanwhile; the change
    // handler tells when the answer turns).
    bool isPasswordFieldFocused(int pid);
    // Called (on the AT-SPI thread) when the focus moves into or out of a password field. One
    // handler per process; setting none waits until a call under way has returned.
    void setPasswordFocusHandler(std::function<void()> handler);

private:
    explicit AtspiTextAccess(std::shared_ptr<AtspiWorker> worker);
    std::shared_ptr<AtspiWorker> worker_;
};

}  // namespace tavix
