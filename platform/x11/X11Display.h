// One connection to the X server, opened for one purpose (the tap's grabs, posting events,
// notices). Xlib is made thread-safe once per process (XInitThreads) before the first one opens,
// so a watchdog may release a tap's grabs while the tap thread is stuck in a callback.
#pragma once

#include <memory>
#include <string>

struct _XDisplay;
typedef struct _XDisplay Display;

namespace tavix {

class X11Display {
public:
    // Opens `name` (empty: $DISPLAY). On failure returns nullptr and says why in `error`, in a
    // sentence a user can act on.
    static std::unique_ptr<X11Display> open(const std::string& name, std::string& error);
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    Display* get() const { return display_; }
    int fd() const;
    // The XInput2 extension's major opcode (events arrive as generic events with it).
    int xiOpcode() const { return xiOpcode_; }
    const std::string& name() const { return name_; }

private:
    X11Display(Display* display, std::string name, int xiOpcode);
    Display* display_;
    std::string name_;
    int xiOpcode_ = 0;
};

// Puts back the process-wide handler of a lost Xlib connection that lets each connection's exit
// handler decide. A toolkit that sets its own (Qt's ends the process on any lost connection,
// also a tap's that the guardian closed) must be followed by a call to this.
void restoreLostConnectionHandler();

// Checks that the server has what the keyboard path needs (XInput 2.2, XTest, XKB); empty when
// it has, else the message for the user.
std::string missingX11Extensions(Display* display);

}  // namespace tavix
