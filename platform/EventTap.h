// Event taps and synthetic events: interception at the head of the session's event stream,
// listen-only observers, and private event sources whose events the taps recognise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Events.h"

namespace tavix {

class RunLoop;

enum class TapPlacement { headInsert, tailAppend };
enum class TapOptions { defaultTap, listenOnly };

// Where a posted event enters the stream. `hid` enters before every tap (as the hardware
// does); `session` enters at the head of the session taps; `annotatedSession` after them
// (our own taps do not see it again).
//
// An event posted after the taps is not held behind events still at a tap: it reaches the
// application while an earlier event may still wait for a tap's callback (so keys a tap thread
// replays arrive while a key typed meanwhile waits at that tap, whose thread is busy
// replaying). Events posted after the taps keep their order among themselves, and an event a
// tap has already passed on is delivered before those posted later.
enum class TapLocation { hid, session, annotatedSession };

// A tap callback runs on the tap's run loop. It returns the event to pass on (possibly
// changed) or std::nullopt to swallow it. The return value of a listen-only tap is ignored.
// Notices that the tap was disabled arrive as events of type tapDisabledByTimeout or
// tapDisabledByUserInput; their return value is ignored too.
using TapCallback = std::function<std::optional<Event>(EventType type, const Event& event)>;

class EventTap {
public:
    virtual ~EventTap() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Removes the tap for good: no callback runs after invalidate() returns on the tap's loop.
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

// A private event source: events made from it carry its own state id.
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual int64_t stateID() const = 0;
    // A key event (keyDown/keyUp) with the given flags, made from this source.
    virtual Event makeKeyEvent(uint16_t keyCode, bool down, uint64_t flags) const = 0;
    // A key event that types the given text (at most 20 UTF-16 units) instead of its key.
    virtual Event makeUnicodeEvent(std::u16string text, bool down) const = 0;
};

class EventTapService {
public:
    virtual ~EventTapService() = default;
    // Installs a tap for the event types in `eventMask` (bit n = EventType n) whose callback
    // runs on `runLoop`. Returns nullptr when the process may not tap (no permission).
    virtual std::shared_ptr<EventTap> createTap(TapPlacement placement, TapOptions options,
                                                uint64_t eventMask, TapCallback callback,
                                                RunLoop& runLoop) = 0;
    virtual std::shared_ptr<EventSource> createPrivateEventSource() = 0;
    // Posts an event into the stream at the given location.
    virtual void post(const Event& event, TapLocation location) = 0;
    // The current modifier flags of the hardware keyboard (CGEventSourceFlagsState).
    virtual uint64_t currentHardwareFlags() const = 0;
    // May this process read and post keys system-wide at all (the Accessibility permission)?
    // Asked afresh at every call; a tap cannot be created while the answer is no.
    virtual bool isAccessibilityTrusted() { return true; }
};

}  // namespace tavix
